#include "core/pdf/edit/CFileWriter.h"

#include <cerrno>
#include <cstdio>

#include "platform/FileDescriptor.h"

namespace quillon {

namespace {
// A whole document goes out in a few system calls rather than one every few
// hundred bytes.
constexpr int kFileBufferSize = 64 * 1024;
}  // namespace

CFileWriter::CFileWriter(FileHandle file, bool ownsHandle)
    : CWriter(kFileBufferSize), file_(file), ownsHandle_(ownsHandle) {}

CFileWriter::CFileWriter(const char* path)
    : CWriter(kFileBufferSize), file_(path ? openFileForWrite(path) : nullptr), ownsHandle_(true) {}

CFileWriter::~CFileWriter() {
    close();
}

bool CFileWriter::rawWrite(const void* data, int count) {
    if (!file_) return false;
    if (writeFile(file_, data, count) == count) return true;
    if (!systemError_) systemError_ = errno ? errno : EIO;
    return false;
}

int64_t CFileWriter::getPos() {
    if (!file_) return -1;
    if (markPos_ < 0) {
        // The file's own position is asked once; from then on every byte
        // put through the writer moves it by one, buffered or not.
        flush();
        markPos_ = seekFile(file_, 0, SEEK_CUR);
        if (markPos_ < 0) return -1;
        markTotal_ = getTotal();
    }
    return markPos_ + (getTotal() - markTotal_);
}

void CFileWriter::seek(int64_t pos, int origin) {
    flush();
    markPos_ = file_ ? seekFile(file_, pos, origin) : -1;
    markTotal_ = getTotal();
    if (markPos_ < 0) setFailed();
}

bool CFileWriter::takeBack(int64_t pos) {
    if (!file_ || pos < 0 || pos > getPos()) return false;
    flush();
    if (hasFailed() || !truncateDescriptor(fileDescriptor(file_), pos)) return false;
    seek(pos, SEEK_SET);
    return !hasFailed();
}

bool CFileWriter::close() {
    if (file_) {
        flush();
        if (ownsHandle_ && closeFile(file_)) {
            if (!systemError_) systemError_ = errno ? errno : EIO;
            setFailed();
        }
        file_ = nullptr;
    } else {
        // Bytes put through a writer without a file went nowhere.
        flush();
    }
    return !hasFailed();
}

}  // namespace quillon
