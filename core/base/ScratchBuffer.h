#pragma once
// A buffer each thread keeps for work it does again and again (decoding one
// object stream after another): grown as needed and, up to kKeptBytes, kept
// for the next use, so that every use does not take memory never touched
// before (on a virtual machine every fresh page costs a fault).

#include <cstddef>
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
