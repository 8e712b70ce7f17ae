// The factory of the software seal components.

#include "platform/sealkit/FolderKeyEngine.h"
#include "platform/sealkit/NoHandwriting.h"
#include "platform/sealkit/OpenSslCertificateComponent.h"
#include "platform/sealkit/QrImageComponent.h"
#include "platform/sealkit/SealComponentFactory.h"

namespace quillon {

namespace {

// Hands out the software version of each seal component; every Create call makes a new object that
// the caller owns.
class SoftwareSealKit final : public SealComponentFactory {
  public:
    std::unique_ptr<SealKeyEngine> CreateKeyEngine(const SealKitOptions& options) override {
        return std::make_unique<FolderKeyEngine>(options);
    }
    std::unique_ptr<SealImageComponent> CreateImageComponent() override {
        return std::make_unique<QrImageComponent>();
    }
    std::unique_ptr<HandwritingComponent> CreateHandwriting() override {
        return std::make_unique<NoHandwriting>();
    }
    std::unique_ptr<CertificateComponent> CreateCertificateComponent(
        const SealKitOptions& options, const std::string& keyLocation) override {
        // A non-empty keyLocation overrides the one in options; the trust folder always comes from
        // options.
        return std::make_unique<OpenSslCertificateComponent>(
            keyLocation.empty() ? options.keyLocation : keyLocation, options.trustFolder);
    }
};

}  // namespace

// Every call returns a new factory, which holds no state of its own.
std::unique_ptr<SealComponentFactory> makeSoftwareSealKit() {
    return std::make_unique<SoftwareSealKit>();
}

}  // namespace quillon
