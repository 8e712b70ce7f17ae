// Rendering through the bytes bridge, checked against pdftoppm.

#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <memory>
#include <string>
#include <vector>

#include "core/base/GString.h"
#include "core/base/GWideString.h"
#include "core/pdf/Object.h"
#include "core/pdf/XRef.h"
#include "document/poppler/BridgedFile.h"
#include "document/poppler/PageRasteriser.h"
#include "document/poppler/PdfEnginePoppler.h"
#include "document/poppler/PopplerDocument.h"
#include "support/Oracles.h"
#include "support/RenderFixtures.h"
#include "support/TestSupport.h"

namespace quillon {
namespace {

namespace fs = std::filesystem;

struct Rgb {
    int width = 0, height = 0;
    std::string pixels;  // red, green, blue
};

// The pipeline's blue-green-red rows, padded to 4, as packed RGB.
Rgb toRgb(const RenderedBitmap& b) {
    Rgb out{b.getWidth(), b.getHeight(), {}};
    for (int y = 0; y < b.getHeight(); ++y) {
        const unsigned char* row = b.getData() + static_cast<size_t>(y) * b.getRowSize();
        for (int x = 0; x < b.getWidth(); ++x) {
            out.pixels += static_cast<char>(row[3 * x + 2]);
            out.pixels += static_cast<char>(row[3 * x + 1]);
            out.pixels += static_cast<char>(row[3 * x]);
        }
    }
    return out;
}

// pdftoppm's binary PPM of one page.
Rgb oracle(const fs::path& pdf, int page, int dpi) {
    const test::PpmImage ppm = test::pdftoppmPage(pdf, page, dpi, {"-hide-annotations"});
    EXPECT_EQ(ppm.run.exitCode, 0) << ppm.run.err;
    return {ppm.width, ppm.height, ppm.pixels};
}

// The colour at (x, y) of a bitmap, as 0xRRGGBB.
uint32_t pixelAt(const RenderedBitmap& b, int x, int y) {
    const unsigned char* p = b.getData() + static_cast<size_t>(y) * b.getRowSize() + 3 * x;
    return (uint32_t{p[2]} << 16) | (uint32_t{p[1]} << 8) | p[0];
}

class RenderTest : public ::testing::Test {
  protected:
    void SetUp() override {
        if (test::renderFixtures().empty()) GTEST_SKIP() << "fixtures could not be made";
    }
    fs::path fixture(const char* name) { return test::renderFixtures() / name; }
    test::TempDir tmp_;
};

TEST_F(RenderTest, Zoom100IsPixelEqualToTheOracleAt72Dpi) {
    struct Case {
        const char* file;
        int page;
    };
    for (const Case& c :
         {Case{"text.pdf", 1}, Case{"text.pdf", 2}, Case{"rotated.pdf", 1}, Case{"link.pdf", 1}}) {
        SCOPED_TRACE(std::string(c.file) + " page " + std::to_string(c.page));
        BridgedFile file;
        ASSERT_TRUE(file.open(fixture(c.file).string())) << file.error();
        PageRasteriser r(file.bridge());
        std::unique_ptr<RenderedBitmap> bmp(r.render(c.page, 100, 0, nullptr, nullptr, nullptr));
        ASSERT_TRUE(bmp);
        EXPECT_EQ(bmp->getRowSize() % 4, 0);
        EXPECT_GE(bmp->getRowSize(), 3 * bmp->getWidth());
        const Rgb ours = toRgb(*bmp);
        const Rgb theirs = oracle(fixture(c.file), c.page, 72);
        ASSERT_EQ(ours.width, theirs.width);
        ASSERT_EQ(ours.height, theirs.height);
        EXPECT_TRUE(ours.pixels == theirs.pixels);
    }
}

// The first page of every fetched real-world document (tests/realworld)
// renders as pdftoppm renders it; skipped when none were fetched.
TEST_F(RenderTest, RealWorldFirstPagesArePixelEqualToTheOracle) {
    const auto files = test::realWorldFiles("");
    if (files.empty()) GTEST_SKIP() << "no PDF files in " << test::realWorldDir();
    for (const fs::path& pdf : files) {
        SCOPED_TRACE(pdf.filename().string());
        BridgedFile file;
        ASSERT_TRUE(file.open(pdf.string())) << file.error();
        PageRasteriser r(file.bridge());
        std::unique_ptr<RenderedBitmap> bmp(r.render(1, 100, 0, nullptr, nullptr, nullptr));
        ASSERT_TRUE(bmp);
        const Rgb ours = toRgb(*bmp);
        const Rgb theirs = oracle(pdf, 1, 72);
        ASSERT_EQ(ours.width, theirs.width);
        ASSERT_EQ(ours.height, theirs.height);
        EXPECT_TRUE(ours.pixels == theirs.pixels);
    }
}

TEST_F(RenderTest, ZoomScalesAndRotationTurnsTheBitmap) {
    struct Case {
        double zoom;
        int rotation;
        int width, height;
    };
    const Case cases[] = {
        {100, 0, 612, 792},   {100, 90, 792, 612},  {100, 180, 612, 792}, {100, 270, 792, 612},
        {100, -90, 792, 612}, {100, 450, 792, 612}, {200, 0, 1224, 1584}, {50, 90, 396, 306},
    };
    BridgedFile file;
    ASSERT_TRUE(file.open(fixture("text.pdf").string())) << file.error();
    PageRasteriser r(file.bridge());
    for (const Case& c : cases) {
        SCOPED_TRACE("zoom " + std::to_string(c.zoom) + " rotation " + std::to_string(c.rotation));
        std::unique_ptr<RenderedBitmap> bmp(
            r.render(1, c.zoom, c.rotation, nullptr, nullptr, nullptr));
        ASSERT_TRUE(bmp);
        EXPECT_EQ(bmp->getWidth(), c.width);
        EXPECT_EQ(bmp->getHeight(), c.height);
    }
    // A page turned by its own /Rotate is laid out turned.
    BridgedFile rotated;
    ASSERT_TRUE(rotated.open(fixture("rotated.pdf").string()));
    PageRasteriser rr(rotated.bridge());
    std::unique_ptr<RenderedBitmap> bmp(rr.render(1, 100, 0, nullptr, nullptr, nullptr));
    ASSERT_TRUE(bmp);
    EXPECT_EQ(bmp->getWidth(), 792);
    EXPECT_EQ(bmp->getHeight(), 612);
}

TEST_F(RenderTest, AnEditThroughTheObjectModelShowsOnTheNextRender) {
    BridgedFile file;
    ASSERT_TRUE(file.open(fixture("text.pdf").string())) << file.error();
    PageRasteriser r(file.bridge());
    std::unique_ptr<RenderedBitmap> before(r.render(1, 100, 0, nullptr, nullptr, nullptr));
    ASSERT_TRUE(before);
    // Rendering again without an edit reads the same image.
    std::unique_ptr<RenderedBitmap> again(r.render(1, 100, 0, nullptr, nullptr, nullptr));
    EXPECT_EQ(file.bridge()->rebuildCount(), 1);
    EXPECT_EQ(pixelAt(*before, 150, 592), 0xFFFFFFu);

    // A blue square at (100, 100)-(300, 300) in place of page 1's content.
    XRef* xref = file.xref();
    ObjSlot catalog;
    xref->getCatalog(catalog.out());
    ObjSlot pages, kids, page;
    catalog->dictGet("Pages", pages.out());
    pages->dictGet("Kids", kids.out());
    kids->arrayGet(0, page.out());
    ASSERT_TRUE(page->isDict());
    const char content[] = "0 0 1 rg 100 100 200 200 re f";
    Stream* s = xref->makeStream(content, static_cast<int>(std::strlen(content)), nullptr, 0);
    ASSERT_TRUE(s);
    Object* stm = Object::makeStream(nullptr, s, true, xref);
    page->dictSet("Contents", Object::makeRef(nullptr, stm->getObjNum(), 0, xref));

    std::unique_ptr<RenderedBitmap> after(r.render(1, 100, 0, nullptr, nullptr, nullptr));
    ASSERT_TRUE(after);
    EXPECT_EQ(file.bridge()->rebuildCount(), 2);
    // Bitmap rows run top-down: user y 200 is row 792 - 200.
    EXPECT_EQ(pixelAt(*after, 150, 592), 0x0000FFu);
    EXPECT_EQ(pixelAt(*after, 50, 592), 0xFFFFFFu);
    // Page 2 and the page count are untouched by the edit.
    EXPECT_EQ(file.bridge()->getNumPages(), 2);
}

TEST_F(RenderTest, HostileContentGivesBoundedWork) {
    BridgedFile file;
    ASSERT_TRUE(file.open(fixture("hostile.pdf").string())) << file.error();
    PageRasteriser r(file.bridge());
    // A form that draws itself: its first level still paints the square.
    std::unique_ptr<RenderedBitmap> form(r.render(1, 100, 0, nullptr, nullptr, nullptr));
    ASSERT_TRUE(form);
    EXPECT_EQ(pixelAt(*form, 30, 200 - 30), 0x0000FFu);
    // An image that claims 100000 x 100000 samples but holds 64 bytes.
    std::unique_ptr<RenderedBitmap> image(r.render(2, 100, 0, nullptr, nullptr, nullptr));
    ASSERT_TRUE(image);
    EXPECT_EQ(image->getWidth(), 200);
    // A 200-inch page: small at 1 %, refused where the bitmap would be huge.
    struct Case {
        double zoom;
        bool made;
    };
    for (const Case& c : {Case{1, true}, Case{100, false}, Case{1e9, false}, Case{0, false},
                          Case{-100, false}, Case{NAN, false}, Case{INFINITY, false}}) {
        SCOPED_TRACE(c.zoom);
        std::unique_ptr<RenderedBitmap> big(r.render(3, c.zoom, 0, nullptr, nullptr, nullptr));
        EXPECT_EQ(static_cast<bool>(big), c.made);
    }
    EXPECT_FALSE(r.render(0, 100, 0, nullptr, nullptr, nullptr));
    EXPECT_FALSE(r.render(4, 100, 0, nullptr, nullptr, nullptr));
}

TEST_F(RenderTest, AnAbortedRenderStillGivesItsBitmap) {
    BridgedFile file;
    ASSERT_TRUE(file.open(fixture("text.pdf").string()));
    PageRasteriser r(file.bridge());
    int polls = 0;
    auto abort = [](void* data) {
        ++*static_cast<int*>(data);
        return true;
    };
    std::unique_ptr<RenderedBitmap> bmp(r.render(1, 100, 0, abort, &polls, nullptr));
    ASSERT_TRUE(bmp);
    EXPECT_GT(polls, 0);
    EXPECT_EQ(bmp->getWidth(), 612);
}

TEST_F(RenderTest, ToolWritesAPngOfThePage) {
    struct Case {
        std::vector<std::string> args;
        int exitCode;
        std::string out;
    };
    const std::string pdf = fixture("text.pdf").string();
    const std::string png = (tmp_.path() / "page.png").string();
    const Case cases[] = {
        {{"render", pdf, "1", "100", png}, 0, "612 x 792\n"},
        {{"render", pdf, "2", "50", png, "--rotate", "90"}, 0, "396 x 306\n"},
        {{"render", pdf, "3", "100", png}, 1, ""},
        {{"render", fixture("hostile.pdf").string(), "3", "100", png}, 1, ""},
        {{"render", pdf, "1", "0", png}, 2, ""},
        {{"render", pdf, "1", png}, 2, ""},
        {{"render", pdf, "1", "100", png, "--rotate"}, 2, ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.args[2] + " " + c.args[3]);
        std::vector<std::string> argv{test::toolPath()};
        argv.insert(argv.end(), c.args.begin(), c.args.end());
        test::CommandResult r = test::runCommand(argv);
        EXPECT_EQ(r.exitCode, c.exitCode) << r.err;
        EXPECT_EQ(r.out, c.out);
    }
    // The PNG holds the page: its header and the size in IHDR.
    const std::string bytes = test::readFile(png);
    ASSERT_GT(bytes.size(), 24u);
    EXPECT_EQ(bytes.substr(0, 8), std::string("\x89PNG\r\n\x1a\n", 8));
    EXPECT_EQ(bytes.substr(16, 8), std::string("\0\0\x01\x8c\0\0\x01\x32", 8));
}

// ---- The engine over our document class -----------------------------------

std::u16string wide(const std::string& s) {
    return std::u16string(s.begin(), s.end());
}

TEST_F(RenderTest, EngineAnswersPagesLinksAndRenders) {
    PdfEnginePoppler engine;
    ASSERT_TRUE(engine.load(wide(fixture("link.pdf").string()).c_str(), nullptr, nullptr));
    EXPECT_EQ(engine.getPageCount(), 1);
    EXPECT_FALSE(engine.validPageNo(0));
    EXPECT_TRUE(engine.validPageNo(1));
    EXPECT_FALSE(engine.validPageNo(2));
    EXPECT_DOUBLE_EQ(engine.getPageSize(1).width, 612);
    EXPECT_DOUBLE_EQ(engine.getPageSize(1).height, 792);
    EXPECT_EQ(engine.getLinkCount(1), 1);
    ASSERT_TRUE(engine.getLinkType(1, 0));
    EXPECT_STREQ(engine.getLinkType(1, 0), "linkActionUri");
    EXPECT_EQ(engine.getLinkType(1, 1), nullptr);
    EXPECT_EQ(engine.getLinkType(1, -1), nullptr);
    std::unique_ptr<RenderedBitmap> bmp(engine.renderBitmap(1, 100, 90, nullptr, nullptr, nullptr));
    ASSERT_TRUE(bmp);
    EXPECT_EQ(bmp->getWidth(), 792);
    EXPECT_EQ(bmp->getHeight(), 612);

    PdfEnginePoppler text;
    ASSERT_TRUE(text.load(wide(fixture("text.pdf").string()).c_str(), nullptr, nullptr));
    EXPECT_EQ(text.getLinkCount(1), 0);
    EXPECT_EQ(text.getLinkType(1, 0), nullptr);
}

TEST_F(RenderTest, EngineRefusesAStreamWithoutData) {
    PdfEnginePoppler engine;
    EXPECT_FALSE(engine.loadStream(nullptr, nullptr, nullptr));
    EXPECT_EQ(engine.getDoc(), nullptr);
    EXPECT_EQ(engine.getPageCount(), 0);
    EXPECT_FALSE(engine.renderBitmap(1, 100, 0, nullptr, nullptr, nullptr));
}

TEST(RotationHelpers, NormaliseIntoOneTurn) {
    struct Case {
        int in, out;
        bool valid;
    };
    for (const Case& c :
         {Case{0, 0, true}, Case{90, 90, true}, Case{-90, 270, true}, Case{450, 90, true},
          Case{720, 0, true}, Case{45, 45, false}, Case{-1, 359, false}}) {
        EXPECT_EQ(normalizeRotation(c.in), c.out) << c.in;
        EXPECT_EQ(isValidRotation(c.in), c.valid) << c.in;
    }
}

}  // namespace
}  // namespace quillon
