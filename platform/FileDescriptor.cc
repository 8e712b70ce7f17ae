/*
 * Wraps POSIX descriptor calls behind the engine's own open flags, file kinds and 64-bit counts.
 * Every open adds close-on-exec, and a null path fails with EFAULT before any system call. Reads
 * and writes retry after interruptions and move at most 1 GiB per call. Status results are reduced
 * to a FileKind and a size.
 */
#include "platform/FileDescriptor.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>

namespace quillon {

namespace {

// One call moves at most this much, so that a count never overflows what
// the system call returns.
constexpr int64_t kMaxTransfer = int64_t{1} << 30;

// The file opens for both only when every bit of kOpenReadWrite is set; otherwise kOpenWrite gives
// write-only, and anything else, even kOpenCreate alone, gives read-only.
int systemFlags(unsigned flags) {
    int f = O_CLOEXEC;
    if ((flags & kOpenReadWrite) == kOpenReadWrite)
        f |= O_RDWR;
    else if (flags & kOpenWrite)
        f |= O_WRONLY;
    else
        f |= O_RDONLY;
    if (flags & kOpenCreate) f |= O_CREAT;
    if (flags & kOpenTruncate) f |= O_TRUNC;
    if (flags & kOpenExclusive) f |= O_EXCL;
    if (flags & kOpenAppend) f |= O_APPEND;
    return f;
}

// Anything but a regular file or a folder, such as a device, a FIFO or a socket, is Other.
FileKind kindOf(mode_t mode) {
    if (S_ISREG(mode)) return FileKind::Regular;
    if (S_ISDIR(mode)) return FileKind::Directory;
    return FileKind::Other;
}

// Closes fd keeping the errno of the failure that made us give it up.
void dropDescriptor(int fd) {
    const int saved = errno;
    close(fd);
    errno = saved;
}

}  // namespace

int openDescriptor(const char* path, unsigned flags, unsigned mode) {
    if (!path) {
        errno = EFAULT;
        return -1;
    }
    return open(path, systemFlags(flags), static_cast<mode_t>(mode));
}

int openRegularFileForRead(const char* path) {
    if (!path) {
        errno = EFAULT;
        return -1;
    }
    // Opening a FIFO without a writer would wait for one forever; without
    // blocking it opens at once and is refused below like any other thing
    // that is not a regular file (a device has no end, a folder no bytes).
    const int fd = open(path, O_RDONLY | O_NONBLOCK | O_CLOEXEC);
    if (fd < 0) return -1;
    struct stat st {};
    if (fstat(fd, &st) != 0 || !S_ISREG(st.st_mode)) {
        dropDescriptor(fd);
        return -1;
    }
    // The flag is cleared again so that later reads wait like any regular file's; if clearing
    // fails, the file is given up rather than handed out non-blocking.
    const int flags = fcntl(fd, F_GETFL);
    if (flags < 0 || fcntl(fd, F_SETFL, flags & ~O_NONBLOCK) != 0) {
        dropDescriptor(fd);
        return -1;
    }
    return fd;
}

int openUnnamedFile(const char* folder, unsigned mode) {
    if (!folder) {
        errno = EFAULT;
        return -1;
    }
    return open(folder, O_TMPFILE | O_RDWR | O_CLOEXEC, static_cast<mode_t>(mode));
}

// mkostemps replaces the six X characters before the last suffixLength bytes of pattern in place,
// so pattern must be writable, and the caller reads the chosen name back from it.
int createUniqueFile(char* pattern, int suffixLength) {
    if (!pattern) {
        errno = EFAULT;
        return -1;
    }
    return mkostemps(pattern, suffixLength, O_CLOEXEC);
}

bool closeDescriptor(int fd) {
    return close(fd) == 0;
}

int64_t readDescriptor(int fd, void* buffer, int64_t count) {
    if (!buffer || count < 1) return 0;
    auto* out = static_cast<char*>(buffer);
    int64_t done = 0;
    while (done < count) {
        // Each read asks for at most 1 GiB, so a 3 GiB request takes at least three calls. End of
        // file or an error stops the loop and returns what was read so far, so a short count is
        // the only sign of either.
        const auto want = static_cast<size_t>(std::min(count - done, kMaxTransfer));
        const ssize_t got = read(fd, out + done, want);
        if (got < 0 && errno == EINTR) continue;
        if (got <= 0) break;
        done += got;
    }
    return done;
}

// Returns the bytes written before any failure; it returns zero for a null buffer or a count below
// one.
int64_t writeDescriptor(int fd, const void* buffer, int64_t count) {
    if (!buffer || count < 1) return 0;
    const auto* in = static_cast<const char*>(buffer);
    int64_t done = 0;
    while (done < count) {
        const auto want = static_cast<size_t>(std::min(count - done, kMaxTransfer));
        const ssize_t put = write(fd, in + done, want);
        if (put < 0 && errno == EINTR) continue;
        if (put <= 0) break;  // the caller sees the short count
        done += put;
    }
    return done;
}

int64_t seekDescriptor(int fd, int64_t distance, int whence) {
    if (whence != SEEK_SET && whence != SEEK_CUR && whence != SEEK_END) {
        errno = EINVAL;
        return -1;
    }
    const off_t pos = lseek(fd, static_cast<off_t>(distance), whence);
    return pos < 0 ? -1 : static_cast<int64_t>(pos);
}

bool truncateDescriptor(int fd, int64_t size) {
    return ftruncate(fd, static_cast<off_t>(size)) == 0;
}

bool syncDescriptor(int fd) {
    return fsync(fd) == 0;
}

bool setDescriptorMode(int fd, unsigned mode) {
    return fchmod(fd, static_cast<mode_t>(mode)) == 0;
}

int64_t copyDescriptorRange(int from, int to, int64_t count) {
    if (count < 1) return 0;
    const auto want = static_cast<size_t>(std::min(count, kMaxTransfer));
    // One call copies from both descriptors' current offsets, at most 1 GiB, and returns what the
    // system reports, which may be short or -1.
    return copy_file_range(from, nullptr, to, nullptr, want, 0);
}

bool statusOfDescriptor(int fd, FileStatus* out) {
    struct stat st {};
    if (fstat(fd, &st) != 0) return false;
    if (out) *out = FileStatus{kindOf(st.st_mode), static_cast<int64_t>(st.st_size)};
    return true;
}

bool statusOfPath(const char* path, FileStatus* out) {
    if (!path) {
        errno = EFAULT;
        return false;
    }
    struct stat st {};
    if (stat(path, &st) != 0) return false;
    if (out) *out = FileStatus{kindOf(st.st_mode), static_cast<int64_t>(st.st_size)};
    return true;
}

bool removeFile(const char* path) {
    if (!path) {
        errno = EFAULT;
        return false;
    }
    return unlink(path) == 0;
}

}  // namespace quillon
