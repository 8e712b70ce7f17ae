/*
 * Exercises the engine's file layer: handle-based read, write, seek and close wrappers, whole-file
 * reading under a limit, existence and file-type checks, temporary files and names kept in a
 * private folder, path joining, line reading and handing pages to a browser opener. Each test gets
 * a fresh TempDir, and XDG_RUNTIME_DIR points at it before privateTempFolder() is asked, so every
 * temporary name is checked against a folder set up under that test's setting. Failures are
 * expected as results, not crashes: zero byte counts, -1 offsets, null handles, empty names or
 * false.
 */
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <array>
#include <cerrno>
#include <climits>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <optional>
#include <string>
#include <vector>

#include "core/base/BrowserLauncher.h"
#include "core/base/FileUtil.h"
#include "core/base/GString.h"
#include "core/base/GWideString.h"
#include "core/base/Timer.h"
#include "platform/Folders.h"
#include "support/FileSizeLimit.h"
#include "support/TestSupport.h"

namespace {

namespace fs = std::filesystem;
using quillon::FileHandle;

using quillon::test::ScopedEnv;

// Every test gets a private temporary folder of its own.
class FileUtil : public ::testing::Test {
  protected:
    // Member order matters: dir_ is built before runtime_ reads its path, and the variable is set
    // before the body asks for the private folder; reordering the members would read dir_ before
    // it exists.
    FileUtil() : runtime_("XDG_RUNTIME_DIR", dir_.path().string()) {
        folder_ = quillon::privateTempFolder();
    }

