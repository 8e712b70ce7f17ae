// Files by descriptor: the open flags mean what they say, status tells a
// file from a folder and from anything else, and the kernel's copy carries
// both positions on.

#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <string>

#include "platform/FileDescriptor.h"
#include "support/TestSupport.h"

namespace quillon {
namespace {

using test::readFile;
using test::TempDir;

// One read of at most 4096 bytes, which is plenty for the few bytes these tests write; the string
// is then cut to the count readDescriptor reports.
std::string readAll(int fd) {
    std::string text(4096, '\0');
    const int64_t n = readDescriptor(fd, text.data(), static_cast<int64_t>(text.size()));
    text.resize(static_cast<size_t>(n));
    return text;
}

TEST(FileDescriptor, OpenFlagsReadWriteCreateTruncateExclusiveAndAppend) {
    TempDir dir;
    const std::string path = (dir / "file").string();
    struct Case {
        const char* name;
        unsigned flags;
        bool exists;  // "old" is in the file before
        bool opens;   // else errno is wantErrno
        int wantErrno;
        std::string after;  // the file after writing "new" (when writable)
    };
    // For cases that never write, after is what the file already held: "old" when it existed,
    // empty when the open fails.
    const Case cases[] = {
        {"read an existing file", kOpenRead, true, true, 0, "old"},
        {"read a missing file", kOpenRead, false, false, ENOENT, ""},
        {"write over the start", kOpenWrite, true, true, 0, "new"},
        {"create a missing file", kOpenReadWrite | kOpenCreate, false, true, 0, "new"},
        {"empty an existing file", kOpenWrite | kOpenTruncate, true, true, 0, "new"},
        {"append", kOpenWrite | kOpenAppend, true, true, 0, "oldnew"},
        {"exclusive over an existing name", kOpenWrite | kOpenCreate | kOpenExclusive, true, false,
         EEXIST, ""},
        {"exclusive for a new name", kOpenWrite | kOpenCreate | kOpenExclusive, false, true, 0,
         "new"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        ::unlink(path.c_str());
        // The old contents are written with plain POSIX calls, so the setup does not lean on the
        // functions under test.
        if (c.exists) {
            const int fd = ::open(path.c_str(), O_WRONLY | O_CREAT, 0600);
            ASSERT_EQ(::write(fd, "old", 3), 3);
            ::close(fd);
        }
        // errno is cleared so that a failed open is judged by the errno of this case alone, not by
        // one left over from an earlier case.
        errno = 0;
        const int fd = openDescriptor(path.c_str(), c.flags, 0600);
        if (!c.opens) {
            EXPECT_LT(fd, 0);
            EXPECT_EQ(errno, c.wantErrno);
            continue;
        }
        ASSERT_GE(fd, 0);
        EXPECT_TRUE(::fcntl(fd, F_GETFD) & FD_CLOEXEC);
        const bool writable = c.flags & kOpenWrite;
        const bool readable = c.flags & kOpenRead;
        // A descriptor opened without kOpenWrite is expected to report 0 bytes written rather than
        // the 3 of "new".
        EXPECT_EQ(writeDescriptor(fd, "new", 3), writable ? 3 : 0);
        // The write left the position after "new", so reading back through the same descriptor
        // needs a seek to the start; in the append case the read then gives "oldnew".
        if (readable && writable) {
            ASSERT_EQ(seekDescriptor(fd, 0, SEEK_SET), 0);
            EXPECT_EQ(readAll(fd), c.after);
        } else if (readable) {
            EXPECT_EQ(readAll(fd), "old");
        }
        EXPECT_TRUE(closeDescriptor(fd));
        // The file is read again from outside, by path, so the bytes on disk are checked and not
        // just what the descriptor saw.
        EXPECT_EQ(readFile(path), c.after);
    }
}

TEST(FileDescriptor, StatusTellsFilesFoldersAndTheRest) {
    TempDir dir;
    const std::string file = (dir / "file").string();
    const std::string fifo = (dir / "fifo").string();
    {
        // No mode is passed here; the mode that counts is the 0640 set below, which a raw stat
        // then confirms.
        const int fd = openDescriptor(file.c_str(), kOpenWrite | kOpenCreate);
        ASSERT_EQ(writeDescriptor(fd, "12345", 5), 5);
        FileStatus st;
        ASSERT_TRUE(statusOfDescriptor(fd, &st));
        EXPECT_EQ(st.kind, FileKind::Regular);
        EXPECT_EQ(st.size, 5);
        // Truncating from 5 bytes to 2 is checked through a fresh status call, not the earlier
        // answer.
        ASSERT_TRUE(truncateDescriptor(fd, 2));
        ASSERT_TRUE(statusOfDescriptor(fd, &st));
        EXPECT_EQ(st.size, 2);
        EXPECT_TRUE(syncDescriptor(fd));
        EXPECT_TRUE(setDescriptorMode(fd, 0640));
        closeDescriptor(fd);
    }
    struct stat raw {};
    ASSERT_EQ(::stat(file.c_str(), &raw), 0);
    EXPECT_EQ(raw.st_mode & 0777, 0640u);
    ASSERT_EQ(::mkfifo(fifo.c_str(), 0600), 0);
    ASSERT_EQ(::symlink(file.c_str(), (dir / "link").c_str()), 0);

    struct Case {
        std::string path;
        bool found;
        FileKind kind;
    };
    // The link to a regular file reports Regular, so statusOfPath follows symbolic links; the FIFO
    // falls under Other.
    const Case cases[] = {
        {file, true, FileKind::Regular},
        {(dir / "link").string(), true, FileKind::Regular},
        {dir.path().string(), true, FileKind::Directory},
        {fifo, true, FileKind::Other},
        {(dir / "missing").string(), false, FileKind::Other},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.path);
        FileStatus st;
        // The size is preset to -7 so that a failed call which still wrote into st would show.
        st.size = -7;
        errno = 0;
        ASSERT_EQ(statusOfPath(c.path.c_str(), &st), c.found);
        if (c.found) {
            EXPECT_EQ(st.kind, c.kind);
        } else {
            EXPECT_EQ(errno, ENOENT);
            EXPECT_EQ(st.size, -7) << "a failed status leaves the answer alone";
        }
    }
    // A missing name cannot be removed, and says why.
    errno = 0;
    EXPECT_FALSE(removeFile((dir / "missing").c_str()));
    EXPECT_EQ(errno, ENOENT);
    EXPECT_TRUE(removeFile(fifo.c_str()));
}

TEST(FileDescriptor, KernelCopyMovesBothPositions) {
    TempDir dir;
    std::string bytes(200000, '\0');
    // The pattern mixes i * 7 with i / 251, so it does not repeat every 256 bytes and a chunk
    // copied to the wrong place would not match by chance.
    for (size_t i = 0; i < bytes.size(); ++i) bytes[i] = static_cast<char>(i * 7 + i / 251);
    const std::string from = (dir / "from").string(), to = (dir / "to").string();
    int in = openDescriptor(from.c_str(), kOpenReadWrite | kOpenCreate);
    ASSERT_EQ(writeDescriptor(in, bytes.data(), static_cast<int64_t>(bytes.size())),
              static_cast<int64_t>(bytes.size()));
    // Reading starts at offset 10, so the copy must begin at the current position: 200000 - 10 =
    // 199990 bytes are expected.
    ASSERT_EQ(seekDescriptor(in, 10, SEEK_SET), 10);
    const int out = openDescriptor(to.c_str(), kOpenWrite | kOpenCreate);
    // The destination's position is 4 after "head"; the copied bytes must land after it, ending at
    // 199990 + 4 = 199994.
    ASSERT_EQ(writeDescriptor(out, "head", 4), 4);
    int64_t copied = 0;
    for (;;) {
        // Each call copies at most 65536 bytes, so 199990 bytes take at least four calls; 0 marks
        // the end of input and EINTR is retried.
        const int64_t n = copyDescriptorRange(in, out, 65536);
        if (n < 0 && errno == EINTR) continue;
        ASSERT_GE(n, 0) << "errno " << errno;
        if (n == 0) break;
        copied += n;
    }
    EXPECT_EQ(copied, static_cast<int64_t>(bytes.size()) - 10);
    // Both descriptors' own positions must have moved by the copy, the source to its end and the
    // destination past the copied bytes.
    EXPECT_EQ(seekDescriptor(in, 0, SEEK_CUR), static_cast<int64_t>(bytes.size()));
    EXPECT_EQ(seekDescriptor(out, 0, SEEK_CUR), copied + 4);
    closeDescriptor(in);
    closeDescriptor(out);
    EXPECT_EQ(readFile(to), "head" + bytes.substr(10));
}

}  // namespace
}  // namespace quillon
