#pragma once
// How the handwriting component reads the texts it is handed and writes
// the ones it answers: numbers, colours, Base64 lists, pen widths, the
// caption language and the straddle rate list.

#include <QColor>
#include <QStringList>
#include <optional>
#include <string>

namespace quillon {

// A decimal integer (blanks round it allowed) that fits an int; nullopt
// for anything else.
std::optional<int> penNumber(const std::string& text);

// A colour as the host writes it: a decimal 0x00BBGGRR. Anything else,
// or a number outside 0..0xFFFFFF, gives fallback.
QColor colourFromColorRef(const std::string& text, const QColor& fallback);
std::string colorRefText(const QColor& colour);

// The lines of a list handed over as standard Base64 of its UTF-8 text,
// lines ended or separated by CR LF (a lone LF is taken as well); a last
// empty line is dropped. Empty for a text that is no Base64.
QStringList listFromBase64(const std::string& text);

// The width list's entries are the widths one to n, each entry
// kPixelsPerWidthStep pixels wider than the one before: entry index
// (from 0) draws this many pixels at the most.
inline constexpr int kPixelsPerWidthStep = 2;
int penWidthOfEntry(int index);

// The language of the captions: "GBC_" 0, "GBB_" 1, "ENG_" 2; anything
// else 0.
int penLanguage(const std::string& code);

// Whether a straddle rate list is one the settings may keep: empty, or
// comma-separated whole percentages 1..100 (blanks round each allowed), at
// most maxEntries of them when maxEntries is positive.
bool validRateList(const QString& list, int maxEntries);

}  // namespace quillon
