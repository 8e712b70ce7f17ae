// The date stamp, the cursor picture and graying.

#include "seals/SealPicture.h"

#include <algorithm>
#include <cstdio>

#include "platform/AnsiCodePage.h"
#include "platform/gfx/Picture.h"
#include "seals/TSignature.h"

namespace quillon {

namespace {

// Indexed through monthIndex, so a month out of range reads January rather than past the table's
// end.
constexpr const char* kMonthNames[12] = {"January",   "February", "March",    "April",
                                         "May",       "June",     "July",     "August",
                                         "September", "October",  "November", "December"};
constexpr const char* kMonthAbbreviations[12] = {"Jan", "Feb", "Mar", "Apr", "May", "Jun",
                                                 "Jul", "Aug", "Sep", "Oct", "Nov", "Dec"};
// Digits as Chinese numerals: the first table writes zero as 零, the second
// as the round ○.
constexpr char16_t kNumeralsZero[10] = {u'零', u'一', u'二', u'三', u'四',
                                        u'五', u'六', u'七', u'八', u'九'};
// Used for the %w, %J and %V codes; %W alone uses the table above.
constexpr char16_t kNumeralsRound[10] = {u'○',  u'一', u'二', u'三', u'四',
                                         u'五', u'六', u'七', u'八', u'九'};

// Widens each byte to one UTF-16 unit without decoding, so it is only right for ASCII text such as
// snprintf's digits and the month tables.
std::u16string ascii(const char* text) {
    std::u16string out;
    for (; *text; ++text) out += static_cast<char16_t>(static_cast<unsigned char>(*text));
    return out;
}

std::u16string number(const char* format, int value) {
    char buffer[32];
    std::snprintf(buffer, sizeof buffer, format, value);
    return ascii(buffer);
}

// Formats the value with ASCII digits first, then swaps each digit for its table entry and leaves
// any other character, such as a minus sign, as it is. For example, "%04d" with 2024 gives "2024",
// which becomes 二零二四 with kNumeralsZero and 二○二四 with kNumeralsRound.
std::u16string numerals(const char* format, int value, const char16_t (&table)[10]) {
    std::u16string text = number(format, value);
    for (char16_t& c : text)
        if (c >= u'0' && c <= u'9') c = table[c - u'0'];
    return text;
}

// A tm_mon outside 0 to 11 falls back to 0, so the name tables are never read outside their twelve
// entries.
int monthIndex(const std::tm& time) {
    return time.tm_mon >= 0 && time.tm_mon < 12 ? time.tm_mon : 0;
}

// The text of one code; false for a letter that is no code.
bool codeText(char16_t code, const std::tm& t, std::u16string* out) {
    // tm_year counts from 1900 and tm_mon from 0, so both are shifted here to the calendar year
    // and a month from 1 to 12.
    const int year = t.tm_year + 1900;
    const int month = t.tm_mon + 1;
    switch (code) {
        case u'Y':
            *out = number("%04d", year);
            return true;
        case u'y':
            *out = number("%02d", ((year % 100) + 100) % 100);
            return true;
        case u'M':
            *out = number("%02d", month);
            return true;
        case u'm':
            *out = number("%d", month);
            return true;
        case u'D':
            *out = number("%02d", t.tm_mday);
            return true;
        case u'd':
            *out = number("%d", t.tm_mday);
            return true;
        case u'H':
            *out = number("%02d", t.tm_hour);
            return true;
        case u'h':
            *out = number("%d", t.tm_hour);
            return true;
        case u'N':
            *out = number("%02d", t.tm_min);
            return true;
        case u'n':
            *out = number("%d", t.tm_min);
            return true;
        case u'S':
            *out = number("%02d", t.tm_sec);
            return true;
        case u's':
            *out = number("%d", t.tm_sec);
            return true;
        case u'F':
            *out = ascii(kMonthNames[monthIndex(t)]);
            return true;
        case u'f':
            *out = ascii(kMonthAbbreviations[monthIndex(t)]);
            return true;
        case u'W':
            *out = numerals("%04d", year, kNumeralsZero);
            return true;
        case u'w':
            *out = numerals("%04d", year, kNumeralsRound);
            return true;
        // The month is not padded: October gives "10", which becomes 一○.
        case u'J':
            *out = numerals("%d", month, kNumeralsRound);
            return true;
        case u'V':
            *out = numerals("%d", t.tm_mday, kNumeralsRound);
            return true;
        default:
            return false;
    }
}

// A pixel counts as dark when any one channel is below 200. Pure red (255, 0, 0) is therefore
// grayed, and only near-white pixels are kept.
bool isGrayedDark(unsigned r, unsigned g, unsigned b) {
    return r < 200 || g < 200 || b < 200;
}

// 100 is 0x64, the same level that GraySealPicture writes as 0x646464.
constexpr unsigned char kGrayLevel = 100;

}  // namespace

// An empty list yields empty text, and an index outside the list falls back to the first format.
// Each %X is replaced through codeText. The result is cut to kMaxSealDateLength UTF-16 units.
std::u16string FormatSealDate(const std::vector<std::u16string>& formats, const std::tm& time,
                              int index) {
    if (formats.empty()) return {};
    if (index < 0 || static_cast<size_t>(index) >= formats.size()) index = 0;
    const std::u16string& format = formats[static_cast<size_t>(index)];
    std::u16string out;
    for (size_t i = 0; i < format.size(); ++i) {
        if (format[i] != u'%') {
            out += format[i];
            continue;
        }
        // A lone % at the end is kept as it stands.
        if (i + 1 >= format.size()) {
            out += u'%';
            break;
        }
        const char16_t code = format[++i];
        std::u16string part;
        if (codeText(code, time, &part)) {
            out += part;
        } else {
            // Not a code: the two characters as they stand, once.
            out += u'%';
            // Skipping past the code means it is not scanned again, so "%%Y" gives "%%" followed
            // by "Y", not a year.
            out += code;
        }
    }
    if (out.size() > kMaxSealDateLength) out.resize(kMaxSealDateLength);
    return out;
}

std::u16string FormatSealDate(const TSignature& seal, const std::tm& time, int index) {
    return FormatSealDate(seal.options().DateFmtList, time, index);
}

// Returns empty text and draws nothing when the date is turned off, the seal is a barcode or
// raycode kind, or the picture is null. Otherwise it draws the text over the whole picture and
// returns the text drawn.
std::u16string StampSealDate(const TSignature& seal, Picture* picture) {
    const int kind = seal.record().typeSign;
    if (!seal.options().DateCheck || kind == kSealKindBarcode || kind == kSealKindRaycode ||
        picture->isNull())
        return {};
    // The colour is stored as the settings keep colours: 0x00BBGGRR.
    const auto bgr = static_cast<uint32_t>(seal.options().DateFontColor);
    // Swaps the red and blue bytes: a stored 0x000000FF (red) becomes 0xFF0000.
    const uint32_t rgb = ((bgr & 0xFF) << 16) | (bgr & 0xFF00) | ((bgr >> 16) & 0xFF);
    // Points at the screen's 96 dots per inch, as the seal's picture is
    // measured.
    // The size comes from the settings or a typed entry: a text taller than
    // the picture draws nothing more, and no size may overflow the count.
    const double points = seal.options().DateFontSize * static_cast<double>(seal.record().ratio);
    // With size 12 and ratio 1, the height is 12 × 96 / 72 = 16 pixels, capped at the picture's
    // height (at least 1) and rounded. A size that is not positive gives 0.
    const double tallest = std::max(1, picture->height());
    const int pixels =
        points > 0 ? static_cast<int>(std::min(points * 96.0 / 72.0, tallest) + 0.5) : 0;
    // A fixed date text in ThirdTime takes the place of the current local time.
    std::u16string text = seal.options().ThirdTime;
    if (text.empty()) {
        const std::time_t now = std::time(nullptr);
        std::tm local{};
        localtime_r(&now, &local);
        text = FormatSealDate(seal, local, seal.options().DateFmt);
    }
    // DateAlign holds two digits. The tens digit sets the horizontal place (1 left, 2 right,
    // otherwise centered) and the ones digit the vertical place (0 top, 2 bottom, otherwise
    // centered). For example, 21 means right and vertically centered.
    const int horizontal = seal.options().DateAlign / 10, vertical = seal.options().DateAlign % 10;
    int align = horizontal == 1   ? Picture::kAlignLeft
                : horizontal == 2 ? Picture::kAlignRight
                                  : Picture::kAlignHCenter;
    align |= vertical == 0   ? Picture::kAlignTop
             : vertical == 2 ? Picture::kAlignBottom
                             : Picture::kAlignVCenter;
    const std::string font = WideToUtf8(seal.options().DateFontName);
    picture->drawText(0, 0, picture->width(), picture->height(), align, WideToUtf8(text),
                      font.c_str(), pixels, rgb);
    return text;
}

bool DrawSealDate(const TSignature& seal, const Picture& picture, int rotation, std::string* out) {
    // The date is stamped on a copy, so the caller's picture is left as it was.
    Picture stamped(picture);
    StampSealDate(seal, &stamped);
    // Brings any rotation into 0 to 359: -90 becomes 270.
    const int angle = ((rotation % 360) + 360) % 360;
    return BitmapToRGB(stamped, angle, out) && !out->empty();
}

// Scales the bitmap to the given size, then clears to 0 every pixel whose colour matches
// transparentRgb; the top byte is ignored on both sides of the comparison.
Picture MakeMaskedIcon(const Picture& bitmap, int width, int height, uint32_t transparentRgb) {
    Picture icon = bitmap.scaled(width, height, false);
    for (int y = 0; y < icon.height(); ++y)
        for (int x = 0; x < icon.width(); ++x)
            if ((icon.pixel(x, y) & 0xFFFFFF) == (transparentRgb & 0xFFFFFF))
                icon.setPixel(x, y, 0);
    return icon;
}

void GraySealRgb(std::string* rgb) {
    // Only whole RGB triples are grayed; one or two trailing bytes are left untouched.
    const size_t whole = rgb->size() / 3 * 3;
    for (size_t i = 0; i < whole; i += 3) {
        auto* p = reinterpret_cast<unsigned char*>(rgb->data() + i);
        if (isGrayedDark(p[0], p[1], p[2])) p[0] = p[1] = p[2] = kGrayLevel;
    }
}

void GraySealPicture(Picture* picture) {
    for (int y = 0; y < picture->height(); ++y) {
        for (int x = 0; x < picture->width(); ++x) {
            const uint32_t p = picture->pixel(x, y);
            if (isGrayedDark((p >> 16) & 0xFF, (p >> 8) & 0xFF, p & 0xFF))
                picture->setPixel(x, y, (p & 0xFF000000u) | 0x646464u);
        }
    }
}

}  // namespace quillon
