// The document writer: incremental updates, full rewrites and the update
// image, their bookkeeping, and what a failed write leaves behind. Written
// files are checked with qpdf.

#include <gtest/gtest.h>
#include <signal.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <functional>
#include <memory>
#include <regex>
#include <string>
#include <vector>

#include "core/base/FileUtil.h"
#include "core/base/GString.h"
#include "core/pdf/FileStream.h"
#include "core/pdf/MemStream.h"
#include "core/pdf/Object.h"
#include "core/pdf/XRef.h"
#include "core/pdf/edit/CMemWriter.h"
#include "core/pdf/edit/DocumentSaver.h"
#include "support/RecordingViewer.h"
#include "support/TestSupport.h"

namespace quillon {
namespace {

namespace fs = std::filesystem;

using test::readFile;
using test::runCommand;

fs::path objStmFile() {
    return test::fixtures() / "xref-objstm.pdf";
}

// An open document of a file (its header is at byte 0).
struct Doc {
    explicit Doc(const fs::path& path, TPDFViewer* viewer = nullptr)
        : stream(new FileStream(openFileForRead(path.c_str()), nullptr, nullptr)),
          xref(std::make_unique<XRef>(stream.get(), viewer, nullptr)) {}
    Object* obj(int num) { return xref->fetch(num); }
    Retained<BaseStream> stream;
    std::unique_ptr<XRef> xref;
};

struct EntryState {
    int64_t offset;
    int gen, type, modified;
    bool operator==(const EntryState&) const = default;
};
std::vector<EntryState> entryStates(XRef* xref) {
    std::vector<EntryState> out;
    for (int i = 1; i < xref->getNumEntries(); ++i) {
        const XRefEntry* e = xref->findEntry(i);
        out.push_back(e ? EntryState{e->offset, e->gen, e->type, e->modified}
                        : EntryState{-1, 0, 0, 0});
    }
    return out;
}

// Object numbers of the "N G obj" headers in bytes.
std::vector<int> objectHeaders(const std::string& bytes) {
    static const std::regex header(R"((?:^|[\r\n])(\d+) \d+ obj)");
    std::vector<int> nums;
    for (std::sregex_iterator it(bytes.begin(), bytes.end(), header), end; it != end; ++it)
        nums.push_back(std::stoi((*it)[1]));
    return nums;
}

void expectQpdfClean(const fs::path& file) {
    auto r = runCommand({"qpdf", "--check", file.string()});
    EXPECT_EQ(r.exitCode, 0) << r.out << r.err;
}

std::string qpdfObject(const fs::path& file, const std::string& which) {
    return runCommand({"qpdf", "--show-object=" + which, file.string()}).out;
}

// A memory sink that stops storing bytes after a budget.
class FailingWriter : public CMemWriter {
  public:
    explicit FailingWriter(int64_t budget) : budget_(budget) {}

  protected:
    bool rawWrite(const void* data, int count) override {
        if (count > budget_) return false;
        budget_ -= count;
        return CMemWriter::rawWrite(data, count);
    }

