#pragma once
// Makes the seal components. The seal object asks it for each component; a
// test hands a factory of scripted components instead. A component that
// cannot be made comes back null.

#include <memory>
#include <string>

#include "platform/sealkit/CertificateComponent.h"
#include "platform/sealkit/HandwritingComponent.h"
#include "platform/sealkit/SealImageComponent.h"
#include "platform/sealkit/SealKeyEngine.h"

namespace quillon {

// What the components are told when they are made.
struct SealKitOptions {
    // Where the key is looked for when the seal object names none.
    std::string keyLocation;
    // Wrong PINs in a row after which a key locks.
    int maxPinFailures = 5;
    // The trust store's folder: the roots and intermediate certificates a
    // signer may chain to, and their revocation lists (see TrustStore).
    std::string trustFolder;
};

class SealComponentFactory {
  public:
    virtual ~SealComponentFactory() = default;
    virtual std::unique_ptr<SealKeyEngine> CreateKeyEngine(const SealKitOptions& options) = 0;
    virtual std::unique_ptr<SealImageComponent> CreateImageComponent() = 0;
    virtual std::unique_ptr<HandwritingComponent> CreateHandwriting() = 0;
    // keyLocation: the key whose certificate is signed with.
    virtual std::unique_ptr<CertificateComponent> CreateCertificateComponent(
        const SealKitOptions& options, const std::string& keyLocation) = 0;
};

// The software components of this system (seal keys in folders, QR barcodes,
// OpenSSL certificates; no pen window yet).
std::unique_ptr<SealComponentFactory> makeSoftwareSealKit();

}  // namespace quillon
