// `quillon save` and `quillon set-info` over the cross-reference layouts,
// checked with qpdf, pdfinfo and pdftoppm.

#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

#include "support/Oracles.h"
#include "support/SaveFolder.h"
#include "support/TestPdf.h"
#include "support/TestSupport.h"

namespace quillon {
namespace {

namespace fs = std::filesystem;

using test::fixtures;
using test::readFile;
using test::runCommand;
using test::toolPath;

// Inputs that our reader and qpdf both read without complaint.
std::vector<fs::path> cleanInputs() {
    std::vector<fs::path> files = {test::samplePdf()};
    for (const char* name :
         {"xref-objstm.pdf", "xref-objstm-flate.pdf", "xref-linearized.pdf",
          "xref-linearized-objstm.pdf", "xref-qdf.pdf", "xref-hybrid.pdf", "xref-update.pdf",
          "xref-bad-startxref.pdf", "filters.pdf", "dct.pdf", "ccitt.pdf"}) {
        if (fs::exists(fixtures() / name)) files.push_back(fixtures() / name);
    }
    return files;
}

// The number after the last "startxref" and the last "/Prev".
long long lastNumberAfter(const std::string& bytes, const std::string& key) {
    const size_t at = bytes.rfind(key);
    if (at == std::string::npos) return -1;
    return std::stoll(bytes.substr(at + key.size() + 1, 20));
}

TEST(SaveToolTest, SetInfoAppendsOnlyTheChangedObjects) {
    for (const fs::path& in : cleanInputs()) {
        SCOPED_TRACE(in.filename().string());
        test::TempDir dir;
        const fs::path out = dir / "out.pdf";
        auto r = runCommand({toolPath(), "set-info", in.string(), out.string(), "Title",
                             "Quillon \xE2\x9C\x93 title"});
        ASSERT_EQ(r.exitCode, 0) << r.err;
        const std::string before = readFile(in);
        const std::string after = readFile(out);
        ASSERT_GT(after.size(), before.size());
        EXPECT_EQ(after.compare(0, before.size(), before), 0) << "original bytes are a prefix";
        EXPECT_TRUE(test::readsWithoutErrors(out));
        EXPECT_EQ(test::pdfinfoField(out, "Title"), "Quillon \xE2\x9C\x93 title");
        // The information dictionary, plus an object stream holding it when
        // it lived in one, plus the cross-reference stream itself.
        const std::vector<int> written =
            test::objectNumbersAtLineStarts(after.substr(before.size()));
        EXPECT_GE(written.size(), 1u);
        EXPECT_LE(written.size(), 3u);
    }
}

// The modification date a save writes carries the computer's zone: its
// offset with its sign, Z for universal time, as qpdf and pdfinfo read it.
TEST(SaveToolTest, ModificationDatesCarryTheRealZone) {
    const struct {
        const char* zone;
        const char* offsets[2];  // winter and summer, either may be in force
    } cases[] = {
        {"UTC", {"Z", "Z"}},
        {"America/New_York", {"-05'00", "-04'00"}},
        {"Asia/Kolkata", {"+05'30", "+05'30"}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.zone);
        test::ScopedEnv tz("TZ", std::string(c.zone));
        test::TempDir dir;
        const fs::path out = dir / "out.pdf";
        const auto r = runCommand(
            {toolPath(), "set-info", test::samplePdf().string(), out.string(), "Title", "t"});
        ASSERT_EQ(r.exitCode, 0) << r.err;
        const std::string trailer = runCommand({"qpdf", "--show-object=trailer", out.string()}).out;
        const size_t info = trailer.find("/Info ");
        ASSERT_NE(info, std::string::npos) << trailer;
        const std::string dict = test::qpdfShowObject(out, std::stoi(trailer.substr(info + 6))).out;
        const size_t at = dict.find("/ModDate (D:");
        ASSERT_NE(at, std::string::npos) << dict;
        const std::string date = dict.substr(at + 10, dict.find(')', at) - at - 10);
        ASSERT_GE(date.size(), 16u) << date;
        const std::string offset = date.substr(16);
        EXPECT_TRUE(offset == c.offsets[0] || offset == c.offsets[1]) << date;
        EXPECT_TRUE(test::readsWithoutErrors(out));
        EXPECT_FALSE(test::pdfinfoField(out, "ModDate").empty());
    }
}

// Names holding the number sign, blanks, delimiters, control characters and
// bytes above the printable ones keep every byte through a full rewrite and
// through an update that writes their dictionary again: qpdf reads the same
// names (and no warning), and so do we. Written as they were read, "#23"
// came back as "#" followed by other bytes and a control character ended
// its name, so that two keys met as one.
TEST(SaveToolTest, NamesKeepEveryByte) {
    const std::string odd =
        "/A#23B 1 /#0B 2 / 3 /a#20b 4 /x#28y#29 5 /caf#E9 6 /#2F 7 /#01#7F#80#FF 8 "
        "/#25#5B#5D#3C#3E#7B#7D 9 /#23#23 10 /#23 11";
    const std::string file = test::makePdf(
        {"<< /Type /Catalog /Pages 2 0 R >>", "<< /Type /Pages /Kids [3 0 R] /Count 1 >>",
         "<< /Type /Page /Parent 2 0 R /MediaBox [0 0 200 200] /Names#23 /#23Sq /Odd << " + odd +
             " >> >>",
         "<< /Title (t) " + odd + " /Kind /#0B#20#23 >>"},
        "/Info 4 0 R");
    test::TempDir dir;
    const fs::path in = dir / "names.pdf";
    test::writeFile(in, file);
    ASSERT_TRUE(test::qpdfChecksClean(in));
    // The names of an object as a reader shows them, the entries a save
    // sets left out.
    auto shown = [](const std::vector<std::string>& argv) {
        std::string text = runCommand(argv).out;
        for (const char* key : {"/ModDate", "/Title"}) {
            const size_t at = text.find(key);
            if (at == std::string::npos) continue;
            const size_t end = text.find_first_of(")>", text.find_first_of("(<", at));
            text.erase(at, end + 1 - at);
        }
        std::string single;
        for (char ch : text)
            if (ch != ' ' || single.empty() || single.back() != ' ') single += ch;
        return single;
    };
    const struct {
        const char* name;
        std::vector<std::string> save;
        int object;
    } cases[] = {
        {"full rewrite", {"save", "--full"}, 3},
        {"full rewrite, the information", {"save", "--full"}, 4},
        {"update of the information", {"set-info"}, 4},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const fs::path out = dir / "out.pdf";
        std::vector<std::string> argv = {toolPath()};
        argv.insert(argv.end(), c.save.begin(), c.save.end());
        argv.insert(argv.end(), {in.string(), out.string()});
        if (c.save[0] == "set-info") argv.insert(argv.end(), {"Title", "new"});
        const auto saved = runCommand(argv);
        ASSERT_EQ(saved.exitCode, 0) << saved.err;
        EXPECT_TRUE(test::qpdfChecksClean(out));
        const std::string num = std::to_string(c.object);
        EXPECT_EQ(shown({"qpdf", "--show-object=" + num, out.string()}),
                  shown({"qpdf", "--show-object=" + num, in.string()}));
        EXPECT_EQ(shown({toolPath(), "show", out.string(), num}),
                  shown({toolPath(), "show", in.string(), num}));
    }
}

// A full rewrite writes each page tree node's Count from the pages written
// below it: a tree whose Count says more (or fewer) pages than it has is
// written so that pdfinfo opens it, whether or not it opened the input.
TEST(SaveToolTest, AFullRewriteCountsThePagesItWrites) {
    const struct {
        const char* name;
        int rootCount;
        int innerCount;
    } cases[] = {
        {"a count larger than the kids", 3, 1},
        {"a count larger than the objects", 9, 4},
        {"no pages counted", 0, 0},
        {"an inner node counting too many", 2, 4},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        test::TempDir dir;
        const fs::path in = dir / "in.pdf", out = dir / "out.pdf";
        test::writeFile(
            in, test::makePdf(
                    {"<< /Type /Catalog /Pages 2 0 R >>",
                     "<< /Type /Pages /Kids [3 0 R 5 0 R] /Count " + std::to_string(c.rootCount) +
                         " >>",
                     "<< /Type /Page /Parent 2 0 R /MediaBox [0 0 200 200] /Contents 4 0 R >>",
                     "<< /Length 0 >>\nstream\n\nendstream",
                     "<< /Type /Pages /Parent 2 0 R /Kids [6 0 R] /Count " +
                         std::to_string(c.innerCount) + " >>",
                     "<< /Type /Page /Parent 5 0 R /MediaBox [0 0 300 300] >>",
                     "<< /Producer (a few objects more) >>"}));
        const auto saved = runCommand({toolPath(), "save", "--full", in.string(), out.string()});
        ASSERT_EQ(saved.exitCode, 0) << saved.err;
        EXPECT_TRUE(test::readsWithoutErrors(out));
        EXPECT_EQ(test::pdfinfoField(out, "Pages"), "2");
        EXPECT_NE(test::qpdfShowObject(out, 2).out.find("/Count 2"), std::string::npos);
        EXPECT_NE(test::qpdfShowObject(out, 5).out.find("/Count 1"), std::string::npos);
        const auto info = runCommand({toolPath(), "info", out.string()});
        EXPECT_NE(info.out.find("pages: 2\n"), std::string::npos) << info.out;
    }
}

// A catalog whose /Pages names a page rather than a tree is read by readers
// as a document of that one page; a full rewrite keeps it so, and leaves the
// page's keys as they were (no /Count forced onto a page). Poppler still
// warns about such a tree, as it does on the original: the writer keeps the
// structure the document has.
TEST(SaveToolTest, AFullRewriteKeepsAPageNamedAsTheTree) {
    test::TempDir dir;
    const fs::path in = dir / "in.pdf", out = dir / "out.pdf";
    test::writeFile(in, test::makePdf({"<< /Type /Catalog /Pages 2 0 R >>",
                                       "<< /Type /Page /MediaBox [0 0 300 400] /Contents 3 0 R >>",
                                       "<< /Length 0 >>\nstream\n\nendstream"}));
    const auto saved = runCommand({toolPath(), "save", "--full", in.string(), out.string()});
    ASSERT_EQ(saved.exitCode, 0) << saved.err;
    EXPECT_TRUE(test::qpdfChecksClean(out));
    EXPECT_EQ(test::pdfinfoField(out, "Pages"), "1");
    EXPECT_EQ(test::qpdfShowObject(out, 2).out.find("/Count"), std::string::npos);
    const auto info = runCommand({toolPath(), "info", out.string()});
    EXPECT_NE(info.out.find("pages: 1\n"), std::string::npos) << info.out;
}

TEST(SaveToolTest, PdfDocEncodingAndUtf16Values) {
    const struct {
        const char* value;
        const char* stored;  // as it appears in the file
    } cases[] = {
        {"plain", "(plain)"},
        {"caf\xC3\xA9 \xE2\x80\xA2", "(caf\xE9 \x80)"},
        {"\xE4\xB8\xAD", "<FEFF4E2D>"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.value);
        test::TempDir dir;
        const fs::path out = dir / "out.pdf";
        ASSERT_EQ(runCommand({toolPath(), "set-info", test::samplePdf().string(), out.string(),
                              "Subject", c.value})
                      .exitCode,
                  0);
        EXPECT_NE(readFile(out).find(std::string("/Subject") + c.stored), std::string::npos);
        EXPECT_EQ(test::pdfinfoField(out, "Subject"), c.value);
    }
}

TEST(SaveToolTest, InPlaceSavesChainPrevToTheLastStartXRef) {
    for (const fs::path& in : {test::samplePdf(), fixtures() / "xref-objstm.pdf"}) {
        SCOPED_TRACE(in.filename().string());
        test::TempDir dir;
        const fs::path doc = dir / "doc.pdf";
        fs::copy_file(in, doc);
        std::string previous = readFile(doc);
        for (const char* title : {"one", "two"}) {
            const long long startXRef = lastNumberAfter(previous, "startxref");
            ASSERT_EQ(
                runCommand({toolPath(), "set-info", doc.string(), doc.string(), "Title", title})
                    .exitCode,
                0);
            const std::string now = readFile(doc);
            ASSERT_GT(now.size(), previous.size());
            EXPECT_EQ(now.compare(0, previous.size(), previous), 0);
            EXPECT_EQ(lastNumberAfter(now, "/Prev"), startXRef);
            EXPECT_TRUE(test::readsWithoutErrors(doc));
            EXPECT_EQ(test::pdfinfoField(doc, "Title"), title);
            previous = now;
        }
    }
}

TEST(SaveToolTest, UnchangedSaveAppendsAnEmptyUpdate) {
    const struct {
        std::vector<std::string> options;
        const char* sectionMark;
    } cases[] = {{{}, "xref\r\n0 1\r\n0000000000 65535 f\r\ntrailer\r\n"},
                 {{"--xref-stream"}, "/Type/XRef"}};
    for (const auto& c : cases) {
        test::TempDir dir;
        const fs::path out = dir / "out.pdf";
        std::vector<std::string> argv = {toolPath(), "save", test::samplePdf().string(),
                                         out.string()};
        argv.insert(argv.end(), c.options.begin(), c.options.end());
        ASSERT_EQ(runCommand(argv).exitCode, 0);
        const std::string before = readFile(test::samplePdf());
        const std::string added = readFile(out).substr(before.size());
        EXPECT_NE(added.find(c.sectionMark), std::string::npos) << added;
        EXPECT_NE(added.find("/ID["), std::string::npos);
        EXPECT_TRUE(test::readsWithoutErrors(out));
    }
}

TEST(SaveToolTest, FullRewriteChecksCleanAndRendersTheSame) {
    for (const fs::path& in : cleanInputs()) {
        SCOPED_TRACE(in.filename().string());
        test::TempDir dir;
        const fs::path out = dir / "full.pdf";
        auto r = runCommand({toolPath(), "save", "--full", in.string(), out.string()});
        ASSERT_EQ(r.exitCode, 0) << r.err;
        const std::string bytes = readFile(out);
        EXPECT_EQ(bytes.compare(0, 5, "%PDF-"), 0);
        EXPECT_NE(bytes.find("0000000000 65535 f\r\n"), std::string::npos);
        // A linearized file is rewritten plain.
        EXPECT_EQ(bytes.find("/Linearized"), std::string::npos);
        EXPECT_TRUE(test::readsWithoutErrors(out));
        ASSERT_EQ(runCommand({"pdftoppm", "-r", "36", "-png", in.string(), (dir / "a").string()})
                      .exitCode,
                  0);
        ASSERT_EQ(runCommand({"pdftoppm", "-r", "36", "-png", out.string(), (dir / "b").string()})
                      .exitCode,
                  0);
        int pages = 0;
        for (const auto& entry : fs::directory_iterator(dir.path())) {
            const std::string name = entry.path().filename().string();
            if (name.rfind("a-", 0) != 0) continue;
            ++pages;
            std::string other = name;  // the same page of "b"
            other[0] = 'b';
            EXPECT_EQ(readFile(entry.path()), readFile(dir / other)) << name;
        }
        EXPECT_GT(pages, 0);
    }
}

// A file size limit (a full disk, as far as the writer can tell) fails the
// save; the document and any existing target keep their bytes and no
// temporary file is left behind.
TEST(SaveToolTest, FailedWriteLeavesFilesAsTheyWere) {
    const struct {
        const char* name;
        bool inPlace;
        std::vector<std::string> options;
    } cases[] = {
        {"in place", true, {}},
        {"copy", false, {}},
        {"full rewrite", false, {"--full"}},
        {"full rewrite in place", true, {"--full"}},
    };
    const std::string original = readFile(test::samplePdf());
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const test::SaveFolder folder(c.inPlace, "old target");
        const fs::path& doc = folder.doc();
        const fs::path& target = folder.target();
        // Room for the copy, not for the update; a rewrite fails earlier.
        const size_t room = c.options.empty() ? original.size() + 40 : 200;
        const std::string limit = "--fsize=" + std::to_string(room);
        std::vector<std::string> argv = {
            "prlimit",    limit,           toolPath(), "set-info",
            doc.string(), target.string(), "Title",    std::string(200, 'x')};
        if (!c.options.empty()) {
            argv = {"prlimit", limit, toolPath(), "save", doc.string(), target.string()};
            argv.insert(argv.end(), c.options.begin(), c.options.end());
        }
        auto r = runCommand(argv);
        EXPECT_NE(r.exitCode, 0);
        EXPECT_NE(r.err.find("failed"), std::string::npos) << r.err;
        EXPECT_EQ(readFile(doc), original);
        if (!c.inPlace) {
            EXPECT_EQ(readFile(target), "old target");
        }
        EXPECT_EQ(folder.files(), c.inPlace ? 1 : 2) << "a temporary file was left behind";
    }
}

TEST(SaveToolTest, ReportsUsageAndUnreadableInput) {
    test::TempDir dir;
    EXPECT_EQ(runCommand({toolPath(), "save", test::samplePdf().string()}).exitCode, 2);
    EXPECT_EQ(runCommand({toolPath(), "set-info", test::samplePdf().string(),
                          (dir / "o.pdf").string(), "Title", "\xFF"})
                  .exitCode,
              2);
    auto r =
        runCommand({toolPath(), "save", (dir / "missing.pdf").string(), (dir / "o.pdf").string()});
    EXPECT_EQ(r.exitCode, 1);
    EXPECT_FALSE(fs::exists(dir / "o.pdf"));
}

}  // namespace
}  // namespace quillon
