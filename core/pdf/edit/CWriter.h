#pragma once
// The buffered byte sink that all serialised output goes through. A subclass
// decides where the bytes end (a file, memory, a deflate stream, a digest) by
// implementing rawWrite and seek; the base collects small writes in a buffer
// and hands them on in larger pieces.
//
// A sink that could not store bytes remembers it: hasFailed() stays true from
// the first failed rawWrite (or seek) on, so a caller can refuse to treat a
// partly written output as a success.

#include <cstddef>
#include <cstdint>
#include <cstring>
#include <memory>

namespace quillon {

class Stream;

class CWriter {
  public:
    // A requested size of 56 or less becomes 56.
    explicit CWriter(int bufferSize);
    // Frees the buffer without flushing: owners call flush first.
    virtual ~CWriter();
    CWriter(const CWriter&) = delete;
    CWriter& operator=(const CWriter&) = delete;

    // The low byte of c.
    virtual void writeChar(int c);
    // A NUL-terminated text without the NUL; null writes nothing.
    virtual void writeString(const char* text);
    // printf-style. Pieces are meant to stay under 128 bytes; a longer one is
    // still written whole.
    virtual void writeFormat(const char* format, ...) __attribute__((format(printf, 2, 3)));
    virtual void writeBytes(const void* data, int count);
    virtual void writeInt(int value);
    // Resets str and copies all its bytes; the number of bytes copied.
    virtual int64_t writeStream(Stream* str);
    // The position used for file offsets; the base answers the total.
    virtual int64_t getPos();
    virtual bool isSeekable();
    // Moves the output position; origin is SEEK_SET, SEEK_CUR or SEEK_END.
    virtual void seek(int64_t pos, int origin) = 0;
    // Hands the buffered bytes on; answers the total.
    virtual int64_t flush();
    // Whether takeBack works on this sink; the base cannot take back bytes
    // it has handed on.
    virtual bool canTakeBack() { return false; }
    // Removes every byte from the output position pos on, as if they had
    // never been written, and continues writing there. False when the sink
    // cannot (or pos lies beyond the current position).
    virtual bool takeBack(int64_t pos) {
        (void)pos;
        return false;
    }

    // All bytes ever put through the writer.
    int64_t getTotal() const { return total_; }
    int getBufferSize() const { return bufferSize_; }
    bool hasFailed() const { return failed_; }

  protected:
    // Consumes a byte range; false when the bytes could not be stored.
    virtual bool rawWrite(const void* data, int count) = 0;
    void setFailed() { failed_ = true; }

  private:
    // Most pieces are a few bytes that fit the buffer: copied here without a
    // call; the rest (and a piece that fills the buffer) takes putSlow.
    void put(const void* data, int count) {
        if (data && count > 0 && count < bufferSize_ - buffered_) {
            std::memcpy(buffer_.get() + buffered_, data, static_cast<size_t>(count));
            buffered_ += count;
            total_ += count;
            return;
        }
        putSlow(data, count);
    }
    void putSlow(const void* data, int count);
    void pass(const void* data, int count);

    std::unique_ptr<unsigned char[]> buffer_;
    int bufferSize_ = 0;
    int buffered_ = 0;
    int64_t total_ = 0;
    bool failed_ = false;
};

}  // namespace quillon
