#pragma once
// PDFReaderPageMembers: the adapters of the host's page-editing members,
// which the member table (PDFReaderMembers.cc) names in its rows. Each edits
// the open document through the main window; the document stays unsaved
// until the host saves it. The rules every member follows are MemberCall's.

#include "platform/com/ComTypes.h"

namespace quillon {

class MemberCall;

struct PDFReaderPageMembers {
    static HRESULT wateMark(MemberCall& c);
    static HRESULT insertText(MemberCall& c);
    static HRESULT insertImage(MemberCall& c);
    static HRESULT enablePages(MemberCall& c);
    static HRESULT importPages(MemberCall& c);
    static HRESULT deletePages(MemberCall& c);
    static HRESULT importFieldValue(MemberCall& c);
    static HRESULT exportFieldValue(MemberCall& c);
    static HRESULT importImagePage(MemberCall& c);
    static HRESULT importTemplate(MemberCall& c);
};

}  // namespace quillon
