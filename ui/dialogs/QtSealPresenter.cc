#include "ui/dialogs/QtSealPresenter.h"

namespace quillon {

SealDialogAnswer QtSealPresenter::RunSealDialog(const SealDialogRequest&) {
    return {};
}

bool QtSealPresenter::RunSealParamDialog(TSignature&) {
    return false;
}

}  // namespace quillon
