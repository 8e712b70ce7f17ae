#pragma once
// The captions of the pen windows and the straddle dialog that the
// language table has no text for, in its three languages.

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

// language: 0, 1 or 2 as penLanguage answers it; other values give 0's.
QString penText(PenText text, int language);
// A text of the language table (OK, Cancel, the windows' titles).
QString penTableText(int number);

}  // namespace quillon
