#include "ui/pen/QtSealKit.h"

#include <QPointer>
#include <QWidget>

#include "ui/pen/QtHandwriting.h"

namespace quillon {

namespace {

class QtSealKit final : public SealComponentFactory {
  public:
    explicit QtSealKit(QWidget* owner) : owner_(owner), software_(makeSoftwareSealKit()) {}

    std::unique_ptr<SealKeyEngine> CreateKeyEngine(const SealKitOptions& options) override {
        return software_->CreateKeyEngine(options);
    }
    std::unique_ptr<SealImageComponent> CreateImageComponent() override {
        return software_->CreateImageComponent();
    }
    std::unique_ptr<HandwritingComponent> CreateHandwriting() override {
        return std::make_unique<QtHandwriting>(owner_.data());
    }
    std::unique_ptr<CertificateComponent> CreateCertificateComponent(
        const SealKitOptions& options, const std::string& keyLocation) override {
        return software_->CreateCertificateComponent(options, keyLocation);
    }

  private:
    QPointer<QWidget> owner_;
    std::unique_ptr<SealComponentFactory> software_;
};

}  // namespace

std::shared_ptr<SealComponentFactory> makeQtSealKit(QWidget* owner) {
    return std::make_shared<QtSealKit>(owner);
}

}  // namespace quillon
