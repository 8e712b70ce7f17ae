// Saves over the document's own file while something else writes it: two
// saves at once (in two processes) keep exactly one edit and refuse the
// other, a file changed from outside is never written over, and saves with
// nothing in their way, or to another file, work as they always did.

#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <filesystem>
#include <functional>
#include <string>

#include "core/pdf/Object.h"
#include "core/pdf/XRef.h"
#include "core/pdf/edit/DocumentSaver.h"
#include "platform/FileStamp.h"
#include "support/FileSizeLimit.h"
#include "support/Oracles.h"
#include "support/TestPdf.h"
#include "support/TestSupport.h"
#include "support/XRefDoc.h"

namespace quillon {
namespace {

namespace fs = std::filesystem;

using Doc = test::XRefDoc;

// What the file is before the document reads it.
FileStamp stampOf(const fs::path& file) {
    FileStamp stamp;
    const int fd = open(file.c_str(), O_RDONLY | O_CLOEXEC);
    if (fd >= 0) {
        stampOfDescriptor(fd, &stamp);
        close(fd);
    }
    return stamp;
}

// The two edits: page 3 turned, or font 5 given an encoding. Each shows in
// qpdf's text of its object.
struct Edit {
    int object;
    const char* key;
    const char* value;  // a name
    const char* shown;
};
constexpr Edit kTurn{3, "Rotate", nullptr, "/Rotate 90"};
constexpr Edit kEncoding{5, "Encoding", "WinAnsiEncoding", "/Encoding /WinAnsiEncoding"};

void apply(Doc& d, const Edit& e) {
    d.obj(e.object)->dictSet(
        e.key, e.value ? Object::makeName(nullptr, e.value) : Object::makeInt(nullptr, 90));
}

bool shows(const fs::path& file, const Edit& e) {
    return test::qpdfShowObject(file, e.object).out.find(e.shown) != std::string::npos;
}

// Exit codes of a saving child.
constexpr int kSaved = 0;
constexpr int kRefused = 3;

int waitFor(pid_t pid) {
    int status = 0;
    while (waitpid(pid, &status, 0) < 0 && errno == EINTR) {
    }
    return WIFEXITED(status) ? WEXITSTATUS(status) : 100;
}

TEST(SaveOverOwnFileTest, TwoSavesAtOnceKeepOneEditAndRefuseTheOther) {
    constexpr int kRounds = 8;
    for (const bool full : {false, true}) {
        for (int round = 0; round < kRounds; ++round) {
            SCOPED_TRACE(std::string(full ? "full rewrite" : "update in place") + ", round " +
                         std::to_string(round));
            test::TempDir dir;
            const fs::path file = dir / "doc.pdf";
            fs::copy_file(test::samplePdf(), file);
            // Both children have read the document before either saves.
            int ready[2], go[2];
            ASSERT_EQ(pipe(ready), 0);
            ASSERT_EQ(pipe(go), 0);
            pid_t pids[2];
            for (int i = 0; i < 2; ++i) {
                pids[i] = fork();
                ASSERT_GE(pids[i], 0);
                if (pids[i] != 0) continue;
                close(ready[0]);
                close(go[1]);
                FileStamp stamp = stampOf(file);
                Doc d(file);
                d.xref->setFullRewrite(full);
                apply(d, i == 0 ? kTurn : kEncoding);
                char c = 'r';
                // The end of the pipe is the signal to go.
                if (write(ready[1], &c, 1) != 1 || read(go[0], &c, 1) != 0) _exit(10);
                int err = -1;
                const int64_t size =
                    saveDocument(d.xref.get(), file, file, 1.4, &err, true, &stamp);
                if (size > 0 && err == saveErrorNone) _exit(kSaved);
                _exit(size == 0 && err == saveErrorChanged ? kRefused : 11);
            }
            close(ready[1]);
            close(go[0]);
            char c;
            for (int i = 0; i < 2; ++i) ASSERT_EQ(read(ready[0], &c, 1), 1);
            // Closing the pipe lets both go at the same moment.
            close(go[1]);
            close(ready[0]);
            const int first = waitFor(pids[0]);
            const int second = waitFor(pids[1]);
            ASSERT_TRUE((first == kSaved && second == kRefused) ||
                        (first == kRefused && second == kSaved))
                << first << " " << second;
            EXPECT_TRUE(test::qpdfChecksClean(file));
            EXPECT_EQ(shows(file, kTurn), first == kSaved);
            EXPECT_EQ(shows(file, kEncoding), second == kSaved);
        }
    }
}

TEST(SaveOverOwnFileTest, AFileChangedFromOutsideIsNotWrittenOver) {
    const std::string original = test::readFile(test::samplePdf());
    const struct {
        const char* name;
        std::function<void(const fs::path&)> change;
    } changes[] = {
        {"bytes appended",
         [](const fs::path& f) { test::writeFile(f, test::readFile(f) + "% a note\n"); }},
        {"last bytes rewritten, size and modification time kept",
         [](const fs::path& f) {
             struct stat before {};
             stat(f.c_str(), &before);
             std::string bytes = test::readFile(f);
             bytes[bytes.size() - 2] = 'X';
             const int fd = open(f.c_str(), O_WRONLY | O_CLOEXEC);
             ASSERT_EQ(pwrite(fd, bytes.data(), bytes.size(), 0),
                       static_cast<ssize_t>(bytes.size()));
             const timespec times[2] = {before.st_atim, before.st_mtim};
             futimens(fd, times);
             close(fd);
         }},
        {"replaced by a copy of the same bytes",
         [](const fs::path& f) {
             const fs::path other = f.parent_path() / "other.pdf";
             test::writeFile(other, test::readFile(f));
             fs::rename(other, f);
         }},
        {"removed", [](const fs::path& f) { fs::remove(f); }},
    };
    for (const bool full : {false, true}) {
        for (const auto& c : changes) {
            SCOPED_TRACE(std::string(full ? "full rewrite, " : "update in place, ") + c.name);
            test::TempDir dir;
            const fs::path file = dir / "doc.pdf";
            test::writeFile(file, original);
            FileStamp stamp = stampOf(file);
            Doc d(file);
            d.xref->setFullRewrite(full);
            apply(d, kTurn);
            c.change(file);
            const bool existed = fs::exists(file);
            const std::string outside = existed ? test::readFile(file) : std::string();
            const FileStamp kept = stamp;
            int err = -1;
            if (!existed && full) {
                // A file that is gone holds no edit to lose: it is written
                // anew, as any other target.
                ASSERT_GT(saveDocument(d.xref.get(), file, file, 1.4, &err, true, &stamp), 0);
                EXPECT_TRUE(test::qpdfChecksClean(file));
                EXPECT_TRUE(shows(file, kTurn));
                continue;
            }
            EXPECT_EQ(saveDocument(d.xref.get(), file, file, 1.4, &err, true, &stamp), 0);
            EXPECT_EQ(err, saveErrorChanged);
            EXPECT_EQ(fs::exists(file), existed);
            if (existed) {
                EXPECT_EQ(test::readFile(file), outside);
            }
            EXPECT_EQ(stamp, kept);
            // Nothing beside it either.
            EXPECT_EQ(std::distance(fs::directory_iterator(dir.path()), fs::directory_iterator()),
                      existed ? 1 : 0);

            // The edit is still the document's, and a save to another file
            // writes it.
            const fs::path elsewhere = dir / "elsewhere.pdf";
            ASSERT_GT(saveDocument(d.xref.get(), file, elsewhere, 1.4, &err, true, &stamp), 0);
            EXPECT_TRUE(test::qpdfChecksClean(elsewhere));
            EXPECT_TRUE(shows(elsewhere, kTurn));
        }
    }
}

TEST(SaveOverOwnFileTest, SavesWithNothingInTheirWayWorkAsBefore) {
    for (const bool full : {false, true}) {
        SCOPED_TRACE(full ? "full rewrite" : "update in place");
        test::TempDir dir;
        const fs::path file = dir / "doc.pdf";
        fs::copy_file(test::samplePdf(), file);
        FileStamp stamp = stampOf(file);
        Doc d(file);
        d.xref->setFullRewrite(full);
        int err = -1;
        // Each save leaves the stamp of what it wrote, so the next one over
        // the same file goes through, under another spelling of its name too.
        apply(d, kTurn);
        ASSERT_GT(saveDocument(d.xref.get(), file, file, 1.4, &err, true, &stamp), 0) << err;
        EXPECT_EQ(stamp, stampOf(file));
        apply(d, kEncoding);
        const fs::path respelled = dir / "." / "doc.pdf";
        ASSERT_GT(saveDocument(d.xref.get(), file, respelled, 1.4, &err, true, &stamp), 0) << err;
        EXPECT_TRUE(test::qpdfChecksClean(file));
        EXPECT_TRUE(shows(file, kTurn));
        EXPECT_TRUE(shows(file, kEncoding));

        // The other spelling is checked as well.
        apply(d, kTurn);
        test::writeFile(file, test::readFile(file) + "% a note\n");
        EXPECT_EQ(saveDocument(d.xref.get(), file, respelled, 1.4, &err, true, &stamp), 0);
        EXPECT_EQ(err, saveErrorChanged);
    }
}

// A document read from memory and named after a file that holds another
// document: saving under that name writes the document whole, not its
// update onto the other document's bytes.
TEST(SaveOverOwnFileTest, ADocumentNamedAfterAnotherFileReplacesItWhole) {
    test::TempDir dir;
    const fs::path other = dir / "other.pdf";
    test::writeFile(other, test::flatPdf({200, 300}));
    Doc d(test::readFile(test::samplePdf()));
    apply(d, kTurn);
    int err = -1;
    FileStamp none;
    ASSERT_GT(saveDocument(d.xref.get(), other, other, 1.4, &err, true, &none), 0) << err;
    EXPECT_TRUE(test::qpdfChecksClean(other));
    EXPECT_TRUE(shows(other, kTurn));
    const std::string written = test::readFile(other);
    const std::string sample = test::readFile(test::samplePdf());
    EXPECT_EQ(written.compare(0, sample.size(), sample), 0);
    EXPECT_EQ(none, stampOf(other));
}

TEST(SaveOverOwnFileTest, AnUpdateCutBackAfterAFailedWriteCanBeWrittenAgain) {
    test::TempDir dir;
    const fs::path file = dir / "doc.pdf";
    fs::copy_file(test::samplePdf(), file);
    const std::string original = test::readFile(file);
    const int code =
        test::inSizeLimitedChild(original.size() + 20, [&](test::FileSizeLimit& limit) {
            FileStamp stamp = stampOf(file);
            Doc d(file);
            apply(d, kTurn);
            int err = -1;
            if (saveDocument(d.xref.get(), file, file, 1.4, &err, true, &stamp) != 0) return 1;
            if (err != saveErrorOutput || test::readFile(file) != original) return 2;
            limit.lift();
            if (saveDocument(d.xref.get(), file, file, 1.4, &err, true, &stamp) <= 0) return 3;
            return 0;
        });
    EXPECT_EQ(code, 0);
    EXPECT_TRUE(test::qpdfChecksClean(file));
    EXPECT_TRUE(shows(file, kTurn));
}

}  // namespace
}  // namespace quillon
