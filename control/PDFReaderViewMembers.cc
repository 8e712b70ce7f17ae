#include "control/PDFReaderViewMembers.h"

#include "control/MemberCall.h"

namespace quillon {

HRESULT PDFReaderViewMembers::getDisplayMode(MemberCall&) {
    return E_NOTIMPL;
}

HRESULT PDFReaderViewMembers::putDisplayMode(MemberCall&) {
    return E_NOTIMPL;
}

HRESULT PDFReaderViewMembers::getZoom(MemberCall&) {
    return E_NOTIMPL;
}

HRESULT PDFReaderViewMembers::putZoom(MemberCall&) {
    return E_NOTIMPL;
}

HRESULT PDFReaderViewMembers::getRotate(MemberCall&) {
    return E_NOTIMPL;
}

HRESULT PDFReaderViewMembers::putRotate(MemberCall&) {
    return E_NOTIMPL;
}

HRESULT PDFReaderViewMembers::getCursorState(MemberCall&) {
    return E_NOTIMPL;
}

HRESULT PDFReaderViewMembers::putCursorState(MemberCall&) {
    return E_NOTIMPL;
}

HRESULT PDFReaderViewMembers::getFullScreen(MemberCall&) {
    return E_NOTIMPL;
}

HRESULT PDFReaderViewMembers::putFullScreen(MemberCall&) {
    return E_NOTIMPL;
}

HRESULT PDFReaderViewMembers::lockScreen(MemberCall&) {
    return E_NOTIMPL;
}

HRESULT PDFReaderViewMembers::unlockScreen(MemberCall&) {
    return E_NOTIMPL;
}

HRESULT PDFReaderViewMembers::setCoordinate(MemberCall&) {
    return E_NOTIMPL;
}

HRESULT PDFReaderViewMembers::getCoordinate(MemberCall&) {
    return E_NOTIMPL;
}

HRESULT PDFReaderViewMembers::gotoFirstPage(MemberCall&) {
    return E_NOTIMPL;
}

HRESULT PDFReaderViewMembers::gotoLastPage(MemberCall&) {
    return E_NOTIMPL;
}

HRESULT PDFReaderViewMembers::gotoPreviousPage(MemberCall&) {
    return E_NOTIMPL;
}

HRESULT PDFReaderViewMembers::gotoNextPage(MemberCall&) {
    return E_NOTIMPL;
}

HRESULT PDFReaderViewMembers::gotoPreviousScreen(MemberCall&) {
    return E_NOTIMPL;
}

HRESULT PDFReaderViewMembers::gotoNextScreen(MemberCall&) {
    return E_NOTIMPL;
}

HRESULT PDFReaderViewMembers::getPageSize(MemberCall&) {
    return E_NOTIMPL;
}

HRESULT PDFReaderViewMembers::gotoBookMark(MemberCall&) {
    return E_NOTIMPL;
}

HRESULT PDFReaderViewMembers::getContentText(MemberCall&) {
    return E_NOTIMPL;
}

HRESULT PDFReaderViewMembers::findFirst(MemberCall&) {
    return E_NOTIMPL;
}

HRESULT PDFReaderViewMembers::findNext(MemberCall&) {
    return E_NOTIMPL;
}

HRESULT PDFReaderViewMembers::searchText(MemberCall&) {
    return E_NOTIMPL;
}

HRESULT PDFReaderViewMembers::showSearchDlg(MemberCall&) {
    return E_NOTIMPL;
}

}  // namespace quillon
