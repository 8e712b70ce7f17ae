#pragma once
// The captions of the pen windows and the straddle dialog: language texts in
// the language the component was handed, which may differ from the one the
// settings choose.

#include <QString>

namespace quillon {

enum class PenText {
    Colour,
    Width,
    Phrases,
    Clear,
    Bisect,
    FirstRate,
    RateList,
    RateListRefused,
};

// language: 0, 1 or 2 as penLanguage answers it (the table's languages in
// order); other values give 0's.
QString penText(PenText text, int language);
// A text of the language table (OK, Cancel, the windows' titles).
QString penTableText(int number);

}  // namespace quillon
