#include "ui/dialogs/QtSealPresenter.h"

#include "ui/dialogs/fSignCheckWnd.h"

namespace quillon {

// ---- The seal dialog --------------------------------------------------------

SealDialogAnswer QtSealPresenter::RunSealDialog(const SealDialogRequest&) {
    return {};
}

// ---- The parameter and date-format dialogs ----------------------------------

bool QtSealPresenter::RunSealParamDialog(TSignature&) {
    return false;
}

bool QtSealPresenter::RunDateFormatDialog(DateFormatChoice&) {
    return false;
}

// ---- The seal check and certificate dialogs ---------------------------------

void QtSealPresenter::RunSealCheckDialog(const SealCheckRequest& request) {
    if (!request.sealObject) return;
    if (request.seal) {
        TfrmSignCheck dialog(request.document, request.seal, request.viewer, request.sealObject,
                             owner_);
        dialog.exec();
    } else {
        TfrmSignCheck dialog(request.document, request.viewer, request.sealObject, owner_);
        dialog.exec();
    }
}

void QtSealPresenter::RunCertCheckDialog(CertificateComponent&, bool, const std::string&) {}

void QtSealPresenter::ShowCertificate(CertificateComponent&, const std::string&) {}

}  // namespace quillon
