// The document writer: incremental updates, full rewrites and the update
// image, their bookkeeping, and what a failed write leaves behind. Written
// files are checked with qpdf.

#include <gtest/gtest.h>

#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "core/base/GString.h"
#include "core/pdf/MemStream.h"
#include "core/pdf/Object.h"
#include "core/pdf/XRef.h"
#include "core/pdf/edit/CMemWriter.h"
#include "core/pdf/edit/DocumentSaver.h"
#include "core/pdf/edit/XRefWriter.h"
#include "support/FailingSink.h"
#include "support/FileSizeLimit.h"
#include "support/Oracles.h"
#include "support/RecordingViewer.h"
#include "support/SaveFolder.h"
#include "support/TestPdf.h"
#include "support/TestSupport.h"
#include "support/XRefDoc.h"

namespace quillon {
namespace {

namespace fs = std::filesystem;

using Doc = test::XRefDoc;
using test::qpdfChecksClean;
using test::qpdfShowObject;
using test::readFile;
using test::runCommand;

fs::path objStmFile() {
    return test::fixtures() / "xref-objstm.pdf";
}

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

void loadAll(XRef* xref) {
    for (int i = 1; i < xref->getNumEntries(); ++i) xref->fetch(i);
}

// A sink that cannot take bytes back: a full rewrite into it loads and
// walks every object before writing, the form whose output the rewrite one
// object at a time must equal.
class NoTakeBackSink : public CMemWriter {
  public:
    bool canTakeBack() override { return false; }
};

// Every write renews the trailer's "ID"; everything else must match.
std::string withoutId(std::string bytes) {
    const size_t at = bytes.rfind("/ID[");
    if (at != std::string::npos) bytes.erase(at, bytes.find(']', at) + 1 - at);
    return bytes;
}

// One page, a hint stream and a linearization dictionary naming the hint
// stream's position, numbered as asked; the catalog may refer to the
// linearization dictionary.
std::string linearizedLayout(int linNum, int hintNum, bool catalogNamesLin) {
    std::map<int, std::string> objects = {
        {1, std::string("<</Type/Catalog/Pages 2 0 R") +
                (catalogNamesLin ? "/Lin " + std::to_string(linNum) + " 0 R" : "") + ">>"},
        {2, "<</Type/Pages/Kids[3 0 R]/Count 1>>"},
        {3, "<</Type/Page/Parent 2 0 R/MediaBox[0 0 10 10]>>"},
        {linNum, "<</Linearized 1/H[0000000000 7]>>"},
        {hintNum, "<</Length 7>>stream\nabcdefg\nendstream"},
    };
    std::string pdf = test::makeNumberedPdf(objects);
    char at[16];
    std::snprintf(at, sizeof at, "%010zu", pdf.find("\n" + std::to_string(hintNum) + " 0 obj") + 1);
    pdf.replace(pdf.find("0000000000 7]"), 10, at);
    return pdf;
}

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
    const std::vector<int> firstObjects =
        test::objectNumbersAtLineStarts(first.substr(original.size()));
    EXPECT_EQ(firstObjects, (std::vector<int>{3, 6}));
    EXPECT_TRUE(qpdfChecksClean(copy));

