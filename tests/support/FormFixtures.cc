/*
 * Writes a one-page interactive form whose object numbers follow the position of each body in the
 * list makePdf receives, starting at 1. The page's Annots name the widgets, including the radio
 * buttons 8 and 9 and the street kid 17. The form's Fields name the top-level fields instead: the
 * radio group 12 and Addr 16 stand in for their kids. The buttons share object 15 as every on
 * appearance and object 19 as Off.
 */
#include "support/FormFixtures.h"

#include "support/TestPdf.h"

namespace quillon::test {

namespace {

std::string stream(const std::string& dict, const std::string& data) {
    // Length counts the data only; the newline before endstream lies outside it.
    return "<< " + dict + " /Length " + std::to_string(data.size()) + " >>\nstream\n" + data +
           "\nendstream";
}

}  // namespace

std::string formPdf(bool needAppearances, const std::vector<std::string>& more,
                    const std::string& extraFields, const std::string& extraAnnots) {
    // The page shows one line of text at 10 points through font F1, which is object 13.
    const std::string content = "BT /F1 10 Tf 20 280 Td (Form page) Tj ET";
    // Objects 6, 7, 10 and 11 are merged field-and-widget dictionaries, so they appear both in
    // Fields and in Annots.
    std::vector<std::string> objs = {
        "<< /Type /Catalog /Pages 2 0 R /AcroForm 5 0 R >>",
        "<< /Type /Pages /Kids [3 0 R] /Count 1 >>",
        "<< /Type /Page /Parent 2 0 R /MediaBox [0 0 300 300] /Contents 4 0 R "
        "/Resources << /Font << /F1 13 0 R >> >> "
        "/Annots [6 0 R 7 0 R 8 0 R 9 0 R 10 0 R 11 0 R 17 0 R" +
            extraAnnots + "] >>",
        stream("", content),
        std::string("<< /Fields [6 0 R 7 0 R 12 0 R 10 0 R 11 0 R 16 0 R") + extraFields +
            "] /DR << /Font << /Helv 13 0 R /ZaDb 14 0 R >> >> /DA (/Helv 0 Tf 0 g)" +
            (needAppearances ? " /NeedAppearances true" : "") + " >>",
        // 6: a text field and its widget in one dictionary.
        "<< /Type /Annot /Subtype /Widget /FT /Tx /T (Name) /Rect [20 240 200 260] /P 3 0 R "
        "/F 4 /V (Hello) /DA (/Helv 12 Tf 0 g) /MK << /BC [0 0 1] /BG [1 1 0.8] >> >>",
        // 7: a check box.
        "<< /Type /Annot /Subtype /Widget /FT /Btn /T (Agree) /Rect [20 210 35 225] /P 3 0 R "
        "/F 4 /V /Off /AS /Off /AP << /N << /Yes 15 0 R /Off 19 0 R >> >> "
        "/MK << /BC [0 0 0] >> /DA (/ZaDb 0 Tf 0 g) >>",
        // 8, 9: the radio group's buttons.
        "<< /Type /Annot /Subtype /Widget /Parent 12 0 R /Rect [20 180 35 195] /P 3 0 R /F 4 "
        "/AS /Red /AP << /N << /Red 15 0 R /Off 19 0 R >> >> /MK << /BC [1 0 0] >> >>",
        "<< /Type /Annot /Subtype /Widget /Parent 12 0 R /Rect [40 180 55 195] /P 3 0 R /F 4 "
        "/AS /Off /AP << /N << /Blue 15 0 R /Off 19 0 R >> >> /MK << /BC [0 0 1] >> >>",
        // 10: a combo box.
        "<< /Type /Annot /Subtype /Widget /FT /Ch /Ff 131072 /T (Size) /Rect [20 150 120 170] "
        "/P 3 0 R /F 4 /Opt [(S) [(m) (Medium)] (L)] /V (m) /DA (/Helv 10 Tf 0 g) >>",
        // 11: a multi-line text field with only a default value.
        "<< /Type /Annot /Subtype /Widget /FT /Tx /Ff 4096 /T (Note) /Rect [20 60 200 140] "
        "/P 3 0 R /F 4 /DV (Default) /DA (/Helv 0 Tf 0 g) >>",
        // 12: the radio group.
        "<< /FT /Btn /Ff 49152 /T (Color) /V /Red /Kids [8 0 R 9 0 R] >>",
        "<< /Type /Font /Subtype /Type1 /BaseFont /Helvetica /Encoding /WinAnsiEncoding >>",
        "<< /Type /Font /Subtype /Type1 /BaseFont /ZapfDingbats >>",
        stream("/Type /XObject /Subtype /Form /BBox [0 0 15 15]", "0 0 1 rg 3 3 9 9 re f"),
        // 16: a field with a text kid, full name Addr.Street.
        "<< /T (Addr) /Kids [17 0 R] >>",
        "<< /Type /Annot /Subtype /Widget /FT /Tx /T (Street) /Parent 16 0 R "
        "/Rect [20 20 200 40] /P 3 0 R /F 4 /V (Main) >>",
        // 18 placeholder, replaced below when more objects follow.
        "null",
        stream("/Type /XObject /Subtype /Form /BBox [0 0 15 15]", ""),
    };
    // Object 18 is the first of `more`; object 19 stays the Off appearance.
    std::vector<std::string> all(objs.begin(), objs.end() - 2);
    // With no extra objects, object 18 stays a null body, so number 19 never shifts.
    all.push_back(more.empty() ? "null" : more[0]);
    all.push_back(objs.back());
    // The remaining extras take 20 onward: with three extras the numbers are 18, 20 and 21.
    for (size_t i = 1; i < more.size(); ++i) all.push_back(more[i]);
    // The custom header declares version 1.6.
    return makePdf(all, {}, "%PDF-1.6\n%\xE2\xE3\xCF\xD3\n");
}

}  // namespace quillon::test
