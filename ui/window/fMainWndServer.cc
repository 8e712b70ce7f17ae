// The exchanges with the document server: to be filled in.
#include "core/net/CDBpacket.h"
#include "ui/window/fMainWnd.h"

namespace quillon {

bool TfrmMain::SendPacket() {
    return false;
}

bool TfrmMain::WebOpen() {
    return false;
}

bool TfrmMain::WebSave() {
    return false;
}

bool TfrmMain::WebSaveAccessory() {
    return false;
}

std::u16string TfrmMain::GetExtParam() const {
    return {};
}

}  // namespace quillon