    quillon::test::TempDir dir_;
    ScopedEnv runtime_;
    std::string folder_;
};

// Answers 0 when stat fails, so a missing file fails a mode comparison instead of aborting the
// test; the mask keeps permission and special bits only.
mode_t modeOf(const std::string& path) {
    struct stat st {};
    if (stat(path.c_str(), &st) != 0) return 0;
    return st.st_mode & 07777;
}

// Narrowing each char16_t to one byte is only right for ASCII, which the expectation enforces.
std::string toUtf8(const char16_t* text) {
    std::string out;
    for (; *text; ++text) {
        EXPECT_LT(*text, 0x80) << "test names are ASCII";
        out.push_back(static_cast<char>(*text));
    }
    return out;
}

TEST_F(FileUtil, NullHandlesAndBadArgumentsGiveTheFailureResults) {
    // The preset text lets the check near the end see whether any refused read wrote into the
    // buffer.
    char buffer[16] = "untouched";
    EXPECT_EQ(quillon::readFile(nullptr, buffer, 4), 0);
    EXPECT_EQ(quillon::writeFile(nullptr, buffer, 4), 0);
    EXPECT_EQ(quillon::seekFile(nullptr, 0, SEEK_SET), -1);
    EXPECT_EQ(quillon::seekFile(nullptr, 10, SEEK_END), -1);
    EXPECT_FALSE(quillon::closeFile(nullptr));
    EXPECT_EQ(quillon::getLine(buffer, sizeof buffer, nullptr), nullptr);
    EXPECT_EQ(quillon::fileDescriptor(nullptr), -1);
    EXPECT_EQ(quillon::openFileForRead(nullptr), nullptr);
    EXPECT_EQ(quillon::openFileForWrite(nullptr), nullptr);

    FileHandle file = quillon::openFileForWrite((dir_ / "f").c_str());
    ASSERT_NE(file, nullptr);
    EXPECT_EQ(quillon::writeFile(file, nullptr, 4), 0);
    EXPECT_EQ(quillon::writeFile(file, buffer, 0), 0);
    // A negative length counts as nothing to write rather than as a huge size.
    EXPECT_EQ(quillon::writeFile(file, buffer, -1), 0);
    EXPECT_EQ(quillon::writeFile(file, "abc", 3), 3);
    // 42 is none of SEEK_SET, SEEK_CUR or SEEK_END.
    EXPECT_EQ(quillon::seekFile(file, 0, 42), -1) << "unknown seek method";
    EXPECT_EQ(quillon::seekFile(file, -1, SEEK_SET), -1);
    EXPECT_EQ(quillon::seekFile(file, 0, SEEK_SET), 0);
    EXPECT_EQ(quillon::readFile(file, nullptr, 3), 0);
    EXPECT_EQ(quillon::readFile(file, buffer, 0), 0);
    EXPECT_EQ(quillon::readFile(file, buffer, -5), 0);
    EXPECT_STREQ(buffer, "untouched");
    EXPECT_FALSE(quillon::closeFile(file));
}

TEST_F(FileUtil, ReadsWritesAndSeeksWithSixtyFourBitOffsets) {
    std::string path = (dir_ / "data.bin").string();
    quillon::test::writeFile(path, "old content that must go");
    FileHandle file = quillon::openFileForWrite(path.c_str());
    ASSERT_NE(file, nullptr);
    // Opening for writing truncates the old content.
    EXPECT_EQ(fs::file_size(path), 0u) << "always created anew";
    EXPECT_EQ(quillon::writeFile(file, "hello world", 11), 11);
    EXPECT_EQ(quillon::seekFile(file, 6, SEEK_SET), 6);
    char buffer[32] = {};
    // A read past the end returns only what exists: 11 bytes written, offset 6, so 5 come back.
    EXPECT_EQ(quillon::readFile(file, buffer, sizeof buffer), 5) << "short at the end";
    EXPECT_STREQ(buffer, "world");
    // Five from the end of 11 bytes is offset 6, and two more from there is 8.
    EXPECT_EQ(quillon::seekFile(file, -5, SEEK_END), 6);
    EXPECT_EQ(quillon::seekFile(file, 2, SEEK_CUR), 8);
    EXPECT_EQ(quillon::readFile(file, buffer, 0), 0);

    // 5 << 30 is 5368709120; an offset cut to 32 bits would land at 1073741824 instead, which the
    // file-size check below would catch.
    const int64_t far = int64_t{5} << 30;  // beyond 32 bits, sparse
    EXPECT_EQ(quillon::seekFile(file, far, SEEK_SET), far);
    EXPECT_EQ(quillon::writeFile(file, "!", 1), 1);
    EXPECT_EQ(quillon::seekFile(file, 0, SEEK_END), far + 1);
    EXPECT_FALSE(quillon::closeFile(file));
    EXPECT_EQ(fs::file_size(path), static_cast<uintmax_t>(far + 1));

    FileHandle reader = quillon::openFileForRead(path.c_str());
    ASSERT_NE(reader, nullptr);
    EXPECT_EQ(quillon::readFile(reader, buffer, 11), 11);
    EXPECT_EQ(std::string(buffer, 11), "hello world");
    // A handle opened for reading refuses writes and reports 0 bytes.
    EXPECT_EQ(quillon::writeFile(reader, "x", 1), 0) << "opened for reading only";
    EXPECT_FALSE(quillon::closeFile(reader));
}

TEST_F(FileUtil, OpenForReadNeedsAnExistingFile) {
    quillon::test::writeFile(dir_ / "present", "x");
    fs::create_directory(dir_ / "folder");
    EXPECT_EQ(quillon::openFileForRead((dir_ / "missing").c_str()), nullptr);
    EXPECT_EQ(quillon::openFileForRead((dir_ / "folder").c_str()), nullptr);
    // Refused at once: a FIFO without a writer is not waited on, a device
    // is no file.
    ASSERT_EQ(mkfifo((dir_ / "fifo").c_str(), 0600), 0);
    // A FIFO opened without a writer would block, so this call must refuse it at once or the test
    // hangs.
    EXPECT_EQ(quillon::openFileForRead((dir_ / "fifo").c_str()), nullptr);
    EXPECT_EQ(quillon::openFileForRead("/dev/zero"), nullptr);
    // The relative target resolves inside dir_; links are followed for reading.
    fs::create_symlink("present", dir_ / "link");
    FileHandle linked = quillon::openFileForRead((dir_ / "link").c_str());
    ASSERT_NE(linked, nullptr);
    char c = 0;
    EXPECT_EQ(quillon::readFile(linked, &c, 1), 1);
    EXPECT_EQ(c, 'x');
    quillon::closeFile(linked);
    // Missing paths and regular files, even through a link, count as regular; folders, FIFOs and
    // devices do not.
    const struct {
        const char* path;
        bool other;
    } kinds[] = {{"present", false}, {"link", false}, {"missing", false},
                 {"folder", true},   {"fifo", true},  {"/dev/zero", true}};
    for (const auto& k : kinds) {
        const std::string path = k.path[0] == '/' ? k.path : (dir_ / k.path).string();
        EXPECT_EQ(quillon::isOtherThanRegularFile(path.c_str()), k.other) << k.path;
    }
    EXPECT_FALSE(quillon::isOtherThanRegularFile(nullptr));
    EXPECT_EQ(quillon::openFileForWrite((dir_ / "folder").c_str()), nullptr);
    EXPECT_EQ(quillon::openFileForWrite((dir_ / "no" / "such" / "folder").c_str()), nullptr);
    FileHandle file = quillon::openFileForRead((dir_ / "present").c_str());
    EXPECT_NE(file, nullptr);
    EXPECT_GE(quillon::fileDescriptor(file), 0);
    quillon::closeFile(file);
}

// A whole file within a limit: a file larger than the limit (even by one
// byte past a full block) is refused, not cut.
TEST_F(FileUtil, ReadWholeFileKeepsToItsLimit) {
    // 70000 bytes is more than one 65536-byte block, so a limit of 65536 must refuse the file
    // rather than return its first block.
    const std::string big(70000, 'b');
    std::ofstream(dir_ / "big", std::ios::binary) << big;
    fs::create_directory(dir_ / "folder");
    const struct {
        const char* path;
        size_t limit;
        bool read;
    } cases[] = {{"big", 70000, true},   {"big", 69999, false}, {"big", 65536, false},
                 {"missing", 10, false}, {"folder", 10, false}, {"", 10, false}};
    for (const auto& k : cases) {
        std::string out = "stale";
        const std::string path = k.path[0] ? (dir_ / k.path).string() : std::string();
        EXPECT_EQ(quillon::readWholeFile(path, k.limit, &out), k.read) << k.path << " " << k.limit;
        if (k.read) {
            EXPECT_EQ(out, big);
        }
        // On refusal out may hold anything, so only its length against the limit is checked.
        EXPECT_LE(out.size(), k.limit);
    }
}

TEST_F(FileUtil, AFailedWriteReportsTheBytesThatArrived) {
    // A file-size limit makes the kernel stop a write part way, and a limit
    // of 0 stores nothing, as a full disk does. The limit and the ignored
    // signal belong to a child process: the test process itself (its
    // output, its sanitizer runtime, anything else it runs) never writes
    // under them, and no device file has to be there.
    struct Case {
        rlim_t limit;
        int64_t first;  // of 100 bytes
    };
    // Each pair is a limit in bytes and what the first 100-byte write must report: 10 stored under
    // a limit of 10, none under 0, all 100 under 100.
    const Case cases[] = {{10, 10}, {0, 0}, {100, 100}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.limit);
        const fs::path path = dir_ / ("limited-" + std::to_string(c.limit));
        FileHandle file = quillon::openFileForWrite(path.c_str());
        ASSERT_NE(file, nullptr);
        // The child answers what the first write stored, or 255 when the
        // second one, past the limit, stored anything.
        const int code =
            quillon::test::inSizeLimitedChild(c.limit, [&](quillon::test::FileSizeLimit&) {
                const std::string bytes(100, 'a');
                const int64_t written = quillon::writeFile(file, bytes.data(), 100);
                const int64_t more = quillon::writeFile(file, bytes.data(), 5);
                // The byte count itself is the child's answer; 255 is above any count these cases
                // expect and flags a second write that stored something.
                return more != 0 ? 255 : static_cast<int>(written);
            });
        quillon::closeFile(file);
        EXPECT_EQ(code, c.first);
        EXPECT_EQ(fs::file_size(path), static_cast<uintmax_t>(c.first));
    }
}

