// File stamps tell a file that was written, replaced or had its status
// changed from the file as it was; the save lock keeps a second opening
// waiting until the first is closed.

#include <fcntl.h>
#include <gtest/gtest.h>
#include <poll.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <filesystem>
#include <functional>
#include <string>

#include "platform/FileStamp.h"
#include "support/TestSupport.h"

namespace quillon {
namespace {

namespace fs = std::filesystem;

TEST(FileStampTest, ChangesOfTheFileChangeItsStamp) {
    const std::string bytes(3000, 'a');
    const struct {
        const char* name;
        std::function<void(const fs::path&)> change;
        bool sameFileAtPath;
    } cases[] = {
        {"nothing", [](const fs::path&) {}, true},
        {"appended", [](const fs::path& f) { test::writeFile(f, test::readFile(f) + "b"); }, true},
        {"a byte rewritten, size kept",
         [](const fs::path& f) {
             std::string b = test::readFile(f);
             b[10] = 'c';
             const int fd = open(f.c_str(), O_WRONLY | O_CLOEXEC);
             ASSERT_EQ(pwrite(fd, b.data(), b.size(), 0), static_cast<ssize_t>(b.size()));
             close(fd);
         },
         true},
        {"permission bits changed", [](const fs::path& f) { chmod(f.c_str(), 0600); }, true},
        {"replaced by a copy",
         [](const fs::path& f) {
             const fs::path copy = f.parent_path() / "copy";
             test::writeFile(copy, test::readFile(f));
             fs::rename(copy, f);
         },
         false},
        {"removed", [](const fs::path& f) { fs::remove(f); }, false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        test::TempDir dir;
        const fs::path file = dir / "f";
        test::writeFile(file, bytes);
        chmod(file.c_str(), 0644);
        const int fd = open(file.c_str(), O_RDONLY | O_CLOEXEC);
        ASSERT_GE(fd, 0);
        FileStamp before;
        ASSERT_TRUE(stampOfDescriptor(fd, &before));
        EXPECT_EQ(before.size, static_cast<int64_t>(bytes.size()));
        EXPECT_EQ(before.tail, bytes.substr(bytes.size() - FileStamp::kTailBytes));
        // Another tick of the file system's clock, so that the times can
        // show the change as well as the bytes.
        usleep(20000);
        c.change(file);
        EXPECT_EQ(pathNamesDescriptor(file.c_str(), fd), c.sameFileAtPath);
        FileStamp after;
        const int now = open(file.c_str(), O_RDONLY | O_CLOEXEC);
        if (now >= 0) {
            ASSERT_TRUE(stampOfDescriptor(now, &after));
            close(now);
        }
        EXPECT_EQ(after == before, std::string(c.name) == "nothing");
        close(fd);
    }
}

TEST(FileStampTest, OnlyRegularFilesAreStamped) {
    test::TempDir dir;
    const int folder = open(dir.path().c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    FileStamp stamp;
    EXPECT_FALSE(stampOfDescriptor(folder, &stamp));
    EXPECT_FALSE(stamp.isTaken());
    close(folder);
    // An empty file has a stamp, with no bytes at its end.
    test::writeFile(dir / "empty", "");
    const int empty = open((dir / "empty").c_str(), O_RDONLY | O_CLOEXEC);
    ASSERT_TRUE(stampOfDescriptor(empty, &stamp));
    EXPECT_EQ(stamp.size, 0);
    EXPECT_TRUE(stamp.tail.empty());
    close(empty);
}

TEST(FileStampTest, TheLockKeepsAnotherOpeningWaitingUntilTheFirstIsClosed) {
    test::TempDir dir;
    const fs::path file = dir / "f";
    test::writeFile(file, "x");
    const int first = open(file.c_str(), O_RDONLY | O_CLOEXEC);
    ASSERT_TRUE(lockDescriptorExclusive(first));
    int locked[2];
    ASSERT_EQ(pipe(locked), 0);
    const pid_t pid = fork();
    ASSERT_GE(pid, 0);
    if (pid == 0) {
        // The lock belongs to the opening, which the child shares through
        // the descriptor it inherited: only the parent's may hold it.
        close(first);
        close(locked[0]);
        const int second = open(file.c_str(), O_RDONLY | O_CLOEXEC);
        const char c = lockDescriptorExclusive(second) ? 'y' : 'n';
        _exit(write(locked[1], &c, 1) == 1 ? 0 : 1);
    }
    close(locked[1]);
    pollfd p{locked[0], POLLIN, 0};
    // Still waiting while the first opening holds the lock.
    EXPECT_EQ(poll(&p, 1, 300), 0);
    close(first);
    char c = 0;
    EXPECT_EQ(read(locked[0], &c, 1), 1);
    EXPECT_EQ(c, 'y');
    close(locked[0]);
    int status = 0;
    while (waitpid(pid, &status, 0) < 0 && errno == EINTR) {
    }
    EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0);
}

}  // namespace
}  // namespace quillon
