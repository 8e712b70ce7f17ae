#pragma once
// A named block of shared memory that a host program of this user made and
// filled, mapped read-only: how a host hands over pictures without files.

#include <cstddef>
#include <string>
#include <string_view>

namespace quillon {

class SharedMemoryView {
  public:
    SharedMemoryView() = default;
    ~SharedMemoryView();
    SharedMemoryView(const SharedMemoryView&) = delete;
    SharedMemoryView& operator=(const SharedMemoryView&) = delete;

    // The shared-memory name a host's name stands for: "/" and the part of
    // name after its last '/' or '\\' (so "Local\\Pictures" and "Pictures"
    // name the same block, and no name reaches outside the shared-memory
    // namespace). Empty when that part is empty, "." or "..", or holds a
    // NUL.
    static std::string plainName(std::string_view name);

    // Maps the whole block read-only, replacing what was mapped. False
    // (nothing mapped) when the name reduces to nothing, there is no such
    // block, it belongs to another user, or it is empty or cannot be
    // mapped.
    bool open(std::string_view name);
    void close();

    const unsigned char* data() const { return data_; }
    size_t size() const { return size_; }

  private:
    const unsigned char* data_ = nullptr;
    size_t size_ = 0;
};

}  // namespace quillon
