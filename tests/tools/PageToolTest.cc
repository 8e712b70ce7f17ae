// `quillon pages`, `watermark`, `stamp` and `gray`: each edit saved as an
// incremental update (or rewritten whole with --full), checked with qpdf,
// pdfinfo, pdftotext and pdftoppm; over the real-world documents and their
// object-stream, linearized and encrypted forms; and on hostile input a clear
// message, no hang, and no file written.

#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

#include "support/Oracles.h"
#include "support/TestPdf.h"
#include "support/TestSupport.h"

namespace quillon {
namespace {

namespace fs = std::filesystem;
using test::readFile;
using test::runCommand;
using test::toolPath;

// A 4 x 2 PNG of one colour, written by hand.
std::string redPng() {
    // Python writes a 4 x 2 PNG with colour type 2 (RGB, eight bits), each row a zero filter byte
    // followed by four pixels. It goes to standard output and comes back as the command's output
    // bytes.
    return test::runCommand({"python3", "-c",
                             "import zlib,struct,sys\n"
                             "w,h=4,2\n"
                             "raw=b''.join(b'\\x00'+bytes([255,0,0]*w) for _ in range(h))\n"
                             "def ch(t,d): return struct.pack('>I',len(d))+t+d+"
                             "struct.pack('>I',zlib.crc32(t+d))\n"
                             "sys.stdout.buffer.write(b'\\x89PNG\\r\\n\\x1a\\n'+ch(b'IHDR',"
                             "struct.pack('>IIBBBBB',w,h,8,2,0,0,0))+ch(b'IDAT',zlib.compress(raw))"
                             "+ch(b'IEND',b''))"})
        .out;
}

TEST(PageToolTest, PageTreeEditsSaveIncrementallyAndCheckClean) {
    test::TempDir dir;
    const fs::path in = dir / "in.pdf";
    // The numbers given to flatPdf come back as the page widths that pdfinfoPageWidths reports.
    const std::string original = test::flatPdf({101, 102, 103});
    test::writeFile(in, original);
    test::writeFile(dir / "other.pdf", test::flatPdf({201, 202, 203}));
    test::writeFile(dir / "red.png", redPng());
    struct Case {
        std::vector<std::string> args;
        std::vector<int> widths;
    };
    // Worked results for the three pages 101, 102, 103: deleting 2-3 leaves {101}. A range of 1-9
    // reaching past the end also leaves page 101. A blank page 400 wide inserted at 2 lands
    // between 101 and 102, and position 9 appends a page 612 wide. Copying page 3 to 1 puts 103
    // first. Importing pages 2-3 of the other file at 2 gives {101, 202, 203, 102, 103}. The
    // 4-pixel-wide picture with 10 gives a page 40 wide.
    const Case cases[] = {
        {{"--delete", "2-3"}, {101}},
        {{"--delete", "1-9"}, {101}},
        {{"--insert-blank", "2", "400", "500"}, {101, 400, 102, 103}},
        {{"--insert-blank", "9"}, {101, 102, 103, 612}},
        {{"--copy", "3", "1"}, {103, 101, 102, 103}},
        {{"--import", (dir / "other.pdf").string(), "2-3", "2"}, {101, 202, 203, 102, 103}},
        {{"--image-page", (dir / "red.png").string(), "4", "10"}, {101, 102, 103, 40}},
    };
    for (const Case& k : cases) {
        SCOPED_TRACE(k.args[0]);
        for (bool full : {false, true}) {
            const fs::path out = dir / "out.pdf";
            std::vector<std::string> argv = {toolPath(), "pages", in.string(), out.string()};
            argv.insert(argv.end(), k.args.begin(), k.args.end());
            if (full) argv.push_back("--full");
            const auto r = runCommand(argv);
            ASSERT_EQ(r.exitCode, 0) << r.err;
            EXPECT_TRUE(test::qpdfChecksClean(out));
            // An incremental update keeps the input's bytes as an exact prefix; --full rewrites
            // the file, so the prefix must not match.
            EXPECT_EQ(readFile(out).compare(0, original.size(), original) == 0, !full);
            EXPECT_EQ(test::pdfinfoPageWidths(out), k.widths);
        }
    }
}

// Pages imported from a document that needs a password: it is asked for on
// standard input, as the edited document's is, and the end of the input
// cancels the import.
TEST(PageToolTest, AnImportedDocumentsPasswordIsAskedOnStandardInput) {
    test::TempDir dir;
    const fs::path in = dir / "in.pdf";
    test::writeFile(in, test::flatPdf({101, 102}));
    test::writeFile(dir / "plain.pdf", test::flatPdf({201, 202}));
    const fs::path locked = dir / "locked.pdf";
    ASSERT_EQ(test::qpdfEncrypt(dir / "plain.pdf", locked, {"user", "owner", "128", "--use-aes=y"})
                  .exitCode,
              0);
    const fs::path out = dir / "out.pdf";
    const std::vector<std::string> argv = {toolPath(), "pages",         in.string(), out.string(),
                                           "--import", locked.string(), "2-2",       "2"};
    // No standard input is given, so the password prompt meets end of input and the import is
    // cancelled without writing the output.
    const auto cancelled = runCommand(argv);
    EXPECT_EQ(cancelled.exitCode, 1) << cancelled.err;
    EXPECT_FALSE(fs::exists(out));
    const auto answered = runCommand(argv, "user\n");
    ASSERT_EQ(answered.exitCode, 0) << answered.err;
    // Page 2 of the locked file is imported at position 2, so the result is {101, 202, 102}.
    EXPECT_EQ(test::pdfinfoPageWidths(out), (std::vector<int>{101, 202, 102}));
}

TEST(PageToolTest, BadRequestsWriteNothing) {
    test::TempDir dir;
    const fs::path in = dir / "in.pdf";
    test::writeFile(in, test::flatPdf({101, 102}));
    test::writeFile(dir / "damaged.pdf", "%PDF-1.4\nnot a document\n");
    test::writeFile(dir / "straddle.pdf", test::flatPdf({201}, {}, "/Straddle 1"));
    struct Case {
        std::vector<std::string> args;
        int exitCode;
        const char* says;
    };
    // The first argument names the subcommand, and the rest go after the input and output paths.
    // The file damaged.pdf serves both as a broken document and as a picture that is not one. With
    // gray, any extra positional argument is a usage error.
    const Case cases[] = {
        {{"pages", "--delete", "x"}, 2, "usage"},
        {{"pages", "--copy", "7", "1"}, 1, "no page 7"},
        {{"pages", "--import", (dir / "damaged.pdf").string(), "1-1", "1"}, 1, "damaged.pdf"},
        {{"pages", "--import", (dir / "straddle.pdf").string(), "1-1", "1"}, 1, "straddle"},
        {{"pages", "--image-page", (dir / "damaged.pdf").string(), "1"}, 1, "no picture"},
        {{"watermark", "TEXT", "--pages", "2-5"}, 1, "not in the document"},
        {{"gray", "--pages", "2-5"}, 1, "not in the document"},
        {{"gray", "extra"}, 2, "usage"},
        {{"gray", (dir / "damaged.pdf").string()}, 2, "usage"},
        {{"stamp", (dir / "damaged.pdf").string(), "--page", "1", "--at", "0", "0", "--size", "1",
          "1"},
         1,
         "no picture"},
    };
    for (const Case& k : cases) {
        SCOPED_TRACE(k.args[1]);
        const fs::path out = dir / "out.pdf";
        std::vector<std::string> argv = {toolPath(), k.args[0], in.string(), out.string()};
        argv.insert(argv.end(), k.args.begin() + 1, k.args.end());
        const auto r = runCommand(argv);
        EXPECT_EQ(r.exitCode, k.exitCode) << r.err;
        EXPECT_NE(r.err.find(k.says), std::string::npos) << r.err;
        // Every refused request must leave no output file behind.
        EXPECT_FALSE(fs::exists(out));
    }
}

TEST(PageToolTest, WatermarkAndStampShowOnThePage) {
    test::TempDir dir;
    const fs::path in = dir / "in.pdf";
    const std::string original = test::flatPdf({200, 200});
    test::writeFile(in, original);
    test::writeFile(dir / "red.png", redPng());
    const fs::path marked = dir / "marked.pdf";
    auto r = runCommand({toolPath(), "watermark", in.string(), marked.string(),
                         "\xE6\x9C\xBA\xE5\xAF\x86 Secret", "--pages", "2-2", "--opacity", "60"});
    ASSERT_EQ(r.exitCode, 0) << r.err;
    EXPECT_TRUE(test::qpdfChecksClean(marked));
    // The input's bytes must still be the prefix of the marked file, so the watermark was saved as
    // an incremental update.
    EXPECT_EQ(readFile(marked).compare(0, original.size(), original), 0);
    EXPECT_EQ(test::pdftotext(marked, {"-f", "1", "-l", "1"}).out.find("Secret"),
              std::string::npos);
    EXPECT_NE(
        test::pdftotext(marked, {"-f", "2", "-l", "2"}).out.find("\xE6\x9C\xBA\xE5\xAF\x86 Secret"),
        std::string::npos);

    const fs::path stamped = dir / "stamped.pdf";
    r = runCommand({toolPath(), "stamp", in.string(), stamped.string(), (dir / "red.png").string(),
                    "--page", "1", "--at", "20", "30", "--size", "40", "20"});
    ASSERT_EQ(r.exitCode, 0) << r.err;
    EXPECT_TRUE(test::qpdfChecksClean(stamped));
    const test::PpmImage shown = test::pdftoppmPage(stamped, 1, 72);
    ASSERT_EQ(shown.height, 300);
    // pdftoppm rows run top to bottom, so yUp counts from the page's foot. For yUp 40 the row is
    // 300 - 1 - 40 = 259, and each pixel takes three bytes.
    auto at = [&](int x, int yUp) {
        const size_t i = 3 * (static_cast<size_t>(300 - 1 - yUp) * shown.width + x);
        return shown.pixels.substr(i, 3);
    };
    // At 72 per inch one pixel is one point. The stamp at (20, 30), 40 by 20 in size, covers x 20
    // to 60 and y 30 to 50, so (40, 40) is inside and red, while (70, 40) is outside and white.
    EXPECT_EQ(at(40, 40), std::string("\xFF\x00\x00", 3));
    EXPECT_EQ(at(70, 40), std::string("\xFF\xFF\xFF", 3));
}

TEST(PageToolTest, GrayTurnsTheChosenPagesGray) {
    test::TempDir dir;
    const fs::path in = dir / "in.pdf";
    const std::string content = "1 0 0 rg 10 10 100 50 re f 0 0 1 RG 5 w 0 0 m 200 100 l S";
    // Both pages use content stream 5, drawing a red filled rectangle and a blue line.
    const std::string original = test::makePdf({
        "<< /Type /Catalog /Pages 2 0 R >>",
        "<< /Type /Pages /Kids [3 0 R 4 0 R] /Count 2 /MediaBox [0 0 200 100] >>",
        "<< /Type /Page /Parent 2 0 R /Contents 5 0 R >>",
        "<< /Type /Page /Parent 2 0 R /Contents 5 0 R >>",
        "<< /Length " + std::to_string(content.size()) + " >>\nstream\n" + content + "\nendstream",
    });
    test::writeFile(in, original);
    auto gray = [](const test::PpmImage& img) {
        // An image counts as gray only if every pixel has equal red, green and blue and the image
        // is not empty.
        for (size_t i = 0; i + 2 < img.pixels.size(); i += 3)
            if (img.pixels[i] != img.pixels[i + 1] || img.pixels[i] != img.pixels[i + 2])
                return false;
        return img.width > 0;
    };
    for (bool full : {false, true}) {
        SCOPED_TRACE(full ? "full" : "incremental");
        const fs::path out = dir / "out.pdf";
        std::vector<std::string> argv = {toolPath(),   "gray",    in.string(),
                                         out.string(), "--pages", "2"};
        if (full) argv.push_back("--full");
        const auto r = runCommand(argv);
        ASSERT_EQ(r.exitCode, 0) << r.err;
        EXPECT_TRUE(test::qpdfChecksClean(out));
        EXPECT_EQ(readFile(out).compare(0, original.size(), original) == 0, !full);
        // Page 1 must keep its colours although it shares content stream 5 with page 2, so graying
        // page 2 may not alter object 5 itself.
        EXPECT_FALSE(gray(test::pdftoppmPage(out, 1, 36))) << "page 1 keeps its colours";
        EXPECT_TRUE(gray(test::pdftoppmPage(out, 2, 36)));
        if (!full) {
            // The second page, its new content stream and the information
            // dictionary with the modification date, nothing else.
            const std::vector<int> written = test::qpdfObjectsFrom(out, original.size());
            EXPECT_EQ(written, (std::vector<int>{4, 6, 7}));
        }
    }
}

TEST(PageToolTest, HostilePageTreesEndWithoutHanging) {
    test::TempDir dir;
    struct Case {
        const char* name;
        std::vector<std::string> objects;
    };
    // The cases are a page tree that lists itself among its kids, two page-tree nodes that are
    // each other's parent, and a /Count of 2147483647 over two kids.
    const Case cases[] = {
        {"kids loop",
         {"<< /Type /Catalog /Pages 2 0 R >>", "<< /Type /Pages /Kids [3 0 R 2 0 R] /Count 2 >>",
          "<< /Type /Page /Parent 2 0 R >>"}},
        {"parent loop",
         {"<< /Type /Catalog /Pages 2 0 R >>",
          "<< /Type /Pages /Kids [3 0 R 4 0 R] /Count 2 /Parent 5 0 R >>",
          "<< /Type /Page /Parent 2 0 R >>", "<< /Type /Page /Parent 2 0 R >>",
          "<< /Type /Pages /Kids [2 0 R] /Count 2 /Parent 2 0 R >>"}},
        {"huge count",
         {"<< /Type /Catalog /Pages 2 0 R >>",
          "<< /Type /Pages /Kids [3 0 R 4 0 R] /Count 2147483647 >>",
          "<< /Type /Page /Parent 2 0 R >>", "<< /Type /Page /Parent 2 0 R >>"}},
    };
    for (const Case& k : cases) {
        SCOPED_TRACE(k.name);
        const fs::path in = dir / "in.pdf";
        test::writeFile(in, test::makePdf(k.objects));
        for (const std::vector<std::string>& op :
             {std::vector<std::string>{"pages", "--delete", "1"},
              std::vector<std::string>{"pages", "--insert-blank", "1"},
              std::vector<std::string>{"watermark", "X"}, std::vector<std::string>{"gray"}}) {
            const fs::path out = dir / "out.pdf";
            // Removing the output first keeps a file from an earlier operation from deciding the
            // check on this one.
            fs::remove(out);
            std::vector<std::string> argv = {toolPath(), op[0], in.string(), out.string()};
            argv.insert(argv.end(), op.begin() + 1, op.end());
            const auto r = runCommand(argv);
            // Either the edit succeeds and qpdf can count the pages of the result, or it fails
            // with exit 1 and writes nothing.
            EXPECT_TRUE(r.exitCode == 0 || r.exitCode == 1) << r.err;
            if (r.exitCode == 0)
                EXPECT_EQ(test::runCommand({"qpdf", "--show-npages", out.string()}).exitCode, 0);
            else
                EXPECT_FALSE(fs::exists(out));
        }
    }
}

class RealWorldPageToolTest : public ::testing::TestWithParam<const char*> {};

TEST_P(RealWorldPageToolTest, ImportDeleteWatermarkAndGrayOpenEverywhere) {
    const auto files = test::realWorldFiles(GetParam());
    if (files.empty()) GTEST_SKIP() << "no PDF files in " << test::realWorldDir();
    // A parameter starting with "encrypted" selects the encrypted set, whose files open with user
    // password "u".
    const bool encrypted = std::string(GetParam()).rfind("encrypted", 0) == 0;
    // Encrypted files open with their user password, typed at the prompt.
    const std::string password = encrypted ? "u" : "";
    const std::string typed = encrypted ? "u\n" : "";
    test::TempDir dir;
    // The first file of the plain set is the source of the pages imported into every document.
    const fs::path other = test::realWorldFiles("").front();
    // A few documents of each form are enough to meet every layout; all of
    // them would take minutes.
    const size_t kFiles = 3;
    for (size_t f = 0; f < files.size() && f < kFiles; ++f) {
        const fs::path& file = files[f];
        SCOPED_TRACE(file.filename().string());
        const int pages = static_cast<int>(test::pdfinfoPageWidths(file, password).size());
        ASSERT_GT(pages, 0);
        const fs::path imported = dir / "imported.pdf";
        const fs::path deleted = dir / "deleted.pdf";
        const fs::path marked = dir / "marked.pdf";
        const fs::path grayed = dir / "grayed.pdf";
        struct Step {
            std::vector<std::string> argv;
            fs::path out;
            int pages;
        };
        // Expected page counts: importing pages 1-2 adds two, deleting page 2 removes one, and
        // watermark and gray keep the count.
        const Step steps[] = {
            {{toolPath(), "pages", file.string(), imported.string(), "--import", other.string(),
              "1-2", "2"},
             imported,
             pages + 2},
            {{toolPath(), "pages", file.string(), deleted.string(), "--delete", "2"},
             deleted,
             pages - 1},
            {{toolPath(), "watermark", file.string(), marked.string(), "Quillon", "--pages", "1-2"},
             marked,
             pages},
            {{toolPath(), "gray", file.string(), grayed.string(), "--pages", "1-2"}, grayed, pages},
        };
        for (const Step& s : steps) {
            SCOPED_TRACE(s.argv[1]);
            const auto r = runCommand(s.argv, typed);
            // A one-page document makes the delete step expect 0 pages, and the tool must refuse
            // that deletion with exit 1.
            if (s.pages == 0) {
                // The one page of a document stays.
                EXPECT_EQ(r.exitCode, 1) << r.err;
                continue;
            }
            ASSERT_EQ(r.exitCode, 0) << r.err;
            const auto check = test::qpdfCheck(s.out, password);
            const std::string said = check.out + check.err;
            EXPECT_EQ(said.find("damaged"), std::string::npos) << said;
            EXPECT_EQ(static_cast<int>(test::pdfinfoPageWidths(s.out, password).size()), s.pages);
            EXPECT_EQ(test::pdftoppmPage(s.out, 1, 20,
                                         encrypted ? std::vector<std::string>{"-upw", "u"}
                                                   : std::vector<std::string>{})
                          .run.exitCode,
                      0);
        }
        // Page 1 of the watermarked file must show the watermark text; for files that are not
        // encrypted, an empty -upw is passed.
        const auto text = test::pdftotext(marked, {"-f", "1", "-l", "1", "-upw", password});
        EXPECT_NE(text.out.find("Quillon"), std::string::npos);
    }
}

INSTANTIATE_TEST_SUITE_P(Variants, RealWorldPageToolTest,
                         ::testing::Values("", "objstm", "linearized", "encrypted"),
                         [](const auto& info) {
                             // Test names may not be empty, so the plain set is named "original".
                             return std::string(*info.param ? info.param : "original");
                         });

}  // namespace
}  // namespace quillon
