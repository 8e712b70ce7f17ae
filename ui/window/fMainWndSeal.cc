// The window's seal commands: arming placement, placing at a screen point,
// the seal context menu, the wheel over a waiting seal, centring on a seal,
// and the seal operations the host calls directly.

#include <QMenu>

#include "ui/window/fMainWnd.h"

namespace quillon {

int TfrmMain::PlaceSealAt(int, int, bool) {
    return 0;
}

bool TfrmMain::BuildSealMenu(DisplayModelSplash*, QMenu*) {
    return false;
}

int TfrmMain::WheelSealScale(int) {
    return 0;
}

int TfrmMain::GotoSignature(int) {
    return 0;
}

void TfrmMain::CenterOnAnnot(DisplayModelSplash*, Annot*) {}

std::u16string TfrmMain::GetKeySealNames() {
    return {};
}

int TfrmMain::GetSignatureCount() {
    return 0;
}

bool TfrmMain::SetSignatureParam(const std::u16string&, const std::u16string&,
                                 const std::u16string&) {
    return false;
}

bool TfrmMain::SetPublicParam(const std::u16string&, const std::u16string&,
                              const std::u16string&) {
    return false;
}

int TfrmMain::ShedCryptoDocument(bool) {
    return 33;
}

bool TfrmMain::InsertImageByCursor(const std::u16string&, bool) {
    return false;
}

}  // namespace quillon
