/*
 * Turns text in an 8-bit encoding into UTF-8: the map decodes it to UTF-16 units, which are joined
 * into code points and encoded one by one.
 */
#include "document/poppler/EncodedText.h"

#include <string>

#include "core/base/GString.h"
#include "document/poppler/UnicodeMap.h"

namespace quillon {

std::string encodedTextToUtf8(const GString* text, const UnicodeMap& map) {
    std::string out;
    if (!text || text->getLength() == 0) return out;
    std::u16string units;
    map.decodeToUtf16(text->getCString(), text->getLength(), &units);
    out.reserve(units.size());
    char buf[4];
    for (size_t i = 0; i < units.size(); ++i) {
        uint32_t u = units[i];
        // A surrogate pair is one character beyond the first plane.
        if (u >= 0xD800 && u < 0xDC00 && i + 1 < units.size()) {
            const uint32_t low = units[i + 1];
            if (low >= 0xDC00 && low < 0xE000) {
                // For example, D83D DE00 gives 0x10000 + (0x3D << 10) + 0x200 = 0x1F600. A high
                // unit with no low unit after it is passed on alone.
                u = 0x10000 + ((u - 0xD800) << 10) + (low - 0xDC00);
                ++i;
            }
        }
        out.append(buf, utf8Encode(u, buf, sizeof buf));
    }
    return out;
}

}  // namespace quillon
