#pragma once
// The member table that stands in for a type library: member names and
// their DISPIDs, so an IDispatch answers GetIDsOfNames from one list. Hosts
// compare names without letter case; some of our sinks require the exact
// spelling, so the table is told which.

#include <initializer_list>
#include <string>
#include <string_view>
#include <vector>

#include "platform/com/ComTypes.h"

namespace quillon {

class DispatchTable {
  public:
    struct Member {
        std::u16string name;
        DISPID id;
    };
    enum class Match { Exact, IgnoreCase };

    DispatchTable(std::initializer_list<Member> members, Match match);

    // The DISPID of a name; DISPID_UNKNOWN when the table lacks it.
    DISPID find(std::u16string_view name) const;
    // The name of a DISPID; empty when the table lacks it.
    std::u16string_view nameOf(DISPID id) const;
    // GetIDsOfNames over the table for a null-terminated first name: every
    // name looked up, unknown ones get DISPID_UNKNOWN and the result
    // DISP_E_UNKNOWNNAME. Null arguments give E_POINTER.
    HRESULT getIDsOfNames(const char16_t* const* names, std::uint32_t count, DISPID* ids) const;

  private:
    std::vector<Member> members_;
    Match match_;
};

}  // namespace quillon
