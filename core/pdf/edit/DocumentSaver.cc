#include "core/pdf/edit/DocumentSaver.h"

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <mutex>

#include "core/base/FileUtil.h"
#include "core/base/GString.h"
#include "core/base/TextNumbers.h"
#include "core/pdf/Object.h"
#include "core/pdf/Stream.h"
#include "core/pdf/XRef.h"
#include "core/pdf/edit/CFileWriter.h"
#include "core/pdf/edit/XRefWriter.h"
#include "platform/AtomicFile.h"
#include "platform/FileDescriptor.h"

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

int fail(int* errorCode) {
    if (errorCode) *errorCode = saveErrorOutput;
    return 0;
}

// Appends an update to the document's own file. On any failure the file is
// cut back to its old size and the table's bookkeeping is undone.
int64_t saveInPlace(XRef* xref, const std::string& path, int* errorCode) {
    FileHandle file = adoptFileDescriptor(openDescriptor(path.c_str(), kOpenReadWrite));
    if (!file) return fail(errorCode);
    const int fd = fileDescriptor(file);
    FileStatus st;
    if (!statusOfDescriptor(fd, &st) || st.kind != FileKind::Regular) {
        closeFile(file);
        return fail(errorCode);
    }
    const int64_t oldSize = st.size;
    CFileWriter writer(file, false);
    XRefWriter write(xref, &writer);
    int64_t result = write.writeIncrementalUpdate(false);
    // The writer lets go of the file here; the file is closed below.
    if (!writer.close()) result = 0;
    if (result > 0 && !syncDescriptor(fd)) result = 0;
    if (result > 0) {
        FileStatus after;
        if (statusOfDescriptor(fd, &after)) result = after.size;
    }
    if (result <= 0) {
        // Whatever reached the file goes again.
        if (truncateDescriptor(fd, oldSize)) syncDescriptor(fd);
        closeFile(file);
        return fail(errorCode);
    }
    if (closeFile(file)) {
        const int again = openDescriptor(path.c_str(), kOpenWrite);
        if (again >= 0) {
            if (truncateDescriptor(again, oldSize)) syncDescriptor(again);
            closeDescriptor(again);
        }
        return fail(errorCode);
    }
    write.commit();
    return result;
}

// Writes a new file (a copy with an update, or a full rewrite) beside the
// target and puts it in the target's place once it is on disk.
int64_t saveToNewFile(XRef* xref, const std::string& targetPath, bool fullRewrite,
                      double pdfVersion, int* errorCode) {
    AtomicFile out(targetPath);
    // The file sink closes the descriptor it writes through; the atomic file
    // keeps its own until the commit.
    FileHandle file = adoptFileDescriptor(out.duplicateDescriptor());
    if (!file) return fail(errorCode);
    CFileWriter writer(file, false);
    XRefWriter write(xref, &writer);
    int64_t result = 0;
    if (fullRewrite) {
        result = write.writeFullRewrite(pdfVersion);
    } else if (copyBaseStream(xref, &writer)) {
        result = write.writeIncrementalUpdate(true);
    }
    if (!writer.close()) result = 0;
    if (closeFile(file)) result = 0;
    if (write.refusedUnreadable()) {
        if (errorCode) *errorCode = saveErrorUnreadable;
        return 0;
    }
    if (result <= 0 || !out.commit()) return fail(errorCode);
    write.commit();
    return result;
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

int64_t saveDocument(XRef* xref, const std::string& currentPath, const std::string& targetPath,
                     double pdfVersion, int* errorCode, bool stampModDate) {
    if (errorCode) *errorCode = saveErrorNone;
    if (!xref || targetPath.empty()) return fail(errorCode);
    // Replacing a device or a FIFO by a regular file would break whatever
    // uses it; a symbolic link to a regular file is written through.
    if (isOtherThanRegularFile(targetPath.c_str())) return fail(errorCode);
    // A save reads and changes the whole table: a renderer handing changed
    // objects to the PDF library meanwhile waits for it.
    std::lock_guard<XRef> hold(*xref);
    if (stampModDate && xref->getModCount() != 0) setInfoModDate(xref);
    if (xref->getFullRewrite()) return saveToNewFile(xref, targetPath, true, pdfVersion, errorCode);
    if (!currentPath.empty() && targetPath == currentPath)
        return saveInPlace(xref, currentPath, errorCode);
    return saveToNewFile(xref, targetPath, false, pdfVersion, errorCode);
}

}  // namespace quillon
