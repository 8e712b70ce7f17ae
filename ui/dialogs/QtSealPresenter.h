#pragma once
// The seal dialogs of the window. Deliberately minimal for now: the seal
// dialog, the seal parameter dialog and the certificate dialogs are not
// built yet, so the seal dialog answers as if cancelled, the parameter
// dialog as if closed without OK, and the check and certificate dialogs
// show nothing. A seal command thus ends without placing or changing
// anything until the real dialogs take their place here.

#include "seals/SealPresenter.h"

namespace quillon {

class QtSealPresenter final : public SealPresenter {
  public:
    SealDialogAnswer RunSealDialog(const SealDialogRequest& request) override;
    bool RunSealParamDialog(TSignature& sealObject) override;
};

}  // namespace quillon
