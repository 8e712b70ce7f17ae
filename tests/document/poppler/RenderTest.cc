// Rendering our pages through the engine, checked against pdftoppm.

#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <memory>
#include <string>
#include <vector>

#include "core/base/GString.h"
#include "core/pdf/Object.h"
#include "core/pdf/VirtualMemStream.h"
#include "core/pdf/XRef.h"
#include "document/Catalog.h"
#include "document/PDFDoc.h"
#include "document/Page.h"
#include "document/PdfDocEngine.h"
#include "document/poppler/EngineStartup.h"
#include "document/poppler/PageBridge.h"
#include "document/poppler/PageRasteriser.h"
#include "document/poppler/PopplerDocument.h"
#include "support/Oracles.h"
#include "support/RenderFixtures.h"
#include "support/RenderedPixels.h"
#include "support/TestPdf.h"
#include "support/TestSupport.h"

namespace quillon {
namespace {

namespace fs = std::filesystem;
using test::oracleRgb;
using test::pixelAt;
using test::Rgb;
using test::toRgb;

class RenderTest : public ::testing::Test {
  protected:
    void SetUp() override {
        if (test::renderFixtures().empty()) GTEST_SKIP() << "fixtures could not be made";
    }
    fs::path fixture(const char* name) { return test::renderFixtures() / name; }
    // The engine over a fixture; fails the test when it does not load.
    std::unique_ptr<PdfDocEngine> engine(const fs::path& pdf) {
        std::unique_ptr<PdfDocEngine> e = test::loadEngine(pdf);
        EXPECT_TRUE(e) << pdf;
        return e;
    }
    RenderedBitmap* render(PdfDocEngine& e, int page, double zoom = 100, int rotation = 0) {
        return e.renderBitmap(page, zoom, rotation, nullptr, nullptr, nullptr);
    }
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
        auto e = engine(fixture(c.file));
        ASSERT_TRUE(e);
        std::unique_ptr<RenderedBitmap> bmp(render(*e, c.page));
        ASSERT_TRUE(bmp);
        EXPECT_EQ(bmp->getRowSize() % 4, 0);
        EXPECT_GE(bmp->getRowSize(), 3 * bmp->getWidth());
        const Rgb ours = toRgb(*bmp);
        const Rgb theirs = oracleRgb(fixture(c.file), c.page, 72, {"-hide-annotations"});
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
        auto e = engine(pdf);
        ASSERT_TRUE(e);
        std::unique_ptr<RenderedBitmap> bmp(render(*e, 1));
        ASSERT_TRUE(bmp);
        const Rgb ours = toRgb(*bmp);
        const Rgb theirs = oracleRgb(pdf, 1, 72, {"-hide-annotations"});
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
    auto e = engine(fixture("text.pdf"));
    ASSERT_TRUE(e);
    for (const Case& c : cases) {
        SCOPED_TRACE("zoom " + std::to_string(c.zoom) + " rotation " + std::to_string(c.rotation));
        std::unique_ptr<RenderedBitmap> bmp(render(*e, 1, c.zoom, c.rotation));
        ASSERT_TRUE(bmp);
        EXPECT_EQ(bmp->getWidth(), c.width);
        EXPECT_EQ(bmp->getHeight(), c.height);
    }
    // A page turned by its own /Rotate is laid out turned.
    auto rotated = engine(fixture("rotated.pdf"));
    ASSERT_TRUE(rotated);
    std::unique_ptr<RenderedBitmap> bmp(render(*rotated, 1));
    ASSERT_TRUE(bmp);
    EXPECT_EQ(bmp->getWidth(), 792);
    EXPECT_EQ(bmp->getHeight(), 612);
}

// Replaces the contents of the page with a square of the colour (r g b) over
// (100, 100)-(300, 300).
void paintSquare(XRef* xref, Page* page, const char* rgb) {
    const std::string content = std::string(rgb) + " rg 100 100 200 200 re f";
    Stream* s = xref->makeStream(content.data(), static_cast<int>(content.size()), nullptr, 0);
    ASSERT_TRUE(s);
    Object* stm = Object::makeStream(nullptr, s, true, xref);
    std::lock_guard<Page> hold(*page);
    page->getDict()->dictSet("Contents", Object::makeRef(nullptr, stm->getObjNum(), 0, xref));
}

// The same edits over the plain file, a copy whose objects sit in object
// streams (the library's entries for them are compressed ones) and an
// encrypted copy (what the library is handed is already in clear).
TEST_F(RenderTest, AnEditThroughTheObjectModelShowsOnTheNextRender) {
    const fs::path plain = fixture("text.pdf");
    const fs::path objstm = tmp_ / "objstm.pdf";
    const fs::path encrypted = tmp_ / "encrypted.pdf";
    const test::CommandResult packed =
        test::runCommand({"qpdf", "--object-streams=generate", plain.string(), objstm.string()});
    ASSERT_EQ(packed.exitCode, 0) << packed.err;
    const test::CommandResult locked =
        test::qpdfEncrypt(plain, encrypted, {"user", "owner", "128", "--use-aes=y"});
    ASSERT_EQ(locked.exitCode, 0) << locked.err;
    const struct {
        fs::path pdf;
        const char* password;
    } files[] = {{plain, nullptr}, {objstm, nullptr}, {encrypted, "user"}};
    const Rgb secondPage = oracleRgb(plain, 2, 72, {"-hide-annotations"});
    for (const auto& f : files) {
        SCOPED_TRACE(f.pdf.filename().string());
        std::unique_ptr<PdfDocEngine> e = test::loadEngine(f.pdf, f.password);
        ASSERT_TRUE(e);
        PopplerDocument* bridge = bridgeForCatalog(e->getDoc()->getCatalog()).get();
        std::unique_ptr<RenderedBitmap> before(render(*e, 1));
        ASSERT_TRUE(before);
        EXPECT_EQ(pixelAt(*before, 150, 592), 0xFFFFFFu);
        // Rendering again without an edit hands nothing over.
        const uint64_t handed = bridge->handedOverCount();
        std::unique_ptr<RenderedBitmap> again(render(*e, 1));
        EXPECT_EQ(bridge->handedOverCount(), handed);

        XRef* xref = e->getDoc()->getXRef();
        Page* page = e->getDoc()->getPage(1);
        paintSquare(xref, page, "0 0 1");
        std::unique_ptr<RenderedBitmap> after(render(*e, 1));
        ASSERT_TRUE(after);
        // Bitmap rows run top-down: user y 200 is row 792 - 200.
        EXPECT_EQ(pixelAt(*after, 150, 592), 0x0000FFu);
        EXPECT_EQ(pixelAt(*after, 50, 592), 0xFFFFFFu);
        // The edit reached the library as the two objects it changed,
        // without a new reading of the file.
        EXPECT_EQ(bridge->handedOverCount(), handed + 2);
        EXPECT_EQ(bridge->openCount(), 1);

        // A save resets the modification count; an edit after it still
        // shows.
        ASSERT_GT(e->getDoc()->saveAs((tmp_ / "saved.pdf").string()), 0);
        EXPECT_EQ(e->getDoc()->getModCount(), 0);
        paintSquare(xref, page, "1 0 0");
        std::unique_ptr<RenderedBitmap> saved(render(*e, 1));
        ASSERT_TRUE(saved);
        EXPECT_EQ(pixelAt(*saved, 150, 592), 0xFF0000u);
        // Page 2 is untouched by the edits.
        std::unique_ptr<RenderedBitmap> second(render(*e, 2));
        ASSERT_TRUE(second);
        EXPECT_TRUE(toRgb(*second).pixels == secondPage.pixels);
        EXPECT_EQ(bridge->openCount(), 1);
    }
}

TEST_F(RenderTest, HostileContentGivesBoundedWork) {
    auto e = engine(fixture("hostile.pdf"));
    ASSERT_TRUE(e);
    // A form that draws itself: its first level still paints the square.
    std::unique_ptr<RenderedBitmap> form(render(*e, 1));
    ASSERT_TRUE(form);
    EXPECT_EQ(pixelAt(*form, 30, 200 - 30), 0x0000FFu);
    // An image that claims 100000 x 100000 samples but holds 64 bytes.
    std::unique_ptr<RenderedBitmap> image(render(*e, 2));
    ASSERT_TRUE(image);
    EXPECT_EQ(image->getWidth(), 200);
    // A 200-inch page: whole at 1 %, within the bitmap bound at any larger
    // zoom; no bitmap for a zoom that is no positive number.
    struct Case {
        double zoom;
        bool made;
    };
    for (const Case& c : {Case{1, true}, Case{100, true}, Case{1e9, true}, Case{0, false},
                          Case{-100, false}, Case{NAN, false}, Case{INFINITY, false}}) {
        SCOPED_TRACE(c.zoom);
        std::unique_ptr<RenderedBitmap> big(render(*e, 3, c.zoom));
        ASSERT_EQ(static_cast<bool>(big), c.made);
        if (!big) continue;
        EXPECT_LE(big->getWidth(), kMaxBitmapSide);
        EXPECT_LE(int64_t{big->getRowSize()} * big->getHeight(), kMaxBitmapBytes);
        EXPECT_EQ(big->getWidth(), big->getHeight());
        // The red square of 100 points in the corner of the page shows: the
        // middle of it, or its one pixel at 1 %.
        const int mid = static_cast<int>(50 * big->getWidth() / 14400.0);
        EXPECT_EQ(pixelAt(*big, mid, big->getHeight() - 1 - mid), 0xFF0000u);
    }
    EXPECT_FALSE(render(*e, 0));
    EXPECT_FALSE(render(*e, 4));
}

// An A4 page passes the bitmap bound above zoom 1300 or so, while the canvas
// goes up to 1600: the page is rendered whole at the largest zoom within the
// bound, and the caller stretches it.
TEST_F(RenderTest, APageBeyondTheBitmapBoundIsDrawnAtTheLargestZoomWithinIt) {
    const fs::path a4 = tmp_ / "a4.pdf";
    const std::string square = "0 0 1 rg 100 100 200 300 re f";
    test::writeFile(a4, test::makePdf({"<< /Type /Catalog /Pages 2 0 R >>",
                                       "<< /Type /Pages /Kids [3 0 R] /Count 1 >>",
                                       "<< /Type /Page /Parent 2 0 R /MediaBox [0 0 595.28 841.89]"
                                       " /Contents 4 0 R >>",
                                       "<< /Length " + std::to_string(square.size()) +
                                           " >>\nstream\n" + square + "\nendstream"}));
    auto e = engine(a4);
    ASSERT_TRUE(e);
    Page* page = e->getDoc()->getPage(1);
    struct Case {
        double zoom;
        bool fitted;
    };
    for (const Case& c : {Case{1200, false}, Case{1400, true}, Case{1600, true}}) {
        SCOPED_TRACE(c.zoom);
        std::unique_ptr<RenderedBitmap> bmp(render(*e, 1, c.zoom));
        ASSERT_TRUE(bmp);
        const int64_t bytes = int64_t{bmp->getRowSize()} * bmp->getHeight();
        EXPECT_LE(bytes, kMaxBitmapBytes);
        EXPECT_LE(bmp->getHeight(), kMaxBitmapSide);
        // The zoom it was made at, from its width; the largest within the
        // bound leaves less than a row of the bound unused.
        const double madeAt = bmp->getWidth() * 100.0 / 595.28;
        const double fitted = PageRasteriser::zoomWithinBound(page, c.zoom, 0);
        if (c.fitted) {
            EXPECT_LT(madeAt, c.zoom);
            EXPECT_GT(static_cast<double>(bytes), 0.999 * static_cast<double>(kMaxBitmapBytes));
            // A fitted zoom fits; a little more does not.
            EXPECT_EQ(PageRasteriser::zoomWithinBound(page, fitted, 0), fitted);
            EXPECT_LT(PageRasteriser::zoomWithinBound(page, fitted * 1.001, 0), fitted * 1.001);
        } else {
            EXPECT_EQ(fitted, c.zoom);
            EXPECT_EQ(bmp->getWidth(), static_cast<int>(std::ceil(595.28 * c.zoom / 100)));
        }
        // The page keeps its shape and the square its place: the middle of
        // the square, (200, 250) in user space, is blue, a point left of it
        // white.
        EXPECT_NEAR(bmp->getHeight() / static_cast<double>(bmp->getWidth()), 841.89 / 595.28,
                    0.001);
        const double k = madeAt / 100;
        EXPECT_EQ(pixelAt(*bmp, static_cast<int>(200 * k), static_cast<int>((841.89 - 250) * k)),
                  0x0000FFu);
        EXPECT_EQ(pixelAt(*bmp, static_cast<int>(50 * k), static_cast<int>((841.89 - 250) * k)),
                  0xFFFFFFu);
    }
}

TEST_F(RenderTest, AnAbortedRenderStillGivesItsBitmap) {
    auto e = engine(fixture("text.pdf"));
    ASSERT_TRUE(e);
    int polls = 0;
    auto abort = [](void* data) {
        ++*static_cast<int*>(data);
        return true;
    };
    std::unique_ptr<RenderedBitmap> bmp(e->renderBitmap(1, 100, 0, abort, &polls, nullptr));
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
    // The 200-inch page at zoom 100 comes out at the largest size within the
    // bitmap bound.
    auto hostile = engine(fixture("hostile.pdf"));
    ASSERT_TRUE(hostile);
    int64_t side = 0, other = 0;
    Page* big = hostile->getDoc()->getPage(3);
    PageRasteriser::bitmapSize(big, PageRasteriser::zoomWithinBound(big, 100, 0), 0, &side, &other);
    const std::string bigSize = std::to_string(side) + " x " + std::to_string(other) + "\n";
    const Case cases[] = {
        {{"render", pdf, "1", "100", png}, 0, "612 x 792\n"},
        {{"render", pdf, "2", "50", png, "--rotate", "90"}, 0, "396 x 306\n"},
        {{"render", pdf, "3", "100", png}, 1, ""},
        {{"render", fixture("hostile.pdf").string(), "3", "100", png}, 0, bigSize},
        {{"render", pdf, "1", "0", png}, 2, ""},
        {{"render", pdf, "1", png}, 2, ""},
        {{"render", pdf, "1", "100", png, "--rotate"}, 2, ""},
        {{"render", (tmp_ / "missing.pdf").string(), "1", "100", png}, 1, ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.args[1] + " " + c.args[2] + " " + c.args[3]);
        std::vector<std::string> argv{test::toolPath()};
        argv.insert(argv.end(), c.args.begin(), c.args.end());
        test::CommandResult r = test::runCommand(argv);
        EXPECT_EQ(r.exitCode, c.exitCode) << r.err;
        EXPECT_EQ(r.out, c.out);
    }
    // The PNG holds the page: its header and the size in IHDR.
    ASSERT_EQ(test::runCommand({test::toolPath(), "render", pdf, "1", "100", png}).exitCode, 0);
    const std::string bytes = test::readFile(png);
    ASSERT_GT(bytes.size(), 24u);
    EXPECT_EQ(bytes.substr(0, 8), std::string("\x89PNG\r\n\x1a\n", 8));
    EXPECT_EQ(bytes.substr(16, 8), std::string("\0\0\x02\x64\0\0\x03\x18", 8));
}

// ---- The engine over our document class -----------------------------------

TEST_F(RenderTest, EngineAnswersPagesLinksAndRenders) {
    auto e = engine(fixture("link.pdf"));
    ASSERT_TRUE(e);
    PdfDocEngine& engine = *e;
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
    EXPECT_EQ(engine.getLinks(2), nullptr);
    for (int outside : {0, 2})
        EXPECT_FALSE(std::unique_ptr<RenderedBitmap>(
            engine.renderBitmap(outside, 100, 0, nullptr, nullptr, nullptr)));
    std::unique_ptr<RenderedBitmap> bmp(engine.renderBitmap(1, 100, 90, nullptr, nullptr, nullptr));
    ASSERT_TRUE(bmp);
    EXPECT_EQ(bmp->getWidth(), 792);
    EXPECT_EQ(bmp->getHeight(), 612);

    auto text = this->engine(fixture("text.pdf"));
    ASSERT_TRUE(text);
    EXPECT_EQ(text->getLinkCount(1), 0);
    EXPECT_EQ(text->getLinkType(1, 0), nullptr);
}

// A memory stream that says when it goes.
class WatchedStream : public VirtualMemStream {
  public:
    WatchedStream(const std::string& bytes, bool* gone)
        : VirtualMemStream(bytes.data(), static_cast<int64_t>(bytes.size()), nullptr),
          gone_(gone) {}
    ~WatchedStream() override { *gone_ = true; }

