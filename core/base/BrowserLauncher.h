#pragma once
// Showing a page in the desktop browser.

namespace quillon {

// Shows an http/https address, or one of our own temporary files, in the
// desktop browser. Anything else is refused (false).
bool launchInBrowser(const char* argument);

}  // namespace quillon
