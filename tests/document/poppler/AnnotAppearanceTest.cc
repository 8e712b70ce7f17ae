// Field appearance streams: colours, circles, borders and the appearance of
// each kind of widget, checked through the content operators generated.

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "core/base/GString.h"
#include "core/pdf/Object.h"
#include "core/pdf/XRef.h"
#include "document/Annot.h"
#include "document/Catalog.h"
#include "document/Page.h"
#include "document/poppler/FieldAppearance.h"
#include "support/EditedDoc.h"
#include "support/FormFixtures.h"

namespace quillon {
namespace {

using test::FormObjects;

using test::has;

// Fixture that opens the form document built by test::formPdf and builds Annot objects for page 1;
// open must run before annot, acroForm or generate, since they use d_ and page_.
class AnnotAppearanceTest : public ::testing::Test {
  protected:
    // more holds extra objects added to the form document and annots is text appended to the
    // page's annotation list, as in " 18 0 R 20 0 R".
    void open(const std::vector<std::string>& more = {}, const std::string& annots = {}) {
        d_ = test::openEdited(test::formPdf(false, more, {}, annots));
        page_ = d_->catalog()->getPage(1);
    }
    // Each call fetches object num afresh and builds a new Annot on the page from open, so
    // appearance buffers are never shared between calls.
    std::unique_ptr<Annot> annot(int num) {
        return std::make_unique<Annot>(d_->doc->getXRef()->fetch(num), page_);
    }
    Object* acroForm() { return d_->catalog()->getDict()->dictGet("AcroForm"); }
    // The operators generated for widget num.
    std::string generate(int num, int* result = nullptr) {
        std::unique_ptr<Annot> a = annot(num);
        // The return value is handed back only when result is given; the buffer is read whatever
        // the result.
        const int r = a->generateFieldAppearance(acroForm());
        if (result) *result = r;
        // Copying with the explicit length keeps any embedded zero bytes instead of stopping at
        // the first one.
        const GString* buf = a->getAppearanceBuffer();
        return std::string(buf->getCString(), static_cast<size_t>(buf->getLength()));
    }
    std::string buffer(Annot* a) {
        const GString* buf = a->getAppearanceBuffer();
        return std::string(buf->getCString(), static_cast<size_t>(buf->getLength()));
    }

