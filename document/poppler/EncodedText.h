#pragma once
// Text in an 8-bit text encoding (what the members a host reads write) as
// UTF-8.

#include <string>

namespace quillon {

class GString;
class UnicodeMap;

// Decoded through map; empty for no text.
std::string encodedTextToUtf8(const GString* text, const UnicodeMap& map);

}  // namespace quillon
