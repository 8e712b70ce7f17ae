/*
 * Hands a browser request to the platform's desktop openers, trying the address opener first.
 */
#include "core/base/BrowserLauncher.h"

#include <string>

#include "platform/UrlOpener.h"

namespace quillon {

bool launchInBrowser(const char* argument) {
    if (!argument) return false;
    std::string text = argument;
    if (openUrlInDesktop(text)) return true;
    // Only text starting with '/' reaches the private-file opener.
    return !text.empty() && text[0] == '/' && openPrivateFileInDesktop(text);
}

}  // namespace quillon