TEST_F(FileUtil, FileExistsMeansSomethingOtherThanAFolder) {
    quillon::test::writeFile(dir_ / "file", "");
    fs::create_directory(dir_ / "folder");
    fs::create_symlink(dir_ / "file", dir_ / "link");
    struct Case {
        std::optional<std::string> path;
        bool exists;
    };
    // A link to a file counts as existing; a folder, a missing name, an empty string and a null
    // pointer do not.
    const Case cases[] = {
        {(dir_ / "file").string(), true},
        {(dir_ / "link").string(), true},
        {(dir_ / "folder").string(), false},
        {(dir_ / "missing").string(), false},
        {std::string(), false},
        {std::nullopt, false},
    };
    for (const Case& c : cases)
        EXPECT_EQ(quillon::fileExists(c.path ? c.path->c_str() : nullptr), c.exists)
            << (c.path ? *c.path : "(null)");
}

// With no protected mode, getWritableFolder returns 0 and empties the buffer it was given, and a
// null buffer also gives 0.
TEST_F(FileUtil, ThereIsNoProtectedMode) {
    EXPECT_FALSE(quillon::isProtectedModeProcess());
    char narrow[8] = "junk";
    char16_t wide[8] = u"junk";
    EXPECT_EQ(quillon::getWritableFolder(narrow, sizeof narrow), 0);
    EXPECT_EQ(quillon::getWritableFolder(wide, 8), 0);
    EXPECT_EQ(narrow[0], '\0');
    EXPECT_EQ(wide[0], u'\0');
    EXPECT_EQ(quillon::getWritableFolder(static_cast<char*>(nullptr), 8), 0);
}

