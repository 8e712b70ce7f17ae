// TfrmMain's seal data exchange with the document server.

#include "ui/window/fMainWnd.h"

namespace quillon {

bool TfrmMain::SaveSignData() {
    return false;
}

bool TfrmMain::LoadSignData() {
    return false;
}

}  // namespace quillon
