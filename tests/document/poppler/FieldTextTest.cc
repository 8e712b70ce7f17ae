// The text of field appearances: single lines, comb cells, multi-line layout
// with separator lines, quadding and automatic sizes measured with the
// library's fonts, the CJK fallback for Unicode text, and default
// appearances that are short or hostile.

#include <gtest/gtest.h>

#include <cmath>
#include <memory>
#include <string>
#include <vector>

#include "core/base/GString.h"
#include "core/pdf/Object.h"
#include "core/pdf/XRef.h"
#include "document/Catalog.h"
#include "document/PDFDoc.h"
#include "document/Page.h"
#include "document/poppler/FieldText.h"
#include "document/poppler/GfxResources.h"
#include "document/poppler/PageBridge.h"
#include "support/EditedDoc.h"
#include "support/FormFixtures.h"

namespace quillon {
namespace {

// Each test opens the form document afresh in SetUp. Fonts that drawing adds to its default
// resources therefore do not carry over from one test to the next.
class FieldTextTest : public ::testing::Test {
  protected:
    void SetUp() override {
        d_ = test::openEdited(test::formPdf());
        Catalog* catalog = d_->catalog();
        page_ = catalog->getPage(1);
        bridge_ = bridgeForPage(page_);
        // The page's resources form the base of the lookup chain, and the bridge they are built
        // with is kept as a member.
        pageLevel_ = std::make_unique<GfxResources>(catalog->getXRef(), page_->getResourceDict(),
                                                    nullptr, bridge_.get());
        Object* dr = catalog->getDict()->dictGet("AcroForm")->dictGet("DR");
        // The AcroForm's /DR resources are built with the page-level resources as their parent;
        // this is the chain drawFieldText searches for fonts.
        formLevel_ = std::make_unique<GfxResources>(catalog->getXRef(), dr, pageLevel_.get());
    }

    // The operators for text in a 100 x 20 box with border 1.
    std::string draw(const std::string& text, const char* da, FieldTextStyle style = {},
                     int* stop = nullptr, std::string* font = nullptr, int x2 = 100, int y2 = 20) {
        // A border of 1 insets the text. Line spacing of 5 applies only to multi-line fields. x2
        // and y2 give the box's far corner.
        FieldTextBox box;
        box.borderWidth = 1;
        box.lineSpacing = style.multiline ? 5 : 0;
        box.x2 = x2;
        box.y2 = y2;
        GString buffer;
        // The length is passed explicitly so that embedded zero bytes of UTF-16 input are kept.
        const GString t(text.data(), static_cast<int>(text.size()), 0);
        // A null appearance string is passed through as null, which the hostile-appearance test
        // uses.
        const std::unique_ptr<GString> daText(da ? new GString(da) : nullptr);
        std::string fontName;
        // The return value is the byte index where drawing stopped, and fontName receives the font
        // that was used.
        const int end = drawFieldText(d_->catalog(), 1, &buffer, 0, box, &t, daText.get(),
                                      formLevel_.get(), style, &fontName, nullptr);
        if (stop) *stop = end;
        if (font) *font = fontName;
        // Copied by length, so any zero bytes in the operators survive.
        return std::string(buffer.getCString(), static_cast<size_t>(buffer.getLength()));
    }