TEST_F(FileUtil, TemporaryFilesAreMadeInThePrivateFolder) {
    ASSERT_FALSE(folder_.empty());
    for (bool deleteOnClose : {false, true}) {
        SCOPED_TRACE(deleteOnClose ? "delete on close" : "kept");
        // The name starts with stale text so the check on its folder shows that createTempFile
        // replaced it.
        quillon::GString name("stale text");
        FileHandle file = quillon::createTempFile(&name, deleteOnClose);
        ASSERT_NE(file, nullptr);
        std::string path = name.getCString();
        EXPECT_EQ(fs::path(path).parent_path().string(), folder_);
        EXPECT_EQ(fs::path(path).extension(), ".tmp");
        // Temporary files are created readable and writable by the owner only.
        EXPECT_EQ(modeOf(path), 0600u);
        EXPECT_EQ(fs::file_size(path), 0u);
        EXPECT_EQ(quillon::writeFile(file, "abc", 3), 3);
        EXPECT_EQ(quillon::seekFile(file, 0, SEEK_SET), 0);
        char buffer[4] = {};
        EXPECT_EQ(quillon::readFile(file, buffer, 3), 3);
        EXPECT_STREQ(buffer, "abc");
        // Even a delete-on-close file keeps its name until closeFile, which is when the check
        // below expects it gone.
        EXPECT_TRUE(fs::exists(path)) << "the name stays valid while the file is open";
        EXPECT_FALSE(quillon::closeFile(file));
        EXPECT_EQ(fs::exists(path), !deleteOnClose);
    }
}

