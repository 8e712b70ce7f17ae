#include "ui/dialogs/QtSealPresenter.h"

#include <QLineEdit>

#include "ui/dialogs/fSignSealWnd.h"

namespace quillon {

// ---- The seal dialog --------------------------------------------------------

SealDialogAnswer QtSealPresenter::RunSealDialog(const SealDialogRequest& request) {
    TfrmSignature dialog(request, owner_);
    SealDialogAnswer answer;
    answer.ok = dialog.exec() == QDialog::Accepted;
    answer.password = dialog.edtPassword->text().toStdU16String();
    answer.fingerprintVerified = answer.ok && dialog.fingerprintVerified();
    return answer;
}

// ---- The parameter and date-format dialogs ----------------------------------

bool QtSealPresenter::RunSealParamDialog(TSignature&) {
    return false;
}

bool QtSealPresenter::RunDateFormatDialog(DateFormatChoice&) {
    return false;
}

// ---- The seal check and certificate dialogs ---------------------------------

void QtSealPresenter::RunSealCheckDialog(const SealCheckRequest&) {}

void QtSealPresenter::RunCertCheckDialog(CertificateComponent&, bool, const std::string&) {}

void QtSealPresenter::ShowCertificate(CertificateComponent&, const std::string&) {}

}  // namespace quillon
