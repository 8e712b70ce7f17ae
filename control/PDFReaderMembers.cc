/*
 * Defines the control's dispatch interface as one constant table of rows, each giving a DISPID, a
 * name, whether it is a property get, a put or a method, the parameter kinds with their defaults
 * and needs, the result kind and the adapter that does the work. The adapters here handle the
 * form's own flags, opening and saving documents, the server packet and printing; the rest come
 * from the page, seal, UI and view member files or from the generic adapters. FindPDFReaderMember
 * turns a name into an id, and SelectPDFReaderMember picks the row for an id and the host's invoke
 * flags, which MemberCall::Run then carries out.
 */
#include "control/PDFReaderMembers.h"

#include <QAction>
#include <initializer_list>
#include <string>

#include "control/MemberAdapters.h"
#include "control/MemberCall.h"
#include "control/PDFReaderPageMembers.h"
#include "control/PDFReaderSealMembers.h"
#include "control/PDFReaderUiMembers.h"
#include "control/PDFReaderViewMembers.h"
#include "control/ResolveWebUrl.h"
#include "control/TPDFReader.h"
#include "control/TPDFReaderImpl.h"
#include "core/base/CheckedInt.h"
#include "core/net/CDBpacket.h"
#include "platform/AnsiCodePage.h"
#include "session/DocumentSession.h"
#include "ui/seam/UiSeam.h"
#include "ui/window/fMainWnd.h"
#include "ui/window/HostView.h"

