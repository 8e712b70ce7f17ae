#pragma once
// PDFReaderSealMembers: the adapters of the host's seal and rights members, which the
// member table (PDFReaderMembers.cc) names in its rows. Each works on the
// main window, or through it on the seal object and the open document; the
// rules every member follows are MemberCall's.

#include "platform/com/ComTypes.h"

namespace quillon {

class MemberCall;

struct PDFReaderSealMembers {
    // ---- Rights ----------------------------------------------------------
    // The open document's permissions, 0 without a document.
    static HRESULT getPrintStatus(MemberCall& c);
    static HRESULT getSaveStatus(MemberCall& c);
    static HRESULT getEditStatus(MemberCall& c);
    static HRESULT getCopyStatus(MemberCall& c);
    // 1 while the print-screen key is let through; 0 puts the block on.
    static HRESULT getPrnScreen(MemberCall& c);
    static HRESULT putPrnScreen(MemberCall& c);

    // ---- Placing seals ---------------------------------------------------
    static HRESULT createSignature(MemberCall& c);
    static HRESULT seriesSignature(MemberCall& c);
    static HRESULT moveSignature(MemberCall& c);
    static HRESULT insertImageByCursor(MemberCall& c);

    // ---- The seal commands -----------------------------------------------
    static HRESULT showSignDlg(MemberCall& c);
    static HRESULT showCheckDlg(MemberCall& c);
    static HRESULT showParamDlg(MemberCall& c);

    // ---- The seals of the document and of the key --------------------------
    static HRESULT signatureNames(MemberCall& c);
    static HRESULT signatureItem(MemberCall& c);
    static HRESULT signatureCount(MemberCall& c);
    static HRESULT gotoViewSignature(MemberCall& c);
    static HRESULT certificateSign(MemberCall& c);
    static HRESULT deleteSignature(MemberCall& c);
    static HRESULT verifyPin(MemberCall& c);
    static HRESULT getKeyCount(MemberCall& c);
    static HRESULT getHaveSignature(MemberCall& c);
    static HRESULT shedCryptoDocument(MemberCall& c);

    // ---- Settings --------------------------------------------------------
    static HRESULT setPublicParam(MemberCall& c);
    static HRESULT setSignatureParam(MemberCall& c);
    static HRESULT getThirdTime(MemberCall& c);
    static HRESULT putThirdTime(MemberCall& c);
    static HRESULT getSignatureFileName(MemberCall& c);
    static HRESULT putSignatureFileName(MemberCall& c);

    // ---- Handwriting and the seal data on the server ---------------------
    static HRESULT handWriter(MemberCall& c);
    static HRESULT getEnableHandWriter(MemberCall& c);
    static HRESULT putEnableHandWriter(MemberCall& c);
};

}  // namespace quillon
