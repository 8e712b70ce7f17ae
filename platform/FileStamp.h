#pragma once
// What a file is at one moment, so that a later look tells whether it is
// still exactly that file: a write, a file renamed over its name or a change
// of its status all change the stamp. With it, the advisory lock that the
// processes saving over one file take, so that for all of them the look and
// the write that follows it are one step.

#include <cstdint>
#include <string>

namespace quillon {

struct FileStamp {
    // At most this many bytes of the file's end are kept in tail.
    static constexpr int64_t kTailBytes = 1024;

    uint64_t device = 0;
    uint64_t inode = 0;
    // -1 while no stamp was taken.
    int64_t size = -1;
    int64_t modifiedSeconds = 0;
    int64_t modifiedNanoseconds = 0;
    // The status change time, which no program can set back.
    int64_t changedSeconds = 0;
    int64_t changedNanoseconds = 0;
    // The file's last bytes. The clocks above move in ticks of some
    // milliseconds, so a write that keeps the size, made within the tick of
    // the write before it, shows only in the bytes; where a document is
    // changed the end is what changes.
    std::string tail;

    bool isTaken() const { return size >= 0; }
    bool operator==(const FileStamp&) const = default;
};

// The stamp of the open regular file fd; false (*out left alone) when its
// status or its last bytes cannot be read, or it is not a regular file.
bool stampOfDescriptor(int fd, FileStamp* out);

// Whether path (following symbolic links) names the very file fd is open
// on, not another one moved into its name meanwhile.
bool pathNamesDescriptor(const char* path, int fd);

// Waits for the exclusive advisory lock on the file fd is open on. It is the
// open file's: it goes when the last descriptor of that opening is closed
// (also when the process ends), and another opening of the same file, in
// this process too, waits for it. False where the file system has no such
// locks.
bool lockDescriptorExclusive(int fd);

}  // namespace quillon
