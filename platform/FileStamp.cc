/*
 * Reads a regular file's identity, clocks and last bytes into a FileStamp, checks whether a path
 * still names a descriptor's file, and takes the exclusive advisory lock. All three work on a
 * descriptor the caller already holds, and none of them moves its position.
 */
#include "platform/FileStamp.h"

#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>

namespace quillon {

bool stampOfDescriptor(int fd, FileStamp* out) {
    struct stat st {};
    if (fstat(fd, &st) != 0 || !S_ISREG(st.st_mode)) return false;
    FileStamp stamp;
    stamp.device = static_cast<uint64_t>(st.st_dev);
    stamp.inode = static_cast<uint64_t>(st.st_ino);
    stamp.size = static_cast<int64_t>(st.st_size);
    stamp.modifiedSeconds = static_cast<int64_t>(st.st_mtim.tv_sec);
    stamp.modifiedNanoseconds = static_cast<int64_t>(st.st_mtim.tv_nsec);
    stamp.changedSeconds = static_cast<int64_t>(st.st_ctim.tv_sec);
    stamp.changedNanoseconds = static_cast<int64_t>(st.st_ctim.tv_nsec);
    // Example: a 300-byte file gives want 300, read from offset 0; a 5000-byte file gives 1024,
    // read from offset 3976.
    const int64_t want = std::min(stamp.size, FileStamp::kTailBytes);
    stamp.tail.resize(static_cast<size_t>(want));
    // pread leaves the descriptor's position where its owner had it.
    int64_t got = 0;
    while (got < want) {
        const ssize_t n = pread(fd, stamp.tail.data() + got, static_cast<size_t>(want - got),
                                static_cast<off_t>(stamp.size - want + got));
        if (n < 0 && errno == EINTR) continue;
        // A zero read means the file got shorter after fstat; like any other error it ends the
        // call with *out untouched.
        if (n <= 0) return false;
        got += n;
    }
    // out may be null; the call then only tells whether a stamp could be taken.
    if (out) *out = std::move(stamp);
    return true;
}

bool pathNamesDescriptor(const char* path, int fd) {
    struct stat named {};
    struct stat opened {};
    // Device and inode together identify the file, so a file renamed over the path gives a
    // different pair.
    return path && stat(path, &named) == 0 && fstat(fd, &opened) == 0 &&
           named.st_dev == opened.st_dev && named.st_ino == opened.st_ino;
}

bool lockDescriptorExclusive(int fd) {
    // A wait cut short by a signal is retried; any other error ends it.
    for (;;) {
        if (flock(fd, LOCK_EX) == 0) return true;
        if (errno != EINTR) return false;
    }
}

}  // namespace quillon
