#include "core/pdf/edit/CFileWriter.h"

#include <cstdio>

namespace quillon {

CFileWriter::CFileWriter(FileHandle file, bool ownsHandle)
    : CWriter(256), file_(file), ownsHandle_(ownsHandle) {}

CFileWriter::CFileWriter(const char* path)
    : CWriter(256), file_(path ? openFileForWrite(path) : nullptr), ownsHandle_(true) {}

CFileWriter::~CFileWriter() {
    close();
}

bool CFileWriter::rawWrite(const void* data, int count) {
    if (!file_) return false;
    return writeFile(file_, data, count) == count;
}

int64_t CFileWriter::getPos() {
    flush();
    if (!file_) return -1;
    return seekFile(file_, 0, SEEK_CUR);
}

void CFileWriter::seek(int64_t pos, int origin) {
    flush();
    if (!file_ || seekFile(file_, pos, origin) < 0) setFailed();
}

bool CFileWriter::close() {
    if (file_) {
        flush();
        if (ownsHandle_ && closeFile(file_)) setFailed();
        file_ = nullptr;
    } else {
        // Bytes put through a writer without a file went nowhere.
        flush();
    }
    return !hasFailed();
}

}  // namespace quillon
