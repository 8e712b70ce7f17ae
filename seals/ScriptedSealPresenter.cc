#include "seals/ScriptedSealPresenter.h"

namespace quillon {

SealDialogAnswer ScriptedSealPresenter::RunSealDialog(const SealDialogRequest& request) {
    sealDialogs.push_back(request);
    if (sealAnswers_.empty()) return {};
    SealDialogAnswer answer = std::move(sealAnswers_.front());
    sealAnswers_.pop_front();
    return answer;
}

bool ScriptedSealPresenter::RunSealParamDialog(TSignature&) {
    ++paramDialogs;
    if (paramAnswers_.empty()) return false;
    bool ok = paramAnswers_.front();
    paramAnswers_.pop_front();
    return ok;
}

}  // namespace quillon
