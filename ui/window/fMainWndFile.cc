// TfrmMain: the window's side of opening, saving and closing documents: the
// question about unsaved edits and the Open and Save As dialogs. The
// operations themselves are the session's (session/SessionFile.cc).

#include <QAction>
#include <filesystem>
#include <system_error>

#include "core/settings/TResManager.h"
#include "document/PDFDoc.h"
#include "session/DocumentSession.h"
#include "ui/dialogs/fDocInfoWnd.h"
#include "ui/seam/UiSeam.h"
#include "ui/window/fMainWnd.h"

namespace quillon {

namespace {

namespace fs = std::filesystem;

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

}  // namespace quillon
