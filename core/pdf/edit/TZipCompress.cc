#include "core/pdf/edit/TZipCompress.h"

#include <cstdint>
#include <cstdio>
#include <memory>

#include "core/base/GWideString.h"
#include "core/pdf/FileStream.h"
#include "core/pdf/Object.h"

namespace quillon {

namespace {
constexpr int kOutChunk = 1024;
}  // namespace

TZipCompress::TZipCompress() : CWriter(256), fileName_(std::make_unique<GWideString>()) {
    file_ = createTempFile(fileName_.get(), true);
    zOk_ = deflateInit(&zs_, 9) == Z_OK;
    if (!file_ || !zOk_) setFailed();
}

TZipCompress::~TZipCompress() {
    if (file_) closeFile(file_);
    if (zOk_) deflateEnd(&zs_);
}

bool TZipCompress::pump(int flushMode) {
    unsigned char out[kOutChunk];
    for (;;) {
        zs_.next_out = out;
        zs_.avail_out = kOutChunk;
        const int rc = deflate(&zs_, flushMode);
        if (rc == Z_STREAM_ERROR) return false;
        const int produced = kOutChunk - static_cast<int>(zs_.avail_out);
        if (produced > 0 && writeFile(file_, out, produced) != produced) return false;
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
    if (!file_ || !zOk_ || finished_) return false;
    zs_.next_in = static_cast<Bytef*>(const_cast<void*>(data));
    zs_.avail_in = static_cast<uInt>(count);
    return pump(Z_NO_FLUSH);
}

Stream* TZipCompress::finish(Object** dictSlot) {
    flush();
    if (finished_ || !file_ || !zOk_) return nullptr;
    finished_ = true;
    zs_.next_in = nullptr;
    zs_.avail_in = 0;
    if (!pump(Z_FINISH)) setFailed();
    deflateEnd(&zs_);
    zOk_ = false;
    const int64_t size = seekFile(file_, 0, SEEK_END);
    if (hasFailed() || size <= 0 || size > INT32_MAX) return nullptr;

    Object* dict = dictSlot ? *dictSlot : nullptr;
    if (!dict || !dict->isDict()) {
        dict = Object::makeDict(nullptr);
        if (dictSlot) *dictSlot = dict;
    }
    dict->dictSet("Length", Object::makeInt(nullptr, static_cast<int>(size)));
    dict->dictSet("Filter", Object::makeName(nullptr, "FlateDecode"));
    FileHandle file = file_;
    file_ = nullptr;
    return new FileStream(file, dict, fileName_->getCString());
}

}  // namespace quillon
