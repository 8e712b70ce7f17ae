/*
 * Adapters for the host's window-layout, language and information members, with two helpers that
 * split the resource version text into its number and its bracketed edition label. Each adapter
 * reads its arguments from the MemberCall by position, acts on the host view, the control's form
 * or the resource manager, and returns S_OK. Results reach the host only through answer, answerYes
 * and answerText. Two of the information members answer nothing at all when the version text
 * cannot be split.
 */
#include "control/PDFReaderUiMembers.h"

#include <QColor>
#include <cstdint>
#include <vector>

#include "control/MemberCall.h"
#include "control/TPDFReader.h"
#include "control/TPDFReaderImpl.h"
#include "core/settings/TResManager.h"
#include "platform/HostInfo.h"
#include "session/DocumentSession.h"
#include "ui/window/HostView.h"

namespace quillon {

namespace {

// The host's names of the three languages, in the order of the language
// table's columns, and the names the table gives them.
struct LanguageName {
    const char16_t* host;
    const char16_t* table;
};
// getLanguage indexes this array by the number ResGetLanguages returns, and putLanguage walks it
// to turn a host name into the table's name, so reordering the array changes both members.
constexpr LanguageName kLanguages[] = {
    {u"CH", u"简体中文"},
    {u"TW", u"繁體中文"},
    {u"EN", u"English"},
};

// Where the version number starts and how long it is; npos when the text
// has no "V".
struct VersionRun {
    size_t start = std::u16string_view::npos;
    size_t length = 0;
};

VersionRun findVersionRun(std::u16string_view text) {
    VersionRun run;
    // Only the first "V" counts, and the run is the digits and dots right after it: for "x
    // V3.2.1(Pro)" the start is 3 and the length is 5.
    const size_t v = text.find(u'V');
    if (v == std::u16string_view::npos) return run;
    run.start = v + 1;
    // The bound stops the scan at the text's end, so "V2.0" at the very end gives a length of 3.
    while (run.start + run.length < text.size()) {
        const char16_t c = text[run.start + run.length];
        if (c != u'.' && (c < u'0' || c > u'9')) break;
        ++run.length;
    }
    return run;
}

}  // namespace

std::optional<std::u16string> PDFReaderUiMembers::versionNumber(std::u16string_view text) {
    const VersionRun run = findVersionRun(text);
    // A "V" with no digit or dot after it gives length 0, which counts as no version.
    if (run.length == 0) return std::nullopt;
    return std::u16string(text.substr(run.start, run.length));
}

std::optional<std::u16string> PDFReaderUiMembers::versionEdition(std::u16string_view text) {
    const VersionRun run = findVersionRun(text);
    if (run.length == 0) return std::nullopt;
    const size_t end = run.start + run.length;
    // Nothing after the number means no label; for "x V3.2.1(Pro)" the end is 8, inside the
    // 13-character text.
    if (end >= text.size()) return std::nullopt;
    // The bracket that opens the label, and the one that closes it.
    std::u16string_view label = text.substr(end + 1);
    // The guard keeps remove_suffix off an empty view: "(Pro)" gives "Pro", and a lone "(" at the
    // end gives an empty label.
    if (!label.empty()) label.remove_suffix(1);
    return std::u16string(label);
}

// ---- The window's layout -------------------------------------------------------

HRESULT PDFReaderUiMembers::putSideWidth(MemberCall& c) {
    c.view().SetSideWidth(c.number(0));
    return S_OK;
}

HRESULT PDFReaderUiMembers::getShowTitle(MemberCall& c) {
    const TPDFReader* form = c.control().form();
    const QWidget* title = form ? form->titlePanel() : nullptr;
    // Hidden only when somebody hid it; a form not yet shown will show it.
    const bool hidden =
        !title || (title->testAttribute(Qt::WA_WState_ExplicitShowHide) && title->isHidden());
    // 0 for hidden and -1 for shown, a VARIANT_BOOL's values; a missing form or title panel counts
    // as hidden.
    c.answer(hidden ? 0 : -1);
    return S_OK;
}

HRESULT PDFReaderUiMembers::getSideColor(MemberCall& c) {
    const QColor colour = c.view().SideColor();
    // Red sits in the low byte, green next and blue in the third byte: red 255, green 128, blue 0
    // gives 0x0080FF.
    c.answer(static_cast<std::int32_t>(colour.red() | colour.green() << 8 | colour.blue() << 16));
    return S_OK;
}

HRESULT PDFReaderUiMembers::enableTools(MemberCall& c) {
    c.answer(c.view().EnableTools(c.text(0), c.number(1)));
    return S_OK;
}

HRESULT PDFReaderUiMembers::appendMenu(MemberCall& c) {
    c.view().AppendMenu(c.text(0), c.text(1));
    return S_OK;
}

HRESULT PDFReaderUiMembers::appendTools(MemberCall& c) {
    // A tool of the host's own, not a menu item's mirror.
    c.view().AppendTools(c.text(0), c.text(1), false, c.number(2));
    return S_OK;
}

HRESULT PDFReaderUiMembers::fullSize(MemberCall& c) {
    c.view().SetFullSize(true);
    return S_OK;
}

HRESULT PDFReaderUiMembers::smallSize(MemberCall& c) {
    c.view().SetFullSize(false);
    return S_OK;
}

HRESULT PDFReaderUiMembers::enableUserTools(MemberCall& c) {
    // Any nonzero long enables.
    c.view().EnableUserTools(c.text(0), c.number(1) != 0);
    return S_OK;
}

HRESULT PDFReaderUiMembers::enableUserMenus(MemberCall& c) {
    c.view().EnableUserMenus(c.text(0), c.number(1) != 0);
    return S_OK;
}

// Takes any arguments and changes nothing, so a row can name it and still answer S_OK.
HRESULT PDFReaderUiMembers::nothing(MemberCall&) {
    return S_OK;
}

// ---- Language ----------------------------------------------------------------

HRESULT PDFReaderUiMembers::getLanguage(MemberCall& c) {
    std::vector<std::u16string> names;
    // Only the returned index decides the answer; an index outside the three entries, negative
    // included, answers an empty text.
    const int current = ResGetLanguages(names);
    const bool known = current >= 0 && current < static_cast<int>(std::size(kLanguages));
    c.answerText(known ? kLanguages[current].host : u"");
    return S_OK;
}

HRESULT PDFReaderUiMembers::putLanguage(MemberCall& c) {
    for (const LanguageName& l : kLanguages)
        if (c.text(0) == l.host) ResSelectLanguage(l.table);
    c.view().ApplyLanguage();
    return S_OK;
}

// ---- Information ---------------------------------------------------------------

HRESULT PDFReaderUiMembers::getErrorString(MemberCall& c) {
    c.answerText(ResGetText(c.number(0)));
    return S_OK;
}

HRESULT PDFReaderUiMembers::getVersionEx(MemberCall& c) {
    // When the version text has no label, nothing is answered.
    if (const auto edition = versionEdition(ResGetVersionText(0))) c.answerText(*edition);
    return S_OK;
}

HRESULT PDFReaderUiMembers::getVersion(MemberCall& c) {
    if (const auto number = versionNumber(ResGetVersionText(0))) c.answerText(*number);
    return S_OK;
}

HRESULT PDFReaderUiMembers::webGetIP(MemberCall& c) {
    c.answerText(GetLocalIP());
    return S_OK;
}

HRESULT PDFReaderUiMembers::webGetMAC(MemberCall& c) {
    c.answerText(GetMacAddress());
    return S_OK;
}

}  // namespace quillon
