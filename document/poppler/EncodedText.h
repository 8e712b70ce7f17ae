#pragma once
// Text in the engine's text encoding (what text extraction writes) as UTF-8,
// for the terminal and the clipboard.

#include <string>

namespace quillon {

class GString;
class UnicodeMap;

// Decoded through map; empty for no text.
std::string encodedTextToUtf8(const GString* text, const UnicodeMap& map);

}  // namespace quillon