    doc.obj(5)->dictSet("Encoding", Object::makeName(nullptr, "WinAnsiEncoding"));
    ASSERT_GT(saveDocument(doc.xref.get(), copy, copy, 1.4, &err), 0);
    const std::string second = readFile(copy);
    ASSERT_EQ(second.compare(0, first.size(), first), 0);
    EXPECT_EQ(test::objectNumbersAtLineStarts(second.substr(first.size())),
              (std::vector<int>{5, 6}));
    const size_t startxref = first.rfind("startxref\r\n");
    const std::string prevValue =
        first.substr(startxref + 11, first.find('\r', startxref + 11) - startxref - 11);
    EXPECT_NE(second.substr(first.size()).find("/Prev " + prevValue), std::string::npos);
    EXPECT_TRUE(qpdfChecksClean(copy));
    EXPECT_NE(qpdfShowObject(copy, 3).out.find("/Rotate 90"), std::string::npos);
    EXPECT_NE(qpdfShowObject(copy, 5).out.find("/WinAnsiEncoding"), std::string::npos);
}

TEST(XRefWriterTest, ChangedObjectInAnObjectStreamMovesToANewOne) {
    test::TempDir dir;
    const fs::path out = dir / "out.pdf";
    Doc doc(objStmFile());
    const int entries = doc.xref->getNumEntries();
    doc.obj(4)->dictSet("Rotate", Object::makeInt(nullptr, 180));
    ASSERT_GT(saveDocument(doc.xref.get(), objStmFile(), out, 1.5, nullptr), 0);
    EXPECT_TRUE(qpdfChecksClean(out));
    const XRefEntry* page = doc.xref->findEntry(4);
    EXPECT_EQ(page->type, 2);
    EXPECT_GE(page->offset, entries) << "the member names the new object stream";
    const std::string xrefLines = runCommand({"qpdf", "--show-xref", out.string()}).out;
    EXPECT_NE(
        xrefLines.find("4/0: compressed; stream = " + std::to_string(page->offset) + ", index = 0"),
        std::string::npos)
        << xrefLines;
    EXPECT_NE(qpdfShowObject(out, 4).out.find("/Rotate 180"), std::string::npos);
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
        test::FailingSink failing(prefix + static_cast<int64_t>((whole - prefix) * c.cut));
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
        EXPECT_TRUE(qpdfChecksClean(dir / "retry.pdf"));
        EXPECT_NE(qpdfShowObject(dir / "retry.pdf", 4).out.find("/Rotate 90"), std::string::npos);
        EXPECT_NE(qpdfShowObject(dir / "retry.pdf", 6).out.find("/Foo 1"), std::string::npos);
    }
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
        const test::SaveFolder folder(c.inPlace, "old");
        const fs::path& doc = folder.doc();
        const fs::path& target = folder.target();
        const int code = test::inSizeLimitedChild(
            c.full ? 200 : original.size() + 20, [&](test::FileSizeLimit& limit) {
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
                limit.lift();
                if (saveDocument(d.xref.get(), doc, target, 1.4, &err) <= 0) return 6;
                return 0;
            });
        EXPECT_EQ(code, 0);
        EXPECT_TRUE(qpdfChecksClean(target));
        EXPECT_NE(qpdfShowObject(target, 3).out.find("/Rotate 270"), std::string::npos);
        EXPECT_EQ(folder.files(), c.inPlace ? 1 : 2);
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
        EXPECT_TRUE(qpdfChecksClean(dir / "image.pdf"));
        EXPECT_NE(qpdfShowObject(dir / "image.pdf", page).out.find("/Rotate 90"),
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
    const std::vector<int> written =
        test::objectNumbersAtLineStarts(out.data().substr(original.size()));
    EXPECT_EQ(written, (std::vector<int>{3, entries}));
    test::TempDir dir;
    test::writeFile(dir / "out.pdf", out.data());
    EXPECT_TRUE(qpdfChecksClean(dir / "out.pdf"));
    EXPECT_NE(
        qpdfShowObject(dir / "out.pdf", 3).out.find("/Thumb " + std::to_string(entries) + " 0 R"),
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
            EXPECT_TRUE(qpdfChecksClean(dir / "full.pdf"));
        }
    }
}

// Object numbers may be sparse: a file of a few hundred bytes whose catalog
// is object 156,324 and which has an object numbered near the format's limit
// is read as every other reader reads it, and written back, in place and
// anew, with a table listing the objects rather than every number below the
// highest.
std::string sparsePdf(const std::map<int, std::string>& objects, int root) {
    std::string out = "%PDF-1.4\n";
    std::map<int, size_t> at;
    for (const auto& [num, body] : objects) {
        at[num] = out.size();
        out += std::to_string(num) + " 0 obj\n" + body + "\nendobj\n";
    }
    const size_t xref = out.size();
    out += "xref\n0 1\n0000000000 65535 f \n";
    for (const auto& [num, offset] : at) {
        char line[32];
        std::snprintf(line, sizeof line, "%010zu 00000 n \n", offset);
        out += std::to_string(num) + " 1\n" + line;
    }
    out += "trailer\n<</Size " + std::to_string(objects.rbegin()->first + 1) + " /Root " +
           std::to_string(root) + " 0 R>>\nstartxref\n" + std::to_string(xref) + "\n%%EOF\n";
    return out;
}

