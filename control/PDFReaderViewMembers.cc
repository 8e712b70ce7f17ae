#include "control/PDFReaderViewMembers.h"

#include <QAction>
#include <string>
#include <vector>

#include "control/MemberCall.h"
#include "document/WindowInfo.h"
#include "platform/AnsiCodePage.h"
#include "seals/TSignature.h"
#include "ui/window/fMainWnd.h"

namespace quillon {

namespace {

TfrmMain& win(MemberCall& c) {
    return *c.window();
}

// The window's zoom is a percent plus this; the host speaks in percent.
constexpr double kZoomOffset = 30;
// Host zooms below this are no percent the canvas takes: the fit choices
// (-1 page, -2 width), and values it refuses with its own message. They go
// to the window as they are.
constexpr std::int32_t kLeastPercent = 10;

// Runs one of the window's commands by its action's name, as a click on it
// would (nothing when the action is disabled).
void trigger(MemberCall& c, const char* name) {
    if (QAction* action = win(c).actions().action(name)) action->trigger();
}

}  // namespace

// ---- The view ----------------------------------------------------------------

HRESULT PDFReaderViewMembers::getDisplayMode(MemberCall& c) {
    c.answer(win(c).GetDisplayMode());
    return S_OK;
}

HRESULT PDFReaderViewMembers::putDisplayMode(MemberCall& c) {
    win(c).SetDisplayMode(c.number(0));
    return S_OK;
}

HRESULT PDFReaderViewMembers::getZoom(MemberCall& c) {
    // The zoom in effect, fit choices resolved; the conversion truncates
    // toward zero, and the canvas keeps the zoom within its range.
    c.answer(static_cast<std::int32_t>(win(c).GetZoom() - kZoomOffset));
    return S_OK;
}

HRESULT PDFReaderViewMembers::putZoom(MemberCall& c) {
    const std::int32_t percent = c.number(0);
    // In double, so that the largest long cannot overflow on its way to the
    // canvas's refusal.
    win(c).SetZoom(percent < kLeastPercent ? percent : percent + kZoomOffset);
    return S_OK;
}

HRESULT PDFReaderViewMembers::getRotate(MemberCall& c) {
    c.answer(win(c).GetRotation());
    return S_OK;
}

HRESULT PDFReaderViewMembers::putRotate(MemberCall& c) {
    win(c).SetRotation(c.number(0));
    return S_OK;
}

HRESULT PDFReaderViewMembers::getCursorState(MemberCall& c) {
    // With no tool checked the host hears the hand tool.
    c.answer(win(c).GetCursorState(0));
    return S_OK;
}

HRESULT PDFReaderViewMembers::putCursorState(MemberCall& c) {
    win(c).SetCursorState(c.number(0));
    return S_OK;
}

HRESULT PDFReaderViewMembers::getFullScreen(MemberCall& c) {
    c.answerYes(win(c).GetFullScreen());
    return S_OK;
}

HRESULT PDFReaderViewMembers::putFullScreen(MemberCall& c) {
    // The action toggles; it runs only when the host asks for the other
    // state.
    if (c.yes(0) != win(c).GetFullScreen()) trigger(c, "actFullScreen");
    return S_OK;
}

HRESULT PDFReaderViewMembers::lockScreen(MemberCall& c) {
    c.answerYes(win(c).LockScreen());
    return S_OK;
}

HRESULT PDFReaderViewMembers::unlockScreen(MemberCall& c) {
    c.answerYes(win(c).UnlockScreen());
    return S_OK;
}

HRESULT PDFReaderViewMembers::setCoordinate(MemberCall& c) {
    c.answerYes(win(c).SetCoordinate(c.text(0)));
    return S_OK;
}

HRESULT PDFReaderViewMembers::getCoordinate(MemberCall& c) {
    c.answerText(win(c).GetCoordinate());
    return S_OK;
}

// ---- Navigation ----------------------------------------------------------------
// The window refuses a page the document does not have (0 before the first,
// the count plus one after the last, any page without a document).

HRESULT PDFReaderViewMembers::gotoFirstPage(MemberCall& c) {
    win(c).GotoPage(1);
    return S_OK;
}

HRESULT PDFReaderViewMembers::gotoLastPage(MemberCall& c) {
    win(c).GotoPage(win(c).GetPageCount());
    return S_OK;
}

HRESULT PDFReaderViewMembers::gotoPreviousPage(MemberCall& c) {
    win(c).GotoPage(win(c).GetCurPage() - 1);
    return S_OK;
}

HRESULT PDFReaderViewMembers::gotoNextPage(MemberCall& c) {
    win(c).GotoPage(win(c).GetCurPage() + 1);
    return S_OK;
}

HRESULT PDFReaderViewMembers::gotoPreviousScreen(MemberCall& c) {
    c.answerYes(win(c).PreviousScreen());
    return S_OK;
}

HRESULT PDFReaderViewMembers::gotoNextScreen(MemberCall& c) {
    c.answerYes(win(c).NextScreen());
    return S_OK;
}

HRESULT PDFReaderViewMembers::getPageSize(MemberCall& c) {
    c.answer(win(c).GetPageSize(c.number(0), c.number(1)));
    return S_OK;
}

HRESULT PDFReaderViewMembers::gotoBookMark(MemberCall& c) {
    // The host hears 0 for an empty title, before anything else is asked.
    c.answer(0);
    if (c.text(0).empty()) return S_OK;
    c.answer(win(c).GotoBookMark(std::u16string(c.text(0))));
    return S_OK;
}

// ---- Search --------------------------------------------------------------------

HRESULT PDFReaderViewMembers::getContentText(MemberCall& c) {
    c.answerText(win(c).GetContentText());
    return S_OK;
}

HRESULT PDFReaderViewMembers::findFirst(MemberCall& c) {
    trigger(c, "actFindFirst");
    return S_OK;
}

HRESULT PDFReaderViewMembers::findNext(MemberCall& c) {
    trigger(c, "actFindNext");
    return S_OK;
}

HRESULT PDFReaderViewMembers::searchText(MemberCall& c) {
    // Every hit from the first page on, in the page's own space, as the
    // series seals find their places; "page@x@y" items joined by commas,
    // empty when nothing is found or no document is open.
    c.answerText(u"");
    TSignature* seals = win(c).GetSignature();
    if (!seals || !win(c).IsOpen()) return S_OK;
    // An 8-bit caller's text: what the code page cannot hold is lost before
    // the search sees it.
    const std::u16string text = AnsiToWide(WideToAnsi(c.text(0)));
    constexpr int kEveryHitForwards = 5;
    std::vector<std::string> positions;
    seals->FindSealPositions(win(c).GetWindowInfo()->getDoc(), 1, positions, text,
                             kEveryHitForwards, -1);
    std::string joined;
    for (const std::string& position : positions) {
        if (!joined.empty()) joined += ',';
        joined += position;
    }
    c.answerText(AnsiToWide(joined));
    return S_OK;
}

HRESULT PDFReaderViewMembers::showSearchDlg(MemberCall& c) {
    trigger(c, "actFindFirst");
    return S_OK;
}

}  // namespace quillon
