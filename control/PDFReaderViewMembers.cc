#include "control/PDFReaderViewMembers.h"

#include <string>
#include <vector>

#include "control/MemberCall.h"
#include "document/WindowInfo.h"
#include "platform/AnsiCodePage.h"
#include "seals/TSignature.h"
#include "session/DocumentSession.h"
#include "ui/window/HostView.h"

namespace quillon {

namespace {

// The window's zoom is a percent plus this; the host speaks in percent.
constexpr double kZoomOffset = 30;
// Host zooms below this are no percent the canvas takes: the fit choices
// (-1 page, -2 width), and values it refuses with its own message. They go
// to the window as they are.
constexpr std::int32_t kLeastPercent = 10;

}  // namespace

// ---- The view ----------------------------------------------------------------

HRESULT PDFReaderViewMembers::putDisplayMode(MemberCall& c) {
    c.view().SetDisplayMode(c.number(0));
    return S_OK;
}

HRESULT PDFReaderViewMembers::getZoom(MemberCall& c) {
    // The zoom in effect, fit choices resolved; the conversion truncates
    // toward zero, and the canvas keeps the zoom within its range.
    c.answer(static_cast<std::int32_t>(c.view().GetZoom() - kZoomOffset));
    return S_OK;
}

HRESULT PDFReaderViewMembers::putZoom(MemberCall& c) {
    const std::int32_t percent = c.number(0);
    // In double, so that the largest long cannot overflow on its way to the
    // canvas's refusal.
    c.view().SetZoom(percent < kLeastPercent ? percent : percent + kZoomOffset);
    return S_OK;
}

HRESULT PDFReaderViewMembers::putRotate(MemberCall& c) {
    c.view().SetRotation(c.number(0));
    return S_OK;
}

HRESULT PDFReaderViewMembers::getCursorState(MemberCall& c) {
    // With no tool checked the host hears the hand tool.
    c.answer(c.view().GetCursorState(0));
    return S_OK;
}

HRESULT PDFReaderViewMembers::putCursorState(MemberCall& c) {
    c.view().SetCursorState(c.number(0));
    return S_OK;
}

HRESULT PDFReaderViewMembers::putFullScreen(MemberCall& c) {
    // The action toggles; it runs only when the host asks for the other
    // state.
    if (c.yes(0) != c.view().GetFullScreen()) c.runCommand(CommandId::FullScreen);
    return S_OK;
}

HRESULT PDFReaderViewMembers::setCoordinate(MemberCall& c) {
    c.answerYes(c.view().SetCoordinate(c.text(0)));
    return S_OK;
}

HRESULT PDFReaderViewMembers::getCoordinate(MemberCall& c) {
    c.answerText(c.view().GetCoordinate());
    return S_OK;
}

// ---- Navigation ----------------------------------------------------------------
// The window refuses a page the document does not have (0 before the first,
// the count plus one after the last, any page without a document).

HRESULT PDFReaderViewMembers::gotoFirstPage(MemberCall& c) {
    c.view().GotoPage(1);
    return S_OK;
}

HRESULT PDFReaderViewMembers::gotoLastPage(MemberCall& c) {
    c.view().GotoPage(c.view().GetPageCount());
    return S_OK;
}

HRESULT PDFReaderViewMembers::gotoPreviousPage(MemberCall& c) {
    c.view().GotoPage(c.view().GetCurPage() - 1);
    return S_OK;
}

HRESULT PDFReaderViewMembers::gotoNextPage(MemberCall& c) {
    c.view().GotoPage(c.view().GetCurPage() + 1);
    return S_OK;
}

HRESULT PDFReaderViewMembers::getPageSize(MemberCall& c) {
    c.answer(c.view().GetPageSize(c.number(0), c.number(1)));
    return S_OK;
}

HRESULT PDFReaderViewMembers::gotoBookMark(MemberCall& c) {
    // The host hears 0 for an empty title, before anything else is asked.
    c.answer(0);
    if (c.text(0).empty()) return S_OK;
    c.answer(c.view().GotoBookMark(std::u16string(c.text(0))));
    return S_OK;
}

// ---- Search --------------------------------------------------------------------

HRESULT PDFReaderViewMembers::getContentText(MemberCall& c) {
    c.answerText(c.session().contentText());
    return S_OK;
}

HRESULT PDFReaderViewMembers::findFirst(MemberCall& c) {
    c.runCommand(CommandId::FindFirst);
    return S_OK;
}

HRESULT PDFReaderViewMembers::findNext(MemberCall& c) {
    c.runCommand(CommandId::FindNext);
    return S_OK;
}

HRESULT PDFReaderViewMembers::searchText(MemberCall& c) {
    // Every hit from the first page on, in the page's own space, as the
    // series seals find their places; "page@x@y" items joined by commas,
    // empty when nothing is found or no document is open.
    c.answerText(u"");
    PDFDoc* doc = c.session().document();
    if (!doc) return S_OK;
    // An 8-bit caller's text: what the code page cannot hold is lost before
    // the search sees it.
    const std::u16string text = AnsiToWide(WideToAnsi(c.text(0)));
    constexpr int kEveryHitForwards = 5;
    std::vector<std::string> positions;
    c.session().seals().FindSealPositions(doc, 1, positions, text, kEveryHitForwards, -1);
    std::string joined;
    for (const std::string& position : positions) {
        if (!joined.empty()) joined += ',';
        joined += position;
    }
    c.answerText(AnsiToWide(joined));
    return S_OK;
}

HRESULT PDFReaderViewMembers::showSearchDlg(MemberCall& c) {
    c.runCommand(CommandId::FindFirst);
    return S_OK;
}

}  // namespace quillon