TEST(XRefWriterTest, SparseObjectNumbersAreReadAndWritten) {
    const std::string pdf = sparsePdf(
        {{156324, "<</Type/Catalog/Pages 2 0 R/Far 8388000 0 R>>"},
         {2, "<</Type/Pages/Kids[3 0 R]/Count 1>>"},
         {3, "<</Type/Page/Parent 2 0 R/MediaBox[0 0 200 100]>>"},
         {8388000, "(far)"}},
        156324);
    ASSERT_LT(pdf.size(), 1000u);
    test::TempDir dir;
    const fs::path in = dir / "sparse.pdf";
    test::writeFile(in, pdf);
    ASSERT_TRUE(qpdfChecksClean(in));

    Doc doc(pdf);
    ASSERT_TRUE(doc.catalog()->isDictOfType("Catalog"));
    EXPECT_TRUE(doc.obj(8388000)->isString());
    // A reference to a number no section names does not grow the table.
    EXPECT_EQ(doc.xref->getEntry(8388500), nullptr);

    // Anew, object by object and all at once: the same bytes, a table of the
    // objects only, and a file every reader takes.
    CMemWriter inTurn;
    NoTakeBackSink held;
    ASSERT_GT(doc.xref->writeFullRewrite(&inTurn, 1.4), 0);
    Doc again(pdf);
    ASSERT_GT(again.xref->writeFullRewrite(&held, 1.4), 0);
    EXPECT_EQ(withoutId(inTurn.data()), withoutId(held.data()));
    EXPECT_LT(inTurn.data().size(), 2000u);
    const fs::path full = dir / "full.pdf";
    test::writeFile(full, inTurn.data());
    EXPECT_TRUE(qpdfChecksClean(full));
    EXPECT_NE(qpdfShowObject(full, 156324).out.find("/Catalog"), std::string::npos);
    EXPECT_EQ(runCommand({"qpdf", "--show-npages", full.string()}).out, "1\n");

    // An update: an edit and a new object after the highest number.
    Doc edited(pdf);
    edited.obj(3)->dictSet("Rotate", Object::makeInt(nullptr, 90));
    Object* added = Object::makeString(nullptr, new GString("added"), true, edited.xref.get());
    EXPECT_EQ(added->getObjNum(), 8388001);
    edited.catalog()->dictSet("Added", added);
    int err = -1;
    const fs::path copy = dir / "copy.pdf";
    ASSERT_GT(saveDocument(edited.xref.get(), in, copy, 1.4, &err), 0);
    EXPECT_EQ(err, 0);
    EXPECT_TRUE(qpdfChecksClean(copy));
    EXPECT_NE(qpdfShowObject(copy, 3).out.find("/Rotate 90"), std::string::npos);
    EXPECT_NE(qpdfShowObject(copy, 8388001).out.find("(added)"), std::string::npos);
}

