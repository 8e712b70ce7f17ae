// A folder of made files reused while its stamp and files agree, and made
// again, whole, when they do not.

#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdio>
#include <filesystem>
#include <functional>
#include <string>
#include <vector>

#include "platform/StampedFolder.h"
#include "support/TestSupport.h"

namespace quillon {
namespace {

namespace fs = std::filesystem;

// Every files() call returns the same three entries, with makers that add to `made`, so a test
// tells a fresh build (made == 3) from reuse (made == 0).
struct Folder {
    test::TempDir dir;
    int made = 0;  // how many files were made
    std::vector<StampedFile> files() {
        auto make = [this](std::string bytes) {
            // `bytes` is captured by value, so each maker keeps its own copy after make returns; a
            // maker that returns an empty optional counts as a failure.
            return [this, bytes] {
                ++made;
                return std::optional<std::string>(bytes);
            };
        };
        // One path needs nested folders to be created, one file is 100000 bytes, and one is empty,
        // so size zero is checked too.
        return {{"a", make("first file")},
                {"sub/dir/b", make(std::string(100000, 'b'))},
                {"empty", make("")}};
    }
};

// Runs change on path and then puts its access and modification times back,
// as a copy tool or an archive does: only the change time still tells.
void keepingTimes(const fs::path& path, const std::function<void()>& change) {
    // Both times are read before change runs, because change may move them.
    struct stat st {};
    ASSERT_EQ(stat(path.c_str(), &st), 0);
    change();
    // Index 0 is the access time and index 1 the modification time; setting them moves the change
    // time to now.
    const timespec times[2] = {st.st_atim, st.st_mtim};
    ASSERT_EQ(utimensat(AT_FDCWD, path.c_str(), times, 0), 0);
}

// Writes bytes over the start of path in place: the same inode, the same
// size when bytes is no longer than the file.
void overwriteInPlace(const fs::path& path, const std::string& bytes) {
    // "r+b" opens without truncating, so bytes after the written prefix stay and the inode is
    // kept; the fwrite result is not checked.
    std::FILE* f = std::fopen(path.c_str(), "r+b");
    ASSERT_NE(f, nullptr);
    std::fwrite(bytes.data(), 1, bytes.size(), f);
    std::fclose(f);
}

TEST(StampedFolder, MadeOnceThenReused) {
    Folder f;
    // A first fill runs every maker and must create files with mode 0600; the inodes of "a" and
    // ".stamp" are kept so reuse can be shown to replace neither.
    ASSERT_TRUE(fillStampedFolder(f.dir.path().string(), "v1", f.files()));
    EXPECT_EQ(f.made, 3);
    EXPECT_EQ(test::readFile(f.dir / "a"), "first file");
    EXPECT_EQ(test::readFile(f.dir / "sub/dir/b").size(), 100000u);
    struct stat st {};
    ASSERT_EQ(stat((f.dir / "a").c_str(), &st), 0);
    EXPECT_EQ(st.st_mode & 0777, 0600u);
    const ino_t inode = st.st_ino;

    ASSERT_EQ(stat((f.dir / ".stamp").c_str(), &st), 0);
    const ino_t stampInode = st.st_ino;

    // A later process finds it whole and writes nothing.
    f.made = 0;
    // Equal inodes after the second fill show that neither the files nor the stamp were rewritten.
    EXPECT_TRUE(stampedFolderIsValid(f.dir.path().string(), "v1", f.files()));
    ASSERT_TRUE(fillStampedFolder(f.dir.path().string(), "v1", f.files()));
    EXPECT_EQ(f.made, 0);
    ASSERT_EQ(stat((f.dir / "a").c_str(), &st), 0);
    EXPECT_EQ(st.st_ino, inode);
    ASSERT_EQ(stat((f.dir / ".stamp").c_str(), &st), 0);
    EXPECT_EQ(st.st_ino, stampInode);
    // Reading a file leaves its status, and so the stamp, as it was.
    EXPECT_EQ(test::readFile(f.dir / "sub/dir/b").size(), 100000u);
    EXPECT_TRUE(stampedFolderIsValid(f.dir.path().string(), "v1", f.files()));
}

TEST(StampedFolder, DamageIsMadeGoodAgain) {
    // Each damage runs after a "v1" fill; the folder is then checked and refilled under `version`,
    // which only the "another version" case changes.
    struct Case {
        const char* what;
        std::function<void(const fs::path&)> damage;
        std::string version = "v1";
    };
    const Case cases[] = {
        {"a file cut short", [](const fs::path& d) { fs::resize_file(d / "sub/dir/b", 10); }},
        {"a file changed in place",
         [](const fs::path& d) { test::writeFile(d / "a", "first fild"); }},
        {"a file missing", [](const fs::path& d) { fs::remove(d / "empty"); }},
        {"a file grown", [](const fs::path& d) { test::writeFile(d / "empty", "x"); }},
        {"the stamp missing", [](const fs::path& d) { fs::remove(d / ".stamp"); }},
        {"the stamp cut short", [](const fs::path& d) { fs::resize_file(d / ".stamp", 30); }},
        {"a folder in place of a file",
         [](const fs::path& d) {
             // A folder with a child now stands at the file's path, so it cannot be overwritten as
             // a file; the refill must still produce "first file" there.
             fs::remove(d / "a");
             fs::create_directories(d / "a" / "x");
         }},
        {"another version's files", [](const fs::path&) {}, "v2"},
        // Changes that keep a file's size and modification time.
        {"a file changed in place, its size and time stamp kept",
         [](const fs::path& d) {
             // "FIRST" is written over "first", so the size and modification time stay the same
             // and only the bytes and the change time differ.
             keepingTimes(d / "a", [&] { overwriteInPlace(d / "a", "FIRST"); });
         }},
        {"a file cut and grown back to its size, its time stamp kept",
         [](const fs::path& d) {
             // Cutting to 10 bytes and growing back fills bytes 10 to 99999 with zeros, so the
             // size is the same but the contents are not.
             keepingTimes(d / "sub/dir/b", [&] {
                 fs::resize_file(d / "sub/dir/b", 10);
                 fs::resize_file(d / "sub/dir/b", 100000);
             });
         }},
        {"a file replaced by a copy with its time stamp",
         [](const fs::path& d) {
             // The copy gets the original's times and then replaces it by rename, so the content,
             // size and modification time all match and only the inode and change time differ.
             fs::copy_file(d / "a", d / "copy");
             struct stat st {};
             ASSERT_EQ(stat((d / "a").c_str(), &st), 0);
             const timespec times[2] = {st.st_atim, st.st_mtim};
             ASSERT_EQ(utimensat(AT_FDCWD, (d / "copy").c_str(), times, 0), 0);
             fs::rename(d / "copy", d / "a");
         }},
        {"a file touched", [](const fs::path& d) { keepingTimes(d / "empty", [] {}); }},
        {"a file's permissions changed",
         [](const fs::path& d) { ASSERT_EQ(chmod((d / "a").c_str(), 0644), 0); }},
        // The first stamps held a digest a file and no status: each process
        // read every file to check them.
        {"a stamp of the first format",
         [](const fs::path& d) {
             // The stamp is rebuilt in the old layout: a header with "1" and the version, then one
             // line per file with its name, size and a 16-hex-digit digest; it must be rejected
             // and all files remade.
             std::string stamp = "quillon-data-stamp 1 v1\n";
             for (const char* name : {"a", "sub/dir/b", "empty"}) {
                 const std::string bytes = test::readFile(d / name);
                 char tail[64];
                 std::snprintf(tail, sizeof tail, " %zu %016llx\n", bytes.size(),
                               static_cast<unsigned long long>(contentDigest(bytes)));
                 stamp += name + std::string(tail);
             }
             test::writeFile(d / ".stamp", stamp);
         }},
        {"a stamp line's digest missing",
         [](const fs::path& d) {
             std::string stamp = test::readFile(d / ".stamp");
             // `end` is the second newline, which ends the first line after the header; the 17
             // characters before it are the space and 16 hex digits of that line's digest.
             const size_t end = stamp.find('\n', stamp.find('\n') + 1);
             stamp.erase(end - 17, 17);
             test::writeFile(d / ".stamp", stamp);
         }},
        {"a stamp with a line too many",
         [](const fs::path& d) {
             // The extra line names a file outside the list of three, so the stamp describes more
             // than the folder should hold.
             test::writeFile(d / ".stamp", test::readFile(d / ".stamp") + "x 0 0 0.0 0.0 0\n");
         }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // Every case starts from a fresh folder; made == 3 after the refill shows the whole folder
        // is rebuilt, not just the damaged file.
        Folder f;
        const std::string folder = f.dir.path().string();
        ASSERT_TRUE(fillStampedFolder(folder, "v1", f.files()));
        c.damage(f.dir.path());
        EXPECT_FALSE(stampedFolderIsValid(folder, c.version, f.files()));
        f.made = 0;
        ASSERT_TRUE(fillStampedFolder(folder, c.version, f.files()));
        EXPECT_EQ(f.made, 3);
        EXPECT_TRUE(stampedFolderIsValid(folder, c.version, f.files()));
        // Even the files the damage touched must come back with their original bytes.
        EXPECT_EQ(test::readFile(f.dir / "a"), "first file");
        EXPECT_EQ(test::readFile(f.dir / "empty"), "");
    }
}

TEST(StampedFolder, ALinkInPlaceOfAFileIsReplacedNotFollowed) {
    Folder f;
    test::TempDir elsewhere;
    test::writeFile(elsewhere / "target", "keep me");
    const std::string folder = f.dir.path().string();
    ASSERT_TRUE(fillStampedFolder(folder, "v1", f.files()));
    fs::remove(f.dir / "a");
    // "a" becomes a link to a file outside the folder; the refill must replace the link itself and
    // leave the target's "keep me" as it was.
    fs::create_symlink(elsewhere / "target", f.dir / "a");
    EXPECT_FALSE(stampedFolderIsValid(folder, "v1", f.files()));
    ASSERT_TRUE(fillStampedFolder(folder, "v1", f.files()));
    EXPECT_FALSE(fs::is_symlink(f.dir / "a"));
    EXPECT_EQ(test::readFile(f.dir / "a"), "first file");
    EXPECT_EQ(test::readFile(elsewhere / "target"), "keep me");
}

TEST(StampedFolder, AFileThatCannotBeMadeLeavesNoStamp) {
    Folder f;
    std::vector<StampedFile> files = f.files();
    // This maker returns no bytes, so the fill must fail.
    files.push_back({"broken", [] { return std::optional<std::string>(); }});
    EXPECT_FALSE(fillStampedFolder(f.dir.path().string(), "v1", files));
    // With no stamp written, the check afterwards fails instead of accepting a partly made folder.
    EXPECT_FALSE(fs::exists(f.dir / ".stamp"));
    EXPECT_FALSE(stampedFolderIsValid(f.dir.path().string(), "v1", files));
}

TEST(StampedFolder, DigestTellsBytesApart) {
    const std::string base(1000, 'x');
    std::string changed = base;
    changed[997] = 'y';  // in the tail, past the last whole word
    EXPECT_NE(contentDigest(base), contentDigest(changed));
    EXPECT_NE(contentDigest(base), contentDigest(base.substr(0, 999)));
    // The pointer-and-length form reads the literal's closing NUL when given length 2, so the same
    // leading byte with a different length must give a different digest.
    EXPECT_NE(contentDigest("a", 1), contentDigest("a", 2));
    // Equal bytes held in different strings give equal digests.
    EXPECT_EQ(contentDigest(base), contentDigest(std::string(1000, 'x')));
    // An empty string and a single zero byte must differ, so the length counts and not only the
    // byte values.
    EXPECT_NE(contentDigest(""), contentDigest(std::string(1, '\0')));
}

}  // namespace
}  // namespace quillon
