/*
 * Each Run method records what it was called with and then pops the front of its own queue, while
 * certificate checks and shows are only recorded.
 */
#include "seals/ScriptedSealPresenter.h"

namespace quillon {

SealDialogAnswer ScriptedSealPresenter::RunSealDialog(const SealDialogRequest& request) {
    // Recorded before the queue is tested, so a dialog left unanswered still appears in
    // sealDialogs.
    sealDialogs.push_back(request);
    if (sealAnswers_.empty()) return {};
    SealDialogAnswer answer = std::move(sealAnswers_.front());
    sealAnswers_.pop_front();
    return answer;
}

bool ScriptedSealPresenter::RunSealParamDialog(TSignature&) {
    ++paramDialogs;
    // An empty queue answers false, as a cancelled dialog.
    if (paramAnswers_.empty()) return false;
    bool ok = paramAnswers_.front();
    paramAnswers_.pop_front();
    return ok;
}

void ScriptedSealPresenter::RunCertCheckDialog(CertificateComponent&, bool good,
                                               const std::string& certificate) {
    certChecks.push_back({good, certificate});
}

void ScriptedSealPresenter::ShowCertificate(CertificateComponent&, const std::string& certificate) {
    certificatesShown.push_back(certificate);
}

}  // namespace quillon
