#pragma once
// PDFReaderViewMembers: the adapters of the host's view, navigation and
// search members, which the member table (PDFReaderMembers.cc) names in its
// rows. Each steers the main window's view of the open document; the rules
// every member follows are MemberCall's.

#include "platform/com/ComTypes.h"

namespace quillon {

class MemberCall;

struct PDFReaderViewMembers {
    // ---- The view ----------------------------------------------------------
    static HRESULT putDisplayMode(MemberCall& c);
    // The zoom in percent; values of 10 and more go to the window plus 30,
    // smaller ones (the fit choices, and values the canvas refuses) as they
    // are.
    static HRESULT getZoom(MemberCall& c);
    static HRESULT putZoom(MemberCall& c);
    static HRESULT putRotate(MemberCall& c);
    static HRESULT getCursorState(MemberCall& c);
    static HRESULT putCursorState(MemberCall& c);
    static HRESULT putFullScreen(MemberCall& c);
    static HRESULT setCoordinate(MemberCall& c);
    static HRESULT getCoordinate(MemberCall& c);

    // ---- Navigation ----------------------------------------------------------
    // The four leave the host's result as it was.
    static HRESULT gotoFirstPage(MemberCall& c);
    static HRESULT gotoLastPage(MemberCall& c);
    static HRESULT gotoPreviousPage(MemberCall& c);
    static HRESULT gotoNextPage(MemberCall& c);
    static HRESULT getPageSize(MemberCall& c);
    static HRESULT gotoBookMark(MemberCall& c);

    // ---- Search ------------------------------------------------------------
    static HRESULT getContentText(MemberCall& c);
    static HRESULT findFirst(MemberCall& c);
    static HRESULT findNext(MemberCall& c);
    static HRESULT searchText(MemberCall& c);
    static HRESULT showSearchDlg(MemberCall& c);
};

}  // namespace quillon
