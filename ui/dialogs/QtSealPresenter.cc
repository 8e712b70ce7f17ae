/*
 * Handles each seal-dialog request by building the matching dialog over owner_, running it modally
 * with exec(), and turning the result into the caller's types. A dialog lives only for its call,
 * on the stack or in a unique_ptr, so nothing carries over between requests. owner_ is a QPointer,
 * so it reads as null once the owning window is gone, and the dialogs are then made without a
 * parent.
 */
#include "ui/dialogs/QtSealPresenter.h"

#include <QLineEdit>
#include <memory>

#include "ui/dialogs/fCertCheckWnd.h"
#include "ui/dialogs/fCertViewWnd.h"
#include "ui/dialogs/fDateFormatWnd.h"
#include "ui/dialogs/fSignCheckWnd.h"
#include "ui/dialogs/fSignParamWnd.h"
#include "ui/dialogs/fSignSealWnd.h"

namespace quillon {

// ---- The seal dialog --------------------------------------------------------

SealDialogAnswer QtSealPresenter::RunSealDialog(const SealDialogRequest& request) {
    TfrmSignature dialog(request, owner_);
    SealDialogAnswer answer;
    answer.ok = dialog.exec() == QDialog::Accepted;
    // The password is read whichever button closed the dialog, so after a cancel it still holds
    // what was typed.
    answer.password = dialog.edtPassword->text().toStdU16String();
    // Left false on a cancel, whatever the dialog itself reports.
    answer.fingerprintVerified = answer.ok && dialog.fingerprintVerified();
    return answer;
}

// ---- The parameter and date-format dialogs ----------------------------------

bool QtSealPresenter::RunSealParamDialog(TSignature& sealObject) {
    auto dialog = std::make_unique<TfrmSignParam>(owner_, &sealObject);
    return dialog->exec() == QDialog::Accepted;
}

bool QtSealPresenter::RunDateFormatDialog(DateFormatChoice& choice) {
    auto dialog = std::make_unique<TfrmDateFmt>(owner_);
    // The choice is shown before the dialog runs and written back only on acceptance, so a cancel
    // leaves it as it was.
    dialog->showChoice(choice);
    if (dialog->exec() != QDialog::Accepted) return false;
    dialog->takeChoice(choice);
    return true;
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

void QtSealPresenter::RunCertCheckDialog(CertificateComponent& component, bool good,
                                         const std::string& certificate) {
    auto dialog = std::make_unique<TfrmCertCheck>(owner_, component, good, certificate);
    dialog->exec();
}

void QtSealPresenter::ShowCertificate(CertificateComponent& component,
                                      const std::string& certificate) {
    auto dialog = std::make_unique<TfrmCertView>(owner_, component, certificate);
    dialog->exec();
}

}  // namespace quillon
