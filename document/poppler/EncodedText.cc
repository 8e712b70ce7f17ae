#include "document/poppler/EncodedText.h"

#include "core/base/GString.h"
#include "document/poppler/UnicodeMap.h"

namespace quillon {

std::string encodedTextToUtf8(const GString* text, const UnicodeMap& map) {
    std::string out;
    if (!text || text->getLength() == 0) return out;
    GString utf16;
    map.decodeToUTF16BE(text->getCString(), text->getLength(), &utf16);
    const auto* p = reinterpret_cast<const unsigned char*>(utf16.getCString());
    char buf[4];
    for (int i = 2; i + 1 < utf16.getLength(); i += 2) {
        uint32_t u = (p[i] << 8) | p[i + 1];
        // A surrogate pair is one character beyond the first plane.
        if (u >= 0xD800 && u < 0xDC00 && i + 3 < utf16.getLength()) {
            const uint32_t low = (p[i + 2] << 8) | p[i + 3];
            if (low >= 0xDC00 && low < 0xE000) {
                u = 0x10000 + ((u - 0xD800) << 10) + (low - 0xDC00);
                i += 2;
            }
        }
        out.append(buf, utf8Encode(u, buf, sizeof buf));
    }
    return out;
}

}  // namespace quillon
