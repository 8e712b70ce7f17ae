#pragma once
// Hands a page to the user's desktop browser through the desktop URL opener
// (xdg-open), started with an argument vector and never through a shell.

#include <string>

namespace quillon {

// Opens an http:// or https:// address (scheme in any case). Anything else,
// and any address holding control characters, is refused. The opener is not
// waited for; true when it could be started.
bool openUrlInDesktop(const std::string& url);

// Opens one of our own files: an existing regular file directly inside the
// private temporary folder (see Folders.h). Any other path is refused.
bool openPrivateFileInDesktop(const std::string& path);

}  // namespace quillon