// A full rewrite reads, writes and lets go of one object after another:
// what was loaded before stays loaded (the same objects), what it loaded
// for itself goes again, and the bytes are those of the rewrite that loads
// and walks everything first. Where what it leaves out turns out to differ
// from what it guessed while writing (a linearization dictionary that the
// document refers to, a hint stream met before the dictionary naming it),
// and where a loaded object holds a direct stream, it writes the other way.
TEST(XRefWriterTest, FullRewriteOneObjectAtATimeWritesTheSameAndLetsGo) {
    const std::string withThumb = readFile(test::samplePdf());
    const struct {
        const char* name;
        std::string pdf;
        bool directStream;
        bool letsGo;
    } cases[] = {
        {"object streams", readFile(objStmFile()), false, true},
        {"linearized", readFile(test::fixtures() / "xref-linearized-pages.pdf"), false, true},
        {"dictionary before its hint stream", linearizedLayout(4, 5, false), false, true},
        {"dictionary referred to", linearizedLayout(4, 5, true), false, false},
        {"hint stream before its dictionary", linearizedLayout(5, 4, false), false, false},
        {"direct stream", withThumb, true, false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        Doc inTurn(c.pdf);
        Doc held(c.pdf);
        for (Doc* d : {&inTurn, &held}) {
            ASSERT_TRUE(d->catalog()->isDict());
            if (!c.directStream) continue;
            static const char kData[] = "0 0 m 10 10 l S";
            auto* bytes = static_cast<unsigned char*>(malloc(sizeof kData - 1));
            memcpy(bytes, kData, sizeof kData - 1);
            Object* dict = Object::makeDict(nullptr);
            dict->dictSet("Length", Object::makeInt(nullptr, sizeof kData - 1));
            d->obj(3)->dictSet(
                "Thumb",
                Object::makeStream(nullptr, new MemStream(bytes, 0, sizeof kData - 1, dict, true)));
        }
        XRef* x = inTurn.xref.get();
        std::vector<Object*> before;
        for (int i = 1; i < x->getNumEntries(); ++i)
            before.push_back(x->findEntry(i) ? x->findEntry(i)->obj : nullptr);
        // Twice: the second time reads again what the first let go of.
        for (int round = 0; round < 2; ++round) {
            SCOPED_TRACE(round);
            CMemWriter out;
            NoTakeBackSink reference;
            ASSERT_GT(x->writeFullRewrite(&out, 1.4), 0);
            ASSERT_GT(held.xref->writeFullRewrite(&reference, 1.4), 0);
            EXPECT_EQ(withoutId(out.data()), withoutId(reference.data()));
            if (round == 0) {
                test::TempDir dir;
                test::writeFile(dir / "full.pdf", out.data());
                EXPECT_TRUE(qpdfChecksClean(dir / "full.pdf"));
            }
            int loaded = 0;
            for (int i = 1; i < x->getNumEntries(); ++i) {
                const XRefEntry* e = x->findEntry(i);
                const size_t at = static_cast<size_t>(i - 1);
                if (at < before.size() && before[at]) {
                    EXPECT_EQ(e->obj, before[at]) << i;
                } else if (e && e->obj && !Object::isStatic(e->obj) &&
                           e->obj != x->getLinearizationDict() && e->kind != xrefKindHintStream &&
                           e->kind != xrefKindObjStm) {
                    ++loaded;
                }
            }
            if (c.letsGo)
                EXPECT_EQ(loaded, 0);
            else
                EXPECT_GT(loaded, 0);
        }
    }
}

// A rewrite replaces every byte, so what it cannot read would be lost: when
// the catalog, the page tree or an object they refer to cannot be read it
// writes nothing and leaves the document as it was. An unreadable object that
// nothing refers to is left out as a free entry.
TEST(XRefWriterTest, FullRewriteWritesNothingItCannotRead) {
    const struct {
        const char* file;
        bool written;
    } cases[] = {
        {"hostile-page-unreadable.pdf", false},
        {"hostile-pages-no-kids.pdf", false},
        {"hostile-byte-missing-in-catalog.pdf", false},
        {"hostile-orphan-unreadable.pdf", true},
    };
    for (const auto& c : cases) {
        // Refused after writing (the bytes are taken back) and before.
        for (const bool takesBack : {true, false}) {
            SCOPED_TRACE(c.file);
            SCOPED_TRACE(takesBack ? "sink takes back" : "sink cannot take back");
            Doc doc(test::fixtures() / c.file);
            // Loading finds the objects where they really start; that is no edit.
            loadAll(doc.xref.get());
            const std::vector<EntryState> before = entryStates(doc.xref.get());
            std::unique_ptr<CMemWriter> sink =
                takesBack ? std::make_unique<CMemWriter>() : std::make_unique<NoTakeBackSink>();
            CMemWriter& out = *sink;
            XRefWriter write(doc.xref.get(), &out);
            const int64_t size = write.writeFullRewrite(1.4);
            EXPECT_EQ(write.refusedUnreadable(), !c.written);
            if (!c.written) {
                EXPECT_EQ(size, 0);
                EXPECT_EQ(out.data(), "");
                EXPECT_EQ(entryStates(doc.xref.get()), before);
                EXPECT_TRUE(doc.xref->getTrailerDict()->dictGetNF("ID")->isNull());
                EXPECT_EQ(doc.xref->getModCount(), 0);
                // Through the saver: its own code, and no file.
                test::TempDir dir;
                doc.xref->setFullRewrite(true);
                int error = -1;
                EXPECT_EQ(saveDocument(doc.xref.get(), "", (dir / "out.pdf").string(), 1.4, &error),
                          0);
                EXPECT_EQ(error, saveErrorUnreadable);
                EXPECT_TRUE(fs::is_empty(dir.path()));
                continue;
            }
            ASSERT_GT(size, 0);
            write.commit();
            EXPECT_EQ(out.data().find("6 0 obj"), std::string::npos);
            EXPECT_EQ(doc.xref->findEntry(6)->type, 0);
            EXPECT_EQ(doc.xref->findEntry(5)->type, 1);
            test::TempDir dir;
            test::writeFile(dir / "full.pdf", out.data());
            EXPECT_TRUE(test::readsWithoutErrors(dir / "full.pdf"));
        }
    }
}

// The linearization dictionary and hint streams of a linearized file are
// left out of a rewrite, which is a plain file; their entries are free from
// then on, so a second rewrite leaves them out as well.
TEST(XRefWriterTest, FullRewriteOfALinearizedFileIsPlain) {
    Doc doc(test::fixtures() / "xref-linearized-pages.pdf");
    loadAll(doc.xref.get());
    ASSERT_TRUE(doc.xref->getLinearizationDict()->isDict());
    const int linNum = doc.xref->getLinearizationDict()->getObjNum();
    for (int round = 0; round < 2; ++round) {
        SCOPED_TRACE(round);
        CMemWriter out;
        ASSERT_GT(doc.xref->writeFullRewrite(&out, 1.4), 0);
        const std::string bytes = out.data();
        EXPECT_EQ(bytes.find("/Linearized"), std::string::npos);
        EXPECT_EQ(bytes.find("/Prev"), std::string::npos);
        EXPECT_EQ(doc.xref->findEntry(linNum)->type, 0);
        test::TempDir dir;
        test::writeFile(dir / "full.pdf", bytes);
        EXPECT_TRUE(test::readsWithoutErrors(dir / "full.pdf"));
        EXPECT_EQ(test::pdfinfoField(dir / "full.pdf", "Pages"), "3");
    }
}

}  // namespace
}  // namespace quillon
