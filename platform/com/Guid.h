#pragma once
// Interface and class identifiers, and their 38-character text form
// "{XXXXXXXX-XXXX-XXXX-XXXX-XXXXXXXXXXXX}" used by registration, by named
// kernel objects and wherever an identifier travels as text.

#include <cstdint>
#include <string>
#include <string_view>

namespace quillon {

struct GUID {
    std::uint32_t Data1 = 0;
    std::uint16_t Data2 = 0;
    std::uint16_t Data3 = 0;
    std::uint8_t Data4[8] = {};
};
using IID = GUID;
using CLSID = GUID;
using REFIID = const GUID&;

bool operator==(const GUID& a, const GUID& b);
inline bool operator!=(const GUID& a, const GUID& b) {
    return !(a == b);
}

// Upper-case hexadecimal in braces, 38 characters.
std::string formatGuid(const GUID& guid);
// Reads the braced form (either letter case); false, leaving *out alone, for
// anything else.
bool parseGuid(std::string_view text, GUID* out);
// A fresh random (version 4) identifier from the kernel's random source;
// false, leaving *out alone, when the system has no random bytes to give (an
// identifier made of anything else could be someone else's).
bool newGuid(GUID* out);

// The identifiers every COM party agrees on.
extern const IID IID_NULL;
extern const IID IID_IUnknown;
extern const IID IID_IDispatch;
extern const IID IID_IConnectionPoint;
extern const IID IID_IConnectionPointContainer;
extern const IID IID_IEnumConnections;

}  // namespace quillon
