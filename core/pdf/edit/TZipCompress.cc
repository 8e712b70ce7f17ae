/*
 * Deflates everything written to it, at level 9, into a heap buffer that grows as needed, then
 * turns that buffer into a FlateDecode memory stream. Writes pass through the CWriter's 256-byte
 * buffer to rawWrite, which runs deflate without flushing and appends each 1024-byte output chunk
 * through store. finish is called once, after the last write; later writes are refused. A failed
 * init, growth or deflate step marks the writer failed, and finish then returns null.
 */
#include "core/pdf/edit/TZipCompress.h"

#include <cstdint>
#include <cstdlib>
#include <cstring>

#include "core/pdf/MemStream.h"
#include "core/pdf/Object.h"

namespace quillon {

namespace {
constexpr int kOutChunk = 1024;
// A stream's "Length" is an integer object: nothing longer can be described.
constexpr size_t kMaxOutput = INT32_MAX;
}  // namespace

TZipCompress::TZipCompress() : CWriter(256) {
    zOk_ = deflateInit(&zs_, 9) == Z_OK;
    if (!zOk_) setFailed();
}

TZipCompress::~TZipCompress() {
    std::free(out_);
    if (zOk_) deflateEnd(&zs_);
}

bool TZipCompress::store(const unsigned char* bytes, size_t count) {
    // Compared as a difference so the sum cannot overflow; the output stays at most INT32_MAX
    // bytes, so the int cast for "Length" in finish is exact.
    if (count > kMaxOutput - outSize_) return false;
    if (outSize_ + count > outCapacity_) {
        // Capacity starts at 4096 and doubles: 4096 holding 4000 bytes plus 1024 more becomes
        // 8192; past half the limit it jumps to the limit, which the check above shows is enough.
        size_t grown = outCapacity_ < 4096 ? 4096 : outCapacity_;
        while (grown < outSize_ + count) grown = grown > kMaxOutput / 2 ? kMaxOutput : grown * 2;
        auto* bigger = static_cast<unsigned char*>(std::realloc(out_, grown));
        if (!bigger) return false;
        out_ = bigger;
        outCapacity_ = grown;
    }
    std::memcpy(out_ + outSize_, bytes, count);
    outSize_ += count;
    return true;
}

bool TZipCompress::pump(int flushMode) {
    unsigned char out[kOutChunk];
    for (;;) {
        zs_.next_out = out;
        zs_.avail_out = kOutChunk;
        const int rc = deflate(&zs_, flushMode);
        if (rc == Z_STREAM_ERROR) return false;
        const int produced = kOutChunk - static_cast<int>(zs_.avail_out);
        if (produced > 0 && !store(out, static_cast<size_t>(produced))) return false;
        if (flushMode == Z_FINISH) {
            if (rc == Z_STREAM_END) return true;
            if (rc != Z_OK && rc != Z_BUF_ERROR) return false;
        } else if (zs_.avail_in == 0 && zs_.avail_out != 0) {
            return true;
        }
        // Z_BUF_ERROR with no progress possible would loop forever.
        if (rc == Z_BUF_ERROR && produced == 0) return flushMode != Z_FINISH;
    }
}

bool TZipCompress::rawWrite(const void* data, int count) {
    if (!zOk_ || finished_) return false;
    zs_.next_in = static_cast<Bytef*>(const_cast<void*>(data));
    zs_.avail_in = static_cast<uInt>(count);
    return pump(Z_NO_FLUSH);
}

Stream* TZipCompress::finish(Object** dictSlot) {
    flush();
    if (finished_ || !zOk_) return nullptr;
    finished_ = true;
    zs_.next_in = nullptr;
    zs_.avail_in = 0;
    if (!pump(Z_FINISH)) setFailed();
    deflateEnd(&zs_);
    zOk_ = false;
    if (hasFailed() || outSize_ == 0) return nullptr;

    Object* dict = dictSlot ? *dictSlot : nullptr;
    if (!dict || !dict->isDict()) {
        dict = Object::makeDict(nullptr);
        if (dictSlot) *dictSlot = dict;
    }
    dict->dictSet("Length", Object::makeInt(nullptr, static_cast<int>(outSize_)));
    dict->dictSet("Filter", Object::makeName(nullptr, "FlateDecode"));
    // The stream frees the buffer; a copy of the stream copies the bytes.
    unsigned char* bytes = out_;
    // Cleared so the destructor's free skips the buffer.
    out_ = nullptr;
    return new MemStream(bytes, 0, static_cast<int64_t>(outSize_), dict, true);
}

}  // namespace quillon
