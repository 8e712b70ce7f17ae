/*
 * Maps the whole file read-only at construction and serves it as a MemStream buffer. The
 * destructor unmaps and closes it, and substreams are windows on the mapping.
 */
#include "core/pdf/FileStream.h"

#include <cstdio>
#include <memory>

#include "core/base/GWideString.h"
#include "platform/MemoryMap.h"

namespace quillon {

FileStream::FileStream(FileHandle file, Object* dict, const char16_t* fileName)
    : MemStream(nullptr, 0, 0, dict), file_(file) {
    if (fileName) fileName_ = std::make_unique<GWideString>(fileName);
    if (!file_) return;
    // The size comes from seeking to the end, and the position is put back at the start.
    const int64_t size = seekFile(file_, 0, SEEK_END);
    seekFile(file_, 0, SEEK_SET);
    const int fd = fileDescriptor(file_);
    // An empty file, a seek error or a missing descriptor leaves no buffer set.
    if (size <= 0 || fd < 0) return;
    void* m = mapFileReadOnly(fd, static_cast<size_t>(size));
    if (!m) return;
    map_ = m;
    mapSize_ = size;
    setBuffer(static_cast<unsigned char*>(m), 0, size);
}

FileStream::~FileStream() {
    if (map_) unmapPages(map_, static_cast<size_t>(mapSize_));
    if (file_) closeFile(file_);
}

// The limited flag is ignored; start and length alone bound the window.
BaseStream* FileStream::makeSubStream(int64_t start, bool, int64_t length, Object* dict) {
    return makeWholeDataSubStream(start, length, dict);
}

}  // namespace quillon
