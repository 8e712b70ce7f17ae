/*
 * Maps each PenText to its number in the language table and reads it in a chosen language column.
 * penTableText reads a table text without naming a column.
 */
#include "ui/pen/PenCaptions.h"

#include "core/settings/TResManager.h"

namespace quillon {

namespace {

struct Caption {
    PenText text;
    int number;  // in the language table
};

constexpr Caption kCaptions[] = {
    {PenText::Colour, 469},   {PenText::Width, 470},           {PenText::Phrases, 471},
    {PenText::Clear, 472},    {PenText::Bisect, 473},          {PenText::FirstRate, 474},
    {PenText::RateList, 475}, {PenText::RateListRefused, 476},
};

}  // namespace

QString penText(PenText text, int language) {
    // An out-of-range language such as 3 or -1 reads column 0.
    const int column = language >= 0 && language < 3 ? language : 0;
    for (const Caption& c : kCaptions) {
        if (c.text == text) return QString::fromStdU16String(ResGetTextIn(column, c.number));
    }
    // Reached only for a value that has no entry in kCaptions.
    return {};
}

QString penTableText(int number) {
    return QString::fromStdU16String(ResGetText(number));
}

}  // namespace quillon
