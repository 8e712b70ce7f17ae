/*
 * Buffers output for the sinks: put copies small pieces inline, putSlow takes pieces that would
 * fill or overflow the buffer, and pass hands bytes to rawWrite, setting the failure flag when it
 * answers false. total_ counts every byte accepted, stored or not, and is the base position.
 */
#include "core/pdf/edit/CWriter.h"

#include <charconv>
#include <cstdarg>
#include <cstdio>
#include <cstring>
#include <memory>
#include <vector>

#include "core/pdf/Stream.h"

namespace quillon {

namespace {
constexpr int kMinBufferSize = 56;
constexpr int kFormatBufferSize = 128;
}  // namespace

CWriter::CWriter(int bufferSize)
    : bufferSize_(bufferSize <= kMinBufferSize ? kMinBufferSize : bufferSize) {
    buffer_ = std::make_unique_for_overwrite<unsigned char[]>(static_cast<size_t>(bufferSize_));
}

CWriter::~CWriter() = default;

void CWriter::pass(const void* data, int count) {
    if (count > 0 && !rawWrite(data, count)) failed_ = true;
}

void CWriter::putSlow(const void* data, int count) {
    if (!data || count < 1) return;
    // Counted before any pass, so total_ includes bytes that go straight to rawWrite.
    total_ += count;
    // With size 256 and 200 buffered: a 100-byte piece sends the 200 on and starts the buffer with
    // the 100; a 300-byte piece is passed directly after them, keeping order.
    if (buffered_ + static_cast<int64_t>(count) > bufferSize_) {
        pass(buffer_.get(), buffered_);
        buffered_ = 0;
        if (count < bufferSize_) {
            std::memcpy(buffer_.get(), data, static_cast<size_t>(count));
            buffered_ = count;
        } else {
            pass(data, count);
        }
        return;
    }
    std::memcpy(buffer_.get() + buffered_, data, static_cast<size_t>(count));
    buffered_ += count;
    // Passing a piece that exactly fills the buffer keeps buffered_ below bufferSize_ between
    // calls.
    if (buffered_ == bufferSize_) {
        pass(buffer_.get(), buffered_);
        buffered_ = 0;
    }
}

void CWriter::writeChar(int c) {
    const unsigned char b = static_cast<unsigned char>(c & 0xFF);
    put(&b, 1);
}

void CWriter::writeString(const char* text) {
    if (text) put(text, static_cast<int>(std::strlen(text)));
}

void CWriter::writeFormat(const char* format, ...) {
    if (!format) return;
    char work[kFormatBufferSize];
    va_list args;
    va_start(args, format);
    va_list again;
    // Copied before the first vsnprintf consumes the list, so a second pass can format the
    // arguments again.
    va_copy(again, args);
    const int n = std::vsnprintf(work, sizeof work, format, args);
    va_end(args);
    if (n < 0) {
        va_end(again);
        return;
    }
    if (n < static_cast<int>(sizeof work)) {
        va_end(again);
        put(work, n);
        return;
    }
    // Cutting the text at the work buffer would corrupt the output silently.
    std::vector<char> big(static_cast<size_t>(n) + 1);
    std::vsnprintf(big.data(), big.size(), format, again);
    va_end(again);
    put(big.data(), n);
}

void CWriter::writeBytes(const void* data, int count) {
    put(data, count);
}

void CWriter::writeInt(int value) {
    char b[16];
    const std::to_chars_result r = std::to_chars(b, b + sizeof b, value);
    put(b, static_cast<int>(r.ptr - b));
}

int64_t CWriter::writeStream(Stream* str) {
    if (!str) return 0;
    str->reset();
    // One byte more than the buffer, so a full block takes putSlow's direct path instead of being
    // copied.
    std::vector<char> block(static_cast<size_t>(bufferSize_) + 1);
    int64_t copied = 0;
    int n;
    while ((n = str->readBlock(block.data(), static_cast<int>(block.size()))) > 0) {
        put(block.data(), n);
        copied += n;
    }
    return copied;
}

int64_t CWriter::getPos() {
    return total_;
}

bool CWriter::isSeekable() {
    return false;
}

int64_t CWriter::flush() {
    pass(buffer_.get(), buffered_);
    buffered_ = 0;
    return total_;
}

// ---- Stream::copyRawTo ---------------------------------------------------------
// Lives with the sinks it feeds, so the stream layer does not depend on them.
void Stream::copyRawTo(Stream* str, CWriter* writer) {
    if (!str || !writer) return;
    Stream* raw = str->getUndecodedStream();
    if (!raw) return;
    raw->reset();
    int c;
    while ((c = raw->getChar()) != -1) writer->writeChar(c);
}

}  // namespace quillon
