#pragma once
// A presenter that answers the seal dialogs from a script, for tests and the
// command-line tool: each dialog takes the next answer queued for it (a
// dialog without one is cancelled) and is recorded.

#include <deque>
#include <vector>

#include "seals/SealPresenter.h"

namespace quillon {

class ScriptedSealPresenter final : public SealPresenter {
  public:
    void QueueSealDialog(SealDialogAnswer answer) { sealAnswers_.push_back(std::move(answer)); }
    void QueueParamDialog(bool ok) { paramAnswers_.push_back(ok); }

    SealDialogAnswer RunSealDialog(const SealDialogRequest& request) override;
    bool RunSealParamDialog(TSignature& sealObject) override;
    void RunSealCheckDialog(const SealCheckRequest& request) override {
        sealChecks.push_back(request);
    }
    void RunCertCheckDialog(CertificateComponent& component, bool good,
                            const std::string& certificate) override;
    void ShowCertificate(CertificateComponent& component, const std::string& certificate) override;

    // What the dialogs were shown with, in order.
    std::vector<SealDialogRequest> sealDialogs;
    int paramDialogs = 0;
    std::vector<SealCheckRequest> sealChecks;
    // Each certificate check shown: its verdict and certificate.
    struct CertCheck {
        bool good = false;
        std::string certificate;
    };
    std::vector<CertCheck> certChecks;
    std::vector<std::string> certificatesShown;

  private:
    std::deque<SealDialogAnswer> sealAnswers_;
    std::deque<bool> paramAnswers_;
};

}  // namespace quillon
