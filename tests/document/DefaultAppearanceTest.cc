// A field's default appearance split into tokens: where its font and text
// matrix operands are, and what short or hostile strings make of them.

#include <gtest/gtest.h>

#include <memory>
#include <string>

#include "core/base/GString.h"
#include "document/DefaultAppearance.h"

namespace quillon {
namespace {

// Each token comes back followed by one space, so whitespace runs, tabs and line ends collapse: "0
// g  /F1\t9.5 Tf\r\n" reads back as "0 g /F1 9.5 Tf ", and a blank string gives "".
std::string joined(const DefaultAppearance& da) {
    GString out;
    da.appendTo(&out);
    return out.getCString();
}

TEST(DefaultAppearanceTest, FindsFontSizeAndMatrixOperandsOrNone) {
    struct Case {
        const char* da;
        // Token index of the font name operand, two before the last Tf; -1 when fewer than two
        // tokens precede it.
        int tf;
        // Token index of the first of the six Tm operands, or -1.
        int tm;
        const char* font;
        double size;
        const char* tokens;
    };
    // A font operand that is not a name gives "", and a size that is not a plain positive number
    // gives 0. The operand slots are still kept, as "Helv 12 Tf" and "Tf Tf Tf" show.
    const Case cases[] = {
        {"/Helv 12 Tf 0 g", 0, -1, "Helv", 12, "/Helv 12 Tf 0 g "},
        {"0 g  /F1\t9.5 Tf\r\n", 2, -1, "F1", 9.5, "0 g /F1 9.5 Tf "},
        {"/A 1 Tf /B 2 Tf", 3, -1, "B", 2, "/A 1 Tf /B 2 Tf "},
        {"/Helv 0 Tf 1 0 0 1 5 6 Tm", 0, 3, "Helv", 0, "/Helv 0 Tf 1 0 0 1 5 6 Tm "},
        // Short and hostile: no operand before the start is ever taken.
        {"Tf", -1, -1, "", 0, "Tf "},
        {"12 Tf", -1, -1, "", 0, "12 Tf "},
        {"Tm", -1, -1, "", 0, "Tm "},
        {"1 2 3 4 5 Tm", -1, -1, "", 0, "1 2 3 4 5 Tm "},
        {"Tf Tf Tf", 0, -1, "", 0, "Tf Tf Tf "},
        {"", -1, -1, "", 0, ""},
        {"   ", -1, -1, "", 0, ""},
        {"Helv 12 Tf", 0, -1, "", 12, "Helv 12 Tf "},
        {"/ 12 Tf", 0, -1, "", 12, "/ 12 Tf "},
        {"/Helv x Tf", 0, -1, "Helv", 0, "/Helv x Tf "},
        {"/Helv -3 Tf", 0, -1, "Helv", 0, "/Helv -3 Tf "},
        {"/Helv 1e300 Tf", 0, -1, "Helv", 0, "/Helv 1e300 Tf "},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.da);
        const GString text(c.da);
        DefaultAppearance da(&text);
        EXPECT_EQ(da.tfIndex(), c.tf);
        EXPECT_EQ(da.tmIndex(), c.tm);
        EXPECT_EQ(da.fontName(), c.font);
        EXPECT_EQ(da.fontSize(), c.size);
        EXPECT_EQ(joined(da), c.tokens);
    }
    // With no string there are no tokens and no operands.
    DefaultAppearance none(nullptr);
    EXPECT_EQ(none.size(), 0);
    EXPECT_EQ(none.tfIndex(), -1);
}

TEST(DefaultAppearanceTest, EditsOnlyOperandsThatExist) {
    const GString full("/Helv 0 Tf 1 0 0 1 5 6 Tm 0 g");
    DefaultAppearance da(&full);
    da.setFontToken("/ZaDb");
    // Sizes are written with two decimals: 10.456 becomes "10.46".
    da.setFontSize(10.456);
    EXPECT_TRUE(da.setTextPosition("3.00", "4.00"));
    EXPECT_EQ(joined(da), "/ZaDb 10.46 Tf 1 0 0 1 3.00 4.00 Tm 0 g ");

    // Tf and Tm here lack their operands, so each edit is refused and the tokens come back
    // unchanged.
    const GString bare("Tf Tm");
    DefaultAppearance hostile(&bare);
    hostile.setFontToken("/ZaDb");
    hostile.setFontSize(3);
    EXPECT_FALSE(hostile.setTextPosition("1", "2"));
    EXPECT_EQ(joined(hostile), "Tf Tm ");
}

}  // namespace
}  // namespace quillon
