#include "document/PDFDoc.h"

#include <cerrno>
#include <cstring>
#include <ctime>
#include <memory>
#include <mutex>
#include <utility>

#include "core/base/GString.h"
#include "core/base/GWideString.h"
#include "core/base/ProcessSerial.h"
#include "core/base/TextNumbers.h"
#include "core/pdf/FileStream.h"
#include "core/pdf/TPDFViewer.h"
#include "core/pdf/VirtualMemStream.h"
#include "core/pdf/XRef.h"
#include "core/pdf/edit/DocumentSaver.h"
#include "document/Catalog.h"
#include "document/Form.h"
#include "document/Outline.h"
#include "document/Page.h"
#include "platform/AnsiCodePage.h"
#include "platform/FileDescriptor.h"

namespace quillon {

namespace {

// The header must start within the first kilobyte; "%PDF-" is looked for at
// every position that leaves room for a version after it.
constexpr int kHeaderWindow = 1024;
constexpr int kLastHeaderPos = 1018;
// A header near the end of the window keeps its version: the version text is
// read on past the window by this much.
constexpr int kVersionRoom = 32;
// Versions above this are read all the same; only the error function hears.
constexpr double kNewestKnownVersion = 1.7001;
// The private copy is made in blocks of this size.
constexpr int64_t kCopyBlock = 1 << 20;

// The engine's error function: problems that do not stop an open are passed
// here and shown nowhere.
void engineError(const char*) {}

// "1.7", "2.0", ...: digits, a point, digits, read without the C library's
// locale-dependent number parsing. 0 when the text does not start with a
// digit.
double parseVersion(const unsigned char* p, const unsigned char* end) {
    double value = 0;
    bool any = false;
    while (p < end && *p >= '0' && *p <= '9' && value < 1e6) {
        value = value * 10 + (*p++ - '0');
        any = true;
    }
    if (!any) return 0;
    if (p < end && *p == '.') {
        ++p;
        double scale = 0.1;
        while (p < end && *p >= '0' && *p <= '9' && scale > 1e-9) {
            value += (*p++ - '0') * scale;
            scale /= 10;
        }
    }
    return value;
}

}  // namespace

// ---- Error texts --------------------------------------------------------------

int PDFDoc::errorTextId(int errorCode) {
    switch (errorCode) {
        case errNone:
            return kTextErrorUnknown;
        case errOpenFile:
            return kTextErrorOpenFile;
        case errCatalog:
            return kTextErrorCatalog;
        case errDamaged:
            return kTextErrorXRef;
        case errPassword:
            return kTextErrorDecrypt;
        case errReadOnly:
            return kTextErrorReadOnly;
        case errEmptyFile:
            return kTextErrorNoData;
        case errTempCopy:
            return kTextErrorDiskSpace;
        case errFileChanged:
        case errNotReadBack:
        case errNoRandom:
            return kTextErrorUnknown;
        default:
            return 0;
    }
}

// ---- Opening --------------------------------------------------------------------

PDFDoc::PDFDoc(GWideString* fileName, TPDFViewer* viewer, const GString* password,
               AuthPrompt prompt, RenderingEngine* engine)
    : viewer_(viewer), fileName_(fileName), authPrompt_(std::move(prompt)), engine_(engine) {
    BaseStream* copy = nullptr;
    errCode_ = openFileCopy(&copy);
    if (errCode_ == errNone) {
        setup(copy, password);
    } else {
        finishProgress();
    }
}

PDFDoc::PDFDoc(VirtualMemStream* stream, TPDFViewer* viewer, const GString* password,
               AuthPrompt prompt, RenderingEngine* engine)
    : viewer_(viewer), authPrompt_(std::move(prompt)), engine_(engine) {
    if (stream) {
        keepStream(stream);
        if (const GWideString* name = stream->getFileName())
            fileName_ = std::make_unique<GWideString>(name->getCString());
    }
    setup(stream, password);
}

int PDFDoc::openFileCopy(BaseStream** out) {
    *out = nullptr;
    if (!fileName_ || fileName_->getLength() == 0) return errOpenFile;
    const std::string path = WideToUtf8(fileName_->getCString());
    // Only a regular file: opening a FIFO or a device for reading could block
    // or never end.
    FileStatus st;
    if (!statusOfPath(path.c_str(), &st) || st.kind != FileKind::Regular) return errOpenFile;
    source_ = openFileForRead(path.c_str());
    if (!source_) return errOpenFile;
    // Stamped before a byte is read, and exactly the stamped size is
    // copied: a file written meanwhile then differs from the stamp, and a
    // save over it is refused rather than hiding what was written.
    if (!stampOfDescriptor(fileDescriptor(source_), &fileStamp_)) return errOpenFile;
    const int64_t size = fileStamp_.size;
    if (seekFile(source_, 0, SEEK_SET) != 0) return errOpenFile;
    if (size == 0) return errEmptyFile;

    // The copy has no name in the folder: a crash or a kill leaves nothing
    // of a (possibly confidential) document behind.
    FileHandle temp = createTempFile(nullptr, true);
    if (!temp) return errTempCopy;
    // The copy is read and written rather than taken through a mapping of the
    // source: a source that shrinks meanwhile then ends the copy short
    // instead of faulting on a mapped page that no longer exists. The kernel
    // copies file to file where it can (no buffer of ours to fill page by
    // page); blocks through memory carry on where it cannot.
    int64_t copied = 0;
    bool inBlocks = false;
    const int from = fileDescriptor(source_);
    const int to = fileDescriptor(temp);
    while (copied < size) {
        const int64_t n = copyDescriptorRange(from, to, std::min(kCopyBlock * 64, size - copied));
        if (n > 0) {
            copied += n;
        } else if (n < 0 && errno == EINTR) {
            continue;
        } else {
            // 0: the source ended early; an error: this pair of files cannot
            // be copied in the kernel (both offsets stand after what was
            // copied, so the blocks go on from there).
            inBlocks = n < 0;
            break;
        }
    }
    if (inBlocks) {
        std::unique_ptr<char[]> block(new char[kCopyBlock]);
        while (copied < size) {
            const int64_t want = std::min(kCopyBlock, size - copied);
            const int64_t got = readFile(source_, block.get(), want);
            if (got <= 0) break;
            if (writeFile(temp, block.get(), got) != got) {
                closeFile(temp);
                return errTempCopy;
            }
            copied += got;
        }
    }
    if (copied != size) {
        closeFile(temp);
        return errOpenFile;
    }
    // The stream takes the temporary file over; closing it frees the bytes.
    Retained<BaseStream> stream(new FileStream(temp, nullptr, nullptr));
    keepStream(stream.get());
    if (!stream->isOk()) return errTempCopy;
    *out = stream.get();
    return errNone;
}

void PDFDoc::setup(BaseStream* stream, const GString* password) {
    ok_ = false;
    if (!stream || !stream->isOk()) {
        errCode_ = errOpenFile;
        finishProgress();
        return;
    }

    // Header: everything before "%PDF-" is not part of the document, and
    // offsets count from the '%'.
    stream->reset();
    unsigned char head[kHeaderWindow + kVersionRoom];
    int got = 0;
    stream->readBlock(reinterpret_cast<char*>(head), kHeaderWindow + kVersionRoom, &got);
    got = std::max(0, std::min(got, kHeaderWindow + kVersionRoom));
    int at = -1;
    for (int i = 0; i <= kLastHeaderPos && i + 5 <= std::min(got, kHeaderWindow); ++i) {
        if (std::memcmp(head + i, "%PDF-", 5) == 0) {
            at = i;
            break;
        }
    }
    if (at < 0) {
        engineError("May not be a PDF file (continuing anyway)");
    } else {
        stream->moveStart(at);
        const unsigned char* v = head + at + 5;
        const unsigned char* end = v;
        while (end < head + got && *end != ' ' && *end != '\t' && *end != '\n' && *end != '\r')
            ++end;
        if (v == end || *v < '0' || *v > '9') {
            engineError("May not be a PDF file (continuing anyway)");
        } else {
            pdfVersion_ = parseVersion(v, end);
            if (pdfVersion_ > kNewestKnownVersion)
                engineError("PDF version is newer than those known (continuing anyway)");
        }
    }
    stream->reset();

    xref_ = std::make_unique<XRef>(stream, viewer_, password, authPrompt_);
    if (!xref_->isOk()) {
        errCode_ = xref_->getErrorCode() != errNone ? xref_->getErrorCode() : errDamaged;
        finishProgress();
        return;
    }
    xref_->resetModCount();

    catalog_ = std::make_unique<Catalog>(xref_.get(), engine_);
    if (!catalog_->isOk()) {
        errCode_ = errCatalog;
        finishProgress();
        return;
    }

    docInfo_ = std::make_unique<PDFDocInfo>(xref_.get());
    // The outline is read when first asked for (a document with a large
    // outline opens without it); the viewer still sees the step it knows.
    xref_->reportProgress(kTextProgressReadOutline, 99, 100);
    catalog_->setBeforePageTreeEdit([this] { getOutline(); });
    xref_->reportProgress(kTextProgressReadOutline, 100, 100);
    // The identity of this opening for the seal object's caches: a number no
    // other document of the process gets, where a clock's tick repeats for
    // documents opened within one millisecond.
    loadTick_ = static_cast<uint32_t>(ProcessSerial::Next());
    errCode_ = errNone;
    ok_ = true;
    // A form that asks for its appearances gets them now, for every page, on
    // the thread that opened the document: never later from a render thread
    // and never only for the first page drawn.
    // They draw the form as the file already holds it: no edit of the
    // person's, so the count of edits starts after them (a later save still
    // writes them along with the first edit).
    if (catalog_->getForm()->generateNeededAppearances() > 0) xref_->resetModCount();
    finishProgress();
}

void PDFDoc::finishProgress() {
    if (viewer_) viewer_->ShowProgress(kTextOk, 0, 0, 0);
}

PDFDoc::~PDFDoc() {
    // What reads the table goes before the table, the table before the
    // streams it reads, and the source file is closed last.
    outline_.reset();
    catalog_.reset();
    docInfo_.reset();
    xref_.reset();
    fileName_.reset();
    streams_.clear();
    closeFile(source_);
}

// ---- Plain accessors ------------------------------------------------------------

Outline* PDFDoc::getOutline() const {
    if (outlineRead_.load(std::memory_order_acquire)) return outline_.get();
    if (!ok_) return nullptr;
    // Reading fetches under the table's lock, and a thread holding it may
    // ask, so that lock guards the one read.
    std::lock_guard<XRef> hold(*xref_);
    if (!outlineRead_.load(std::memory_order_relaxed)) {
        outline_ = std::make_unique<Outline>(catalog_->getOutlines(), xref_.get(), catalog_.get());
        outlineRead_.store(true, std::memory_order_release);
    }
    return outline_.get();
}

const char16_t* PDFDoc::getFileName() const {
    return fileName_ ? fileName_->getCString() : nullptr;
}

void PDFDoc::setFileName(GWideString* name) {
    fileName_.reset(name ? name : new GWideString());
    fileStamp_ = FileStamp();
}

int PDFDoc::getModCount() const {
    return xref_ ? xref_->getModCount() : 0;
}

int PDFDoc::getNumPages() const {
    return catalog_ ? catalog_->getNumPages() : 0;
}

Page* PDFDoc::getPage(int pageNum) const {
    return catalog_ ? catalog_->getPage(pageNum) : nullptr;
}

double PDFDoc::getPageCropWidth(int pageNum) const {
    Page* p = getPage(pageNum);
    return p ? p->getCropWidth() : 0;
}

double PDFDoc::getPageCropHeight(int pageNum) const {
    Page* p = getPage(pageNum);
    return p ? p->getCropHeight() : 0;
}

double PDFDoc::getPageMediaWidth(int pageNum) const {
    Page* p = getPage(pageNum);
    return p ? p->getMediaWidth() : 0;
}

double PDFDoc::getPageMediaHeight(int pageNum) const {
    Page* p = getPage(pageNum);
    return p ? p->getMediaHeight() : 0;
}

int PDFDoc::getPageRotate(int pageNum) const {
    Page* p = getPage(pageNum);
    return p ? p->getRotate() : 0;
}

bool PDFDoc::okToPrint(bool ignoreOwnerPW) const {
    return xref_ && xref_->okToPrint(ignoreOwnerPW);
}
bool PDFDoc::okToCopy(bool ignoreOwnerPW) const {
    return xref_ && xref_->okToCopy(ignoreOwnerPW);
}
bool PDFDoc::okToSave(bool ignoreOwnerPW) const {
    return xref_ && xref_->okToSave(ignoreOwnerPW);
}
bool PDFDoc::okToChange(bool ignoreOwnerPW) const {
    return xref_ && xref_->okToChange(ignoreOwnerPW);
}
bool PDFDoc::okToFillForm(bool ignoreOwnerPW) const {
    return xref_ && xref_->okToFillForm(ignoreOwnerPW);
}

bool PDFDoc::keepStream(Stream* stream) {
    if (!stream) return false;
    streams_.emplace_back(stream);
    return true;
}

Stream* PDFDoc::getStream(int index) const {
    if (index < 0 || index >= static_cast<int>(streams_.size())) return nullptr;
    return streams_[static_cast<size_t>(index)].get();
}

// ---- Saving -------------------------------------------------------------------

int64_t PDFDoc::saveAs(const std::string& targetPath) {
    if (!xref_ || targetPath.empty()) {
        errCode_ = errOpenFile;
        return 0;
    }
    const std::string current = fileName_ ? WideToUtf8(fileName_->getCString()) : std::string();
    // A changed document records when it was changed, in its one
    // information dictionary.
    if (xref_->getModCount() != 0 && docInfo_) {
        DateRec now;
        getLocalDate(&now);
        docInfo_->setModDate(&now);
    }
    int code = errNone;
    FileStamp stamp = fileStamp_;
    const int64_t size = saveDocument(xref_.get(), current, targetPath, pdfVersion_, &code,
                                      docInfo_ == nullptr, &stamp);
    if (size <= 0) {
        // A rewrite refused because part of the document cannot be read is
        // the document's catalog error; anything else is the output's.
        errCode_ = code == saveErrorUnreadable    ? errCatalog
                   : code == saveErrorChanged     ? errFileChanged
                   : code == saveErrorNotReadBack ? errNotReadBack
                   : code == saveErrorNoRandom    ? errNoRandom
                                                  : errOpenFile;
        // An update cut back off the own file leaves it stamped anew.
        fileStamp_ = stamp;
        return 0;
    }
    setFileName(new GWideString(Utf8ToWide(targetPath).c_str()));
    // The written file is the document's from now on.
    fileStamp_ = stamp;
    return size;
}

// ---- Document information -----------------------------------------------------

namespace {

// The table's lock, for work on objects whose reference counts a render
// thread may be touching; nothing without a table.
std::unique_lock<XRef> holdTable(XRef* xref) {
    return xref ? std::unique_lock<XRef>(*xref) : std::unique_lock<XRef>();
}

}  // namespace

PDFDocInfo::PDFDocInfo(XRef* xref) : xref_(xref) {
    getInfoDict(false);
}

PDFDocInfo::~PDFDocInfo() = default;

Object* PDFDocInfo::getInfoDict(bool create) {
    // The trailer's "Info" as it is now: made by whoever made it, this one
    // dictionary is read and set. Its reference count is shared with a
    // render thread handing changed objects to the PDF library.
    const std::unique_lock<XRef> hold = holdTable(xref_);
    Object* info = documentInfoDict(xref_, create);
    hasInfo_ = info->isDict();
    info_ = Retained<Object>(info);
    return info;
}

bool PDFDocInfo::hasInfo() {
    return getInfoDict(false)->isDict();
}

bool PDFDocInfo::getString(const char* key, GWideString* out) {
    const std::unique_lock<XRef> hold = holdTable(xref_);
    if (!key || !hasInfo()) return false;
    Object* v = info_->dictGet(key);
    if (!v->isString()) return false;
    if (out) v->getString()->toWide(out);
    return true;
}

bool PDFDocInfo::getDate(const char* key, GString* out) {
    const std::unique_lock<XRef> hold = holdTable(xref_);
    if (!key || !hasInfo()) return false;
    Object* v = info_->dictGet(key);
    if (!v->isString()) return false;
    if (out) v->getString()->formatDate(out);
    return true;
}

bool PDFDocInfo::setString(const char* key, const char16_t* text) {
    const std::unique_lock<XRef> hold = holdTable(xref_);
    if (!key) return false;
    Object* dict = getInfoDict(true);
    if (!dict->isDict()) return false;
    // UTF-16BE with FE FF, written as a hexadecimal string.
    auto* s = new GString(text ? text : u"", 0);
    s->setHexFlag(1);
    Object* value = nullptr;
    Object::makeString(&value, s);
    return dict->dictSet(key, value) != nullptr;
}

bool PDFDocInfo::setDate(const char* key, const DateRec* date) {
    const std::unique_lock<XRef> hold = holdTable(xref_);
    if (!key || !date) return false;
    Object* dict = getInfoDict(true);
    if (!dict->isDict()) return false;
    Object* value = nullptr;
    Object::makeString(&value, new GString(date));
    return dict->dictSet(key, value) != nullptr;
}

}  // namespace quillon
