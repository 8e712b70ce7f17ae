// A form that names no default appearance on its fields, its widgets or the
// form itself: the values set into it must show in the saved file, as the
// outside tools draw and read it; the check marks made on opening show but
// are not saved.

#include <gtest/gtest.h>

#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include "core/base/GString.h"
#include "core/base/GWideString.h"
#include "core/pdf/Object.h"
#include "core/pdf/XRef.h"
#include "document/Annot.h"
#include "document/Annots.h"
#include "document/Catalog.h"
#include "document/Form.h"
#include "document/FormField.h"
#include "document/FormFieldChoice.h"
#include "document/FormWidget.h"
#include "document/PDFDoc.h"
#include "document/Page.h"
#include "support/EditedDoc.h"
#include "support/Oracles.h"
#include "support/TestPdf.h"
#include "support/TestSupport.h"

namespace quillon {
namespace {

namespace fs = std::filesystem;

// Widget rectangles of the fixture, in points on a 300 x 300 page.
struct Box {
    int x1, y1, x2, y2;
};
constexpr Box kNameBox = {20, 240, 200, 260};
constexpr Box kSizeBox = {20, 160, 120, 200};

// One page with a text field (Name), a list box (Size) and a check box
// (Agree, on), none with a DA; acroFormExtra goes into the form dictionary.
// Object 8 is a Courier font a form's resources may name.
std::string noDaFormPdf(const std::string& acroFormExtra) {
    return test::makePdf({
        "<< /Type /Catalog /Pages 2 0 R /AcroForm 4 0 R >>",
        "<< /Type /Pages /Kids [3 0 R] /Count 1 >>",
        "<< /Type /Page /Parent 2 0 R /MediaBox [0 0 300 300] /Annots [5 0 R 6 0 R 7 0 R] >>",
        "<< /Fields [5 0 R 6 0 R 7 0 R] " + acroFormExtra + " >>",
        "<< /Type /Annot /Subtype /Widget /FT /Tx /T (Name) /Rect [20 240 200 260] /P 3 0 R "
        "/F 4 >>",
        "<< /Type /Annot /Subtype /Widget /FT /Ch /T (Size) /Rect [20 160 120 200] "
        "/P 3 0 R /F 4 /Opt [(Small) (Large)] >>",
        "<< /Type /Annot /Subtype /Widget /FT /Btn /T (Agree) /Rect [20 120 40 140] /P 3 0 R "
        "/F 4 /V /Yes /AS /Yes >>",
        "<< /Type /Font /Subtype /Type1 /BaseFont /Courier /Encoding /WinAnsiEncoding >>",
    });
}

// Pixels darker than mid grey inside the box, on the page pdftoppm drew at
// 72 dpi.
int darkPixels(const test::PpmImage& page, const Box& box) {
    int dark = 0;
    for (int y = page.height - box.y2; y < page.height - box.y1; ++y)
        for (int x = box.x1; x < box.x2; ++x) {
            const size_t at = 3 * (static_cast<size_t>(y) * static_cast<size_t>(page.width) +
                                   static_cast<size_t>(x));
            if (at + 2 < page.pixels.size() && static_cast<unsigned char>(page.pixels[at]) < 128 &&
                static_cast<unsigned char>(page.pixels[at + 1]) < 128 &&
                static_cast<unsigned char>(page.pixels[at + 2]) < 128)
                ++dark;
        }
    return dark;
}

FormField* byName(Form* form, const std::u16string& name) {
    GWideString wide;
    wide.append(name.data(), static_cast<int>(name.size()));
    return form->findFieldByFullName(&wide);
}

bool setField(Form* form, const std::u16string& name, const std::u16string& value) {
    FormField* field = byName(form, name);
    if (!field || !field->getWidget(0)) return false;
    GWideString wideValue;
    wideValue.append(value.data(), static_cast<int>(value.size()));
    return field->getWidget(0)->setValueText(&wideValue);
}

TEST(NoDefaultAppearanceTest, ValuesSetShowInHelveticaOrTheFormsOwnHelv) {
    struct Case {
        const char* acroFormExtra;
        const char* font;  // pdffonts names it
        const char* notFont;
    };
    const Case cases[] = {
        {"", "Helvetica", "Courier"},
        {"/DR << >>", "Helvetica", "Courier"},
        // The form's own font under the name the fallback selects is kept.
        {"/DR << /Font << /Helv 8 0 R >> >>", "Courier", "Helvetica"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.acroFormExtra);
        auto d = test::openEdited(noDaFormPdf(c.acroFormExtra));
        Form* form = d->catalog()->getForm();
        ASSERT_NE(form, nullptr);
        ASSERT_TRUE(setField(form, u"Name", u"Quillon"));
        auto* size = static_cast<FormFieldChoice*>(byName(form, u"Size"));
        ASSERT_NE(size, nullptr);
        size->select(1);
        size->updateStoredValue();
        const fs::path out = d->save("out.pdf");
        test::checkSaved(out, d->original);

        const test::CommandResult text = test::pdftotext(out);
        EXPECT_NE(text.out.find("Quillon"), std::string::npos) << text.out;
        EXPECT_NE(text.out.find("Large"), std::string::npos) << text.out;
        const test::PpmImage page = test::pdftoppmPage(out, 1, 72);
        ASSERT_EQ(page.width, 300) << page.run.err;
        EXPECT_GT(darkPixels(page, kNameBox), 20);
        EXPECT_GT(darkPixels(page, kSizeBox), 20);
        const test::CommandResult fonts = test::runCommand({"pdffonts", out.string()});
        EXPECT_NE(fonts.out.find(c.font), std::string::npos) << fonts.out;
        EXPECT_EQ(fonts.out.find(c.notFont), std::string::npos) << fonts.out;
    }
}

// The appearances a form asks for are made on opening for showing only: the
// check mark is drawn, yet a save writes neither it nor the font it needs
// (the file keeps the field values, which a reader draws anew), so the
// saved form is what the file held plus the edit made.
TEST(NoDefaultAppearanceTest, CheckMarkMadeForNeededAppearancesShowsButIsNotSaved) {
    auto d = test::openEdited(noDaFormPdf("/NeedAppearances true"));
    Annot* agree = d->catalog()->getPage(1)->getAnnots()->getAnnot(2);
    ASSERT_NE(agree, nullptr);
    EXPECT_NE(agree->getAppearance(), nullptr);
    EXPECT_TRUE(agree->getDict()->dictGet("AP")->isNull());
    EXPECT_EQ(d->doc->getXRef()->getModCount(), 0);

    d->catalog()->getDict()->dictSet("Lang", Object::makeString(nullptr, new GString("en")));
    const fs::path out = d->save("out.pdf");
    const std::string written = test::readFile(out).substr(d->original.size());
    EXPECT_EQ(written.find("/AP"), std::string::npos) << written;
    EXPECT_EQ(written.find("/DR"), std::string::npos) << written;
    EXPECT_EQ(written.find("ZapfDingbats"), std::string::npos) << written;
    EXPECT_EQ(written.find("5 0 obj"), std::string::npos) << written;
    EXPECT_EQ(written.find("7 0 obj"), std::string::npos) << written;
    test::checkSaved(out, d->original);

    // What is shown draws the mark, in a font of the appearance's own.
    Object* shown = agree->getAppearance();
    ASSERT_NE(shown, nullptr);
    std::string drawn;
    shown->streamReset();
    for (int c; (c = shown->streamGetChar()) != -1;) drawn.push_back(static_cast<char>(c));
    EXPECT_NE(drawn.find("/ZaDb"), std::string::npos) << drawn;
    EXPECT_NE(drawn.find("Tj"), std::string::npos) << drawn;
    Object* font = shown->streamGetDict()->dictGet("Resources")->dictGet("Font")->dictGet("ZaDb");
    EXPECT_TRUE(font->dictGet("BaseFont")->isNameNamed("ZapfDingbats"));
}

}  // namespace
}  // namespace quillon
