/*
 * Name-to-DISPID lookup for an IDispatch. find and nameOf walk the member list in order, and
 * getIDsOfNames runs find over each requested name. The Match chosen at construction decides
 * whether find folds ASCII letter case.
 */
#include "platform/com/DispatchTable.h"

namespace quillon {

namespace {

// Only a to z are folded, so letters outside ASCII must match exactly.
char16_t foldAscii(char16_t c) {
    return (c >= u'a' && c <= u'z') ? static_cast<char16_t>(c - u'a' + u'A') : c;
}

bool sameIgnoringCase(std::u16string_view a, std::u16string_view b) {
    if (a.size() != b.size()) return false;
    for (size_t i = 0; i < a.size(); ++i) {
        if (foldAscii(a[i]) != foldAscii(b[i])) return false;
    }
    return true;
}

}  // namespace

DispatchTable::DispatchTable(std::initializer_list<Member> members, Match match)
    : members_(members), match_(match) {}

DISPID DispatchTable::find(std::u16string_view name) const {
    for (const Member& m : members_) {
        // A linear scan where, among duplicate names, the first listed wins; with IgnoreCase,
        // u"print" finds a member named u"Print".
        if (match_ == Match::Exact ? m.name == name : sameIgnoringCase(m.name, name)) return m.id;
    }
    return DISPID_UNKNOWN;
}

std::u16string_view DispatchTable::nameOf(DISPID id) const {
    for (const Member& m : members_) {
        if (m.id == id) return m.name;
    }
    return {};
}

HRESULT DispatchTable::getIDsOfNames(const char16_t* const* names, std::uint32_t count,
                                     DISPID* ids) const {
    if (!names || !ids) return E_POINTER;
    HRESULT result = S_OK;
    for (std::uint32_t i = 0; i < count; ++i) {
        // Every slot is filled even after a miss, so one unknown name does not hide the others; a
        // count of 0 answers S_OK.
        ids[i] = names[i] ? find(names[i]) : DISPID_UNKNOWN;
        if (ids[i] == DISPID_UNKNOWN) result = DISP_E_UNKNOWNNAME;
    }
    return result;
}

}  // namespace quillon
