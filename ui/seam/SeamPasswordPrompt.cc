/*
 * Turns a UTF-8 prompt into a seam password box and wraps a confirmed entry in a new
 * StandardAuthData, passing the same GString as both arguments.
 */
#include "ui/seam/SeamPasswordPrompt.h"

#include <algorithm>
#include <string>

#include "core/base/GString.h"
#include "core/pdf/SecurityHandler.h"
#include "core/settings/TResManager.h"
#include "ui/seam/MessageChannel.h"
#include "ui/seam/UiSeam.h"

namespace quillon {

StandardAuthData* promptThroughSeam(const char* prompt) {
    return promptThroughSeam(prompt, currentUiSeam());
}

StandardAuthData* promptThroughSeam(const char* prompt, UiSeam* seam) {
    if (!seam) return nullptr;
    std::string typed;
    const bool ok = seam->passwordBox(ResGetText(MessageChannel::kCaptionText),
                                      ResUtf8ToWide(prompt ? prompt : ""), &typed);
    StandardAuthData* data = nullptr;
    if (ok) {
        const GString password(typed.data(), static_cast<int>(typed.size()), 0);
        data = new StandardAuthData(&password, &password);
    }
    // Zeroes the typed bytes before the string is released, on both the confirmed and the
    // cancelled path.
    std::fill(typed.begin(), typed.end(), '\0');
    return data;
}

}  // namespace quillon
