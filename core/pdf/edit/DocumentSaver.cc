#include "core/pdf/edit/DocumentSaver.h"

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <memory>
#include <mutex>

#include "core/base/FileUtil.h"
#include "core/base/GString.h"
#include "core/base/TextNumbers.h"
#include "core/pdf/FileStream.h"
#include "core/pdf/Object.h"
#include "core/pdf/PageTreeWalk.h"
#include "core/pdf/SecurityHandler.h"
#include "core/pdf/Stream.h"
#include "core/pdf/XRef.h"
#include "core/pdf/edit/CFileWriter.h"
#include "core/pdf/edit/XRefWriter.h"
#include "platform/AtomicFile.h"
#include "platform/FileDescriptor.h"
#include "platform/FileStamp.h"

namespace quillon {

namespace {

// Blocks in which the document as opened is copied (and progress reported).
constexpr int64_t kCopyBlock = 1024;

// Copies the file as opened, from its first byte: bytes before the header
// belong to it too (a seal over the whole file covers them).
bool copyBaseStream(XRef* xref, CWriter* writer) {
    BaseStream* str = xref->getBaseStream();
    if (!str) return true;
    const int64_t start = str->getStart();
    const unsigned char* header = str->getStartPointer();
    const unsigned char* data = header ? header - start : nullptr;
    const int64_t length = str->getLength() + start;
    if (length > 0 && !data) return false;
    const int64_t blocks = length / kCopyBlock;
    const int max = length > 0 ? static_cast<int>(std::min<int64_t>(blocks, INT32_MAX)) : 100;
    int64_t done = 0;
    for (int64_t block = 0; done < length; ++block) {
        const int64_t n = std::min(kCopyBlock, length - done);
        writer->writeBytes(data + done, static_cast<int>(n));
        done += n;
        xref->reportProgress(kTextProgressWriteObjects,
                             static_cast<int>(std::min<int64_t>(block + 1, INT32_MAX)), max);
    }
    return !writer->hasFailed();
}

// The system's reason for this thread's last failed save.
thread_local int t_lastSystemError = 0;

// The header of a written file lies within its first kilobyte (a copy keeps
// whatever came before the header of the document as opened).
constexpr int64_t kHeaderWindow = 1024;

ReadBackCheck g_extraReadBackCheck = nullptr;

// Whether the file open at fd (taken over) reads as the document it was
// written from: our own reader finds its cross-reference data, opens it with
// the password that opened the document, and finds a catalog whose page tree
// has the document's pages. A save whose file would not open again in
// Quillon is a failed save, whatever other readers make of it.
bool readsBack(int fd, XRef* source, int pages) {
    FileHandle file = adoptFileDescriptor(fd);
    if (!file) return false;

    Retained<BaseStream> stream(new FileStream(file, nullptr, nullptr));
    if (!stream->isOk()) return false;
    const unsigned char* bytes = stream->getStartPointer();
    const int64_t window = std::min(stream->getLength(), kHeaderWindow);
    for (int64_t i = 0; bytes && i + 5 <= window; ++i) {
        if (std::memcmp(bytes + i, "%PDF-", 5) == 0) {
            stream->moveStart(i);
            break;
        }
    }
    // The padded user password opens the bytes whichever password was typed;
    // nothing is ever asked.
    std::unique_ptr<GString> password;
    if (const auto* handler =
            dynamic_cast<const StandardSecurityHandler*>(source->getSecurityHandler())) {
        if (const unsigned char* padded = handler->getPaddedUserPassword())
            password = std::make_unique<GString>(reinterpret_cast<const char*>(padded), 32, 0);
    }
    XRef written(stream.get(), nullptr, password.get(),
                 [](const char*) -> StandardAuthData* { return nullptr; });
    const bool read = written.isOk() && [&] {
        const PageTreeWalk tree(&written);
        return tree.readable() && tree.pageCount() == pages;
    }();
    if (!read) return false;
    return !g_extraReadBackCheck || g_extraReadBackCheck(&written);
}

// why: the system's error number behind an output failure, 0 when none
// applies or it is not known.
int fail(int* errorCode, int code = saveErrorOutput, int why = 0) {
    if (errorCode) *errorCode = code;
    t_lastSystemError = code == saveErrorOutput ? why : 0;
    return 0;
}

bool isTaken(const FileStamp* stamp) {
    return stamp && stamp->isTaken();
}

// Opens the document's own file (flags as for openDescriptor) and waits for
// the lock that saves over it share. The lock is on this opening of its own,
// so it holds until the descriptor returned is closed, whatever becomes of
// the descriptors written through. Under it the file must still be the one
// asRead stamped, and path must still name it: another save that appended
// meanwhile changed the size, one that rewrote the file renamed another
// file into its name. The locked descriptor; -1 when the file cannot be
// opened (*changed false) or is not the one the document was read from
// (*changed true).
int lockOwnFile(const std::string& path, unsigned flags, const FileStamp* asRead, bool* changed) {
    *changed = false;
    const int fd = flags == kOpenRead ? openRegularFileForRead(path.c_str())
                                      : openDescriptor(path.c_str(), flags);
    if (fd < 0) return -1;
    // A file system without these locks still gets the check; only a save
    // made at the same moment can slip past it there.
    lockDescriptorExclusive(fd);
    FileStamp now;
    *changed = !pathNamesDescriptor(path.c_str(), fd) ||
               (isTaken(asRead) && !(stampOfDescriptor(fd, &now) && now == *asRead));
    if (*changed) {
        closeDescriptor(fd);
        return -1;
    }
    return fd;
}

// Appends an update to the document's own file. On any failure the file is
// cut back to its old size and the table's bookkeeping is undone.
int64_t saveInPlace(XRef* xref, const std::string& path, int pages, FileStamp* asRead,
                    int* errorCode) {
    bool changed = false;
    // Held to the end: also a file cut back after a late write error is
    // cut under the lock, before another save may append.
    const int held = lockOwnFile(path, kOpenReadWrite, asRead, &changed);
    const int openError = errno;
    // A file the document was read from that is gone has changed as well.
    if (held < 0)
        return fail(errorCode,
                    changed || (isTaken(asRead) && !fileExists(path.c_str())) ? saveErrorChanged
                                                                               : saveErrorOutput,
                    openError);
    FileStatus st;
    if (!statusOfDescriptor(held, &st) || st.kind != FileKind::Regular) {
        const int why = st.kind != FileKind::Regular ? 0 : errno;
        closeDescriptor(held);
        return fail(errorCode, saveErrorOutput, why);
    }
    const int64_t oldSize = st.size;
    // The writer closes the descriptor it writes through.
    FileHandle file = adoptFileDescriptor(openDescriptor(path.c_str(), kOpenReadWrite));
    if (!file || !pathNamesDescriptor(path.c_str(), fileDescriptor(file))) {
        const int why = errno;
        if (file) closeFile(file);
        closeDescriptor(held);
        return fail(errorCode, file ? saveErrorChanged : saveErrorOutput, why);
    }
    const int fd = fileDescriptor(file);
    CFileWriter writer(file, false);
    XRefWriter write(xref, &writer);
    int64_t result = write.writeIncrementalUpdate(false);
    // The writer lets go of the file here; the file is closed below.
    if (!writer.close()) result = 0;
    int why = writer.systemError();
    if (result > 0 && !syncDescriptor(fd)) {
        why = errno;
        result = 0;
    }
    if (result > 0) {
        FileStatus after;
        if (statusOfDescriptor(fd, &after)) result = after.size;
    }
    if (closeFile(file) && result > 0) {
        why = errno;
        result = 0;
    }
    const bool readBack =
        result <= 0 || readsBack(openRegularFileForRead(path.c_str()), xref, pages);
    if (result <= 0 || !readBack) {
        // Whatever reached the file goes again; the file is then again what
        // the document was read from, and is stamped so.
        if (truncateDescriptor(held, oldSize) && syncDescriptor(held) && isTaken(asRead))
            stampOfDescriptor(held, asRead);
        closeDescriptor(held);
        return fail(errorCode,
                    write.lackedRandomBytes() ? saveErrorNoRandom
                    : readBack                ? saveErrorOutput
                                              : saveErrorNotReadBack,
                    why);
    }
    write.commit();
    if (asRead && !stampOfDescriptor(held, asRead)) *asRead = FileStamp();
    closeDescriptor(held);
    return result;
}

// Writes a new file (a copy with an update, or a full rewrite) beside the
// target and puts it in the target's place once it is on disk. own: the
// target is the document's own file, which a rewrite replaces.
int64_t saveToNewFile(XRef* xref, const std::string& targetPath, bool fullRewrite, bool own,
                      int pages, double pdfVersion, FileStamp* asRead, int* errorCode) {
    int held = -1;
    if (own) {
        bool changed = false;
        held = lockOwnFile(targetPath, kOpenRead, asRead, &changed);
        // A file that is gone holds no edit to lose: it is written anew, as
        // any other target.
        if (changed) return fail(errorCode, saveErrorChanged);
    }
    // Closes the lock once the new file is in place (or the save failed).
    const auto done = [held](int64_t size) {
        if (held >= 0) closeDescriptor(held);
        return size;
    };
    AtomicFile out(targetPath);
    const int openError = out.isOpen() ? 0 : errno;
    // The file sink closes the descriptor it writes through; the atomic file
    // keeps its own until the commit.
    FileHandle file = adoptFileDescriptor(out.duplicateDescriptor());
    if (!file) return done(fail(errorCode, saveErrorOutput, openError ? openError : errno));
    // Kept past the commit: the stamp of the new file is taken through it,
    // and other saves over the target wait meanwhile (it shares the atomic
    // file's lock on the new file).
    const int kept = out.duplicateDescriptor();
    const auto closeKept = [kept] {
        if (kept >= 0) closeDescriptor(kept);
    };
    CFileWriter writer(file, false);
    XRefWriter write(xref, &writer);
    int64_t result = 0;
    if (fullRewrite) {
        result = write.writeFullRewrite(pdfVersion);
    } else if (copyBaseStream(xref, &writer)) {
        result = write.writeIncrementalUpdate(true);
    }
    if (!writer.close()) result = 0;
    int why = writer.systemError();
    if (closeFile(file) && result > 0) {
        why = errno;
        result = 0;
    }
    if (write.refusedUnreadable() || write.lackedRandomBytes()) {
        closeKept();
        return done(
            fail(errorCode, write.refusedUnreadable() ? saveErrorUnreadable : saveErrorNoRandom));
    }
    // Checked before it takes the target's place, so a file that does not
    // read back never replaces anything.
    if (result > 0 && !readsBack(out.duplicateDescriptor(), xref, pages)) {
        closeKept();
        return done(fail(errorCode, saveErrorNotReadBack));
    }
    if (result > 0 && !out.commit()) {
        why = errno;
        result = 0;
    }
    if (result <= 0) {
        closeKept();
        return done(fail(errorCode, saveErrorOutput, why));
    }
    write.commit();
    if (asRead && !(kept >= 0 && stampOfDescriptor(kept, asRead))) *asRead = FileStamp();
    closeKept();
    return done(result);
}

// Whether target names the document's own file under another name (a link,
// "./", another way through the folders): both names lead to one file now.
bool namesOwnFile(const std::string& target, const std::string& current) {
    const int fd = openRegularFileForRead(current.c_str());
    if (fd < 0) return false;
    const bool same = pathNamesDescriptor(target.c_str(), fd);
    closeDescriptor(fd);
    return same;
}

}  // namespace

Object* documentInfoDict(XRef* xref, bool create) {
    Object* trailer = xref ? xref->getTrailerDict() : nullptr;
    if (!trailer || !trailer->isDict()) return Object::setNull(nullptr);
    Object* info = trailer->dictGet("Info");
    if (info->isDict() || !create) return info->isDict() ? info : Object::setNull(nullptr);
    Object* fresh = Object::makeDict(nullptr, true, xref);
    if (!fresh->isIndirect(xref) || !trailer->dictSet("Info", fresh))
        return Object::setNull(nullptr);
    info = trailer->dictGet("Info");
    return info->isDict() ? info : Object::setNull(nullptr);
}

bool setInfoModDate(XRef* xref) {
    Object* info = documentInfoDict(xref, true);
    if (!info->isDict()) return false;
    DateRec now;
    getLocalDate(&now);
    return info->dictSet("ModDate", Object::makeString(nullptr, new GString(&now))) != nullptr;
}

int lastSaveSystemError() {
    return t_lastSystemError;
}

void setExtraReadBackCheck(ReadBackCheck check) {
    g_extraReadBackCheck = check;
}

int64_t saveDocument(XRef* xref, const std::string& currentPath, const std::string& targetPath,
                     double pdfVersion, int* errorCode, bool stampModDate, FileStamp* fileAsRead) {
    if (errorCode) *errorCode = saveErrorNone;
    t_lastSystemError = 0;
    if (!xref || targetPath.empty()) return fail(errorCode);
    // Replacing a device or a FIFO by a regular file would break whatever
    // uses it; a symbolic link to a regular file is written through.
    if (isOtherThanRegularFile(targetPath.c_str())) return fail(errorCode);
    // A save reads and changes the whole table: a renderer handing changed
    // objects to the PDF library meanwhile waits for it.
    std::lock_guard<XRef> hold(*xref);
    // A document whose catalog cannot be read would not open from what was
    // written either: nothing is written.
    const PageTreeWalk tree(xref);
    if (!tree.readable()) return fail(errorCode, saveErrorUnreadable);
    const int pages = tree.pageCount();
    if (stampModDate && xref->getModCount() != 0) setInfoModDate(xref);
    const bool samePath = !currentPath.empty() && targetPath == currentPath;
    // Under another name the document's own file is replaced as any other
    // target would be, and checked first all the same.
    const bool own = samePath || (!currentPath.empty() && namesOwnFile(targetPath, currentPath));
    if (xref->getFullRewrite())
        return saveToNewFile(xref, targetPath, true, own, pages, pdfVersion, fileAsRead, errorCode);
    // An update goes onto the end of the file only when the document's bytes
    // are that file's. A stamp not taken says the document was not read from
    // it: read from elsewhere (a server's answer, a stream) and named after a
    // file, it would append its update to another document's bytes, so it is
    // written whole instead. Without a stamp the caller vouches for the file.
    if (samePath && (!fileAsRead || isTaken(fileAsRead)))
        return saveInPlace(xref, currentPath, pages, fileAsRead, errorCode);
    return saveToNewFile(xref, targetPath, false, own, pages, pdfVersion, fileAsRead, errorCode);
}

}  // namespace quillon
