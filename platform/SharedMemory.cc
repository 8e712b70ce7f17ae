/*
 * Maps a named POSIX shared-memory block read-only, after reducing the host's name to one
 * component under the namespace root. open() first closes any earlier mapping, then checks the
 * owner and size, and keeps the pointer and length that close() needs to unmap; the destructor
 * closes too.
 */
#include "platform/SharedMemory.h"

#include <fcntl.h>
#include <sys/mman.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdint>

namespace quillon {

SharedMemoryView::~SharedMemoryView() {
    close();
}

std::string SharedMemoryView::plainName(std::string_view name) {
    const size_t cut = name.find_last_of("/\\");
    const std::string_view part = cut == std::string_view::npos ? name : name.substr(cut + 1);
    // "Local\\Pictures" is cut after the backslash and becomes "/Pictures"; "dir/" leaves an empty
    // part and yields an empty name.
    if (part.empty() || part == "." || part == ".." || part.find('\0') != std::string_view::npos)
        return {};
    std::string plain = "/";
    plain.append(part);
    return plain;
}

bool SharedMemoryView::open(std::string_view name) {
    close();
    const std::string plain = plainName(name);
    if (plain.empty()) return false;
    const int fd = shm_open(plain.c_str(), O_RDONLY | O_CLOEXEC, 0);
    if (fd < 0) return false;
    struct stat st {};
    // A block another user made is not the host's, whatever it holds.
    const bool usable = fstat(fd, &st) == 0 && st.st_uid == geteuid() && st.st_size > 0 &&
                        static_cast<uintmax_t>(st.st_size) <= SIZE_MAX;
    const size_t size = usable ? static_cast<size_t>(st.st_size) : 0;
    // An unusable block skips mmap yet falls through, so the descriptor is closed on every path.
    void* mapped = usable ? mmap(nullptr, size, PROT_READ, MAP_SHARED, fd, 0) : MAP_FAILED;
    // The mapping outlives the descriptor.
    ::close(fd);
    if (mapped == MAP_FAILED) return false;
    data_ = static_cast<const unsigned char*>(mapped);
    size_ = size;
    return true;
}

void SharedMemoryView::close() {
    if (data_) munmap(const_cast<unsigned char*>(data_), size_);
    data_ = nullptr;
    size_ = 0;
}

}  // namespace quillon
