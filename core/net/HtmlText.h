#pragma once
// The readable text of a web page, for showing a server's error page to the
// user without handing it to a browser.

#include <string>

namespace quillon {

// Markup, scripts, styles and comments dropped, character references decoded,
// blanks collapsed. UTF-8 when the bytes are valid UTF-8, else the system code
// page.
std::u16string pageText(const std::string& bytes);

}  // namespace quillon