namespace quillon {

namespace {

// ---- Texts ---------------------------------------------------------------

// An 8-bit text: the system code page (what it cannot hold is lost).
std::string ansi(std::u16string_view text) {
    return WideToAnsi(text);
}

// A text that went through the code page and back: what an 8-bit caller
// would have passed on (a file name with a character outside the code page
// no longer names the file).
std::u16string throughCodePage(std::u16string_view text) {
    return AnsiToWide(WideToAnsi(text));
}

// The file dialogs' filter, as the window's own.
std::u16string pdfFilter() {
    return HostView::pdfFilter();
}

// Reaches through the session, so only rows that run with a main window may call it; the
// kNoWindowTest rows defined here test hasWindow first.
CDBpacket& packet(MemberCall& c) {
    return c.session().packet();
}

// ---- Control -------------------------------------------------------------

// The form's own flag: shown unless a host hid it (a form not yet placed in
// a host's window counts as shown, as it will be once placed).
HRESULT getVisible(MemberCall& c) {
    // With no form the host's result is left untouched. ExplicitShowHide is set only once the form
    // was explicitly shown or hidden, so a form never shown or hidden answers 1 even while
    // isHidden is true.
    const TPDFReader* form = c.control().form();
    if (!form) return S_OK;
    c.answerYes(!(form->testAttribute(Qt::WA_WState_ExplicitShowHide) && form->isHidden()));
    return S_OK;
}

HRESULT putVisible(MemberCall& c) {
    // RequestEdit gets the member's id, 201 as in the table's Visible rows; an S_FALSE refusal
    // goes back to the host with the form left as it was. Any non-zero value shows the form.
    if (c.control().RequestEdit(201) == S_FALSE) return S_FALSE;
    if (TPDFReader* form = c.control().form()) form->setVisible(c.yes(0));
    return S_OK;
}

HRESULT getEnabled(MemberCall& c) {
    const TPDFReader* form = c.control().form();
    if (!form) return S_OK;
    // WA_ForceDisabled is only set by setEnabled(false) on the form itself, so a form disabled
    // only through its parent still answers 1.
    c.answerYes(!form->testAttribute(Qt::WA_ForceDisabled));
    return S_OK;
}

HRESULT putEnabled(MemberCall& c) {
    // The same refusal rule as putVisible, with Enabled's id 202.
    if (c.control().RequestEdit(202) == S_FALSE) return S_FALSE;
    if (TPDFReader* form = c.control().form()) form->setEnabled(c.yes(0));
    return S_OK;
}

// ---- Documents -----------------------------------------------------------

// A wide text of the host's record in the window, read and written as it is.
template <std::u16string HostFields::*Field>
HRESULT getHostText(MemberCall& c) {
    // Instantiated per member pointer, so RecordID, FileName and UserName in the table each get
    // their own adapter; no code page is involved.
    c.answerText(c.session().host().*Field);
    return S_OK;
}

template <std::u16string HostFields::*Field>
HRESULT putHostText(MemberCall& c) {
    c.session().host().*Field = c.text(0);
    return S_OK;
}

HRESULT getLocalFileName(MemberCall& c) {
    // The session's own file name, which is not the host's FileName field.
    c.answerText(c.session().fileName());
    return S_OK;
}

HRESULT webOpenUrlFile(MemberCall& c) {
    // Downloaded into a temporary file, opened, the copy removed; 0 when
    // the download failed.
    c.answerYes(c.session().openUrl(ansi(c.text(0))));
    return S_OK;
}

HRESULT webDownLoadFile(MemberCall& c) {
    // The download target goes through the code page and back, then to UTF-8 for the session,
    // while the URL is passed as 8-bit text; the answer is the download's own yes or no.
    std::string local = WideToUtf8(throughCodePage(c.text(1)));
    c.answerYes(c.session().download(ansi(c.text(0)), &local));
    return S_OK;
}

std::u16string actionCaption(MemberCall& c, CommandId command) {
    // The dialogs are given the caption of the matching window command.
    return c.view().CommandCaption(command);
}

// The dialog alone: nothing is saved or opened, and a cancel answers
// nothing.
HRESULT webSaveLocalDialog(MemberCall& c) {
    // No seam for the main window means no dialog and no answer, the same as after a cancel.
    UiSeam* seam = uiSeamOf(c.control().mainWindow());
    std::u16string name;
    if (seam && seam->saveFileName(actionCaption(c, CommandId::SaveAs), pdfFilter(), u"", &name))
        c.answerText(name);
    return S_OK;
}

HRESULT webOpenLocalDialog(MemberCall& c) {
    UiSeam* seam = uiSeamOf(c.control().mainWindow());
    std::u16string name;
    if (seam && seam->openFileName(actionCaption(c, CommandId::OpenLocal), pdfFilter(), &name))
        c.answerText(name);
    return S_OK;
}

HRESULT webSaveLocalFile(MemberCall& c) {
    // The session's second text is left empty here; the Ex members pass the host's second argument
    // there instead.
    c.answerYes(c.session().saveFile(throughCodePage(c.text(0)), u""));
    return S_OK;
}

HRESULT webOpenLocalFile(MemberCall& c) {
    // The open's own result: 1 only when the file opened.
    c.answerYes(c.session().openFile(throughCodePage(c.text(0)), u""));
    return S_OK;
}

// LocalPath immediately followed by FileName (no separator is put between
// them: hosts pass the folder with its own), or FileName alone.
std::u16string pathAndName(MemberCall& c) {
    // Texts by position: 0 is the file name, 2 the folder, and 1 goes to the session on its own.
    // Example: path D:/docs/ and name a.pdf give D:/docs/a.pdf, but a path D:/docs gives
    // D:/docsa.pdf.
    const std::u16string_view name = c.text(0), path = c.text(2);
    size_t length = 0;
    std::u16string whole;
    // The reserve is only made when checkedAdd reports a sum that fits in size_t.
    if (checkedAdd(path.size(), name.size(), &length)) whole.reserve(length);
    whole.append(path);
    whole.append(name);
    return whole;
}

// Both work in wide texts throughout (no code page), and the extra three
// texts are not used. Without a main window there is nothing to save or
// open with.
HRESULT webSaveLocalFileEx(MemberCall& c) {
    // hasWindow is tested first because the session is null without a main window; the
    // short-circuit answers 0 without touching it.
    c.answerYes(c.hasWindow() && c.session().saveFile(pathAndName(c), std::u16string(c.text(1))));
    return S_OK;
}

HRESULT webOpenLocalFileEx(MemberCall& c) {
    c.answerYes(c.hasWindow() && c.session().openFile(pathAndName(c), std::u16string(c.text(1))));
    return S_OK;
}

// ---- The document server -------------------------------------------------

HRESULT getWebUrl(MemberCall& c) {
    c.answerText(packet(c).GetWebUrl());
    return S_OK;
}

HRESULT putWebUrl(MemberCall& c) {
    // The control's page address is optional; when present it goes to ResolveWebUrl in 8-bit form
    // alongside the host's text, and the result is widened back before the packet stores it, so a
    // later WebUrl get answers the resolved address rather than the host's text.
    const std::optional<std::u16string>& page = c.control().pageAddress();
    const std::optional<std::string> pageText =
        page ? std::optional<std::string>(ansi(*page)) : std::nullopt;
    packet(c).SetWebUrl(AnsiToWide(ResolveWebUrl(ansi(c.text(0)), pageText)));
    return S_OK;
}

HRESULT putExtParam(MemberCall& c) {
    // A put with no get: the text goes into the packet as the EXTPARAM message, and the packet's
    // yes or no is dropped.
    packet(c).SetMsgByName("EXTPARAM", ansi(c.text(0)));
    return S_OK;
}

HRESULT webSetMsgByName(MemberCall& c) {
    // The packet refuses a name that cannot travel (one holding CR, LF or
    // '='): the host hears 0 then.
    c.answerYes(packet(c).SetMsgByName(ansi(c.text(0)), ansi(c.text(1))));
    return S_OK;
}

HRESULT webGetMsgByName(MemberCall& c) {
    // The name is narrowed and the packet's 8-bit value widened again, so both go through the code
    // page.
    c.answerText(AnsiToWide(packet(c).GetMsgByName(ansi(c.text(0)))));
    return S_OK;
}

// The host's result is not written.
HRESULT webClearMessage(MemberCall& c) {
    packet(c).ClearMsg();
    return S_OK;
}

HRESULT webSendMessage(MemberCall& c) {
    const HostFields& host = c.session().host();
    CDBpacket& p = packet(c);
    // The fixed fields are written on every send. FILETYPE is only written when the host set a
    // FileType; otherwise whatever FILETYPE the packet already holds is left as it is.
    p.SetMsgByName("VORDEX", "VORDEX");
    p.SetMsgByName("OPTION", "SENDMESSAGE");
    if (!host.FileType.empty()) p.SetMsgByName("FILETYPE", host.FileType);
    // FileType is already kept as 8-bit text, while UserName and RecordID are wide host fields and
    // are narrowed here.
    p.SetMsgByName("USERNAME", ansi(host.UserName));
    p.SetMsgByName("RECORDID", ansi(host.RecordID));
    // The reply stays in the packet for WebGetMsgByName.
    c.answerYes(c.session().sendPacket());
    return S_OK;
}

HRESULT getFileType(MemberCall& c) {
    // FileType is held as 8-bit text, so a put followed by a get gives the text back after a round
    // trip through the code page.
    c.answerText(AnsiToWide(c.session().host().FileType));
    return S_OK;
}

HRESULT putFileType(MemberCall& c) {
    c.session().host().FileType = ansi(c.text(0));
    return S_OK;
}

HRESULT getExtParam1(MemberCall& c) {
    // ExtParam1 and ExtParam2 are wide fields of the packet itself, read and written with no code
    // page, unlike the ExtParam put.
    c.answerText(packet(c).ExtParam1);
    return S_OK;
}

HRESULT putExtParam1(MemberCall& c) {
    packet(c).ExtParam1 = c.text(0);
    return S_OK;
}

HRESULT getExtParam2(MemberCall& c) {
    c.answerText(packet(c).ExtParam2);
    return S_OK;
}

HRESULT putExtParam2(MemberCall& c) {
    packet(c).ExtParam2 = c.text(0);
    return S_OK;
}

// ---- Printing and the page -----------------------------------------------

HRESULT webPrint(MemberCall& c) {
    // Parameters as the WebPrint row declares them: a number, a text, two optional numbers and an
    // optional yes, defaulting to 0, 0 and true. Example: a host passing (1, name) prints through
    // PrintDocument(1, name, 0, 0, true), the name first going through the code page.
    c.answerYes(c.view().PrintDocument(c.number(0), throughCodePage(c.text(1)), c.number(2),
                                       c.number(3), c.yes(4)));
    return S_OK;
}

HRESULT putCurPage(MemberCall& c) {
    // Nothing is answered; the page number goes to the view as the host gave it.
    c.view().GotoPage(c.number(0));
    return S_OK;
}

// ---- The status and the host's rights -------------------------------------
// The refusals of the server exchanges hang on these, so a host needs them
// as soon as it can open and save.

HRESULT getStatus(MemberCall& c) {
    c.answerText(c.view().Status());
    return S_OK;
}

// ---- The table -----------------------------------------------------------

constexpr ValueKind None = ValueKind::None;
constexpr ValueKind Long = ValueKind::Long;
constexpr ValueKind Text = ValueKind::Text;
constexpr ValueKind Bool = ValueKind::Bool;
// A VARIANT, passed on as it came.
constexpr ValueKind Any = ValueKind::Variant;

// Plain parameters: required, with no default and no need for a non-empty text.
constexpr MemberParam L{ValueKind::Long};
constexpr MemberParam F{ValueKind::Float};
constexpr MemberParam T{ValueKind::Text};
constexpr MemberParam B{ValueKind::Bool};
constexpr MemberParam V{ValueKind::Variant};

// A needs() text that arrives empty makes MemberCall::Run skip the member and answer S_OK; in the
// table it marks the texts of ImportPages, SearchText, SignatureFileName and the field and
// template imports.
constexpr MemberParam needs(MemberParam p) {
    p.needed = true;
    return p;
}
constexpr MemberParam optLong(std::int32_t value) {
    // Fields in the order kind, optional, needed, number, text. Since arguments are only left out
    // from the end, a host can skip a middle optional parameter only by passing it marked missing.
    return {ValueKind::Long, true, false, value, nullptr};
}
constexpr MemberParam optBool(bool value) {
    // The bool default lives in number as 1 or 0; setDefault turns it into a VARIANT_BOOL.
    return {ValueKind::Bool, true, false, value ? 1 : 0, nullptr};
}
constexpr MemberParam optText(const char16_t* value) {
    // A text default whose number is unused; in the table only CertificateSign's second parameter
    // defaults this way.
    return {ValueKind::Text, true, false, 0, value};
}

// kNoWindowTest lets a method run with no main window, the adapter then testing hasWindow itself;
// kCatchesAll makes an exception answer S_OK with no result. Only method() takes these flags.
enum MemberFlags : unsigned { kNoWindowTest = 1, kCatchesAll = 2 };

constexpr Member get(DISPID id, const char16_t* name, ValueKind result,
                     MemberAdapter adapter = nullptr) {
    Member m;
    m.id = id;
    m.name = name;
    m.kind = MemberKind::Get;
    // This kind is what answerYes checks to choose between a VARIANT_BOOL and a long answer, as
    // for PrintStatus and EditStatus.
    m.result = result;
    m.adapter = adapter;
    return m;
}

// The single declared parameter is the value, and takeArguments insists on exactly one argument
// for a put; no result kind is set here.
constexpr Member put(DISPID id, const char16_t* name, MemberParam value,
                     MemberAdapter adapter = nullptr) {
    Member m;
    m.id = id;
    m.name = name;
    m.kind = MemberKind::Put;
    m.params[0] = value;
    m.paramCount = 1;
    m.adapter = adapter;
    return m;
}

// Parameters keep the order of the list, which is the host's argument order; a list longer than
// kMaxMemberParams does not fit in params.
constexpr Member method(DISPID id, const char16_t* name, std::initializer_list<MemberParam> params,
                        ValueKind result, MemberAdapter adapter = nullptr, unsigned flags = 0) {
    Member m;
    m.id = id;
    m.name = name;
    m.kind = MemberKind::Method;
    m.result = result;
    for (const MemberParam& p : params) m.params[m.paramCount++] = p;
    m.adapter = adapter;
    m.withoutWindow = (flags & kNoWindowTest) != 0;
    m.catchesAll = (flags & kCatchesAll) != 0;
    return m;
}

// Every member of the interface.
constexpr Member kMembers[] = {
    get(201, u"Visible", Long, getVisible),
    put(201, u"Visible", L, putVisible),
    get(202, u"Enabled", Long, getEnabled),
    put(202, u"Enabled", L, putEnabled),
    method(203, u"AboutBox", {}, None, adapt::viewRun<&HostView::ShowAbout>),
    get(204, u"WebUrl", Text, getWebUrl),
    put(204, u"WebUrl", T, putWebUrl),
    get(205, u"RecordID", Text, getHostText<&HostFields::RecordID>),
    put(205, u"RecordID", T, putHostText<&HostFields::RecordID>),
    get(206, u"FileName", Text, getHostText<&HostFields::FileName>),
    put(206, u"FileName", T, putHostText<&HostFields::FileName>),
    get(207, u"UserName", Text, getHostText<&HostFields::UserName>),
    put(207, u"UserName", T, putHostText<&HostFields::UserName>),
    get(208, u"ShowTools", Long, adapt::viewYes<&HostView::ShowTools>),
    put(208, u"ShowTools", L, adapt::viewPutYes<&HostView::SetShowTools>),
    get(209, u"Status", Text, getStatus),
    put(210, u"ExtParam", T, putExtParam),
    get(211, u"SaveRight", Long, adapt::viewYes<&HostView::SaveRight>),
    put(211, u"SaveRight", L, adapt::viewPutYes<&HostView::SetSaveRight>),
    get(212, u"PrintRight", Long, adapt::viewYes<&HostView::PrintRight>),
    put(212, u"PrintRight", L, adapt::viewPutYes<&HostView::SetPrintRight>),
    get(213, u"DisplayMode", Long, adapt::viewNumber<&HostView::GetDisplayMode>),
    put(213, u"DisplayMode", L, PDFReaderViewMembers::putDisplayMode),
    get(214, u"Zoom", Long, PDFReaderViewMembers::getZoom),
    put(214, u"Zoom", L, PDFReaderViewMembers::putZoom),
    get(215, u"Rotate", Long, adapt::viewNumber<&HostView::GetRotation>),
    put(215, u"Rotate", L, PDFReaderViewMembers::putRotate),
    get(216, u"PageCount", Long, adapt::viewNumber<&HostView::GetPageCount>),
    get(217, u"CurPage", Long, adapt::viewNumber<&HostView::GetCurPage>),
    put(217, u"CurPage", L, putCurPage),
    get(218, u"AlterUser", Long, adapt::viewYes<&HostView::AlterUser>),
    put(218, u"AlterUser", L, adapt::viewPutYes<&HostView::SetAlterUser>),
    get(219, u"LocalFileName", Text, getLocalFileName),
    get(220, u"MaxFileSize", Long, adapt::getHostField<&HostFields::MaxFileSize>),
    put(220, u"MaxFileSize", L, adapt::putHostField<&HostFields::MaxFileSize>),
    method(221, u"WebOpenUrlFile", {T}, Long, webOpenUrlFile),
    method(222, u"WebDownLoadFile", {T, T}, Long, webDownLoadFile),
    method(223, u"GotoFirstPage", {}, Long, PDFReaderViewMembers::gotoFirstPage),
    method(224, u"GotoLastPage", {}, Long, PDFReaderViewMembers::gotoLastPage),
    method(225, u"GotoPreviousPage", {}, Long, PDFReaderViewMembers::gotoPreviousPage),
    method(226, u"GotoNextPage", {}, Long, PDFReaderViewMembers::gotoNextPage),
    method(227, u"WebOpen", {}, Long, adapt::sessionYes<&DocumentSession::webOpen>),
    method(228, u"WebSave", {}, Long, adapt::sessionYes<&DocumentSession::webSave>),
    method(229, u"WebClose", {}, Long, adapt::sessionYes<&DocumentSession::close>),
    method(230, u"WebSaveLocal", {}, Long, adapt::viewYes<&HostView::SaveAsDialog>),
    method(231, u"WebOpenLocal", {}, Long, adapt::viewYes<&HostView::OpenLocalDialog>),
    method(232, u"WebSaveLocalDialog", {}, Text, webSaveLocalDialog),
    method(233, u"WebOpenLocalDialog", {}, Text, webOpenLocalDialog),
    method(234, u"WebSaveLocalFile", {T}, Long, webSaveLocalFile),
    method(235, u"WebOpenLocalFile", {T}, Long, webOpenLocalFile),
    method(236, u"WebSetMsgByName", {T, T}, Long, webSetMsgByName),
    method(237, u"WebGetMsgByName", {T}, Text, webGetMsgByName),
    method(238, u"WebClearMessage", {}, Long, webClearMessage),
    method(239, u"WebSendMessage", {}, Long, webSendMessage),
    method(240, u"WebPrint", {L, T, optLong(0), optLong(0), optBool(true)}, Long, webPrint),
    method(241, u"EnableTools", {T, L}, Long, PDFReaderUiMembers::enableTools),
    get(242, u"ShowMarks", Long, adapt::viewYes<&HostView::ShowMarks>),
    put(242, u"ShowMarks", L, adapt::viewPutYes<&HostView::SetShowMarks>),
    get(243, u"ShowMenus", Long, adapt::viewYes<&HostView::ShowMenus>),
    put(243, u"ShowMenus", L, adapt::viewPutYes<&HostView::SetShowMenus>),
    get(244, u"ShowState", Long, adapt::viewYes<&HostView::ShowState>),
    put(244, u"ShowState", L, adapt::viewPutYes<&HostView::SetShowState>),
    get(245, u"ShowSides", Long, adapt::viewYes<&HostView::ShowSides>),
    put(245, u"ShowSides", L, adapt::viewPutYes<&HostView::SetShowSides>),
    method(246, u"CreateSignature", {L, T, L, L, T, T}, Long,
           PDFReaderSealMembers::createSignature),
    method(247, u"ShowSignDlg", {optLong(0)}, Long, PDFReaderSealMembers::showSignDlg),
    method(248, u"ShowCheckDlg", {}, Long, PDFReaderSealMembers::showCheckDlg),
    method(249, u"ShowParamDlg", {}, Long, PDFReaderSealMembers::showParamDlg),
    method(250, u"SignatureNames", {}, Text, PDFReaderSealMembers::signatureNames),
    method(251, u"SignatureItem", {L}, Text, PDFReaderSealMembers::signatureItem),
    method(252, u"SignatureCount", {}, Long, PDFReaderSealMembers::signatureCount),
    method(253, u"DeleteSignature", {T}, Long, PDFReaderSealMembers::deleteSignature),
    method(254, u"CertificateSign", {L, optText(u"NULL")}, Long,
           PDFReaderSealMembers::certificateSign),
    method(255, u"GetErrorString", {L}, Text, PDFReaderUiMembers::getErrorString),
    method(256, u"VerifyPin", {T}, Bool, PDFReaderSealMembers::verifyPin),
    method(257, u"GetPageSize", {L, L}, Long, PDFReaderViewMembers::getPageSize),
    method(258, u"GetKeyCount", {}, Long, PDFReaderSealMembers::getKeyCount),
    method(259, u"WateMark", {L, L, T, L, L, L, B, optLong(-1), optLong(-1)}, Bool,
           PDFReaderPageMembers::wateMark),
    get(260, u"PrintStatus", Bool, PDFReaderSealMembers::getPrintStatus),
    get(261, u"SaveStatus", Bool, PDFReaderSealMembers::getSaveStatus),
    get(262, u"ShowSigns", Long, adapt::viewYes<&HostView::ShowSigns>),
    put(262, u"ShowSigns", L, adapt::viewPutYes<&HostView::SetShowSigns>),
    get(263, u"EditStatus", Bool, PDFReaderSealMembers::getEditStatus),
    get(264, u"CopyStatus", Bool, PDFReaderSealMembers::getCopyStatus),
    get(265, u"SideWidth", Long, adapt::viewNumber<&HostView::SideWidth>),
    put(265, u"SideWidth", L, PDFReaderUiMembers::putSideWidth),
    method(266, u"EnablePages", {T, L, T}, Long, PDFReaderPageMembers::enablePages),
    get(267, u"FileType", Text, getFileType),
    put(267, u"FileType", T, putFileType),
    get(268, u"isOpen", Long, adapt::sessionYes<&DocumentSession::isOpen>),
    method(269, u"ShedCryptoDocument", {optLong(1)}, Long,
           PDFReaderSealMembers::shedCryptoDocument),
    get(270, u"ShowTitle", Long, PDFReaderUiMembers::getShowTitle),
    put(270, u"ShowTitle", L, PDFReaderUiMembers::nothing),
    get(271, u"SideColor", Long, PDFReaderUiMembers::getSideColor),
    put(271, u"SideColor", L, PDFReaderUiMembers::nothing),
    method(272, u"SaveSignData", {}, Long, adapt::viewYes<&HostView::SaveSignData>),
    method(273, u"LoadSignData", {}, Long, adapt::viewYes<&HostView::LoadSignData>),
    method(274, u"GotoBookMark", {T}, Long, PDFReaderViewMembers::gotoBookMark),
    method(275, u"SetPublicParam", {T, T, T}, Long, PDFReaderSealMembers::setPublicParam),
    method(276, u"SetSignatureParam", {T, T, T}, Long, PDFReaderSealMembers::setSignatureParam),
    get(277, u"ContentText", Text, PDFReaderViewMembers::getContentText),
    get(278, u"PrnScreen", Long, PDFReaderSealMembers::getPrnScreen),
    put(278, u"PrnScreen", L, PDFReaderSealMembers::putPrnScreen),
    method(279, u"AppendMenu", {T, T}, None, PDFReaderUiMembers::appendMenu),
    method(280, u"AppendTools", {T, T, L}, None, PDFReaderUiMembers::appendTools),
    method(281, u"FullSize", {}, None, PDFReaderUiMembers::fullSize),
    method(282, u"SmallSize", {}, None, PDFReaderUiMembers::smallSize),
    get(283, u"Language", Text, PDFReaderUiMembers::getLanguage),
    put(283, u"Language", T, PDFReaderUiMembers::putLanguage),
    get(284, u"VersionEx", Text, PDFReaderUiMembers::getVersionEx),
    get(285, u"Version", Text, PDFReaderUiMembers::getVersion),
    get(286, u"HaveSignature", Long, PDFReaderSealMembers::getHaveSignature),
    get(287, u"EvevtTeam", Long, adapt::getHostField<&HostFields::EvevtTeam>),
    put(287, u"EvevtTeam", L, adapt::putHostField<&HostFields::EvevtTeam>),
    method(288, u"MoveSignature", {L, T, L, T}, Long, PDFReaderSealMembers::moveSignature),
    get(289, u"CursorState", Long, PDFReaderViewMembers::getCursorState),
    put(289, u"CursorState", L, PDFReaderViewMembers::putCursorState),
    method(290, u"FindFirst", {}, None, PDFReaderViewMembers::findFirst),
    method(291, u"FindNext", {}, None, PDFReaderViewMembers::findNext),
    method(292, u"EnableUserTools", {T, L}, None, PDFReaderUiMembers::enableUserTools),
    method(293, u"EnableUserMenus", {T, L}, None, PDFReaderUiMembers::enableUserMenus),
    put(294, u"CopyRight", T, PDFReaderUiMembers::nothing),
    get(295, u"Binary", Any, PDFReaderUiMembers::nothing),
    put(295, u"Binary", V, PDFReaderUiMembers::nothing),
    method(296, u"ImportPages", {needs(T), L, L, L}, Long, PDFReaderPageMembers::importPages),
    method(297, u"DeletePages", {L, L}, Long, PDFReaderPageMembers::deletePages),
    method(298, u"SearchText", {needs(T)}, Text, PDFReaderViewMembers::searchText, kCatchesAll),
    get(299, u"ExtParam1", Text, getExtParam1),
    put(299, u"ExtParam1", T, putExtParam1),
    get(300, u"ExtParam2", Text, getExtParam2),
    put(300, u"ExtParam2", T, putExtParam2),
    get(301, u"ThirdTime", Text, PDFReaderSealMembers::getThirdTime),
    put(301, u"ThirdTime", T, PDFReaderSealMembers::putThirdTime),
    get(302, u"SignatureFileName", Text, PDFReaderSealMembers::getSignatureFileName),
    put(302, u"SignatureFileName", needs(T), PDFReaderSealMembers::putSignatureFileName),
    // The extra text is not used.
    method(303, u"GrayDocument", {T}, Long, adapt::sessionNumber<&DocumentSession::grayDocument>),
    method(304, u"ImportFieldValue", {needs(T), needs(T)}, Long,
           PDFReaderPageMembers::importFieldValue),
    method(305, u"ExportFieldValue", {needs(T)}, Text, PDFReaderPageMembers::exportFieldValue),
    method(306, u"WebSaveAccessory", {}, Long,
           adapt::sessionYes<&DocumentSession::webSaveAccessory>, kCatchesAll),
    method(307, u"ImportImagePage", {needs(T), L, L}, Long, PDFReaderPageMembers::importImagePage,
           kCatchesAll),
    method(308, u"ImportTemplate", {needs(T)}, Long, PDFReaderPageMembers::importTemplate,
           kCatchesAll),
    get(309, u"FullScreen", Long, adapt::viewYes<&HostView::GetFullScreen>),
    put(309, u"FullScreen", L, PDFReaderViewMembers::putFullScreen),
    method(310, u"GotoPreviousScreen", {}, Long, adapt::viewYes<&HostView::PreviousScreen>),
    method(311, u"GotoNextScreen", {}, Long, adapt::viewYes<&HostView::NextScreen>),
    method(312, u"GotoViewSignature", {L}, Long, PDFReaderSealMembers::gotoViewSignature),
    method(313, u"CancelSignature", {}, None, adapt::viewRun<&HostView::CancelSignature>),
    method(314, u"WebSaveLocalFileEx", {T, T, T, T, T, T}, Long, webSaveLocalFileEx, kNoWindowTest),
    method(315, u"WebOpenLocalFileEx", {T, T, T, T, T, T}, Long, webOpenLocalFileEx, kNoWindowTest),
    method(316, u"WebGetIP", {}, Text, PDFReaderUiMembers::webGetIP, kNoWindowTest),
    method(317, u"WebGetMAC", {}, Text, PDFReaderUiMembers::webGetMAC, kNoWindowTest),
    method(318, u"HandWriter", {L}, Long, PDFReaderSealMembers::handWriter),
    get(319, u"EnableHandWriter", Long, PDFReaderSealMembers::getEnableHandWriter),
    put(319, u"EnableHandWriter", L, PDFReaderSealMembers::putEnableHandWriter),
    method(320, u"InsertImage", {L, F, F, F, F, T}, Long, PDFReaderPageMembers::insertImage),
    method(321, u"InsertText", {L, F, F, T, L}, Long, PDFReaderPageMembers::insertText),
    method(322, u"InsertImageByCursor", {T, L}, Long, PDFReaderSealMembers::insertImageByCursor),
    method(323, u"LockScreen", {}, Long, adapt::viewYes<&HostView::LockScreen>),
    method(324, u"UnlockScreen", {}, Long, adapt::viewYes<&HostView::UnlockScreen>),
    method(325, u"SetCoordinate", {needs(T)}, Long, PDFReaderViewMembers::setCoordinate),
    method(326, u"GetCoordinate", {}, Text, PDFReaderViewMembers::getCoordinate),
    method(327, u"SeriesSignature", {L, L, L, T, L, T, T}, Long,
           PDFReaderSealMembers::seriesSignature),
    method(328, u"ShowSearchDlg", {}, None, PDFReaderViewMembers::showSearchDlg),
    get(329, u"ShowSchedule", Long, adapt::getHostField<&HostFields::ShowSchedule>),
    put(329, u"ShowSchedule", L, adapt::putHostField<&HostFields::ShowSchedule>),
};

// Folds only a to z, so names that differ in the case of any other letter do not match.
char16_t foldAscii(char16_t c) {
    return (c >= u'a' && c <= u'z') ? static_cast<char16_t>(c - u'a' + u'A') : c;
}

// Example: webprint and WebPrint match; names of different lengths never do.
bool sameName(std::u16string_view a, std::u16string_view b) {
    if (a.size() != b.size()) return false;
    for (size_t i = 0; i < a.size(); ++i) {
        if (foldAscii(a[i]) != foldAscii(b[i])) return false;
    }
    return true;
}

// A property's get and put rows share one id, so the kind picks between them; rows are searched in
// table order and the first match wins.
const Member* findRow(DISPID id, MemberKind kind) {
    for (const Member& m : kMembers) {
        if (m.id == id && m.kind == kind) return &m;
    }
    return nullptr;
}

}  // namespace

// The whole table in declaration order, rows of every kind.
std::span<const Member> PDFReaderMembers() {
    return kMembers;
}

// Case is ignored for ASCII letters only. A property's get and put rows carry the same name and
// id, so whichever comes first gives the same answer; an unknown name answers DISPID_UNKNOWN.
DISPID FindPDFReaderMember(std::u16string_view name) {
    for (const Member& m : kMembers) {
        if (sameName(m.name, name)) return m.id;
    }
    return DISPID_UNKNOWN;
}

const Member* SelectPDFReaderMember(DISPID id, std::uint16_t flags, HRESULT* why) {
    *why = DISP_E_MEMBERNOTFOUND;
    // A put or putref flag wins over the others: only a Put row can answer it, and a get or method
    // flagged along with it is not looked for.
    if (flags & (DISPATCH_PROPERTYPUT | DISPATCH_PROPERTYPUTREF))
        return findRow(id, MemberKind::Put);
    const Member* found = nullptr;
    // With both get and method flags, a Get row is tried first and a Method row only if there is
    // none. Example: id 240 with both flags finds the WebPrint method, and id 216 the PageCount
    // get.
    if (flags & DISPATCH_PROPERTYGET) found = findRow(id, MemberKind::Get);
    if (!found && (flags & DISPATCH_METHOD)) found = findRow(id, MemberKind::Method);
    // Flags naming neither get, method nor put make the reason E_INVALIDARG instead of not-found,
    // and found is null then.
    if (!(flags & (DISPATCH_PROPERTYGET | DISPATCH_METHOD))) *why = E_INVALIDARG;
    return found;
}

}  // namespace quillon
