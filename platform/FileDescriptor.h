#pragma once
// Files by the system's descriptor: opening, reading, writing, status and
// the rest, for the engine's file helpers (core/base/FileUtil) and the few
// places above that work on a descriptor of their own. Every descriptor
// opened here is closed across exec. A failure leaves errno as the system
// set it, for callers that tell one failure from another.

#include <cstddef>
#include <cstdint>

namespace quillon {

// How a file is opened: read, write or both, with any of the rest.
enum OpenFlags : unsigned {
    kOpenRead = 1u << 0,
    kOpenWrite = 1u << 1,
    kOpenReadWrite = kOpenRead | kOpenWrite,
    // Made when missing, with the mode given (less the umask).
    kOpenCreate = 1u << 2,
    // Emptied when it exists.
    kOpenTruncate = 1u << 3,
    // With kOpenCreate: fails (EEXIST) when the name exists.
    kOpenExclusive = 1u << 4,
    // Every write goes to the end.
    kOpenAppend = 1u << 5,
};

// The descriptor, -1 on failure.
int openDescriptor(const char* path, unsigned flags, unsigned mode = 0600);
// An existing regular file (or a symbolic link to one) for reading; -1 for
// anything else. A FIFO is refused at once, never waited on for a writer.
int openRegularFileForRead(const char* path);
// A new file without a name in folder, for reading and writing: nothing of
// it stays behind once its last descriptor is closed. -1 where the folder's
// file system has no such files.
int openUnnamedFile(const char* folder, unsigned mode);
// A new file made exclusively, for reading and writing with mode 0600, from
// pattern: the six characters before its last suffixLength are "XXXXXX" and
// are replaced by the name made. -1 on failure.
int createUniqueFile(char* pattern, int suffixLength);
// False when closing failed (it may report a write that failed late); the
// descriptor is gone either way.
bool closeDescriptor(int fd);

// Bytes read, continued after interruptions and short reads: fewer than
// count only at the end of the file or on an error; 0 for a count below 1.
int64_t readDescriptor(int fd, void* buffer, int64_t count);
// Bytes written, continued likewise: fewer than count when a write failed.
int64_t writeDescriptor(int fd, const void* buffer, int64_t count);
// whence: SEEK_SET, SEEK_CUR or SEEK_END. The new position, -1 on failure.
int64_t seekDescriptor(int fd, int64_t distance, int whence);
// Cuts (or extends with zeros) the file to size bytes.
bool truncateDescriptor(int fd, int64_t size);
// Waits until the file's bytes and status are on disk.
bool syncDescriptor(int fd);
// Sets the file's permission bits.
bool setDescriptorMode(int fd, unsigned mode);
// Copies up to count bytes from the position of `from` to the position of
// `to` inside the kernel, moving both positions. The bytes copied, 0 at the
// end of `from`, -1 on failure (EINTR for an interruption; other errors
// where the kernel cannot copy between these two files).
int64_t copyDescriptorRange(int from, int to, int64_t count);

enum class FileKind { Regular, Directory, Other };
struct FileStatus {
    FileKind kind = FileKind::Other;
    int64_t size = 0;
};
// False when the status cannot be read (*out is then left alone).
bool statusOfDescriptor(int fd, FileStatus* out);
// Follows symbolic links; false also when path names nothing.
bool statusOfPath(const char* path, FileStatus* out);
// Removes the name; false on failure (errno ENOENT when there was none).
bool removeFile(const char* path);

}  // namespace quillon
