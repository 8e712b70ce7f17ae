// Pages drawn with their annotations through our annotation layer: the same
// pixels as pdftoppm where every annotation has an appearance stream, and
// where one has none (the library makes it), before and after the page is
// turned gray; the private (KZP) and print watermark (WM) appearances drawn
// as their streams would be under AP; a page of 100,000 annotations drawn or
// refused within its budget.

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "document/PDFDoc.h"
#include "document/PdfDocEngine.h"
#include "document/PrintOptions.h"
#include "document/poppler/EngineStartup.h"
#include "document/poppler/PageBudget.h"
#include "support/Oracles.h"
#include "support/RenderedPixels.h"
#include "support/TestPdf.h"
#include "support/TestSupport.h"

namespace quillon {
namespace {

namespace fs = std::filesystem;
using test::oracleRgb;
using test::toRgb;

using test::formXObject;

const std::string kGreenSquare = "0 1 0 rg 0 0 100 100 re f";
const std::string kBlueLeft = "0 0 1 rg 0 0 50 100 re f";
const std::string kRedStripe = "1 0 0 rg 0 40 100 20 re f";

// One page with the annotations listed, then the objects `more` (4 on).
std::string onePage(const std::string& annots, const std::vector<std::string>& more) {
    return test::annotatedPagePdf("[" + annots + "]", more);
}

class AnnotDrawTest : public ::testing::Test {
  protected:
    fs::path write(const std::string& name, const std::string& pdf) {
        const fs::path path = dir_ / name;
        test::writeFile(path, pdf);
        return path;
    }
    // Our page 1 at 72 dpi, on screen or as printed.
    test::Rgb ours(const fs::path& pdf, const PrintOptions* print = nullptr) {
        std::unique_ptr<PdfDocEngine> engine = test::loadEngine(pdf);
        EXPECT_TRUE(engine);
        if (!engine) return {};
        std::unique_ptr<RenderedBitmap> bmp(
            engine->renderBitmap(1, 100, 0, nullptr, nullptr, print));
        EXPECT_TRUE(bmp);
        return bmp ? toRgb(*bmp) : test::Rgb{};
    }
    test::TempDir dir_;
};

TEST_F(AnnotDrawTest, AnnotationsWithAppearancesDrawAsTheOracleDoes) {
    struct Case {
        const char* name;
        std::string pdf;
    };
    const Case cases[] = {
        {"links",
         onePage("4 0 R 5 0 R 6 0 R",
                 {"<< /Type /Annot /Subtype /Link /Rect [50 50 150 150] /Border [0 0 3] /C [1 0 0] "
                  "/AP << /N 7 0 R >> >>",
                  "<< /Type /Annot /Subtype /Link /Rect [250 50 350 150] /AP << /N 7 0 R >> >>",
                  "<< /Type /Annot /Subtype /Link /Rect [50 250 150 350] /Border [0 0 2 [3 2]] "
                  "/C [0 0 1] >>",
                  formXObject(kGreenSquare)})},
        {"stamps and states",
         onePage("4 0 R 5 0 R 6 0 R",
                 {"<< /Type /Annot /Subtype /Stamp /Rect [20 20 220 120] /F 4 /AP << /N 7 0 R >> "
                  ">>",
                  "<< /Type /Annot /Subtype /Widget /Rect [250 250 300 300] /AS /On "
                  "/AP << /N << /On 8 0 R /Off 7 0 R >> >> >>",
                  "<< /Type /Annot /Subtype /Square /Rect [100 200 200 300] "
                  "/AP << /N 9 0 R >> >>",
                  formXObject(kGreenSquare), formXObject(kBlueLeft),
                  formXObject(kRedStripe, " /Matrix [1 0 0 1 10 10]")})},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const fs::path pdf = write("page.pdf", c.pdf);
        const test::Rgb theirs = oracleRgb(pdf, 1, 72);
        const test::Rgb mine = ours(pdf);
        ASSERT_EQ(mine.width, theirs.width);
        EXPECT_TRUE(mine.pixels == theirs.pixels);
        // The annotations do show: the page differs from one without them.
        EXPECT_FALSE(mine.pixels == oracleRgb(pdf, 1, 72, {"-hide-annotations"}).pixels);
    }
}

// A highlight, a square and a link with a border, none with an appearance
// stream, show as pdftoppm draws them; turned gray in memory they show gray,
// as pdftoppm draws the saved gray page.
TEST_F(AnnotDrawTest, AnnotationsWithoutAppearanceDrawAndGrayAsTheOracleDoes) {
    const fs::path pdf =
        write("page.pdf",
              onePage("4 0 R 5 0 R 6 0 R",
                      {"<< /Type /Annot /Subtype /Highlight /Rect [40 300 200 340] /F 4 /C [1 1 0] "
                       "/QuadPoints [40 340 200 340 40 300 200 300] >>",
                       "<< /Type /Annot /Subtype /Square /Rect [240 260 360 360] /F 4 /C [0 0 1] "
                       "/IC [1 0 0] /BS << /W 4 >> >>",
                       "<< /Type /Annot /Subtype /Link /Rect [40 40 360 120] /F 4 /Border [0 0 3] "
                       "/C [0 0.6 0] >>"}));
    const test::Rgb theirs = oracleRgb(pdf, 1, 72);
    ASSERT_FALSE(theirs.pixels == oracleRgb(pdf, 1, 72, {"-hide-annotations"}).pixels);
    const PrintOptions print;
    for (const PrintOptions* options : {static_cast<const PrintOptions*>(nullptr), &print}) {
        SCOPED_TRACE(options ? "printed" : "on screen");
        const test::Rgb mine = ours(pdf, options);
        ASSERT_EQ(mine.width, theirs.width);
        EXPECT_TRUE(mine.pixels == theirs.pixels);
    }

    std::unique_ptr<PdfDocEngine> engine = test::loadEngine(pdf);
    ASSERT_TRUE(engine);
    ASSERT_EQ(engine->getDoc()->convertToGray(1, 1), 1);
    std::unique_ptr<RenderedBitmap> bmp(engine->renderBitmap(1, 100, 0, nullptr, nullptr, nullptr));
    ASSERT_TRUE(bmp);
    const test::Rgb gray = toRgb(*bmp);
    const fs::path saved = dir_ / "gray.pdf";
    ASSERT_GT(engine->getDoc()->saveAs(saved.string()), 0);
    const test::Rgb grayTheirs = oracleRgb(saved, 1, 72);
    ASSERT_EQ(gray.width, grayTheirs.width);
    EXPECT_TRUE(gray.pixels == grayTheirs.pixels);
    EXPECT_FALSE(gray.pixels == oracleRgb(saved, 1, 72, {"-hide-annotations"}).pixels);
    int coloured = 0;
    for (size_t i = 0; i + 2 < gray.pixels.size(); i += 3)
        if (gray.pixels[i] != gray.pixels[i + 1] || gray.pixels[i + 1] != gray.pixels[i + 2])
            ++coloured;
    EXPECT_EQ(coloured, 0);
}

// KZP is drawn when there is no AP, as its stream under AP would be; WM is
// printed under the appearance, and never shown on screen.
TEST_F(AnnotDrawTest, PrivateAndWatermarkAppearancesDrawAsTheirStreamsUnderAp) {
    const std::string red = formXObject(kRedStripe);
    const std::string blue = formXObject(kBlueLeft);
    const std::string green = formXObject(kGreenSquare);
    auto annot = [](const std::string& entries) {
        return "<< /Type /Annot /Subtype /Tarnwell:AddSeal /Rect [100 100 200 200] /F 4 " +
               entries + " >>";
    };
    const PrintOptions print;
    struct Case {
        const char* name;
        std::string ours;
        bool printing;
        std::string moved;  // the same drawing with the streams under AP
    };
    const Case cases[] = {
        {"KZP on screen", onePage("4 0 R", {annot("/KZP << /N 5 0 R >>"), red}), false,
         onePage("4 0 R", {annot("/AP << /N 5 0 R >>"), red})},
        {"KZP printed", onePage("4 0 R", {annot("/KZP << /N 5 0 R >>"), red}), true,
         onePage("4 0 R", {annot("/AP << /N 5 0 R >>"), red})},
        {"WM printed first",
         onePage("4 0 R", {annot("/AP << /N 5 0 R >> /WM << /N 6 0 R >>"), blue, green}), true,
         onePage("4 0 R 5 0 R",
                 {annot("/AP << /N 6 0 R >>"), annot("/AP << /N 7 0 R >>"), green, blue})},
        {"WM not on screen",
         onePage("4 0 R", {annot("/AP << /N 5 0 R >> /WM << /N 6 0 R >>"), blue, green}), false,
         onePage("4 0 R", {annot("/AP << /N 5 0 R >>"), blue})},
        {"WM with KZP",
         onePage("4 0 R", {annot("/KZP << /N 5 0 R >> /WM << /N 6 0 R >>"), red, green}), true,
         onePage("4 0 R 5 0 R",
                 {annot("/AP << /N 6 0 R >>"), annot("/AP << /N 7 0 R >>"), green, red})},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const test::Rgb mine = ours(write("ours.pdf", c.ours), c.printing ? &print : nullptr);
        const test::Rgb theirs = oracleRgb(write("moved.pdf", c.moved), 1, 72);
        ASSERT_EQ(mine.width, theirs.width);
        EXPECT_TRUE(mine.pixels == theirs.pixels);
    }
}

// Each annotation drawn is charged to the page's budget: 100,000 hidden ones
// cost nothing to draw, 100,000 shown ones stop the page with a reason
// instead of keeping the renderer busy.
TEST_F(AnnotDrawTest, AHundredThousandAnnotationsStayWithinThePageBudget) {
    for (int flags : {2, 4}) {
        SCOPED_TRACE(flags);
        std::string annots;
        for (int i = 0; i < 100000; ++i)
            annots += "<< /Subtype /Square /Rect [0 0 1 1] /F " + std::to_string(flags) + " >> ";
        const fs::path pdf = write("many.pdf", onePage(annots, {}));
        std::unique_ptr<PdfDocEngine> engine = test::loadEngine(pdf);
        ASSERT_TRUE(engine);
        std::unique_ptr<RenderedBitmap> bmp(
            engine->renderBitmap(1, 100, 0, nullptr, nullptr, nullptr));
        if (flags == 2) {
            EXPECT_TRUE(bmp);
            EXPECT_EQ(lastPageRefusal(), "");
        } else {
            EXPECT_FALSE(bmp);
            EXPECT_NE(lastPageRefusal(), "");
        }
    }
}

}  // namespace
}  // namespace quillon
