#pragma once
// The host's interface of the control, IPDFReader, as one table: a row for
// each member and kind (a property's get and its put are rows of their own),
// with its DISPID, its name, the kinds and declared defaults of its
// parameters, what it answers, and the adapter that does it on the main
// window. The table stands in for the type library: GetIDsOfNames and
// Invoke read it, and registration names it as the library.

#include <array>
#include <cstddef>
#include <cstdint>
#include <span>
#include <string_view>

#include "platform/com/ComTypes.h"

namespace quillon {

class MemberCall;

enum class MemberKind : std::uint8_t { Get, Put, Method };

// The kinds of values the members take and answer: long (32 bits), float,
// BSTR, VARIANT_BOOL and VARIANT.
enum class ValueKind : std::uint8_t { None, Long, Float, Text, Bool, Variant };

struct MemberParam {
    ValueKind kind = ValueKind::None;
    // A caller may leave it out; it then takes the default below.
    bool optional = false;
    // A text the member needs: null or empty, the member does nothing and
    // answers S_OK.
    bool needed = false;
    // The default of a long or a VARIANT_BOOL, and of a text.
    std::int32_t number = 0;
    const char16_t* text = nullptr;
};

// Does the member's work; S_OK, or the failure to answer.
using MemberAdapter = HRESULT (*)(MemberCall& call);

// The most in-parameters a member has.
inline constexpr std::size_t kMaxMemberParams = 9;

struct Member {
    DISPID id = 0;
    const char16_t* name = nullptr;
    MemberKind kind = MemberKind::Method;
    // What a get or a method answers (its last, retval parameter); None for
    // puts and for methods without one.
    ValueKind result = ValueKind::None;
    // The in-parameters in declaration order; a put's value is its one.
    std::array<MemberParam, kMaxMemberParams> params{};
    std::uint8_t paramCount = 0;
    // Null while the member is not there yet: E_NOTIMPL.
    MemberAdapter adapter = nullptr;
    // Runs even without a main window (the member makes no such test).
    bool withoutWindow = false;
    // Any exception of its operation ends in S_OK without a result.
    bool catchesAll = false;
};

// Every row, in DISPID order, a get before its put.
std::span<const Member> PDFReaderMembers();

// The DISPID of a member name, letter case ignored; DISPID_UNKNOWN when no
// member has it.
DISPID FindPDFReaderMember(std::u16string_view name);

// The row an Invoke of id with flags reaches: a get with DISPATCH_PROPERTYGET
// (alone or with DISPATCH_METHOD), a put with DISPATCH_PROPERTYPUT or
// DISPATCH_PROPERTYPUTREF, a method with DISPATCH_METHOD (alone or with
// DISPATCH_PROPERTYGET). Null, with *why, when there is none:
// DISP_E_MEMBERNOTFOUND (a method asked for with DISPATCH_PROPERTYGET alone,
// a put of a get-only property, an unknown id), E_INVALIDARG for flags that
// ask for nothing.
const Member* SelectPDFReaderMember(DISPID id, std::uint16_t flags, HRESULT* why);

}  // namespace quillon
