/*
 * Keeps the written bytes in a string with a separate position, so seeking back overwrites and
 * seeking past the end leaves a gap that the next write fills with zero bytes. Each member that
 * reads or moves the position flushes first, so buffered bytes land where they were written.
 */
#include "core/pdf/edit/CMemWriter.h"

#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <new>
#include <stdexcept>

#include "core/base/CheckedInt.h"

namespace quillon {

CMemWriter::CMemWriter() : CWriter(256) {}

CMemWriter::~CMemWriter() {
    flush();
}

int64_t CMemWriter::getPos() {
    flush();
    return static_cast<int64_t>(pos_);
}

void CMemWriter::seek(int64_t pos, int origin) {
    flush();
    int64_t base = 0;
    if (origin == SEEK_CUR)
        base = static_cast<int64_t>(pos_);
    else if (origin == SEEK_END)
        base = static_cast<int64_t>(data_.size());
    else if (origin != SEEK_SET) {
        setFailed();
        return;
    }
    int64_t target;
    // SEEK_CUR at 10 with pos -15 gives -5 and fails the writer, as does an overflowing sum.
    if (!checkedAdd(base, pos, &target) || target < 0) {
        setFailed();
        return;
    }
    pos_ = static_cast<size_t>(target);
}

bool CMemWriter::takeBack(int64_t pos) {
    flush();
    if (pos < 0 || static_cast<uint64_t>(pos) > data_.size()) return false;
    data_.resize(static_cast<size_t>(pos));
    pos_ = static_cast<size_t>(pos);
    return true;
}

bool CMemWriter::rawWrite(const void* data, int count) {
    if (count < 1) return true;
    const size_t n = static_cast<size_t>(count);
    try {
        // Position 10 over 4 bytes of data: six zero bytes are added before the write.
        if (pos_ > data_.size()) data_.resize(pos_, '\0');
        const size_t overlap = std::min(n, data_.size() - pos_);
        data_.replace(pos_, overlap, static_cast<const char*>(data), n);
    } catch (const std::bad_alloc&) {
        return false;
    } catch (const std::length_error&) {
        return false;
    }
    pos_ += n;
    return true;
}

const std::string& CMemWriter::data() {
    flush();
    return data_;
}

std::string CMemWriter::takeData() {
    flush();
    std::string out;
    out.swap(data_);
    pos_ = 0;
    return out;
}

}  // namespace quillon
