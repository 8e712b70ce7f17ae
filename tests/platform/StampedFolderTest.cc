// A folder of made files reused while its stamp and files agree, and made
// again, whole, when they do not.

#include <gtest/gtest.h>
#include <sys/stat.h>

#include <filesystem>
#include <functional>
#include <string>
#include <vector>

#include "platform/StampedFolder.h"
#include "support/TestSupport.h"

namespace quillon {
namespace {

namespace fs = std::filesystem;

struct Folder {
    test::TempDir dir;
    int made = 0;  // how many files were made
    std::vector<StampedFile> files() {
        auto make = [this](std::string bytes) {
            return [this, bytes] {
                ++made;
                return std::optional<std::string>(bytes);
            };
        };
        return {{"a", make("first file")},
                {"sub/dir/b", make(std::string(100000, 'b'))},
                {"empty", make("")}};
    }
};

TEST(StampedFolder, MadeOnceThenReused) {
    Folder f;
    ASSERT_TRUE(fillStampedFolder(f.dir.path().string(), "v1", f.files()));
    EXPECT_EQ(f.made, 3);
    EXPECT_EQ(test::readFile(f.dir / "a"), "first file");
    EXPECT_EQ(test::readFile(f.dir / "sub/dir/b").size(), 100000u);
    struct stat st {};
    ASSERT_EQ(stat((f.dir / "a").c_str(), &st), 0);
    EXPECT_EQ(st.st_mode & 0777, 0600u);
    const ino_t inode = st.st_ino;

    // A later process finds it whole and writes nothing.
    f.made = 0;
    EXPECT_TRUE(stampedFolderIsValid(f.dir.path().string(), "v1", f.files()));
    ASSERT_TRUE(fillStampedFolder(f.dir.path().string(), "v1", f.files()));
    EXPECT_EQ(f.made, 0);
    ASSERT_EQ(stat((f.dir / "a").c_str(), &st), 0);
    EXPECT_EQ(st.st_ino, inode);
}

TEST(StampedFolder, DamageIsMadeGoodAgain) {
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
             fs::remove(d / "a");
             fs::create_directories(d / "a" / "x");
         }},
        {"another version's files", [](const fs::path&) {}, "v2"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        Folder f;
        const std::string folder = f.dir.path().string();
        ASSERT_TRUE(fillStampedFolder(folder, "v1", f.files()));
        c.damage(f.dir.path());
        EXPECT_FALSE(stampedFolderIsValid(folder, c.version, f.files()));
        f.made = 0;
        ASSERT_TRUE(fillStampedFolder(folder, c.version, f.files()));
        EXPECT_EQ(f.made, 3);
        EXPECT_TRUE(stampedFolderIsValid(folder, c.version, f.files()));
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
    files.push_back({"broken", [] { return std::optional<std::string>(); }});
    EXPECT_FALSE(fillStampedFolder(f.dir.path().string(), "v1", files));
    EXPECT_FALSE(fs::exists(f.dir / ".stamp"));
    EXPECT_FALSE(stampedFolderIsValid(f.dir.path().string(), "v1", files));
}

TEST(StampedFolder, DigestTellsBytesApart) {
    const std::string base(1000, 'x');
    std::string changed = base;
    changed[997] = 'y';  // in the tail, past the last whole word
    EXPECT_NE(contentDigest(base), contentDigest(changed));
    EXPECT_NE(contentDigest(base), contentDigest(base.substr(0, 999)));
    EXPECT_NE(contentDigest("a", 1), contentDigest("a", 2));
    EXPECT_EQ(contentDigest(base), contentDigest(std::string(1000, 'x')));
    EXPECT_NE(contentDigest(""), contentDigest(std::string(1, '\0')));
}

}  // namespace
}  // namespace quillon
