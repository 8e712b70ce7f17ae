#include "ui/seam/MessageChannel.h"

#include "core/settings/TResManager.h"
#include "ui/seam/UiSeam.h"

namespace quillon {

int MessageChannel::ShowMessage(int textId, bool show, bool force) {
    return report(ResGetText(textId), show, force);
}

int MessageChannel::ShowMessage(int textId, bool show, bool force,
                                const std::vector<ResFormatArg>& args) {
    // The language text is only ever the format: the arguments are checked
    // against its conversions one by one.
    return report(ResFormatText(textId, args), show, force);
}

int MessageChannel::report(std::u16string text, bool show, bool force) {
    if (text.empty()) return 1;
    status_ = std::move(text);
    if (show && (alterUser_ || force)) {
        if (UiSeam* seam = uiSeamOf(owner_))
            seam->messageBox(status_, ResGetText(kCaptionText), UiSeam::kButtonsOk,
                             UiSeam::kIconInformation);
    }
    if (onStatus_) onStatus_(status_);
    return 0;
}

}  // namespace quillon
