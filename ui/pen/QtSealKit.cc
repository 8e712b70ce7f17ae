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
    // Made with new straight into its shared pointer: make_shared's control
    // block brings along a unique symbol of the standard library that the
    // control's module would export beside its four entry points.
    return std::shared_ptr<SealComponentFactory>(new QtSealKit(owner));
}

}  // namespace quillon
