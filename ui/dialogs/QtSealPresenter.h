#pragma once
// The seal dialogs of the window: the seal object opens them through this
// presenter, which shows each one modally over the window that owns it.

#include <QPointer>
#include <QWidget>

#include "seals/SealPresenter.h"

namespace quillon {

class QtSealPresenter final : public SealPresenter {
  public:
    // owner: the window the dialogs are centred on (may be null).
    explicit QtSealPresenter(QWidget* owner = nullptr) : owner_(owner) {}

    SealDialogAnswer RunSealDialog(const SealDialogRequest& request) override;
    bool RunSealParamDialog(TSignature& sealObject) override;
    bool RunDateFormatDialog(DateFormatChoice& choice) override;
    void RunSealCheckDialog(const SealCheckRequest& request) override;
    void RunCertCheckDialog(CertificateComponent& component, bool good,
                            const std::string& certificate) override;
    void ShowCertificate(CertificateComponent& component, const std::string& certificate) override;

  private:
    QPointer<QWidget> owner_;
};

}  // namespace quillon
