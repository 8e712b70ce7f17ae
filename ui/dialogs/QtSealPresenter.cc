#include "ui/dialogs/QtSealPresenter.h"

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

void QtSealPresenter::RunSealCheckDialog(const SealCheckRequest&) {}

void QtSealPresenter::RunCertCheckDialog(CertificateComponent&, bool, const std::string&) {}

void QtSealPresenter::ShowCertificate(CertificateComponent&, const std::string&) {}

}  // namespace quillon
