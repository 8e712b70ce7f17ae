#pragma once
// Turns Unicode characters into the bytes of one text encoding (GBK, UTF-8,
// Latin-1, ...) and, for the encodings made of ranges, back again. The text
// layer writes extracted text through the map of the text encoding.

#include <cstdint>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

#include "core/cmaps/TextMapResources.h"

namespace quillon {

class GString;

class UnicodeMap {
  public:
    // The ranges and extra entries of the maps we carry packed, and of the
    // library's built-in tables.
    using Range = PackedUnicodeMap::Range;
    using Ranges = PackedUnicodeMap::Ranges;
    using Extra = PackedUnicodeMap::Extra;
    // Writes u into buf (at most size bytes); the number of bytes, 0 when the
    // character has no encoding or does not fit.
    using EncodeFn = int (*)(uint32_t u, char* buf, int size);

    // Ranges must be sorted by start and must not overlap.
    UnicodeMap(std::string name, std::vector<Range> ranges, std::vector<Extra> extras = {});
    UnicodeMap(std::string name, Ranges ranges, std::vector<Extra> extras);
    UnicodeMap(std::string name, EncodeFn fn);
    UnicodeMap(const UnicodeMap&) = delete;
    UnicodeMap& operator=(const UnicodeMap&) = delete;

    const std::string& getEncodingName() const { return name_; }
    // True for the maps that write Unicode itself (UTF-8, UCS-2), where a
    // character takes one column of text whatever its bytes.
    bool isUnicode() const { return fn_ != nullptr; }

    // The bytes of u in buf (at most size); their count, 0 when none.
    int mapUnicode(uint32_t u, char* buf, int size) const;

    // Decodes count bytes of this encoding (count 0: up to the first NUL)
    // into UTF-16BE with the FE FF marker, replacing out's text. A byte below
    // 0x7F, and any sequence that no range or extra entry knows, stands for
    // the character of its own value. Nothing when there are no bytes or no
    // output.
    void decodeToUTF16BE(const char* bytes, int count, GString* out) const;
    // The same characters as 16-bit units, without the marker; out is
    // emptied first.
    void decodeToUtf16(const char* bytes, int count, std::u16string* out) const;

  private:
    // mapUnicode through the ranges and extra entries.
    int searchUnicode(uint32_t u, char* buf, int size) const;
    // First range (in order) whose code range holds the code, per byte count.
    void buildDecodeIndex() const;
    // The Unicode value of a code of nBytes bytes (of a code of two bytes,
    // its low 16 bits); kNoCode when none.
    uint32_t decodeCode(unsigned nBytes, uint32_t code) const;
    static constexpr uint32_t kNoCode = 0xFFFFFFFF;

    std::string name_;
    Ranges ranges_;
    std::vector<Extra> extras_;
    EncodeFn fn_ = nullptr;
    unsigned maxBytes_ = 0;
    // The bytes of each ASCII character through the ranges, looked up once:
    // most text is ASCII. kUncached: searched every time.
    static constexpr uint8_t kUncached = 0xFF;
    struct AsciiBytes {
        uint8_t count = kUncached;
        char bytes[4] = {};
    };
    AsciiBytes ascii_[128];
    mutable std::once_flag decodeOnce_;
    // Built on the first decode. By code: Unicode value or kNoCode.
    mutable std::vector<uint32_t> oneByte_;
    // By code less twoBytesFirst_: the low 16 bits of the Unicode value,
    // which are all the text keeps, and whether there is one. Sized to the
    // codes the ranges use, not to all 64 K.
    uint32_t twoBytesFirst_ = 0xFFFF, twoBytesLast_ = 0;
    mutable std::vector<uint16_t> twoBytes_;
    mutable std::vector<uint64_t> twoBytesKnown_;  // a bit a code
    mutable std::vector<Range> longCodes_;
};

using UnicodeMapRef = std::shared_ptr<const UnicodeMap>;

// RFC 3629 UTF-8, 1 to 4 bytes; nothing above 0x10FFFF or for surrogates.
int utf8Encode(uint32_t u, char* buf, int size);
// Two bytes, high byte first; nothing above 0xFFFF.
int ucs2Encode(uint32_t u, char* buf, int size);

}  // namespace quillon
