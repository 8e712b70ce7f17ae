#pragma once
// A buffer each thread keeps for work it does again and again (decoding one
// object stream after another): grown as needed and, up to kKeptBytes, kept
// for the next use, so that every use does not take memory never touched
// before (on a virtual machine every fresh page costs a fault).

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <cstdlib>

namespace quillon {

struct ScratchBuffer {
    static constexpr std::size_t kKeptBytes = std::size_t{4} << 20;
    unsigned char* bytes = nullptr;
    std::size_t capacity = 0;
    bool inUse = false;

    ScratchBuffer() = default;
    ScratchBuffer(const ScratchBuffer&) = delete;
    ScratchBuffer& operator=(const ScratchBuffer&) = delete;
    ~ScratchBuffer() { std::free(bytes); }

    // Keeps what the buffer holds; false when memory runs out.
    bool grow(std::size_t to) {
        auto* p = static_cast<unsigned char*>(std::realloc(bytes, to));
        if (!p) return false;
        bytes = p;
        capacity = to;
        return true;
    }
    // Fills the buffer from its start with what read(into, count) gives (the
    // number of bytes, 0 or less at the end), grown by half again each time,
    // from 64 KiB: the number of bytes, or -1 once they are more than limit
    // (having read at most a block of 1 MiB beyond it) or memory runs out.
    template <typename Read>
    int64_t fill(Read read, int64_t limit) {
        std::size_t size = 0;
        for (;;) {
            if (size == capacity && !grow(std::max<std::size_t>(capacity + capacity / 2, 65536)))
                return -1;
            const int want = static_cast<int>(std::min<std::size_t>(capacity - size, 1 << 20));
            const int got = read(reinterpret_cast<char*>(bytes) + size, want);
            if (got <= 0) return static_cast<int64_t>(size);
            size += static_cast<std::size_t>(got);
            if (static_cast<int64_t>(size) > limit) return -1;
        }
    }
    // A buffer grown past what is kept goes back once used.
    void trim() {
        if (capacity <= kKeptBytes) return;
        std::free(bytes);
        bytes = nullptr;
        capacity = 0;
    }
};

// The thread's buffer of kind Tag while nobody else on the thread uses it (a
// use nested in another, such as a decoder that fetches another object
// stream), else one of the lease's own.
template <typename Tag>
class ScratchLease {
  public:
    ScratchLease() : buffer_(kept_.inUse ? &own_ : &kept_) { buffer_->inUse = true; }
    ~ScratchLease() {
        buffer_->trim();
        buffer_->inUse = false;
    }
    ScratchLease(const ScratchLease&) = delete;
    ScratchLease& operator=(const ScratchLease&) = delete;
    ScratchBuffer& operator*() const { return *buffer_; }

  private:
    static thread_local ScratchBuffer kept_;
    ScratchBuffer own_;
    ScratchBuffer* buffer_;
};

template <typename Tag>
thread_local ScratchBuffer ScratchLease<Tag>::kept_;

}  // namespace quillon
