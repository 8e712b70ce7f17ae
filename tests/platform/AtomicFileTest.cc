// Replacing a file whole: the target changes only on commit, nothing of a
// failed, abandoned or killed write stays behind, permissions and symbolic
// links are respected, and writers that race each other never mix their
// bytes.

#include <fcntl.h>
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <filesystem>
#include <set>
#include <string>
#include <thread>
#include <vector>

#include "platform/AtomicFile.h"
#include "support/TestSupport.h"

namespace quillon {
namespace {

namespace fs = std::filesystem;

using test::readFile;
using test::TempDir;

void writeText(const fs::path& path, const std::string& text) {
    ASSERT_TRUE(writeFileAtomically(path, text));
}

mode_t modeOf(const fs::path& path) {
    struct stat st {};
    if (lstat(path.c_str(), &st) != 0) return 0;
    return st.st_mode & 07777;
}

mode_t currentUmask() {
    const mode_t mask = umask(022);
    umask(mask);
    return mask;
}

// The names in the folder, so a temporary file left behind shows.
std::set<std::string> namesIn(const fs::path& folder) {
    std::set<std::string> names;
    for (const auto& entry : fs::directory_iterator(folder))
        names.insert(entry.path().filename().string());
    return names;
}

bool writeAll(int fd, const std::string& bytes) {
    return write(fd, bytes.data(), bytes.size()) == static_cast<ssize_t>(bytes.size());
}

// The two ways a temporary file is made: without a name where the folder's
// filesystem allows (the test folder's does), and named from the start, as
// elsewhere.
struct Way {
    const char* name;
    bool unnamed;
};
constexpr Way kWays[] = {{"unnamed temporary file", true}, {"named temporary file", false}};

// Sets the way for as long as it lives.
class UseWay {
  public:
    explicit UseWay(const Way& way) { AtomicFile::allowUnnamedTemporaryFiles(way.unnamed); }
    ~UseWay() { AtomicFile::allowUnnamedTemporaryFiles(true); }
    UseWay(const UseWay&) = delete;
    UseWay& operator=(const UseWay&) = delete;
};

// A process id that belongs to no process: a child that has exited and been
// waited for.
pid_t deadProcessId() {
    const pid_t pid = fork();
    if (pid == 0) _exit(0);
    int status = 0;
    waitpid(pid, &status, 0);
    return pid;
}

// A temporary name as a writer with process id pid makes it for target.
std::string temporaryName(const std::string& target, pid_t pid,
                          const std::string& digits = "0123456789abcdef") {
    return "." + target + "." + digits + "-" + std::to_string(pid);
}

// A child process that opens an AtomicFile for target and writes `bytes`
// into it, then waits: kill() ends it as a crash would, finish() lets it
// commit. The parent's way of making temporary files is the child's.
class WritingChild {
  public:
    WritingChild(const fs::path& target, const std::string& bytes) {
        int ready[2], go[2];
        if (pipe(ready) != 0 || pipe(go) != 0) return;
        pid_ = fork();
        if (pid_ == 0) {
            close(ready[0]);
            close(go[1]);
            AtomicFile file(target);
            const bool wrote = file.isOpen() && writeAll(file.descriptor(), bytes);
            char c = wrote ? 'w' : 'f';
            if (write(ready[1], &c, 1) != 1) _exit(2);
            // The parent kills the child here, or says to commit.
            if (read(go[0], &c, 1) != 1) _exit(3);
            _exit(wrote && file.commit() ? 0 : 1);
        }
        close(ready[1]);
        close(go[0]);
        goFd_ = go[1];
        char c = 0;
        wrote_ = pid_ > 0 && read(ready[0], &c, 1) == 1 && c == 'w';
        close(ready[0]);
    }
    ~WritingChild() {
        if (goFd_ >= 0) close(goFd_);
        if (pid_ > 0 && !waited_) kill();
    }
    WritingChild(const WritingChild&) = delete;
    WritingChild& operator=(const WritingChild&) = delete;

    // Whether the child has its temporary file with the bytes in it.
    bool wrote() const { return wrote_; }
    pid_t pid() const { return pid_; }
    void kill() {
        ::kill(pid_, SIGKILL);
        waitStatus();
    }
    // The child commits; true when that worked.
    bool finish() {
        const char c = 'c';
        if (write(goFd_, &c, 1) != 1) return false;
        const int status = waitStatus();
        return WIFEXITED(status) && WEXITSTATUS(status) == 0;
    }

