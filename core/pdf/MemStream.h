#pragma once
// A stream over a byte buffer. Positions handed in and out are offsets from
// the buffer's first byte, not from the stream's start, so every window on a
// document's buffer speaks in file offsets.

#include <cstddef>
#include <cstdint>
#include <utility>

#include "core/pdf/Stream.h"

namespace quillon {

class MemStream : public BaseStream {
  public:
    // With needsFree the buffer (from malloc) is freed by the destructor.
    MemStream(unsigned char* buffer, int64_t start, int64_t length, Object* dict,
              bool needsFree = false);
    // Over the first length bytes of a buffer of bufferBytes from
    // allocateBuffer (BlockPool.h), given back there by the destructor.
    static MemStream* owningBuffer(unsigned char* buffer, std::size_t bufferBytes, int64_t length);
    ~MemStream() override;

    bool isOk() override { return buf_ != nullptr; }
    int getKind() const override { return streamMemory; }
    void reset() override { ptr_ = buf_ + start_; }
    int getChar() override { return ptr_ < end_ ? *ptr_++ : -1; }
    int lookChar() override { return ptr_ < end_ ? *ptr_ : -1; }
    int readBlock(char* buf, int count, int* outCount = nullptr) override;
    int64_t getPos() override { return ptr_ - buf_; }
    void setPos(int64_t pos, int dir = 0) override;
    Stream* copy(XRef* target) override;
    int64_t getLength() override { return length_; }

    BaseStream* makeSubStream(int64_t start, bool limited, int64_t length, Object* dict) override;
    // Moves window (a sub-stream of this buffer from makeSubStream) to the
    // bytes makeSubStream would give it for these arguments, at its start.
    void placeWindow(MemStream* window, int64_t start, bool limited, int64_t length) const;
    int64_t getStart() override { return start_; }
    void moveStart(int64_t delta) override;
    const unsigned char* getStartPointer() override { return buf_ ? buf_ + start_ : nullptr; }
    int64_t findKeyword(const char* keyword, int64_t from, bool backward, int64_t limit) override;

  protected:
    // For streams that own the whole data (file, private copy): the limited
    // flag is ignored, 0 means up to the end, a longer window is cut.
    BaseStream* makeWholeDataSubStream(int64_t start, int64_t length, Object* dict);
    void setBuffer(unsigned char* buffer, int64_t start, int64_t length);
    // Where makeSubStream's window lies: its start and length.
    std::pair<int64_t, int64_t> windowOf(int64_t start, bool limited, int64_t length) const;

    unsigned char* buf_ = nullptr;
    int64_t start_ = 0;
    int64_t length_ = 0;
    unsigned char* end_ = nullptr;
    unsigned char* ptr_ = nullptr;
    bool needsFree_ = false;
    // Where not 0, the buffer is allocateBuffer's of this size.
    std::size_t bufferBytes_ = 0;
};

}  // namespace quillon