  private:
    int64_t budget_;
};

TEST(XRefWriterTest, CopyThenInPlaceWritesEachChangeOnceAndChainsPrev) {
    test::TempDir dir;
    const fs::path copy = dir / "copy.pdf";
    test::RecordingViewer viewer;
    Doc doc(test::samplePdf(), &viewer);
    doc.obj(3)->dictSet("Rotate", Object::makeInt(nullptr, 90));
    int err = -1;
    const int64_t size1 = saveDocument(doc.xref.get(), test::samplePdf(), copy, 1.4, &err);
    ASSERT_GT(size1, 0);
    EXPECT_EQ(err, 0);
    EXPECT_EQ(static_cast<int64_t>(fs::file_size(copy)), size1);
    EXPECT_EQ(doc.xref->getModCount(), 0);
    EXPECT_EQ(doc.xref->findEntry(3)->modified, -1);
    EXPECT_EQ(viewer.callsOf("RefreshActions").back(), "RefreshActions 0");
    const std::string original = readFile(test::samplePdf());
    const std::string first = readFile(copy);
    ASSERT_EQ(first.compare(0, original.size(), original), 0);
    // The page and the new information dictionary holding "ModDate".
    const std::vector<int> firstObjects = objectHeaders(first.substr(original.size()));
    EXPECT_EQ(firstObjects, (std::vector<int>{3, 6}));
    expectQpdfClean(copy);

    doc.obj(5)->dictSet("Encoding", Object::makeName(nullptr, "WinAnsiEncoding"));
    ASSERT_GT(saveDocument(doc.xref.get(), copy, copy, 1.4, &err), 0);
    const std::string second = readFile(copy);
    ASSERT_EQ(second.compare(0, first.size(), first), 0);
    EXPECT_EQ(objectHeaders(second.substr(first.size())), (std::vector<int>{5, 6}));
    const size_t startxref = first.rfind("startxref\r\n");
    const std::string prevValue =
        first.substr(startxref + 11, first.find('\r', startxref + 11) - startxref - 11);
    EXPECT_NE(second.substr(first.size()).find("/Prev " + prevValue), std::string::npos);
    expectQpdfClean(copy);
    EXPECT_NE(qpdfObject(copy, "3").find("/Rotate 90"), std::string::npos);
    EXPECT_NE(qpdfObject(copy, "5").find("/WinAnsiEncoding"), std::string::npos);
}

TEST(XRefWriterTest, ChangedObjectInAnObjectStreamMovesToANewOne) {
    test::TempDir dir;
    const fs::path out = dir / "out.pdf";
    Doc doc(objStmFile());
    const int entries = doc.xref->getNumEntries();
    doc.obj(4)->dictSet("Rotate", Object::makeInt(nullptr, 180));
    ASSERT_GT(saveDocument(doc.xref.get(), objStmFile(), out, 1.5, nullptr), 0);
    expectQpdfClean(out);
    const XRefEntry* page = doc.xref->findEntry(4);
    EXPECT_EQ(page->type, 2);
    EXPECT_GE(page->offset, entries) << "the member names the new object stream";
    const std::string xrefLines = runCommand({"qpdf", "--show-xref", out.string()}).out;
    EXPECT_NE(
        xrefLines.find("4/0: compressed; stream = " + std::to_string(page->offset) + ", index = 0"),
        std::string::npos)
        << xrefLines;
    EXPECT_NE(qpdfObject(out, "4").find("/Rotate 180"), std::string::npos);
    // The update's cross-reference stream: widths that fit a small file and
    // one Index run per run of numbers.
    const std::string bytes = readFile(out);
    const size_t at = bytes.rfind("/Type/XRef");
    ASSERT_NE(at, std::string::npos);
    const std::string dict = bytes.substr(bytes.rfind("obj<<", at), 400);
    EXPECT_NE(dict.find("/W[1 2 1]"), std::string::npos) << dict;
    EXPECT_NE(dict.find("/Predictor 12"), std::string::npos) << dict;
    // The page, then the new information dictionary, object stream and the
    // cross-reference stream itself.
    const std::string index = "/Index[4 1 " + std::to_string(entries) + " 3]";
    EXPECT_NE(dict.find(index), std::string::npos) << dict;
}

TEST(XRefWriterTest, FailingSinkLeavesTheDocumentAsItWasAndARetryWritesEverything) {
    const struct {
        const char* name;
        bool full;
        double cut;  // where the sink fails, as a share of the whole output
    } cases[] = {
        {"update, nothing stored", false, 0.0},      {"update, cut in the objects", false, 0.75},
        {"update, cut in the section", false, 0.97}, {"rewrite, cut early", true, 0.1},
        {"rewrite, cut in the table", true, 0.9},
    };
    auto edit = [](Doc& doc) {
        doc.obj(4)->dictSet("Rotate", Object::makeInt(nullptr, 90));
        doc.obj(6)->streamGetDict()->dictSet("Foo", Object::makeInt(nullptr, 1));
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const std::string original = readFile(objStmFile());
        int64_t whole = 0;
        {
            Doc trial(objStmFile());
            edit(trial);
            CMemWriter w;
            if (!c.full) w.writeBytes(original.data(), static_cast<int>(original.size()));
            ASSERT_GT(c.full ? trial.xref->writeFullRewrite(&w, 1.5)
                             : trial.xref->writeIncrementalUpdate(&w, true),
                      0);
            whole = static_cast<int64_t>(w.data().size());
        }
        Doc doc(objStmFile());
        edit(doc);
        const std::vector<EntryState> before = entryStates(doc.xref.get());
        const int modCount = doc.xref->getModCount();

        const int64_t prefix = c.full ? 0 : static_cast<int64_t>(original.size());
        FailingWriter failing(prefix + static_cast<int64_t>((whole - prefix) * c.cut));
        if (!c.full) failing.writeBytes(original.data(), static_cast<int>(original.size()));
        const int64_t r = c.full ? doc.xref->writeFullRewrite(&failing, 1.5)
                                 : doc.xref->writeIncrementalUpdate(&failing, true);
        EXPECT_EQ(r, 0);
        std::vector<EntryState> after = entryStates(doc.xref.get());
        // A re-packing may have registered an object stream; it is left free.
        for (size_t i = before.size(); i < after.size(); ++i) {
            EXPECT_EQ(after[i].type, 0);
            EXPECT_EQ(after[i].modified, 0);
        }
        after.resize(before.size());
        EXPECT_EQ(after, before);
        EXPECT_EQ(doc.xref->getModCount(), modCount);

        CMemWriter good;
        if (!c.full) good.writeBytes(original.data(), static_cast<int>(original.size()));
        ASSERT_GT(c.full ? doc.xref->writeFullRewrite(&good, 1.5)
                         : doc.xref->writeIncrementalUpdate(&good, true),
                  0);
        test::TempDir dir;
        test::writeFile(dir / "retry.pdf", good.data());
        expectQpdfClean(dir / "retry.pdf");
        EXPECT_NE(qpdfObject(dir / "retry.pdf", "4").find("/Rotate 90"), std::string::npos);
        EXPECT_NE(qpdfObject(dir / "retry.pdf", "6").find("/Foo 1"), std::string::npos);
    }
}

// Runs fn in a child process whose files may not grow beyond limit bytes
// (writes past it fail with EFBIG); the child's exit code is fn's result.
int inSizeLimitedChild(rlim_t limit, const std::function<int()>& fn) {
    const pid_t pid = fork();
    if (pid == 0) {
        signal(SIGXFSZ, SIG_IGN);
        rlimit rl{};
        getrlimit(RLIMIT_FSIZE, &rl);
        rl.rlim_cur = limit;
        setrlimit(RLIMIT_FSIZE, &rl);
        _exit(fn());
    }
    int status = 0;
    waitpid(pid, &status, 0);
    return WIFEXITED(status) ? WEXITSTATUS(status) : 100;
}

TEST(XRefWriterTest, DiskFullSaveKeepsTheFileAndTheMarksForARetry) {
    const struct {
        const char* name;
        bool inPlace;
        bool full;
    } cases[] = {{"in place", true, false}, {"copy", false, false}, {"full rewrite", false, true}};
    const std::string original = readFile(test::samplePdf());
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        test::TempDir dir;
        const fs::path doc = dir / "doc.pdf";
        const fs::path target = c.inPlace ? doc : dir / "target.pdf";
        fs::copy_file(test::samplePdf(), doc);
        if (!c.inPlace) test::writeFile(target, "old");
        const int code = inSizeLimitedChild(c.full ? 200 : original.size() + 20, [&] {
            Doc d(doc);
            d.xref->setFullRewrite(c.full);
            d.obj(3)->dictSet("Rotate", Object::makeInt(nullptr, 270));
            const std::vector<EntryState> before = entryStates(d.xref.get());
            int err = 0;
            if (saveDocument(d.xref.get(), doc, target, 1.4, &err) != 0 || err != 1) return 1;
            if (readFile(doc) != original) return 2;
            if (!c.inPlace && readFile(target) != "old") return 3;
            std::vector<EntryState> after = entryStates(d.xref.get());
            // The new information dictionary for "ModDate" stays a change.
            if (after.size() < before.size() || after.back().modified != 1) return 4;
            after.resize(before.size());
            if (after != before) return 5;
            rlimit rl{};
            getrlimit(RLIMIT_FSIZE, &rl);
            rl.rlim_cur = rl.rlim_max;
            setrlimit(RLIMIT_FSIZE, &rl);
            if (saveDocument(d.xref.get(), doc, target, 1.4, &err) <= 0) return 6;
            return 0;
        });
        EXPECT_EQ(code, 0);
        expectQpdfClean(target);
        EXPECT_NE(qpdfObject(target, "3").find("/Rotate 270"), std::string::npos);
        EXPECT_EQ(std::distance(fs::directory_iterator(dir.path()), fs::directory_iterator()),
                  c.inPlace ? 1 : 2);
    }
}

TEST(XRefWriterTest, UpdateImageShowsEditsAndLeavesTheDocumentAlone) {
    for (const fs::path& file : {test::samplePdf(), objStmFile()}) {
        SCOPED_TRACE(file.filename().string());
        Doc doc(file);
        const int page = file == test::samplePdf() ? 3 : 4;
        doc.obj(page)->dictSet("Rotate", Object::makeInt(nullptr, 90));
        GString idBefore;
        doc.xref->getDocId(&idBefore);
        const std::vector<EntryState> before = entryStates(doc.xref.get());
        const int modCount = doc.xref->getModCount();

        CMemWriter image;
        ASSERT_TRUE(doc.xref->writeUpdateImage(&image));
        EXPECT_EQ(entryStates(doc.xref.get()), before);
        EXPECT_EQ(doc.xref->getModCount(), modCount);
        GString idAfter;
        doc.xref->getDocId(&idAfter);
        EXPECT_EQ(idAfter.cmp(&idBefore), 0);

        test::TempDir dir;
        test::writeFile(dir / "image.pdf", readFile(file) + image.data());
        expectQpdfClean(dir / "image.pdf");
        EXPECT_NE(qpdfObject(dir / "image.pdf", std::to_string(page)).find("/Rotate 90"),
                  std::string::npos);
        EXPECT_NE(image.data().find("xref\r\n"), std::string::npos);
    }
}

TEST(XRefWriterTest, DirectStreamIsWrittenAsItsOwnObject) {
    Doc doc(test::samplePdf());
    static const char kData[] = "0 0 m 10 10 l S";
    auto* bytes = static_cast<unsigned char*>(malloc(sizeof kData - 1));
    memcpy(bytes, kData, sizeof kData - 1);
    Object* dict = Object::makeDict(nullptr);
    dict->dictSet("Length", Object::makeInt(nullptr, sizeof kData - 1));
    Object* stream =
        Object::makeStream(nullptr, new MemStream(bytes, 0, sizeof kData - 1, dict, true));
    const int entries = doc.xref->getNumEntries();
    doc.obj(3)->dictSet("Thumb", stream);

    CMemWriter out;
    const std::string original = readFile(test::samplePdf());
    out.writeBytes(original.data(), static_cast<int>(original.size()));
    ASSERT_GT(doc.xref->writeIncrementalUpdate(&out, true), 0);
    ASSERT_EQ(doc.xref->getNumEntries(), entries + 1);
    const std::vector<int> written = objectHeaders(out.data().substr(original.size()));
    EXPECT_EQ(written, (std::vector<int>{3, entries}));
    test::TempDir dir;
    test::writeFile(dir / "out.pdf", out.data());
    expectQpdfClean(dir / "out.pdf");
    EXPECT_NE(qpdfObject(dir / "out.pdf", "3").find("/Thumb " + std::to_string(entries) + " 0 R"),
              std::string::npos);
}

TEST(XRefWriterTest, FullRewriteLayout) {
    const struct {
        double version;
        const char* header;
    } cases[] = {{1.4, "%PDF-1.4\r\n"}, {0.0, "%PDF-0.0\r\n"}};
    for (const auto& c : cases) {
        Doc doc(test::samplePdf());
        CMemWriter out;
        ASSERT_GT(doc.xref->writeFullRewrite(&out, c.version), 0);
        const std::string bytes = out.data();
        EXPECT_EQ(bytes.compare(0, std::strlen(c.header), c.header), 0);
        EXPECT_NE(bytes.find("1 0 obj<</Type/Catalog/Pages 2 0 R>>\rendobj\r"), std::string::npos);
        const size_t table = bytes.find("xref\r\n0 6\r\n");
        ASSERT_NE(table, std::string::npos);
        EXPECT_EQ(bytes.substr(table + 11, 20), "0000000000 65535 f\r\n");
        // Every line is 20 bytes and gives the object's position.
        for (int num = 1; num <= 5; ++num) {
            const std::string line = bytes.substr(table + 11 + 20 * num, 20);
            ASSERT_EQ(line.size(), 20u);
            EXPECT_EQ(line.substr(10), " 00000 n\r\n");
            const size_t at = std::stoul(line.substr(0, 10));
            const std::string header = std::to_string(num) + " 0 obj";
            EXPECT_EQ(bytes.compare(at, header.size(), header), 0) << line;
            EXPECT_EQ(doc.xref->findEntry(num)->offset, static_cast<int64_t>(at));
        }
        if (c.version > 0) {
            test::TempDir dir;
            test::writeFile(dir / "full.pdf", bytes);
            expectQpdfClean(dir / "full.pdf");
        }
    }
}

}  // namespace
}  // namespace quillon