  private:
    int waitStatus() {
        int status = 0;
        while (waitpid(pid_, &status, 0) < 0 && errno == EINTR) {
        }
        waited_ = true;
        return status;
    }
    pid_t pid_ = -1;
    int goFd_ = -1;
    bool wrote_ = false;
    bool waited_ = false;
};

TEST(AtomicFile, CommitReplacesTheTargetAndLeavesNothingElse) {
    // Whether or not it waits for the disk, a commit replaces the file whole.
    for (AtomicFile::Durability durability :
         {AtomicFile::Durability::Synced, AtomicFile::Durability::Unsynced}) {
        SCOPED_TRACE(durability == AtomicFile::Durability::Synced ? "synced" : "unsynced");
        TempDir dir;
        const fs::path target = dir / "settings.xml";
        writeText(target, "old contents that are longer than the new ones");
        ASSERT_EQ(chmod(target.c_str(), 0640), 0);
        AtomicFile file(target, 0666, durability);
        ASSERT_TRUE(file.isOpen());
        ASSERT_TRUE(writeAll(file.descriptor(), "new"));
        // Nothing is visible under the target's name before the commit.
        EXPECT_EQ(readFile(target), "old contents that are longer than the new ones");
        ASSERT_TRUE(file.commit());
        EXPECT_EQ(readFile(target), "new");
        EXPECT_EQ(modeOf(target), 0640u);
        EXPECT_EQ(namesIn(dir.path()), std::set<std::string>{"settings.xml"});
        // A file commits once.
        EXPECT_FALSE(file.commit());
        EXPECT_EQ(readFile(target), "new");
    }
}

TEST(AtomicFile, MakesATargetThatDidNotExist) {
    TempDir dir;
    const fs::path target = dir / "fresh.bin";
    const std::string bytes("a\0b\xff", 4);
    ASSERT_TRUE(writeFileAtomically(target, bytes));
    EXPECT_EQ(readFile(target), bytes);
    ASSERT_TRUE(writeFileAtomically(target, ""));
    EXPECT_EQ(fs::file_size(target), 0u);
    // A name as long as a folder allows still leaves room for the temporary one.
    const std::string longName(250, 'n');
    ASSERT_TRUE(writeFileAtomically(dir / longName, "long"));
    EXPECT_EQ(readFile(dir / longName), "long");
    EXPECT_EQ(namesIn(dir.path()), (std::set<std::string>{"fresh.bin", longName}));
}

TEST(AtomicFile, AnAbandonedWriteLeavesTheTargetAndNoTemporaryFile) {
    struct Case {
        const char* name;
        bool targetExists;
    };
    for (const Way& way : kWays) {
        SCOPED_TRACE(way.name);
        const UseWay use(way);
        for (const Case& c : {Case{"existing target", true}, Case{"no target yet", false}}) {
            SCOPED_TRACE(c.name);
            TempDir dir;
            const fs::path target = dir / "doc.pdf";
            if (c.targetExists) writeText(target, "as it was");
            {
                AtomicFile file(target);
                ASSERT_TRUE(file.isOpen());
                ASSERT_TRUE(writeAll(file.descriptor(), "half of a new"));
                // Only a named temporary file shows while it is written.
                EXPECT_EQ(namesIn(dir.path()).size(),
                          (c.targetExists ? 1u : 0u) + (way.unnamed ? 0u : 1u));
                // The writer gives up: no commit.
            }
            if (c.targetExists) {
                EXPECT_EQ(readFile(target), "as it was");
                EXPECT_EQ(namesIn(dir.path()), std::set<std::string>{"doc.pdf"});
            } else {
                EXPECT_TRUE(namesIn(dir.path()).empty());
            }
        }
    }
}

// A writer killed while it writes cannot clean up after itself: an unnamed
// temporary file goes with it, a named one stays until the next write to
// the same target removes it.
TEST(AtomicFile, AWriterKilledMidWriteLeavesNothingForGood) {
    for (const Way& way : kWays) {
        SCOPED_TRACE(way.name);
        const UseWay use(way);
        TempDir dir;
        const fs::path target = dir / "doc.pdf";
        writeText(target, "as it was");
        {
            WritingChild child(target, std::string(256 * 1024, 'x'));
            ASSERT_TRUE(child.wrote());
            const std::set<std::string> whileWriting = namesIn(dir.path());
            child.kill();
            EXPECT_EQ(namesIn(dir.path()), whileWriting);
            if (way.unnamed) {
                EXPECT_EQ(whileWriting, std::set<std::string>{"doc.pdf"});
            } else {
                ASSERT_EQ(whileWriting.size(), 2u);
                const std::string left = *whileWriting.begin();
                EXPECT_EQ(left.substr(0, 9), ".doc.pdf.");
                EXPECT_EQ(left.size(), temporaryName("doc.pdf", child.pid()).size());
                EXPECT_TRUE(left.ends_with("-" + std::to_string(child.pid()))) << left;
                EXPECT_EQ(fs::file_size(dir / left), 256u * 1024);
            }
        }
        EXPECT_EQ(readFile(target), "as it was");
        ASSERT_TRUE(writeFileAtomically(target, "new"));
        EXPECT_EQ(readFile(target), "new");
        EXPECT_EQ(namesIn(dir.path()), std::set<std::string>{"doc.pdf"});
    }
}

// A writer still at work keeps its temporary file through another write to
// the same target, and its commit then still replaces the target.
TEST(AtomicFile, ALiveWritersTemporaryFileIsLeftAlone) {
    for (const Way& way : kWays) {
        SCOPED_TRACE(way.name);
        const UseWay use(way);
        TempDir dir;
        const fs::path target = dir / "doc.pdf";
        writeText(target, "as it was");
        WritingChild child(target, "the child's");
        ASSERT_TRUE(child.wrote());
        const std::set<std::string> whileWriting = namesIn(dir.path());
        ASSERT_TRUE(writeFileAtomically(target, "the parent's"));
        EXPECT_EQ(namesIn(dir.path()), whileWriting);
        ASSERT_TRUE(child.finish());
        EXPECT_EQ(readFile(target), "the child's");
        EXPECT_EQ(namesIn(dir.path()), std::set<std::string>{"doc.pdf"});
    }
}

// Only a file of exactly our naming, for the same target, whose process is
// gone and which nobody holds a lock on, counts as left by a killed writer.
TEST(AtomicFile, OnlyLeftoversOfOurNamingAreRemoved) {
    const pid_t dead = deadProcessId();
    const std::string gone = std::to_string(dead);
    enum class Kind { File, LockedFile, Folder, Link };
    struct Case {
        std::string name;
        Kind kind;
        bool removed;
    };
    const std::vector<Case> cases = {
        {temporaryName("doc.pdf", dead), Kind::File, true},
        {temporaryName("doc.pdf", dead, "ffffffffffffffff"), Kind::File, true},
        // The lock shows a writer whose process id does not.
        {temporaryName("doc.pdf", dead, "1111111111111111"), Kind::LockedFile, false},
        // A live process id with no lock: a writer on a filesystem without
        // locks.
        {temporaryName("doc.pdf", getpid()), Kind::File, false},
        {temporaryName("doc.pdf", dead, "2222222222222222"), Kind::Folder, false},
        {temporaryName("doc.pdf", dead, "3333333333333333"), Kind::Link, false},
        // Names of another making, or for another target.
        {".doc.pdf.0123456789abcdef", Kind::File, false},
        {".doc.pdf.0123456789ABCDEF-" + gone, Kind::File, false},
        {".doc.pdf.0123456789abcde-" + gone, Kind::File, false},
        {".doc.pdf.0123456789abcdef0-" + gone, Kind::File, false},
        {".doc.pdf.0123456789abcdef-0" + gone, Kind::File, false},
        {".doc.pdf.0123456789abcdef-" + gone + "x", Kind::File, false},
        {".doc.pdf.0123456789abcdef-" + gone + ".pdf", Kind::File, false},
        {".doc.pdf.0123456789abcdef-", Kind::File, false},
        {".doc.pdf.0123456789abcdef-99999999999", Kind::File, false},
        {"doc.pdf.0123456789abcdef-" + gone, Kind::File, false},
        {temporaryName("doc", dead), Kind::File, false},
        {temporaryName("doc.pdf.old", dead), Kind::File, false},
        {temporaryName("other.pdf", dead), Kind::File, false},
    };
    for (const Way& way : kWays) {
        SCOPED_TRACE(way.name);
        const UseWay use(way);
        TempDir dir;
        writeText(dir / "precious", "kept");
        std::vector<int> locks;
        std::set<std::string> expected = {"doc.pdf", "precious"};
        for (const Case& c : cases) {
            const fs::path path = dir / c.name;
            switch (c.kind) {
                case Kind::File:
                    writeText(path, "left");
                    break;
                case Kind::LockedFile: {
                    writeText(path, "in use");
                    const int fd = open(path.c_str(), O_RDONLY | O_CLOEXEC);
                    ASSERT_GE(fd, 0);
                    ASSERT_EQ(flock(fd, LOCK_EX), 0);
                    locks.push_back(fd);
                    break;
                }
                case Kind::Folder:
                    fs::create_directory(path);
                    break;
                case Kind::Link:
                    fs::create_symlink("precious", path);
                    break;
            }
            if (!c.removed) expected.insert(c.name);
        }
        ASSERT_TRUE(writeFileAtomically(dir / "doc.pdf", "new"));
        EXPECT_EQ(namesIn(dir.path()), expected);
        EXPECT_EQ(readFile(dir / "precious"), "kept");
        for (const int fd : locks) close(fd);
    }
}

TEST(AtomicFile, AFailedRenameLeavesTheTargetAndNoTemporaryFile) {
    TempDir dir;
    // A folder put in the target's place meanwhile cannot be replaced by a
    // file.
    const fs::path target = dir / "busy";
    writeText(target, "a file at first");
    AtomicFile file(target);
    ASSERT_TRUE(file.isOpen());
    ASSERT_TRUE(writeAll(file.descriptor(), "bytes"));
    fs::remove(target);
    fs::create_directory(target);
    writeText(target / "inside", "kept");
    EXPECT_FALSE(file.commit());
    EXPECT_TRUE(fs::is_directory(target));
    EXPECT_EQ(readFile(target / "inside"), "kept");
    EXPECT_EQ(namesIn(dir.path()), std::set<std::string>{"busy"});
}

// A device, a FIFO or a folder that a file replaced would be lost for
// whatever uses it: such a target is refused before anything is made, also
// behind a symbolic link.
TEST(AtomicFile, ATargetThatIsNotARegularFileIsRefused) {
    TempDir dir;
    ASSERT_EQ(mkfifo((dir / "fifo").c_str(), 0600), 0);
    fs::create_directory(dir / "folder");
    fs::create_symlink("fifo", dir / "link-to-fifo");
    const std::set<std::string> before = namesIn(dir.path());
    for (const char* name : {"fifo", "folder", "link-to-fifo"}) {
        SCOPED_TRACE(name);
        AtomicFile file(dir / name);
        EXPECT_FALSE(file.isOpen());
        EXPECT_FALSE(file.commit());
        EXPECT_FALSE(writeFileAtomically(dir / name, "bytes"));
    }
    EXPECT_EQ(namesIn(dir.path()), before);
    EXPECT_TRUE(fs::is_fifo(dir / "fifo"));
    EXPECT_TRUE(fs::is_symlink(dir / "link-to-fifo"));
    EXPECT_TRUE(fs::is_directory(dir / "folder"));
}

TEST(AtomicFile, AMissingFolderFailsCleanly) {
    TempDir dir;
    const fs::path target = dir / "missing" / "file.txt";
    AtomicFile file(target);
    EXPECT_FALSE(file.isOpen());
    EXPECT_EQ(file.descriptor(), -1);
    EXPECT_EQ(file.duplicateDescriptor(), -1);
    EXPECT_FALSE(file.commit());
    EXPECT_FALSE(writeFileAtomically(target, "x"));
    EXPECT_FALSE(fs::exists(dir / "missing"));
    EXPECT_FALSE(writeFileAtomically("", "x"));
    EXPECT_FALSE(writeFileAtomically((dir / "").string(), "x"));
    EXPECT_TRUE(namesIn(dir.path()).empty());
}

TEST(AtomicFile, PermissionBits) {
    const mode_t mask = currentUmask();
    struct Case {
        const char* name;
        mode_t existing;  // 0: no target yet
        mode_t asked;
        mode_t expected;
    };
    const Case cases[] = {
        {"existing private file stays private", 0600, 0666, 0600},
        {"existing group-readable file stays so", 0640, 0600, 0640},
        {"existing executable stays executable", 0755, 0666, 0755},
        {"existing read-only file stays read-only", 0444, 0666, 0444},
        {"new file: the default less the umask", 0, 0666, static_cast<mode_t>(0666 & ~mask)},
        {"new file: the mode asked for", 0, 0600, static_cast<mode_t>(0600 & ~mask)},
    };
    for (const Way& way : kWays) {
        SCOPED_TRACE(way.name);
        const UseWay use(way);
        for (const Case& c : cases) {
            SCOPED_TRACE(c.name);
            TempDir dir;
            const fs::path target = dir / "f";
            if (c.existing) {
                writeText(target, "old");
                ASSERT_EQ(chmod(target.c_str(), c.existing), 0);
            }
            ASSERT_TRUE(writeFileAtomically(target, "new", c.asked));
            EXPECT_EQ(readFile(target), "new");
            EXPECT_EQ(modeOf(target), c.expected);
        }
    }
}

TEST(AtomicFile, ASymbolicLinkIsFollowed) {
    struct Case {
        const char* name;
        bool relative;
    };
    for (const Case& c : {Case{"absolute link", false}, Case{"relative link", true}}) {
        SCOPED_TRACE(c.name);
        TempDir dir;
        fs::create_directory(dir / "real");
        const fs::path destination = dir / "real" / "doc.pdf";
        writeText(destination, "old");
        ASSERT_EQ(chmod(destination.c_str(), 0640), 0);
        const fs::path link = dir / "link.pdf";
        fs::create_symlink(c.relative ? fs::path("real/doc.pdf") : destination, link);
        ASSERT_TRUE(writeFileAtomically(link, "new"));
        EXPECT_TRUE(fs::is_symlink(link));
        EXPECT_EQ(readFile(destination), "new");
        EXPECT_EQ(modeOf(destination), 0640u);
        // The temporary file was made beside the destination and is gone.
        EXPECT_EQ(namesIn(dir / "real"), std::set<std::string>{"doc.pdf"});
        EXPECT_EQ(namesIn(dir.path()), (std::set<std::string>{"link.pdf", "real"}));
    }
}

TEST(AtomicFile, AStreamingWriterClosesItsOwnDescriptor) {
    TempDir dir;
    const fs::path target = dir / "out.pdf";
    AtomicFile file(target);
    ASSERT_TRUE(file.isOpen());
    const int fd = file.duplicateDescriptor();
    ASSERT_GE(fd, 0);
    EXPECT_NE(fd, file.descriptor());
    EXPECT_TRUE(fcntl(fd, F_GETFD) & FD_CLOEXEC);
    ASSERT_TRUE(writeAll(fd, "%PDF-1.7\n"));
    ASSERT_TRUE(writeAll(fd, "%%EOF\n"));
    ASSERT_EQ(close(fd), 0);
    ASSERT_TRUE(file.commit());
    EXPECT_EQ(readFile(target), "%PDF-1.7\n%%EOF\n");
}

TEST(AtomicFile, RacingWritersNeverMixTheirBytes) {
    // Two processes unpacking the same data folder at once must not write
    // into each other's temporary file.
    TempDir dir;
    const fs::path target = dir / "table";
    constexpr int kWriters = 8;
    std::vector<std::string> contents;
    for (int i = 0; i < kWriters; ++i) contents.push_back(std::string(64 * 1024, char('a' + i)));
    std::vector<std::thread> writers;
    std::vector<int> ok(kWriters, 0);
    for (int i = 0; i < kWriters; ++i)
        writers.emplace_back([&, i] { ok[i] = writeFileAtomically(target, contents[i]); });
    for (std::thread& t : writers) t.join();
    for (int i = 0; i < kWriters; ++i) EXPECT_TRUE(ok[i]) << "writer " << i;
    const std::string result = readFile(target);
    bool whole = false;
    for (const std::string& c : contents) whole = whole || result == c;
    EXPECT_TRUE(whole);
    EXPECT_EQ(namesIn(dir.path()), std::set<std::string>{"table"});
}

}  // namespace
}  // namespace quillon