    std::unique_ptr<test::EditedDoc> d_;
    Page* page_ = nullptr;
    std::shared_ptr<PopplerDocument> bridge_;
    // Members are destroyed in reverse order. formLevel_ goes before the pageLevel_ it builds on,
    // and both go before the bridge and the document.
    std::unique_ptr<GfxResources> pageLevel_;
    std::unique_ptr<GfxResources> formLevel_;
};

using test::has;

TEST_F(FieldTextTest, SingleLinePlacesAndSizesTheText) {
    // Helvetica's widths of "Hello": 722 + 556 + 222 + 222 + 556.
    const double width = 2.278;
    // 94 / 2.278 ≈ 41.3; the minimum with 18 gives 18; × 0.6 = 10.8; the floor gives 10. So the
    // expected text is "/Helv 10.00 Tf 0 g ".
    const int autoSize = static_cast<int>(std::floor(std::min(18.0, 94 / width) * 0.6));
    struct Case {
        const char* da;
        int quadding;
        std::string expect;
    };
    // Size 10 gives a text width of 22.78. Centred: (100 − 22.78) / 2 = 38.61. Right-aligned: 100
    // − 3 − 22.78 = 74.22. The last case shows the appearance string's own Tm replaced by the text
    // position.
    const Case cases[] = {
        {"/Helv 12 Tf 0 g", 0, "/Helv 12 Tf 0 g 1 0 0 1 3.00 5.20 Tm\n<48656C6C6F> Tj\n"},
        {"/Helv 10 Tf 0 g", 1, "1 0 0 1 38.61 6.00 Tm\n"},
        {"/Helv 10 Tf 0 g", 2, "1 0 0 1 74.22 6.00 Tm\n"},
        {"/Helv 0 Tf 0 g", 0, "/Helv " + std::to_string(autoSize) + ".00 Tf 0 g "},
        {"0 g /Helv 10 Tf 1 0 0 1 0 0 Tm", 0, "0 g /Helv 10 Tf 1 0 0 1 3.00 6.00 Tm <48"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.da);
        FieldTextStyle style;
        style.quadding = c.quadding;
        style.txMarker = true;
        int stop = 0;
        std::string font;
        const std::string ops = draw("Hello", c.da, style, &stop, &font);
        EXPECT_TRUE(has(ops, c.expect)) << ops;
        // rfind at position 0 checks only the start, so the /Tx marked-content wrapper must come
        // first.
        EXPECT_EQ(ops.rfind("/Tx BMC\nq\nBT\n", 0), 0u) << ops;
        EXPECT_TRUE(has(ops, "ET\nQ\nEMC\n")) << ops;
        // A stop of 5 means all five bytes of "Hello" were drawn.
        EXPECT_EQ(stop, 5);
        EXPECT_EQ(font, "Helv");
    }
}

TEST_F(FieldTextTest, CombPutsEachCharacterInItsCell) {
    struct Case {
        int quadding;
        const char* x;
    };
    // Cells of (100 - 2) / 5 = 19 units; three characters leave two cells.
    const Case cases[] = {{0, "3.00"}, {1, "22.00"}, {2, "41.00"}};
    for (const Case& c : cases) {
        FieldTextStyle style;
        style.comb = 5;
        style.quadding = c.quadding;
        const std::string ops = draw("abc", "/Helv 0 Tf 0 g", style);
        EXPECT_TRUE(has(ops, "/Helv 18.00 Tf 0 g 1 0 0 1 " + std::string(c.x) + " 2.80 Tm\n"))
            << ops;
        // Each character after the first is moved one 19-unit cell with Td.
        EXPECT_TRUE(has(ops, "<61> Tj\n19.00 0 Td\n<62> Tj\n19.00 0 Td\n<63> Tj\n")) << ops;
    }
}

TEST_F(FieldTextTest, MultiLineBreaksLinesAndDrawsSeparators) {
    FieldTextStyle style;
    style.multiline = true;
    struct Case {
        std::string text;
        std::vector<std::string> expect;
    };
    // A tab after a line break draws a separator line across 94 units at height 82. "\r\t\t" gives
    // the solid dash pattern [] and "\n\t" gives [3 ].
    const Case cases[] = {
        {"one\ntwo",
         {"/Helv 10 Tf 0 g 1 0 0 1 0 100.00 Tm\n", "3.00 -15.00 Td\n<6F6E65> Tj\n",
          "0.00 -15.00 Td\n<74776F> Tj\n"}},
        {"top\r\t\tbottom",
         {"ET\n 0 G [] 0 d 0.00 82.00 m 94.00 82.00 l S BT\n", "<626F74746F6D>"}},
        {"top\n\tbottom", {"ET\n 0 G [3 ] 0 d  0.00 82.00 m 94.00 82.00 l S BT\n"}},
        // Words that do not fit go on to the next line.
        {std::string(40, 'W'), {"<5757575757"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.text);
        int stop = 0;
        const std::string ops = draw(c.text, "/Helv 10 Tf 0 g", style, &stop, nullptr, 100, 100);
        for (const std::string& e : c.expect) EXPECT_TRUE(has(ops, e)) << ops;
        // The stop equals the text length, so every byte was laid out.
        EXPECT_EQ(stop, static_cast<int>(c.text.size()));
    }
    // 40 W at size 10 need several lines: more than one Td.
    const std::string wide =
        draw(std::string(40, 'W'), "/Helv 10 Tf", style, nullptr, nullptr, 100, 100);
    EXPECT_GT(wide.find("Td", wide.find("Td") + 2), wide.find("Td"));
    // A box too low for all lines stops early and says where.
    int stop = 0;
    draw("a\nb\nc\nd\ne\nf", "/Helv 10 Tf", style, &stop, nullptr, 100, 40);
    // In a box 40 high only two lines fit, so drawing stops at index 4. That is the 'c' after
    // "a\nb\n".
    EXPECT_EQ(stop, 4);
    // Automatic size: the first from 20 down at which every line fits.
    const std::string fitted =
        draw("one\ntwo\nthree", "/Helv 0 Tf", style, nullptr, nullptr, 100, 40);
    EXPECT_TRUE(has(fitted, "/Helv 4.00 Tf")) << fitted;
}

TEST_F(FieldTextTest, UnicodeTextUsesTheFontWhenItCanElseTheChineseFont) {
    // "Hello" in UTF-16: Helvetica has every character, so single bytes.
    const std::string hello("\xFE\xFF\x00H\x00" "e\x00l\x00l\x00o", 12);
    std::string font;
    int stop = 0;
    std::string ops = draw(hello, "/Helv 12 Tf 0 g", {}, &stop, &font);
    EXPECT_TRUE(has(ops, "<48656C6C6F> Tj")) << ops;
    EXPECT_EQ(font, "Helv");
    // The stop counts input bytes, byte-order mark included.
    EXPECT_EQ(stop, 12);

    // Chinese with a font the resources do not have: the fallback font,
    // added to the form's default resources, and the UTF-16 code units.
    Object* drFonts = d_->catalog()->getDict()->dictGet("AcroForm")->dictGet("DR")->dictGet("Font");
    // The fallback font is not in the default resources before drawing; the check at the end shows
    // that drawing added it.
    EXPECT_FALSE(drFonts->dictGet("AdobeSongStd-Light")->isDict());
    const std::string chinese("\xFE\xFF\x4E\x2D\x65\x87", 6);
    ops = draw(chinese, "/Song 0 Tf 0 g", {}, &stop, &font);
    EXPECT_EQ(font, "AdobeSongStd-Light");
    EXPECT_TRUE(has(ops, "/AdobeSongStd-Light ")) << ops;
    // Each Chinese character is written as its 2-byte UTF-16 code unit.
    EXPECT_TRUE(has(ops, "<4E2D6587> Tj")) << ops;
    EXPECT_TRUE(drFonts->dictGet("AdobeSongStd-Light")->isDict());
    // Helvetica has no Chinese: the fallback as well.
    ops = draw(chinese, "/Helv 10 Tf 0 g", {}, &stop, &font);
    EXPECT_EQ(font, "AdobeSongStd-Light");
    EXPECT_TRUE(has(ops, "/AdobeSongStd-Light 10 Tf")) << ops;
}

TEST_F(FieldTextTest, HostileDefaultAppearancesFallBackToDefaults) {
    // The list includes an empty string and a null pointer, which draw passes as no appearance at
    // all.
    const char* const das[] = {"Tf",          "Tm",     "12 Tf",
                               "/Helv Tf",    "1 2 Tm", "Tf Tf Tf",
                               "Tm Tm Tm Tm", "",       "/Helv 12 Tf 1 0 Tm",
                               "/ZaDb",       nullptr,  "( Tf",
                               "/Helv nan Tf"};
    for (const char* da : das) {
        // Kind 0 is a single line, kind 1 is multi-line, and kind 2 is a comb of 4 cells with
        // ZapfDingbats set.
        for (int kind = 0; kind < 3; ++kind) {
            SCOPED_TRACE(std::string(da ? da : "(none)") + " kind " + std::to_string(kind));
            FieldTextStyle style;
            style.multiline = kind == 1;
            style.comb = kind == 2 ? 4 : 0;
            style.zapfDingbats = kind == 2;
            // Starts at −1 so that a stop left unset cannot pass as 5.
            int stop = -1;
            const std::string ops = draw("ab\ncd", da, style, &stop, nullptr, 100, 100);
            EXPECT_TRUE(has(ops, "q\nBT\n")) << ops;
            EXPECT_TRUE(has(ops, "ET\nQ\n")) << ops;
            EXPECT_TRUE(has(ops, "<61")) << ops;
            // Whatever the appearance string, all 5 bytes of "ab\ncd" are consumed in every
            // layout.
            EXPECT_EQ(stop, 5);
        }
    }
}

}  // namespace
}  // namespace quillon