TEST_F(FileUtil, TemporaryFileNamesAreFreshAndTheWideFormAgrees) {
    quillon::GWideString wide;
    FileHandle a = quillon::createTempFile(&wide, true);
    ASSERT_NE(a, nullptr);
    std::string wideName = toUtf8(wide.getCString());
    EXPECT_EQ(fs::path(wideName).parent_path().string(), folder_);
    EXPECT_TRUE(fs::exists(wideName));

    quillon::GString narrow;
    FileHandle b = quillon::createTempFile(&narrow, true);
    // With no name asked for, the file has no entry in the folder at all, which the count of two
    // below relies on.
    FileHandle c = quillon::createTempFile(nullptr, true);
    ASSERT_NE(b, nullptr);
    ASSERT_NE(c, nullptr);
    EXPECT_NE(wideName, narrow.getCString());
    // Without a name asked for, none is ever seen in the folder: the two
    // named files are all there is, though the third one works as a file.
    EXPECT_EQ(std::distance(fs::directory_iterator(folder_), fs::directory_iterator()), 2);
    EXPECT_EQ(quillon::writeFile(c, "abc", 3), 3);
    EXPECT_EQ(quillon::seekFile(c, 0, SEEK_SET), 0);
    char bytes[4] = {};
    EXPECT_EQ(quillon::readFile(c, bytes, 3), 3);
    EXPECT_STREQ(bytes, "abc");
    EXPECT_FALSE(quillon::closeFile(a));
    EXPECT_FALSE(quillon::closeFile(b));
    EXPECT_FALSE(quillon::closeFile(c));
    EXPECT_FALSE(fs::exists(wideName));
    EXPECT_TRUE(fs::is_empty(folder_)) << "every delete-on-close file is gone";
}

TEST_F(FileUtil, TempNamesWithAnExtension) {
    // The returned name carries the extension asked for, but only a .tmp file with the same stem
    // is created, holding the name.
    std::string htm = quillon::GetTempFileWithExt(".htm");
    ASSERT_FALSE(htm.empty());
    EXPECT_EQ(fs::path(htm).parent_path().string(), folder_);
    EXPECT_EQ(fs::path(htm).extension(), ".htm");
    EXPECT_FALSE(fs::exists(htm)) << "the file with the new extension is not made";
    fs::path tmp = fs::path(htm).replace_extension(".tmp");
    EXPECT_TRUE(fs::is_regular_file(tmp));
    EXPECT_EQ(fs::file_size(tmp), 0u);

    // A null or empty extension gives an ordinary .tmp name, and that file exists.
    for (const char* none : {static_cast<const char*>(nullptr), ""}) {
        std::string plain = quillon::GetTempFileWithExt(none);
        EXPECT_EQ(fs::path(plain).extension(), ".tmp");
        EXPECT_TRUE(fs::is_regular_file(plain));
    }
    // An extension containing a path separator is refused with an empty name, so no file can be
    // placed outside the folder.
    EXPECT_EQ(quillon::GetTempFileWithExt("/../../escape"), "");

    std::u16string wide = quillon::GetTempFileWithExtW(u".pdf");
    std::string wideName = toUtf8(wide.c_str());
    EXPECT_EQ(fs::path(wideName).parent_path().string(), folder_);
    EXPECT_EQ(fs::path(wideName).extension(), ".pdf");
    EXPECT_TRUE(fs::exists(fs::path(wideName).replace_extension(".tmp")));
    EXPECT_EQ(quillon::GetTempFileWithExtW(u"/x"), u"");
}

