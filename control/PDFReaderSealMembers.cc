#include "control/PDFReaderSealMembers.h"

#include <string>

#include "control/MemberCall.h"
#include "document/WindowInfo.h"
#include "platform/AnsiCodePage.h"
#include "seals/TSignature.h"
#include "session/DocumentSession.h"
#include "ui/window/HostView.h"

namespace quillon {

namespace {

// The session makes its seal object with itself and keeps it to the end.
TSignature& seals(MemberCall& c) {
    return c.session().seals();
}

// The open document; null without one, which the seal object answers for
// itself (-1, or the declaration alone for the seal list).
PDFDoc* document(MemberCall& c) {
    return c.session().document();
}

// The answer of the members that need a document when none is open.
constexpr int kNoDocument = 29;

// A position text as an 8-bit caller passes it on: what the code page cannot
// hold is lost before the search sees it.
std::u16string positionText(std::u16string_view text) {
    return AnsiToWide(WideToAnsi(text));
}

}  // namespace

// ---- Rights ---------------------------------------------------------------

HRESULT PDFReaderSealMembers::getPrintStatus(MemberCall& c) {
    c.answerYes(c.session().isOpen() && c.session().state().okToPrint());
    return S_OK;
}

HRESULT PDFReaderSealMembers::getSaveStatus(MemberCall& c) {
    c.answerYes(c.session().isOpen() && c.session().state().okToSave());
    return S_OK;
}

HRESULT PDFReaderSealMembers::getEditStatus(MemberCall& c) {
    c.answerYes(c.session().isOpen() && c.session().state().okToChange());
    return S_OK;
}

HRESULT PDFReaderSealMembers::getCopyStatus(MemberCall& c) {
    c.answerYes(c.session().isOpen() && c.session().state().okToCopy());
    return S_OK;
}

HRESULT PDFReaderSealMembers::getPrnScreen(MemberCall& c) {
    c.answerYes(!c.view().PrintScreenBlocked());
    return S_OK;
}

HRESULT PDFReaderSealMembers::putPrnScreen(MemberCall& c) {
    c.view().SetPrintScreenBlocked(c.number(0) == 0);
    return S_OK;
}

// ---- Placing seals ----------------------------------------------------------
// The host's two series calls reach the one operation with the seal's anchor
// at the found point (0): CreateSignature runs from its page to the end.

HRESULT PDFReaderSealMembers::createSignature(MemberCall& c) {
    // SignIndex, SignPass, PageNo, mode, Position, Area.
    c.answer(seals(c).SeriesSignature(document(c), c.number(0), 0, std::u16string(c.text(5)),
                                      positionText(c.text(4)), c.number(3), -1, c.number(2),
                                      std::u16string(c.text(1))));
    return S_OK;
}

HRESULT PDFReaderSealMembers::seriesSignature(MemberCall& c) {
    // StartPageNo, EndPageNo, Index, Pass, mode, Postil, Area.
    c.answer(seals(c).SeriesSignature(document(c), c.number(2), 0, std::u16string(c.text(6)),
                                      positionText(c.text(5)), c.number(4), c.number(1),
                                      c.number(0), std::u16string(c.text(3))));
    return S_OK;
}

HRESULT PDFReaderSealMembers::moveSignature(MemberCall& c) {
    // Index (from 1), Pass, mode, Position.
    c.answer(seals(c).MoveSeal(document(c), c.number(0), positionText(c.text(3)), c.number(2),
                               std::u16string(c.text(1))));
    return S_OK;
}

HRESULT PDFReaderSealMembers::insertImageByCursor(MemberCall& c) {
    c.answerYes(c.view().InsertImageByCursor(std::u16string(c.text(0)), c.yes(1)));
    return S_OK;
}

// ---- The seal commands ----------------------------------------------------

HRESULT PDFReaderSealMembers::showSignDlg(MemberCall& c) {
    // By the host's type number; any other number runs nothing.
    static constexpr CommandId kCommands[] = {CommandId::SignStraddle, CommandId::Signature,
                                              CommandId::SignPostil,   CommandId::SignWrite,
                                              CommandId::SignLook,     CommandId::SignBarcode,
                                              CommandId::SignParam};
    const std::int32_t type = c.number(0);
    if (type >= 0 && type < static_cast<std::int32_t>(std::size(kCommands)))
        c.runCommand(kCommands[type]);
    c.answer(1);
    return S_OK;
}

HRESULT PDFReaderSealMembers::showCheckDlg(MemberCall& c) {
    c.runCommand(CommandId::SignLook);
    c.answer(1);
    return S_OK;
}

HRESULT PDFReaderSealMembers::showParamDlg(MemberCall& c) {
    c.runCommand(CommandId::SignParam);
    c.answer(1);
    return S_OK;
}

// ---- The seals of the document and of the key --------------------------------

HRESULT PDFReaderSealMembers::signatureNames(MemberCall& c) {
    c.answerText(c.session().keySealNames());
    return S_OK;
}

HRESULT PDFReaderSealMembers::signatureItem(MemberCall& c) {
    // The seal list's XML says it is UTF-8.
    c.answerText(Utf8ToWide(seals(c).SealListXml(document(c), c.number(0))));
    return S_OK;
}

HRESULT PDFReaderSealMembers::signatureCount(MemberCall& c) {
    PDFDoc* doc = document(c);
    c.answer(doc ? seals(c).GetSealCount(doc) : 0);
    return S_OK;
}

HRESULT PDFReaderSealMembers::gotoViewSignature(MemberCall& c) {
    c.answer(c.view().GotoSignature(c.number(0)));
    return S_OK;
}

HRESULT PDFReaderSealMembers::certificateSign(MemberCall& c) {
    // A host that gives the index alone signs with the PIN text "NULL", the
    // row's default.
    PDFDoc* doc = document(c);
    c.answer(doc ? seals(c).CertificateSign(doc, c.number(0), std::u16string(c.text(1)))
                 : kNoDocument);
    return S_OK;
}

HRESULT PDFReaderSealMembers::deleteSignature(MemberCall& c) {
    // Without a password the host hears 0 and nothing is removed.
    c.answer(0);
    if (c.text(0).empty()) return S_OK;
    PDFDoc* doc = document(c);
    c.answer(doc ? seals(c).DeleteLastSeal(doc, std::u16string(c.text(0))) : kNoDocument);
    return S_OK;
}

HRESULT PDFReaderSealMembers::verifyPin(MemberCall& c) {
    // An empty PIN is wrong: the key engine is not asked.
    c.answerYes(false);
    if (c.text(0).empty()) return S_OK;
    c.answerYes(seals(c).VerifyPin(std::u16string(c.text(0)), false, false) == 0);
    return S_OK;
}

HRESULT PDFReaderSealMembers::getKeyCount(MemberCall& c) {
    c.answer(seals(c).GetKeyCount());
    return S_OK;
}

HRESULT PDFReaderSealMembers::getHaveSignature(MemberCall& c) {
    c.answerYes(seals(c).keySession().ready());
    return S_OK;
}

HRESULT PDFReaderSealMembers::shedCryptoDocument(MemberCall& c) {
    c.answer(c.view().ShedCryptoDocument(c.yes(0)));
    return S_OK;
}

// ---- Settings -------------------------------------------------------------

HRESULT PDFReaderSealMembers::setPublicParam(MemberCall& c) {
    c.answerYes(c.session().setPublicSetting(std::u16string(c.text(0)), std::u16string(c.text(1)),
                                             std::u16string(c.text(2))));
    return S_OK;
}

HRESULT PDFReaderSealMembers::setSignatureParam(MemberCall& c) {
    c.answerYes(c.session().setSealSetting(std::u16string(c.text(0)), std::u16string(c.text(1)),
                                           std::u16string(c.text(2))));
    return S_OK;
}

HRESULT PDFReaderSealMembers::getThirdTime(MemberCall& c) {
    c.answerText(seals(c).options().ThirdTime);
    return S_OK;
}

HRESULT PDFReaderSealMembers::putThirdTime(MemberCall& c) {
    TSignature::Options options = seals(c).options();
    options.ThirdTime = c.text(0);
    seals(c).SetOptions(options);
    return S_OK;
}

HRESULT PDFReaderSealMembers::getSignatureFileName(MemberCall& c) {
    c.answerText(seals(c).signatureFileName());
    return S_OK;
}

HRESULT PDFReaderSealMembers::putSignatureFileName(MemberCall& c) {
    seals(c).SetSignatureFileName(std::u16string(c.text(0)));
    return S_OK;
}

// ---- Handwriting and the seal data on the server -----------------------------

HRESULT PDFReaderSealMembers::handWriter(MemberCall& c) {
    c.answerYes(c.view().HandWriter(c.number(0)));
    return S_OK;
}

HRESULT PDFReaderSealMembers::getEnableHandWriter(MemberCall& c) {
    c.answerYes(c.session().host().EnableHandWriter);
    return S_OK;
}

HRESULT PDFReaderSealMembers::putEnableHandWriter(MemberCall& c) {
    c.session().host().EnableHandWriter = c.number(0) != 0;
    return S_OK;
}

}  // namespace quillon
