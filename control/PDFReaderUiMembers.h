#pragma once
// PDFReaderUiMembers: the adapters of the host's user-interface, language
// and information members, which the member table (PDFReaderMembers.cc)
// names in its rows: the side pane's width and colour, the host's own menus
// and tool buttons, full size, the interface language, error texts, the
// version and the machine's addresses. The rules every member follows are
// MemberCall's.

#include <optional>
#include <string>
#include <string_view>

#include "platform/com/ComTypes.h"

namespace quillon {

class MemberCall;

struct PDFReaderUiMembers {
    // ---- The window's layout -------------------------------------------------
    static HRESULT putSideWidth(MemberCall& c);
    // -1: the form's title panel is shown (nothing hides it); 0 when not.
    static HRESULT getShowTitle(MemberCall& c);
    // The side tab set's colour as 0x00BBGGRR.
    static HRESULT getSideColor(MemberCall& c);
    static HRESULT enableTools(MemberCall& c);
    static HRESULT appendMenu(MemberCall& c);
    static HRESULT appendTools(MemberCall& c);
    static HRESULT fullSize(MemberCall& c);
    static HRESULT smallSize(MemberCall& c);
    static HRESULT enableUserTools(MemberCall& c);
    static HRESULT enableUserMenus(MemberCall& c);
    // ShowTitle's and SideColor's puts, CopyRight, and Binary both ways:
    // they change nothing and answer nothing.
    static HRESULT nothing(MemberCall& c);

    // ---- Language ------------------------------------------------------------
    // "CH", "TW" or "EN" for the current language; empty for any other.
    static HRESULT getLanguage(MemberCall& c);
    // Selects the language of "CH", "TW" or "EN" (exactly so; other texts
    // select none), then the window's captions follow the current language
    // whatever was selected.
    static HRESULT putLanguage(MemberCall& c);

    // ---- Information ---------------------------------------------------------
    static HRESULT getErrorString(MemberCall& c);
    // The version and the edition label read from the version text; nothing
    // when it holds none.
    static HRESULT getVersionEx(MemberCall& c);
    static HRESULT getVersion(MemberCall& c);
    static HRESULT webGetIP(MemberCall& c);
    static HRESULT webGetMAC(MemberCall& c);

    // From a version text such as " V7.2.0.288(Standard Edition)": the run
    // of digits and points after the first "V" ("7.2.0.288"), none when it
    // is empty; and what follows the character after that run, less its
    // last character ("Standard Edition"), none when the run ends the text
    // or is empty.
    static std::optional<std::u16string> versionNumber(std::u16string_view text);
    static std::optional<std::u16string> versionEdition(std::u16string_view text);
};

}  // namespace quillon