TEST_F(FileUtil, AppendToPathGivesTheFullNormalisedPath) {
    std::string cwd = fs::current_path().string();
    struct Case {
        const char* path;
        const char* name;
        std::string expected;
    };
    const Case cases[] = {
        {"/a/b", "c.pdf", "/a/b/c.pdf"}, {"/a/b/", "../c", "/a/c"},    {"/a", "./c//d", "/a/c/d"},
        {"/a/b", nullptr, "/a/b/"},      {"rel", "x", cwd + "/rel/x"},
    };
    for (const Case& c : cases) {
        quillon::GString path(c.path);
        EXPECT_EQ(quillon::appendToPath(&path, c.name), &path);
        EXPECT_EQ(std::string(path.getCString()), c.expected) << c.path;
    }
    // Too long for a path: left as it was, not cut short.
    std::string longName(PATH_MAX, 'n');
    quillon::GString path("/a");
    quillon::appendToPath(&path, longName.c_str());
    EXPECT_STREQ(path.getCString(), "/a");
    EXPECT_EQ(quillon::appendToPath(nullptr, "x"), nullptr);
}

TEST_F(FileUtil, OpenTempFileSkipsExistingNamesAndNeverFollowsThem) {
    const long long t = static_cast<long long>(std::time(nullptr));
    // Names for the next seconds are taken: two plain files, then links that
    // point outside; exclusive creation must not write through a link.
    quillon::test::writeFile(dir_ / "target", "keep");
    // The names that openTempFile tries are x, then a seconds count from the current time, then
    // .fon and the extension.
    auto nameAt = [&](int i) {
        std::string leaf = "x";
        leaf += std::to_string(t + i);
        leaf += ".fon.ttf";
        return fs::path(folder_) / leaf;
    };
    // The first two names are regular files and the next four links to target; with t to t+5 all
    // taken, the first free name is t+6.
    for (int i = 0; i < 6; ++i) {
        fs::path name = nameAt(i);
        if (i < 2)
            quillon::test::writeFile(name, "existing");
        else
            fs::create_symlink(dir_ / "target", name);
    }
    quillon::GString name;
    FILE* file = nullptr;
    ASSERT_TRUE(quillon::openTempFile(&name, &file, "wb", ".ttf"));
    ASSERT_NE(file, nullptr);
    EXPECT_EQ(std::string(name.getCString()), nameAt(6).string());
    EXPECT_EQ(fputs("font", file), 1);
    EXPECT_EQ(fclose(file), 0);
    EXPECT_EQ(quillon::test::readFile(name.getCString()), "font");
    EXPECT_EQ(modeOf(name.getCString()), 0600u);
    // The target behind the links still holds its text, so no attempt wrote through a link.
    EXPECT_EQ(quillon::test::readFile(dir_ / "target"), "keep");

    // Without an extension, and with modes fopen would refuse.
    quillon::GString plain;
    ASSERT_TRUE(quillon::openTempFile(&plain, &file, "w+", nullptr));
    EXPECT_EQ(fs::path(plain.getCString()).extension(), ".fon");
    fclose(file);
    // A null or empty mode, an unknown letter or a lone plus sign is refused before any file is
    // made.
    for (const char* mode : {static_cast<const char*>(nullptr), "", "z", "+"})
        EXPECT_FALSE(quillon::openTempFile(&plain, &file, mode, nullptr)) << (mode ? mode : "");
    EXPECT_FALSE(quillon::openTempFile(&plain, &file, "w", "/../escape"));
    EXPECT_FALSE(quillon::openTempFile(nullptr, &file, "w", nullptr));
    EXPECT_FALSE(quillon::openTempFile(&plain, nullptr, "w", nullptr));
}

