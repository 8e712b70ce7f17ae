// `quillon render`: the PNG it writes holds the pixels pdftoppm draws for the
// same page, whatever the row padding of the bitmap (odd widths) and the turn,
// annotations without an appearance stream included, on screen and as printed.

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "support/TestPdf.h"
#include "support/TestSupport.h"

namespace quillon {
namespace {

// Decodes an 8-bit RGB PNG (any row filters) with the standard library of
// Python, independently of the tool's writer, and prints
// "width height" and the pixels as hex.
constexpr const char* kDecodePng = R"(
import sys, zlib, struct
data = open(sys.argv[1], 'rb').read()
assert data[:8] == b'\x89PNG\r\n\x1a\n'
pos, idat, ihdr = 8, b'', None
while pos < len(data):
    n, kind = struct.unpack('>I4s', data[pos:pos + 8])
    body = data[pos + 8:pos + 8 + n]
    assert zlib.crc32(kind + body) == struct.unpack('>I', data[pos + 8 + n:pos + 12 + n])[0]
    if kind == b'IHDR': ihdr = struct.unpack('>IIBBBBB', body)
    if kind == b'IDAT': idat += body
    pos += 12 + n
w, h, depth, colour = ihdr[:4]
assert depth == 8 and colour == 2
raw, stride, out, prev = zlib.decompress(idat), w * 3, bytearray(), bytearray(w * 3)
for y in range(h):
    f, line = raw[y * (stride + 1)], bytearray(raw[y * (stride + 1) + 1:(y + 1) * (stride + 1)])
    for i in range(stride):
        a = line[i - 3] if i >= 3 else 0
        b, c = prev[i], (prev[i - 3] if i >= 3 else 0)
        if f == 1: line[i] = (line[i] + a) & 255
        elif f == 2: line[i] = (line[i] + b) & 255
        elif f == 3: line[i] = (line[i] + (a + b) // 2) & 255
        elif f == 4:
            p = a + b - c
            pa, pb, pc = abs(p - a), abs(p - b), abs(p - c)
            line[i] = (line[i] + (a if pa <= pb and pa <= pc else b if pb <= pc else c)) & 255
    out += line
    prev = line
print(w, h)
print(out.hex())
)";

std::string decoded(const std::filesystem::path& png) {
    const test::CommandResult r = test::runCommand({"python3", "-c", kDecodePng, png.string()});
    EXPECT_EQ(r.exitCode, 0) << r.err;
    return r.out;
}

// Two pages of 101 x 117 points (at 72 dpi a row of 303 bytes, padded to 304
// in the bitmap) with two coloured boxes; page 2 is turned by 90 degrees.
std::string twoPages() {
    const std::string content = "1 0 0 rg 10 10 50 30 re f 0 0 1 rg 40 60 61 40 re f";
    return test::makePdf(
        {"<< /Type /Catalog /Pages 2 0 R >>", "<< /Type /Pages /Kids [3 0 R 5 0 R] /Count 2 >>",
         "<< /Type /Page /Parent 2 0 R /MediaBox [0 0 101 117] "
         "/Contents 4 0 R >>",
         "<< /Length " + std::to_string(content.size()) + " >>\nstream\n" + content + "\nendstream",
         "<< /Type /Page /Parent 2 0 R /MediaBox [0 0 101 117] "
         "/Rotate 90 /Contents 4 0 R >>"});
}

TEST(RenderTool, PngHoldsThePixelsPdftoppmDraws) {
    test::TempDir dir;
    test::writeFile(dir / "page.pdf", twoPages());
    struct Case {
        const char* page;  // 2 is turned by 90 degrees
        const char* zoom;
        const char* dpi;
    };
    for (const Case& c : {Case{"1", "100", "72"}, Case{"2", "150", "108"}}) {
        SCOPED_TRACE(std::string("page ") + c.page + " zoom " + c.zoom);
        const auto ours = dir / "ours.png";
        const test::CommandResult r =
            test::runCommand({test::toolPath(), "render", (dir / "page.pdf").string(), c.page,
                              c.zoom, ours.string()});
        ASSERT_EQ(r.exitCode, 0) << r.err;
        const test::CommandResult oracle =
            test::runCommand({"pdftoppm", "-png", "-singlefile", "-r", c.dpi, "-f", c.page, "-l",
                              c.page, (dir / "page.pdf").string(), (dir / "theirs").string()});
        ASSERT_EQ(oracle.exitCode, 0) << oracle.err;
        const std::string mine = decoded(ours);
        ASSERT_FALSE(mine.empty());
        EXPECT_TRUE(mine == decoded(dir / "theirs.png"));
    }
}

TEST(RenderTool, ARangeWritesAFileAPage) {
    test::TempDir dir;
    const std::string pdf = (dir / "doc.pdf").string();
    test::writeFile(dir / "doc.pdf", twoPages());
    const test::CommandResult r = test::runCommand(
        {test::toolPath(), "render", pdf, "1-2", "100", (dir / "out.png").string()});
    ASSERT_EQ(r.exitCode, 0) << r.err;
    EXPECT_EQ(r.out, "page 1: 101 x 117\npage 2: 117 x 101\n");
    for (const char* name : {"out-1.png", "out-2.png"})
        EXPECT_EQ(test::readFile(dir / name).substr(1, 3), "PNG") << name;
    // Page 2 of the range is the page rendered alone.
    ASSERT_EQ(test::runCommand(
                  {test::toolPath(), "render", pdf, "2", "100", (dir / "alone.png").string()})
                  .exitCode,
              0);
    EXPECT_TRUE(decoded(dir / "out-2.png") == decoded(dir / "alone.png"));

    struct Case {
        const char* pages;
        int exitCode;  // 2: a usage error
    };
    for (const Case& c : {Case{"2-1", 2}, Case{"0-1", 2}, Case{"1-", 2}, Case{"-2", 2},
                          Case{"1-2-3", 2}, Case{"1-3", 1}}) {
        SCOPED_TRACE(c.pages);
        test::TempDir none;
        const test::CommandResult bad = test::runCommand(
            {test::toolPath(), "render", pdf, c.pages, "100", (none / "x.png").string()});
        EXPECT_EQ(bad.exitCode, c.exitCode) << bad.err;
        // A range beyond the document is refused before any page is drawn.
        EXPECT_TRUE(std::filesystem::is_empty(none.path()));
    }
}

// Annotations that have no appearance stream, as older writers leave them:
// a highlight, a square, links with a border (plain, dashed by their border
// style, and one whose empty colour draws no border), a note (whose drawing
// asks its page), all printable, and a square that is not. The last is left
// out of the printed page.
std::string unappearedAnnotations(bool withScreenOnly) {
    return test::annotatedPagePdf(
        withScreenOnly ? "[4 0 R 5 0 R 6 0 R 7 0 R 8 0 R 10 0 R 9 0 R]"
                       : "[4 0 R 5 0 R 6 0 R 7 0 R 8 0 R 10 0 R]",
        {"<< /Type /Annot /Subtype /Highlight /Rect [40 300 200 340] /F 4 /C [1 1 0] "
         "/QuadPoints [40 340 200 340 40 300 200 300] >>",
         "<< /Type /Annot /Subtype /Square /Rect [240 260 360 360] /F 4 /C [0 0 1] /IC [1 0 0] "
         "/BS << /W 4 >> >>",
         "<< /Type /Annot /Subtype /Link /Rect [40 40 360 120] /F 4 /Border [0 0 3] "
         "/C [0 0.6 0] /A << /S /URI /URI (http://127.0.0.1/) >> >>",
         "<< /Type /Annot /Subtype /Link /Rect [40 160 160 220] /F 4 /BS << /W 2 /S /D >> "
         "/C [1 0 0] >>",
         "<< /Type /Annot /Subtype /Link /Rect [200 160 360 220] /F 4 /Border [0 0 2] /C [] >>",
         "<< /Type /Annot /Subtype /Square /Rect [300 10 390 30] /C [0 0 0] /IC [0 1 0] >>",
         "<< /Type /Annot /Subtype /Text /Rect [360 370 380 390] /F 4 /C [1 0.5 0] >>"});
}

TEST(RenderTool, AnnotationsWithoutAppearanceShowWherePdftoppmDrawsThem) {
    test::TempDir dir;
    const auto pdf = dir / "annots.pdf";
    const auto printable = dir / "printable.pdf";
    test::writeFile(pdf, unappearedAnnotations(true));
    test::writeFile(printable, unappearedAnnotations(false));
    auto oracle = [&](const std::filesystem::path& file, const std::string& name,
                      const std::vector<std::string>& options) {
        std::vector<std::string> command{"pdftoppm", "-png", "-singlefile", "-r", "72"};
        command.insert(command.end(), options.begin(), options.end());
        command.push_back(file.string());
        command.push_back((dir / name).string());
        const test::CommandResult r = test::runCommand(command);
        EXPECT_EQ(r.exitCode, 0) << r.err;
        return decoded(dir / (name + ".png"));
    };
    const std::string theirs = oracle(pdf, "theirs", {});
    ASSERT_FALSE(theirs.empty());
    // The fixture shows its marks at all.
    ASSERT_NE(theirs, oracle(pdf, "bare", {"-hide-annotations"}));
    struct Case {
        const char* mode;
        std::string want;  // on paper only what may be printed
    };
    for (const Case& c :
         {Case{"--annotations", theirs}, Case{"--print", oracle(printable, "paper", {})}}) {
        SCOPED_TRACE(c.mode);
        const auto ours = dir / "ours.png";
        const test::CommandResult r = test::runCommand(
            {test::toolPath(), "render", pdf.string(), "1", "100", ours.string(), c.mode});
        ASSERT_EQ(r.exitCode, 0) << r.err;
        EXPECT_TRUE(decoded(ours) == c.want);
    }
}

}  // namespace
}  // namespace quillon