  private:
    bool* gone_;
};

TEST_F(RenderTest, EngineRefusesAStreamWithoutData) {
    PdfDocEngine engine(nullptr, startEngine());
    EXPECT_FALSE(engine.loadStream(nullptr, nullptr, nullptr));
    EXPECT_EQ(engine.getDoc(), nullptr);
    EXPECT_EQ(engine.getPageCount(), 0);
    EXPECT_FALSE(engine.renderBitmap(1, 100, 0, nullptr, nullptr, nullptr));
    // A new stream handed over and refused goes at once; one the caller
    // holds stays the caller's; one that opened lives as long as its document.
    bool gone = false;
    EXPECT_FALSE(engine.loadStream(new WatchedStream("", &gone), nullptr, nullptr));
    EXPECT_TRUE(gone);
    gone = false;
    {
        Retained<VirtualMemStream> held(new WatchedStream("", &gone));
        EXPECT_FALSE(engine.loadStream(held.get(), nullptr, nullptr));
        EXPECT_FALSE(gone);
    }
    EXPECT_TRUE(gone);
    gone = false;
    {
        PdfDocEngine opened(nullptr, startEngine());
        EXPECT_TRUE(opened.loadStream(new WatchedStream(test::readFile(test::samplePdf()), &gone),
                                      nullptr, nullptr));
        EXPECT_FALSE(gone);
    }
    EXPECT_TRUE(gone);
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
