/*
 * GUID support: the shared interface identifiers, equality, the braced text form and newGuid.
 * formatGuid writes the text form and parseGuid reads it back through readHex and hexValue.
 * newGuid fills a GUID from the system's random bytes.
 */
#include "platform/com/Guid.h"

#include <cstdio>
#include <cstring>

#include "platform/RandomBytes.h"
#include "platform/com/ClassFactory.h"
#include "platform/com/ControlWidget.h"
#include "platform/com/ErrorInfo.h"
#include "platform/com/ObjectSafety.h"
#include "platform/com/PropertyNotifySink.h"

namespace quillon {

namespace {

// The digit's value from 0 to 15, in either letter case; -1 for anything else, which readHex takes
// as failure.
int hexValue(char c) {
    if (c >= '0' && c <= '9') return c - '0';
    if (c >= 'a' && c <= 'f') return c - 'a' + 10;
    if (c >= 'A' && c <= 'F') return c - 'A' + 10;
    return -1;
}

// Reads `digits` hexadecimal digits at text[pos]; false at a non-digit.
bool readHex(std::string_view text, size_t pos, int digits, std::uint32_t* out) {
    std::uint32_t value = 0;
    for (int i = 0; i < digits; ++i) {
        // Stays inside text because parseGuid, its only caller here, has already checked that the
        // length is 38.
        int v = hexValue(text[pos + i]);
        if (v < 0) return false;
        // Each digit shifts in four bits, most significant first: "1F" gives 0x1F.
        value = (value << 4) | static_cast<std::uint32_t>(v);
    }
    *out = value;
    return true;
}

// Builds the identifiers that differ only in their first three fields and share this fixed Data4.
constexpr GUID wellKnown(std::uint32_t d1, std::uint16_t d2, std::uint16_t d3) {
    return GUID{d1, d2, d3, {0xC0, 0, 0, 0, 0, 0, 0, 0x46}};
}

}  // namespace

const IID IID_NULL{};
const IID IID_IUnknown = wellKnown(0x00000000, 0x0000, 0x0000);
const IID IID_IDispatch = wellKnown(0x00020400, 0x0000, 0x0000);
const IID IID_IConnectionPoint =
    GUID{0xB196B286, 0xBAB4, 0x101A, {0xB6, 0x9C, 0x00, 0xAA, 0x00, 0x34, 0x1D, 0x07}};
const IID IID_IConnectionPointContainer =
    GUID{0xB196B284, 0xBAB4, 0x101A, {0xB6, 0x9C, 0x00, 0xAA, 0x00, 0x34, 0x1D, 0x07}};
const IID IID_IEnumConnections =
    GUID{0xB196B287, 0xBAB4, 0x101A, {0xB6, 0x9C, 0x00, 0xAA, 0x00, 0x34, 0x1D, 0x07}};
const IID IID_IClassFactory = wellKnown(0x00000001, 0x0000, 0x0000);
const IID IID_IPropertyNotifySink =
    GUID{0x9BFBBC02, 0xEFF1, 0x101A, {0x84, 0xED, 0x00, 0xAA, 0x00, 0x34, 0x1D, 0x07}};
const IID IID_IObjectSafety =
    GUID{0xCB5BDC81, 0x93C1, 0x11CF, {0x8F, 0x20, 0x00, 0x80, 0x5F, 0x2C, 0xD0, 0x64}};
const IID IID_IErrorInfo =
    GUID{0x1CF2B120, 0x547D, 0x101B, {0x8E, 0x65, 0x08, 0x00, 0x2B, 0x2B, 0xD1, 0x19}};
const IID IID_ISupportErrorInfo =
    GUID{0xDF0B3D60, 0x548F, 0x101B, {0x8E, 0x65, 0x08, 0x00, 0x2B, 0x2B, 0xD1, 0x19}};
// Ours: no other party knows this interface.
const IID IID_IControlWidget =
    GUID{0x5E0C1A7B, 0x93D4, 0x4F21, {0x8B, 0x6E, 0x2A, 0x41, 0xC7, 0x0D, 0x95, 0x3F}};

bool operator==(const GUID& a, const GUID& b) {
    // Data4 is compared as eight raw bytes and the other fields as integers, so their byte order
    // in memory plays no part.
    return a.Data1 == b.Data1 && a.Data2 == b.Data2 && a.Data3 == b.Data3 &&
           std::memcmp(a.Data4, b.Data4, sizeof a.Data4) == 0;
}

std::string formatGuid(const GUID& g) {
    // 38 characters plus the terminating NUL.
    char text[39];
    std::snprintf(text, sizeof text, "{%08X-%04X-%04X-%02X%02X-%02X%02X%02X%02X%02X%02X}",
                  static_cast<unsigned>(g.Data1), static_cast<unsigned>(g.Data2),
                  static_cast<unsigned>(g.Data3), g.Data4[0], g.Data4[1], g.Data4[2], g.Data4[3],
                  g.Data4[4], g.Data4[5], g.Data4[6], g.Data4[7]);
    return text;
}

bool parseGuid(std::string_view text, GUID* out) {
    // Checks the shape before reading any digit: the length, the braces, and the four hyphens at
    // 9, 14, 19 and 24.
    if (text.size() != 38 || text[0] != '{' || text[37] != '}' || text[9] != '-' ||
        text[14] != '-' || text[19] != '-' || text[24] != '-') {
        return false;
    }
    // Filled in a local copy, so *out stays untouched on any failure below.
    GUID g;
    std::uint32_t v = 0;
    if (!readHex(text, 1, 8, &g.Data1)) return false;
    if (!readHex(text, 10, 4, &v)) return false;
    g.Data2 = static_cast<std::uint16_t>(v);
    if (!readHex(text, 15, 4, &v)) return false;
    g.Data3 = static_cast<std::uint16_t>(v);
    // The start of each two-digit byte. The fourth group holds bytes 0 and 1; the hyphen at 24 is
    // then skipped, and the last group holds bytes 2 to 7.
    static constexpr size_t bytePos[8] = {20, 22, 25, 27, 29, 31, 33, 35};
    for (int i = 0; i < 8; ++i) {
        if (!readHex(text, bytePos[i], 2, &v)) return false;
        g.Data4[i] = static_cast<std::uint8_t>(v);
    }
    *out = g;
    return true;
}

bool newGuid(GUID* out) {
    if (!out) return false;
    unsigned char bytes[16];
    if (!randomBytes(bytes, sizeof bytes)) return false;
    GUID g;
    // Data1 and Data2 are built from the bytes big-endian, so the first random bytes come first in
    // the text form.
    g.Data1 = (std::uint32_t{bytes[0]} << 24) | (std::uint32_t{bytes[1]} << 16) |
              (std::uint32_t{bytes[2]} << 8) | bytes[3];
    g.Data2 = static_cast<std::uint16_t>((bytes[4] << 8) | bytes[5]);
    // Version 4 (random) and the RFC 4122 variant, as a generated identifier has.
    g.Data3 = static_cast<std::uint16_t>((((bytes[6] & 0x0F) | 0x40) << 8) | bytes[7]);
    std::memcpy(g.Data4, bytes + 8, 8);
    // The top two bits become 10: a first byte of 0xFF becomes 0xBF.
    g.Data4[0] = static_cast<std::uint8_t>((g.Data4[0] & 0x3F) | 0x80);
    *out = g;
    return true;
}

}  // namespace quillon
