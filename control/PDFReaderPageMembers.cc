#include "control/PDFReaderPageMembers.h"

#include "control/MemberCall.h"

namespace quillon {

HRESULT PDFReaderPageMembers::wateMark(MemberCall&) {
    return E_NOTIMPL;
}

HRESULT PDFReaderPageMembers::insertText(MemberCall&) {
    return E_NOTIMPL;
}

HRESULT PDFReaderPageMembers::insertImage(MemberCall&) {
    return E_NOTIMPL;
}

HRESULT PDFReaderPageMembers::enablePages(MemberCall&) {
    return E_NOTIMPL;
}

HRESULT PDFReaderPageMembers::importPages(MemberCall&) {
    return E_NOTIMPL;
}

HRESULT PDFReaderPageMembers::deletePages(MemberCall&) {
    return E_NOTIMPL;
}

HRESULT PDFReaderPageMembers::grayDocument(MemberCall&) {
    return E_NOTIMPL;
}

HRESULT PDFReaderPageMembers::importFieldValue(MemberCall&) {
    return E_NOTIMPL;
}

HRESULT PDFReaderPageMembers::exportFieldValue(MemberCall&) {
    return E_NOTIMPL;
}

HRESULT PDFReaderPageMembers::importImagePage(MemberCall&) {
    return E_NOTIMPL;
}

}  // namespace quillon