    std::unique_ptr<test::EditedDoc> d_;
    Page* page_ = nullptr;
};

// Adjustment 1 moves each component halfway to 1 (0.5 gray becomes 0.75) and -1 halves it; for
// four components the same rules apply but are read as ink, so lightening halves the black.
// Non-numbers count as 0, two components use only the first as gray, and five use the first four.
TEST_F(AnnotAppearanceTest, ColoursByComponentCountFillAndAdjustment) {
    open();
    struct Case {
        const char* array;
        bool fill;
        int adjustment;
        const char* expect;
    };
    const Case cases[] = {
        {"[1 0 0]", true, 0, "1.00 0.00 0.00 rg\n"},
        {"[1 0 0]", false, 0, "1.00 0.00 0.00 RG\n"},
        {"[1 0 0]", true, 1, "1.00 0.50 0.50 rg\n"},
        {"[1 0 0]", true, -1, "0.50 0.00 0.00 rg\n"},
        {"[0.5]", true, 0, "0.50 g\n"},
        {"[0.5]", false, 1, "0.75 G\n"},
        // Four components: lightening takes ink away.
        {"[0 0 0 1]", true, 1, "0.00 0.00 0.00 0.50 k\n"},
        {"[0 0 0 1]", false, -1, "0.50 0.50 0.50 1.00 K\n"},
        {"[]", true, 0, "0.00 g\n"},
        {"[(x) 1 /n]", true, 0, "0.00 1.00 0.00 rg\n"},
        {"[0.2 0.4]", true, 0, "0.20 g\n"},
        {"[1 1 1 1 1]", true, 0, "1.00 1.00 1.00 1.00 k\n"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.array);
        std::unique_ptr<Annot> a = annot(FormObjects::name);
        // The buffer is emptied so the comparison sees only what appendColor writes.
        a->getAppearanceBuffer()->clear();
        Object* list = nullptr;
        Object::makeArray(&list);
        Retained<Object> hold(list);
        // The case text is parsed into list, so its first element is the colour array itself.
        d_->doc->getXRef()->parseObjects(c.array, list);
        appendColor(a->getAppearanceBuffer(), list->arrayGet(0), c.fill, c.adjustment);
        EXPECT_EQ(buffer(a.get()), c.expect);
    }
}

// Radius 5 at (10, 10): each arc's control points sit 2.76 from the ends, and the path starts at
// the rightmost point (15, 10).
TEST_F(AnnotAppearanceTest, CirclesAreFourOrTwoBezierArcs) {
    open();
    std::unique_ptr<Annot> a = annot(FormObjects::name);
    a->getAppearanceBuffer()->clear();
    // true fills the path with f; false closes and strokes it with s.
    appendCircle(a->getAppearanceBuffer(), 10, 10, 5, true);
    EXPECT_EQ(buffer(a.get()),
              "15.00 10.00 m\n"
              "15.00 12.76 12.76 15.00 10.00 15.00 c\n"
              "7.24 15.00 5.00 12.76 5.00 10.00 c\n"
              "5.00 7.24 7.24 5.00 10.00 5.00 c\n"
              "12.76 5.00 15.00 7.24 15.00 10.00 c\n"
              "f\n");
    a->getAppearanceBuffer()->clear();
    // A circle with radius 1 at the origin, stroked, so the last operator must be s.
    appendCircle(a->getAppearanceBuffer(), 0, 0, 1, false);
    EXPECT_TRUE(buffer(a.get()).ends_with("s\n"));
    a->getAppearanceBuffer()->clear();
    // The half circles are open paths stroked with S, each made of two arcs between the corners at
    // 45 degrees.
    appendCircleTopLeft(a->getAppearanceBuffer(), 10, 10, 5);
    // r / sqrt(2) = 3.54: from the upper right to the lower left.
    EXPECT_TRUE(buffer(a.get()).starts_with("13.54 13.54 m\n")) << buffer(a.get());
    EXPECT_TRUE(buffer(a.get()).ends_with("6.46 6.46 c\nS\n")) << buffer(a.get());
    a->getAppearanceBuffer()->clear();
    // The same arc points as the upper left half, run the other way: from the lower left to the
    // upper right.
    appendCircleBottomRight(a->getAppearanceBuffer(), 10, 10, 5);
    EXPECT_TRUE(buffer(a.get()).starts_with("6.46 6.46 m\n")) << buffer(a.get());
    EXPECT_TRUE(buffer(a.get()).ends_with("13.54 13.54 c\nS\n")) << buffer(a.get());
}

// The four added objects are checked as 18 (a list box), 20 (a Text annotation), 21 (a bare text
// field) and 22 (a check box that is on); all four are added to page 1's annotations.
TEST_F(AnnotAppearanceTest, EachWidgetKindDrawsItsValue) {
    open({"<< /Type /Annot /Subtype /Widget /FT /Ch /T (List) /Rect [0 0 100 60] /P 3 0 R "
          "/Opt [(One) [(t) (Two)] (Th\\(r\\)ee)] /V (Two) /DA (/Helv 10 Tf 0 g) >>",
          "<< /Type /Annot /Subtype /Text /Rect [0 0 10 10] >>",
          "<< /Type /Annot /Subtype /Widget /FT /Tx /T (Bare) /Rect [0 0 50 20] /V (b) "
          "/DA (/Helv 9 Tf) >>",
          "<< /Type /Annot /Subtype /Widget /FT /Btn /T (Check) /Rect [0 0 12 12] /V /On /AS /On "
          "/AP << /N << /On 15 0 R /Off 19 0 R >> >> /MK << /BC [0 0 0] >> >>"},
         " 18 0 R 20 0 R 21 0 R 22 0 R");
    struct Case {
        int num;
        std::vector<std::string> expect;
        std::vector<std::string> absent;
    };
    const Case cases[] = {
        // Background, solid border, clip, then the text in its marker.
        {FormObjects::name,
         {"1.00 1.00 0.80 rg\n0 0 180.00 20.00 re f\n1.00 w\n0.00 0.00 1.00 RG\n"
          "0.50 0.50 179.00 19.00 re s\n1.00 1.00 178.00 18.00 re W n\n/Tx BMC\nq\nBT\n",
          "/Helv 12 Tf 0 g 1 0 0 1 3.00 5.20 Tm\n<48656C6C6F> Tj\nET\nQ\nEMC\n"},
         {}},
        // The radio button that is on: a filled dot of 0.2 times the size.
        {FormObjects::red, {"1.00 0.00 0.00 rg\n10.50 7.50 m\n", "f\n"}, {"BT"}},
        // The one that is off: only its round border.
        {FormObjects::blue, {"1.00 w\n0.00 0.00 1.00 RG\n14.50 7.50 m\n"}, {"BT", "f\n"}},
        // Off check box: border only.
        {FormObjects::agree, {"0.00 0.00 0.00 RG\n0.50 0.50 14.00 14.00 re s\n"}, {"BT"}},
        // On under another name than Yes: the check mark "3" in ZapfDingbats.
        {22, {"/ZaDb ", "<33> Tj"}, {}},
        {FormObjects::size, {"/Helv 10 Tf 0 g 1 0 0 1 3.00 6.00 Tm\n<6D> Tj\n"}, {}},
        // A default value is drawn though it is not written as the value.
        {FormObjects::note, {"<44656661756C74> Tj"}, {}},
        // A list box: the selected option on black, in white.
        {18,
         {"q\n0 g\n1.00 36.00 98.00 11.00 re f\nBT\n",
          "/Helv 10 Tf 0 g 1 0 0 1 3.00 38.00 Tm\n1 g\n(Two) Tj\nET\nQ\n", "(Th\\(r\\)ee) Tj"},
         {}},
        // No MK: no background and no border.
        {21, {"/Helv 9 Tf 1 0 0 1 3.00 6.40 Tm\n<62> Tj"}, {"re f", "re s", "W n"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.num);
        // Starts at -1 so the value written by generate can be told apart; only the non-widget
        // case checks it.
        int result = -1;
        const std::string ops = generate(c.num, &result);
        // Expectations are substrings, found with has, and the whole operator text is printed on a
        // failure.
        for (const std::string& e : c.expect) EXPECT_TRUE(has(ops, e)) << ops;
        for (const std::string& e : c.absent) EXPECT_FALSE(has(ops, e)) << ops;
    }
    // Not a widget: nothing.
    int result = -1;
    // A Text annotation gets no operators and a result of 0.
    EXPECT_EQ(generate(20, &result), "");
    EXPECT_EQ(result, 0);
}

// Each border is 2 wide on a 40 by 20 field with a blue border colour; the last widget is a radio
// button, set by flag 32768.
TEST_F(AnnotAppearanceTest, BorderStylesShapeTheFrame) {
    const std::string widget =
        "<< /Type /Annot /Subtype /Widget /FT /Tx /T (B) /Rect [0 0 40 20] /MK << /BC [0 0 1] >> ";
    open({widget + "/BS << /W 2 /S /D /D [3 2] >> >>", widget + "/BS << /W 2 /S /B >> >>",
          widget + "/BS << /W 2 /S /U >> >>", widget + "/BS << /W 2 /S /I >> >>",
          "<< /Type /Annot /Subtype /Widget /FT /Btn /Ff 32768 /T (R) /Rect [0 0 20 20] "
          "/MK << /BC [0 0 1] >> /BS << /W 2 /S /B >> >>"},
         " 18 0 R 20 0 R 21 0 R 22 0 R 23 0 R");
    struct Case {
        int num;
        std::vector<std::string> expect;
    };
    // A solid or dashed border is stroked inset by half its width (1 1 38 18). Beveled and inset
    // borders fill a lighter and a darker polygon, and the clip is then inset by the whole width
    // (2 2 36 16). An underline is one line along the bottom.
    const Case cases[] = {
        {18, {"[ 3.00 2.00] 0 d\n2.00 w\n0.00 0.00 1.00 RG\n1.00 1.00 38.00 18.00 re s\n"}},
        {20,
         {"0.50 0.50 1.00 rg\n0 0 m\n0 20.00 l\n40.00 20.00 l\n38.00 18.00 l\n2.00 18.00 l\n"
          "2.00 2.00 l\nf\n0.00 0.00 0.50 rg\n0 0 m\n40.00 0 l\n",
          "2.00 2.00 36.00 16.00 re W n\n"}},
        {21, {"2.00 w\n0.00 0.00 1.00 RG\n0 0 m 40.00 0 l s\n"}},
        {22, {"0.00 0.00 0.50 rg\n0 0 m\n"}},
        // A round radio border, beveled: half width, then the two halves.
        {23, {"1.00 w\n0.00 0.00 1.00 RG\n19.50 10.00 m\n", "0.50 0.50 1.00 RG\n", "S\n"}},
    };
    // The results are not checked here; only the operators are.
    for (const Case& c : cases) {
        SCOPED_TRACE(c.num);
        const std::string ops = generate(c.num);
        for (const std::string& e : c.expect) EXPECT_TRUE(has(ops, e)) << ops;
    }
}

}  // namespace
}  // namespace quillon
