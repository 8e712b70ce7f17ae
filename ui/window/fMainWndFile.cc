// TfrmMain: the window's side of opening, saving and closing documents: the
// question about unsaved edits and the Open and Save As dialogs. The
// operations themselves are the session's (session/SessionFile.cc).

#include <QAction>
#include <filesystem>
#include <system_error>

#include "core/net/CDBpacket.h"
#include "core/settings/TResManager.h"
#include "document/PDFDoc.h"
#include "session/DocumentSession.h"
#include "ui/dialogs/fDocInfoWnd.h"
#include "ui/seam/UiSeam.h"
#include "ui/window/fMainWnd.h"

namespace quillon {

namespace {

namespace fs = std::filesystem;

// The most of a server's page that a box shows: enough for any error page
// meant to be read, and no box the height of a book.
constexpr size_t kMaxErrorPageChars = 4000;

bool isExistingFile(const std::u16string& name) {
    std::error_code ec;
    return fs::is_regular_file(fs::u8path(ResWideToUtf8(name)), ec);
}

// The file-name part of a path, folders removed.
std::u16string namePart(const std::u16string& path) {
    const size_t slash = path.find_last_of(u"/\\");
    return slash == std::u16string::npos ? path : path.substr(slash + 1);
}

}  // namespace

bool TfrmMain::QuerySaveEdits() {
    if (!HasUnsavedEdits()) return true;
    UiSeam* seam = uiSeamOf(this);
    const int answer = seam ? seam->messageBox(ResGetText(kTextAskSaveEdits),
                                               ResGetText(MessageChannel::kCaptionText),
                                               UiSeam::kButtonsYesNoCancel, UiSeam::kIconQuestion)
                            : UiSeam::kAnswerCancel;
    if (answer == UiSeam::kAnswerNo) return true;
    if (answer == UiSeam::kAnswerYes) return SaveLocal();
    return false;
}

bool TfrmMain::OpenLocalDialog() {
    UiSeam* seam = uiSeamOf(this);
    std::u16string name;
    if (!seam || !seam->openFileName(CommandCaption(CommandId::OpenLocal), pdfFilter(), &name)) {
        ShowMessage(kTextOpenCancelled, false, false);
        return false;
    }
    return OpenFile(name, std::u16string());
}

bool TfrmMain::OpenFile(const std::u16string& fileName, const std::u16string& password) {
    return session_->openFile(fileName, password);
}

bool TfrmMain::OpenStream(VirtualMemStream* stream) {
    return session_->openStream(stream);
}

bool TfrmMain::OpenUrl(const std::string& url) {
    return session_->openUrl(url);
}

bool TfrmMain::CloseDocument() {
    return session_->close();
}

bool TfrmMain::SaveAsDialog() {
    if (!IsOpen()) return ShowMessage(kTextSaveAsNoDoc, true, false) != 0;
    UiSeam* seam = uiSeamOf(this);
    std::u16string suggested = namePart(session_->host().FileName);
    if (suggested.empty()) suggested = namePart(GetLocalFileName());
    std::u16string name;
    if (!seam ||
        !seam->saveFileName(CommandCaption(CommandId::SaveAs), pdfFilter(), suggested, &name))
        return false;
    return SaveFile(name, std::u16string());
}

bool TfrmMain::SaveFile(const std::u16string& fileName, const std::u16string& password) {
    return session_->saveFile(fileName, password);
}

bool TfrmMain::SaveLocal() {
    const std::u16string name = GetLocalFileName();
    if (!name.empty() && isExistingFile(name)) return SaveFile(name, std::u16string());
    return SaveAsDialog();
}

bool TfrmMain::DownloadFile(const std::string& url, std::string* localName) {
    return session_->download(url, localName);
}

std::u16string TfrmMain::GetLocalFileName() const {
    return session_->fileName();
}

void TfrmMain::SetDocFileName(const std::u16string& name) {
    session_->setFileName(name);
    showTitle();
}

std::u16string TfrmMain::GetContentText() const {
    return session_->contentText();
}

void TfrmMain::actDocInfoExecute() {
    PDFDoc* doc = IsOpen() ? session_->state().getDoc() : nullptr;
    if (!doc) return;
    TfrmDocInfo dialog(this, doc);
    dialog.exec();
    UpdateActions();
}

void TfrmMain::connectServerErrorPage() {
    // A server that answers with a page of its own instead of a packet has
    // said why in it: the person is asked, and the page shown as plain
    // text (it came from the network, and is never rendered).
    CDBpacket& packet = session_->packet();
    // The window's own boxes: inside a host the process keeps no seam of
    // its own, and a box must come from the control that fetched the page.
    packet.AskShowErrorPage = [this](const ServerErrorPage& page) {
        UiSeam* seam = uiSeamOf(this);
        return seam && seam->messageBox(ResFormatText(page.messageText, {page.url}),
                                        ResGetText(page.captionText), UiSeam::kButtonsYesNo,
                                        UiSeam::kIconError) == UiSeam::kAnswerYes;
    };
    packet.ShowErrorPage = [this](const ServerErrorPage& page) {
        UiSeam* seam = uiSeamOf(this);
        if (!seam) return;
        std::u16string text = page.pageText.substr(0, kMaxErrorPageChars);
        if (text.size() < page.pageText.size()) text += u"\u2026";
        seam->messageBox(text, ResGetText(page.captionText), UiSeam::kButtonsOk,
                         UiSeam::kIconInformation);
    };
}

}  // namespace quillon