TEST_F(FileUtil, GetLineReturnsEachLineWithItsEnding) {
    struct Case {
        const char* name;
        std::string content;
        int size;
        std::vector<std::string> lines;  // then null
    };
    // Lines end at LF, CR or CR LF, and the ending stays in the line; a buffer of size n holds at
    // most n - 1 bytes, so with size 4 the CR of "ab\r\n" fills it and the LF comes back as a line
    // of its own.
    const Case cases[] = {
        {"LF", "one\ntwo\nthree\n", 64, {"one\n", "two\n", "three\n"}},
        {"CR", "one\rtwo\rthree\r", 64, {"one\r", "two\r", "three\r"}},
        {"CR LF", "one\r\ntwo\r\nthree\r\n", 64, {"one\r\n", "two\r\n", "three\r\n"}},
        {"mixed and empty lines", "a\r\rb\n\nc", 64, {"a\r", "\r", "b\n", "\n", "c"}},
        {"no line end at the end", "abc", 64, {"abc"}},
        {"last single byte", "abc\nX", 64, {"abc\n", "X"}},
        {"single byte file", "X", 64, {"X"}},
        {"empty file", "", 64, {}},
        {"size limits the line to size - 1", "abcdef\n", 4, {"abc", "def", "\n"}},
        {"CR LF split by the limit", "ab\r\nc", 4, {"ab\r", "\n", "c"}},
        {"CR LF just fits", "ab\r\nc", 5, {"ab\r\n", "c"}},
        {"size 2 reads byte by byte", "a\r\n", 2, {"a", "\r", "\n"}},
        {"size 1 holds only the NUL", "abc", 1, {}},
        {"size 0", "abc", 0, {}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        fs::path path = dir_ / "lines.txt";
        quillon::test::writeFile(path, c.content);
        FileHandle file = quillon::openFileForRead(path.c_str());
        ASSERT_NE(file, nullptr);
        char buffer[64];
        // Filled with '#' so a line that was not NUL-terminated would show trailing marks.
        std::memset(buffer, '#', sizeof buffer);
        for (const std::string& line : c.lines) {
            char* got = quillon::getLine(buffer, c.size, file);
            ASSERT_EQ(got, buffer);
            EXPECT_EQ(std::string(got), line);
        }
        // After the last line, and at once for an empty file or a size of 0 or 1, getLine returns
        // null.
        EXPECT_EQ(quillon::getLine(buffer, c.size, file), nullptr);
        quillon::closeFile(file);
    }
}

TEST_F(FileUtil, LaunchInBrowserTakesWebAddressesAndOurTemporaryFilesOnly) {
    // A stand-in opener records its argument.
    fs::path bin = dir_ / "bin";
    fs::create_directory(bin);
    // The script writes its argument to a part file and then moves it into place, so the polling
    // below never reads a half-written name.
    quillon::test::writeFile(bin / "xdg-open",
                             "#!/bin/sh\nprintf '%s' \"$1\" > '" + (dir_ / "opened.part").string() +
                                 "'\n/bin/mv '" + (dir_ / "opened.part").string() + "' '" +
                                 (dir_ / "opened").string() + "'\n");
    chmod((bin / "xdg-open").c_str(), 0755);
    const char* oldPath = std::getenv("PATH");
    ScopedEnv path("PATH", bin.string() + ":" + (oldPath ? oldPath : "/usr/bin:/bin"));

    quillon::test::writeFile(dir_ / "elsewhere.htm", "x");
    // Refused: null, empty, a non-web scheme, a drive path, a bare relative name and a system
    // file.
    for (const char* refused : {static_cast<const char*>(nullptr), "", "ftp://example.test/",
                                "C:\\page.htm", "page.htm", "/etc/passwd"})
        EXPECT_FALSE(quillon::launchInBrowser(refused)) << (refused ? refused : "(null)");
    // A page outside the private temporary folder is refused even with an .htm extension.
    EXPECT_FALSE(quillon::launchInBrowser((dir_ / "elsewhere.htm").c_str()));

    std::string page = quillon::GetTempFileWithExt(".htm");
    quillon::test::writeFile(page, "<p>error page</p>");
    EXPECT_TRUE(quillon::launchInBrowser(page.c_str()));
    // The opener runs on its own, so the test polls for its output for up to 1000 times 20 ms, 20
    // seconds.
    for (int i = 0; i < 1000 && !fs::exists(dir_ / "opened"); ++i) quillon::sleepMs(20);
    EXPECT_EQ(quillon::test::readFile(dir_ / "opened"), page);
}

}  // namespace
