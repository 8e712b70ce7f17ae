// DocumentSession: opening documents from a file, memory or a web address,
// saving them, closing them, and the whole document's text.
//
// An opening never costs the open document more than it must: the new file
// is loaded beside it and the session switches only once it has loaded. A
// save writes only what the host and the document itself allow, and a
// document written with a password keeps that password, so that no later
// save of the same file writes it in the clear.

#include <algorithm>
#include <cstdint>
#include <filesystem>
#include <system_error>

#include "core/base/FileUtil.h"
#include "core/base/GString.h"
#include "core/base/GWideString.h"
#include "core/pdf/VirtualMemStream.h"
#include "core/pdf/XRef.h"
#include "core/settings/TResManager.h"
#include "document/PDFDoc.h"
#include "document/PdfEngine.h"
#include "platform/AnsiCodePage.h"
#include "seals/TSignature.h"
#include "session/DocumentSession.h"
#include "session/FetchToFile.h"

namespace quillon {

namespace {

namespace fs = std::filesystem;

bool isExistingFile(const std::u16string& name) {
    std::error_code ec;
    return fs::is_regular_file(fs::u8path(ResWideToUtf8(name)), ec);
}

// The folder of path, made with its parents when missing; false when it
// cannot be had.
bool makeFolderOf(const std::string& path) {
    const fs::path folder = fs::u8path(path).parent_path();
    if (folder.empty()) return true;
    std::error_code ec;
    if (fs::is_directory(folder, ec)) return true;
    fs::create_directories(folder, ec);
    return fs::is_directory(folder, ec);
}

// The file-name part of a path, folders removed.
std::u16string namePart(const std::u16string& path) {
    const size_t slash = path.find_last_of(u"/\\");
    return slash == std::u16string::npos ? path : path.substr(slash + 1);
}

// Wipes a password from memory once it is no longer needed.
void wipe(std::string* text) {
    std::fill(text->begin(), text->end(), '\0');
    text->clear();
}

}  // namespace

bool DocumentSession::openFile(const std::u16string& fileName, const std::u16string& password) {
    if (fileName.empty()) return false;
    if (!isExistingFile(fileName)) return refuse(kTextNoFile);
    std::string pw = ResWideToUtf8(password);
    const bool opened = win_->replaceWithFile(fileName.c_str(), pw.empty() ? nullptr : pw.c_str());
    wipe(&pw);
    // The seals and print events name the document by its file alone.
    if (opened) signature_->DocumentOpened(namePart(fileName));
    changed();
    return opened;
}

bool DocumentSession::openStream(VirtualMemStream* stream) {
    if (!stream) return false;
    const bool opened = win_->replaceWithStream(stream, nullptr);
    if (opened) {
        const std::u16string name = namePart(fileName());
        signature_->DocumentOpened(name.empty() ? u"Stream" : name);
    }
    changed();
    return opened;
}

bool DocumentSession::adopt(std::unique_ptr<PdfEngine> engine) {
    const bool opened = engine && win_->openEngine(std::move(engine));
    changed();
    return opened;
}

bool DocumentSession::openUrl(const std::string& url) {
    std::string local;
    if (!download(url, &local)) return false;
    // The document reads a private copy of its own: the download is not
    // needed once the open has finished, whichever way it went.
    const bool opened = openFile(ResUtf8ToWide(local), std::u16string());
    std::error_code ec;
    fs::remove(fs::u8path(local), ec);
    // It has no file of its own any more: a save asks where it goes.
    if (opened) setFileName(std::u16string());
    return opened;
}

bool DocumentSession::download(const std::string& url, std::string* localName) {
    if (!localName) return false;
    if (localName->empty()) *localName = GetTempFileWithExt(".pdf");
    auto closeProgress = [this] { ShowProgress(0, 0, 0, 0); };
    closeProgress();
    if (localName->empty() || !makeFolderOf(*localName)) return refuse(kTextDownloadFolder);
    std::string error;
    FetchToFile(
        downloadOptions, url, *localName,
        [this](int64_t received, int64_t total) {
            ShowProgress(kTextDownloading, static_cast<int>(std::min<int64_t>(received, INT32_MAX)),
                         static_cast<int>(std::min<int64_t>(total, INT32_MAX)), 0);
        },
        &error);
    closeProgress();
    if (!error.empty()) return refuse(ResSetUserMessage(ResUtf8ToWide(error)));
    return true;
}

bool DocumentSession::close() {
    BeginBusy();
    win_->closeDocument();
    EndBusy();
    changed();
    return !isOpen();
}

bool DocumentSession::saveFile(const std::u16string& fileName, const std::u16string& password) {
    if (!isOpen()) return refuse(kTextSaveNoDoc);
    // The host's right and the document's own permission both hold.
    if (!host_.SaveRight || !win_->okToSave()) return refuse(kTextSaveRight);
    const std::string target = ResWideToUtf8(fileName);
    if (target.empty() || !makeFolderOf(target)) {
        ShowEngineError(PDFDoc::errOpenFile);
        return false;
    }
    PDFDoc* doc = win_->getDoc();
    XRef* xref = doc->getXRef();
    const bool wasEncrypted = xref->getSecurityHandler() != nullptr;
    if (!password.empty()) {
        std::string pw = ResWideToUtf8(password);
        const GString key(pw.data(), static_cast<int>(pw.size()), 0);
        wipe(&pw);
        if (!xref->setPassword(&key)) {
            ShowEngineError(PDFDoc::errPassword);
            return false;
        }
    }
    const int64_t written = win_->saveAs(target);
    // A document that was not encrypted and whose encrypted copy could not
    // be written goes back to no password; once written, the document is
    // that file and keeps its password for every later save of it.
    if (!password.empty() && written <= 0 && !wasEncrypted) xref->setPassword(nullptr);
    // The seals are judged again for the document as saved, so the window
    // and the host say what the tool says of that file.
    if (written > 0) rejudgeSeals();
    changed();
    if (written <= 0) return false;
    ShowMessage(kTextSaved, false, false);
    return true;
}

std::u16string DocumentSession::fileName() const {
    const PDFDoc* doc = document();
    const char16_t* name = doc ? doc->getFileName() : nullptr;
    return name ? std::u16string(name) : std::u16string();
}

void DocumentSession::setFileName(const std::u16string& name) {
    if (PDFDoc* doc = document())
        doc->setFileName(name.empty() ? nullptr : new GWideString(name.c_str()));
}

std::u16string DocumentSession::contentText() const {
    PDFDoc* doc = document();
    GString text;
    if (!doc || !doc->getAllText(&text)) return std::u16string();
    // The engine's text encoding is the system code page.
    return AnsiToWide(std::string_view(text.getCString(), static_cast<size_t>(text.getLength())));
}

}  // namespace quillon
