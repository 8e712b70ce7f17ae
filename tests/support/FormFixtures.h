#pragma once
// Small interactive-form documents written by the tests: one page with a
// text field, a check box, a radio group, a combo box, a multi-line text
// field with only a default value and a nested field, each with a widget on
// the page; and the same with `extraFields` added to the form.

#include <string>
#include <vector>

namespace quillon::test {

// Object numbers of formPdf.
struct FormObjects {
    static constexpr int page = 3;
    static constexpr int acroForm = 5;
    static constexpr int name = 6;        // text "Name", V (Hello)
    static constexpr int agree = 7;       // check box "Agree", off
    static constexpr int red = 8;         // radio "Color", on state Red, on
    static constexpr int blue = 9;        // radio "Color", on state Blue
    static constexpr int size = 10;       // combo "Size", V (m)
    static constexpr int note = 11;       // multi-line text "Note", only DV
    static constexpr int color = 12;      // the radio group
    static constexpr int street = 17;     // text "Addr.Street"
    static constexpr int firstFree = 18;  // then 20, 21, ...
};

// The form document. `needAppearances` sets AcroForm NeedAppearances;
// `more` are more object bodies: the first is object 18, the rest 20, 21...
// (19 is the buttons' Off appearance). `extraFields` and `extraAnnots` are
// appended to the Fields and the page's Annots arrays (such as " 18 0 R").
std::string formPdf(bool needAppearances = false, const std::vector<std::string>& more = {},
                    const std::string& extraFields = {}, const std::string& extraAnnots = {});

}  // namespace quillon::test
