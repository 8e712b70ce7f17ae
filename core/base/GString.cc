#include "core/base/GString.h"

#include <array>
#include <bit>
#include <climits>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <ctime>
#include <new>
#include <string>
#include <vector>

#include "core/base/CheckedInt.h"
#include "core/base/GWideString.h"

namespace quillon {

namespace {

// From 1,048,576 on the capacity grows in steps of this size.
constexpr int kLargeStep = 1048576;
// The largest length whose capacity still fits a signed 32-bit count.
constexpr int kMaxLength = INT_MAX - kLargeStep;

// A length that cannot be held is treated like exhausted memory.
int checkedSum(int a, int b) {
    int sum = 0;
    if (!checkedAdd(a, b, &sum) || sum > kMaxLength) throw std::bad_alloc();
    return sum;
}

int textLength(const char* text) {
    if (!text) return 0;
    const size_t n = std::strlen(text);
    if (n > static_cast<size_t>(kMaxLength)) throw std::bad_alloc();
    return static_cast<int>(n);
}

// PDFDocEncoding as the PDF standard tabulates it. Bytes 0x00-0x17 are the
// control codes of the same value (the standard defines tab, line feed and
// carriage return there and nothing else; passing the others through keeps
// every byte visible). The three codes the standard leaves undefined, 0x7F,
// 0x9F and 0xAD, become U+FFFD so that they can never pose as a real
// character or end a wide text early.
constexpr std::array<char16_t, 256> makePdfDocTable() {
    std::array<char16_t, 256> table{};
    for (int i = 0; i < 256; ++i) table[static_cast<size_t>(i)] = static_cast<char16_t>(i);
    constexpr char16_t accents[8] = {0x02D8, 0x02C7, 0x02C6, 0x02D9,
                                     0x02DD, 0x02DB, 0x02DA, 0x02DC};
    for (int i = 0; i < 8; ++i) table[static_cast<size_t>(0x18 + i)] = accents[i];
    table[0x7F] = 0xFFFD;
    constexpr char16_t upper[32] = {0x2022, 0x2020, 0x2021, 0x2026, 0x2014, 0x2013, 0x0192, 0x2044,
                                    0x2039, 0x203A, 0x2212, 0x2030, 0x201E, 0x201C, 0x201D, 0x2018,
                                    0x2019, 0x201A, 0x2122, 0xFB01, 0xFB02, 0x0141, 0x0152, 0x0160,
                                    0x0178, 0x017D, 0x0131, 0x0142, 0x0153, 0x0161, 0x017E, 0xFFFD};
    for (int i = 0; i < 32; ++i) table[static_cast<size_t>(0x80 + i)] = upper[i];
    table[0xA0] = 0x20AC;
    table[0xAD] = 0xFFFD;
    return table;
}

constexpr std::array<char16_t, 256> kPdfDocTable = makePdfDocTable();

// ---- formatted append ----

// Characters one placeholder may produce before blank padding.
constexpr int kWorkSize = 64;

enum class ArgKind { Int, Double, Text, String };

// An argument taken from the list, kept so that a later placeholder with a
// smaller index can use it again.
struct FormatArg {
    ArgKind kind = ArgKind::Int;
    union {
        int i;
        double d;
        const char* s;
        const GString* t;
    };
    FormatArg() : i(0) {}
};

enum class Conv { Integer, Fixed, General, Char, Text, String, Blanks };

struct TypeName {
    const char* name;
    Conv conv;
    int base;
    bool isSigned;
};

// In the order they are tried.
constexpr TypeName kTypeNames[] = {
    {"d", Conv::Integer, 10, true},    {"x", Conv::Integer, 16, true},
    {"o", Conv::Integer, 8, true},     {"b", Conv::Integer, 2, true},
    {"ud", Conv::Integer, 10, false},  {"ux", Conv::Integer, 16, false},
    {"uo", Conv::Integer, 8, false},   {"ub", Conv::Integer, 2, false},
    {"ld", Conv::Integer, 10, true},   {"lx", Conv::Integer, 16, true},
    {"lo", Conv::Integer, 8, true},    {"lb", Conv::Integer, 2, true},
    {"uld", Conv::Integer, 10, false}, {"ulx", Conv::Integer, 16, false},
    {"ulo", Conv::Integer, 8, false},  {"ulb", Conv::Integer, 2, false},
    {"f", Conv::Fixed, 10, true},      {"g", Conv::General, 10, true},
    {"c", Conv::Char, 0, false},       {"s", Conv::Text, 0, false},
    {"t", Conv::String, 0, false},     {"w", Conv::Blanks, 0, false},
};

ArgKind kindOf(Conv conv) {
    switch (conv) {
        case Conv::Fixed:
        case Conv::General:
            return ArgKind::Double;
        case Conv::Text:
            return ArgKind::Text;
        case Conv::String:
            return ArgKind::String;
        default:
            return ArgKind::Int;
    }
}

// Matches a type name followed directly by '}' and moves p past both.
const TypeName* matchType(const char*& p) {
    for (const TypeName& type : kTypeNames) {
        const size_t n = std::strlen(type.name);
        if (std::strncmp(p, type.name, n) == 0 && p[n] == '}') {
            p += n + 1;
            return &type;
        }
    }
    return nullptr;
}

// Reads a run of decimal digits, saturating instead of overflowing. False when
// there is no digit.
bool readNumber(const char*& p, int& value) {
    if (*p < '0' || *p > '9') return false;
    long long v = 0;
    while (*p >= '0' && *p <= '9') {
        if (v < INT_MAX) v = v * 10 + (*p - '0');
        ++p;
    }
    value = v > INT_MAX ? INT_MAX : static_cast<int>(v);
    return true;
}

// The value of a remembered argument as another placeholder wants it. Numbers
// convert into each other; a text is never read as a number or as the other
// kind of text.
bool convertArg(const FormatArg& from, ArgKind want, FormatArg& to) {
    to = from;
    if (from.kind == want) return true;
    to.kind = want;
    if (from.kind == ArgKind::Int && want == ArgKind::Double) {
        to.d = from.i;
        return true;
    }
    if (from.kind == ArgKind::Double && want == ArgKind::Int) {
        const double d = from.d;
        if (std::isnan(d)) {
            to.i = 0;
        } else if (d >= static_cast<double>(INT_MAX)) {
            to.i = INT_MAX;
        } else if (d <= static_cast<double>(INT_MIN)) {
            to.i = INT_MIN;
        } else {
            to.i = static_cast<int>(d);
        }
        return true;
    }
    return false;
}

// Formats a 32-bit integer right to left into work; returns the first index used.
int formatInteger(char (&work)[kWorkSize], int value, const TypeName& type, bool zeroFill,
                  int width) {
    static const char kDigits[] = "0123456789abcdef";
    bool negative = false;
    unsigned long long magnitude = 0;
    if (type.isSigned) {
        negative = value < 0;
        const long long v = value;
        magnitude = static_cast<unsigned long long>(negative ? -v : v);
    } else {
        magnitude = static_cast<unsigned int>(value);
    }
    const unsigned base = static_cast<unsigned>(type.base);
    int i = kWorkSize;
    const int start = negative ? 1 : 0;
    if (magnitude == 0) {
        work[--i] = '0';
    } else {
        while (magnitude != 0 && i > start) {
            work[--i] = kDigits[magnitude % base];
            magnitude /= base;
        }
    }
    if (zeroFill) {
        // The width counts the sign, which goes in front of the zeros.
        while (i > start && kWorkSize - i < width - start) work[--i] = '0';
    }
    if (negative) work[--i] = '-';
    return i;
}

// Formats a double right to left into work; returns the first index used.
// The magnitude is scaled by 10^precision and rounded half up; its digits are
// then laid out with the point precision places from the right. Digits that
// do not fit the work buffer are lost from the left.
int formatDouble(char (&work)[kWorkSize], double value, int precision, bool trim) {
    int i = kWorkSize;
    const bool negative = value < 0;
    if (std::isnan(value) || std::isinf(value)) {
        // No digits exist for these; say what the value is rather than
        // writing arbitrary digits.
        const char* text = std::isnan(value) ? "nan" : negative ? "-inf" : "inf";
        const int n = static_cast<int>(std::strlen(text));
        std::memcpy(work + kWorkSize - n, text, static_cast<size_t>(n));
        return kWorkSize - n;
    }
    const double magnitude = std::fabs(value);
    double scaled = 0;
    if (magnitude != 0) scaled = std::floor(magnitude * std::pow(10.0, precision) + 0.5);
    if (std::isinf(scaled)) return formatDouble(work, negative ? -scaled : scaled, 0, trim);

    // The exact decimal digits of the whole number `scaled`.
    char digits[400];
    const int count = std::snprintf(digits, sizeof digits, "%.0f", scaled);
    int pos = count > 0 && count < static_cast<int>(sizeof digits) ? count : 0;
    auto nextDigit = [&]() { return pos > 0 ? digits[--pos] : '0'; };

    const int start = negative ? 1 : 0;
    bool started = !trim;
    for (int j = 0; j < precision && i > start; ++j) {
        // Past the known digits only zeros remain; a trimmed form drops them.
        if (!started && pos == 0) break;
        const char d = nextDigit();
        if (started || d != '0') {
            work[--i] = d;
            started = true;
        }
    }
    if (started && i > start) work[--i] = '.';
    if (i > start) {
        do {
            work[--i] = nextDigit();
        } while (i > start && pos > 0);
    }
    if (negative) work[--i] = '-';
    return i;
}

}  // namespace

char16_t pdfDocEncodingToUnicode(unsigned char byte) {
    return kPdfDocTable[byte];
}

void getLocalDate(DateRec* out) {
    if (!out) return;
    const std::time_t now = std::time(nullptr);
    std::tm local{};
    if (!localtime_r(&now, &local)) return;
    out->year = local.tm_year + 1900;
    out->month = local.tm_mon + 1;
    out->day = local.tm_mday;
    out->hour = local.tm_hour;
    out->minute = local.tm_min;
    out->second = local.tm_sec;
    out->hasUtcOffset = true;
    out->utcOffsetMinutes = static_cast<int>(local.tm_gmtoff / 60);
}

// ---- capacity and storage ----

int GString::capacityFor(int length) {
    if (length < 0) length = 0;
    // The smallest power of two from 8 up that holds the length, at most
    // kLargeStep: asked for on every append, so without a loop.
    const int step =
        length >= kLargeStep
            ? kLargeStep
            : static_cast<int>(std::bit_ceil(static_cast<unsigned>(length < 8 ? 8 : length)));
    // For lengths up to kMaxLength this stays within the signed 32-bit range.
    return (length / step + 1) * step;
}

char* GString::prepare(int newLength) {
    const int newCapacity = capacityFor(newLength);
    if (buffer_ && newCapacity == capacityFor(length_)) return nullptr;
    char* fresh = new char[static_cast<size_t>(newCapacity)];
    const int keep = length_ < newLength ? length_ : newLength;
    if (buffer_ && keep > 0) std::memcpy(fresh, buffer_, static_cast<size_t>(keep));
    fresh[keep] = '\0';
    char* old = buffer_;
    buffer_ = fresh;
    return old;
}

void GString::resize(int newLength) {
    delete[] prepare(newLength);
}

// ---- construction ----

GString::GString() {
    resize(0);
}

GString::GString(const char* text) {
    resize(0);
    append(text);
}

GString::GString(const char16_t* wide, int count) {
    resize(0);
    if (!wide) return;
    if (count <= 0) {
        count = 0;
        while (wide[count] != 0) {
            if (count >= kMaxLength / 2) throw std::bad_alloc();
            ++count;
        }
    }
    if (count > (kMaxLength - 2) / 2) throw std::bad_alloc();
    const int newLength = 2 + 2 * count;
    resize(newLength);
    buffer_[0] = static_cast<char>(0xFE);
    buffer_[1] = static_cast<char>(0xFF);
    for (int k = 0; k < count; ++k) {
        buffer_[2 + 2 * k] = static_cast<char>(wide[k] >> 8);
        buffer_[3 + 2 * k] = static_cast<char>(wide[k] & 0xFF);
    }
    length_ = newLength;
    buffer_[length_] = '\0';
}

namespace {

// The computer's offset from universal time, in minutes, at the local time
// of the record (summer time as it was that day); false when the computer
// cannot place the date.
bool localOffsetAt(const DateRec& date, int* minutes) {
    std::tm local{};
    local.tm_year = date.year - 1900;
    local.tm_mon = date.month - 1;
    local.tm_mday = date.day;
    local.tm_hour = date.hour;
    local.tm_min = date.minute;
    local.tm_sec = date.second;
    local.tm_isdst = -1;
    if (date.year < 1 || date.month < 1 || date.month > 12 || date.day < 1) return false;
    if (std::mktime(&local) == static_cast<std::time_t>(-1)) return false;
    *minutes = static_cast<int>(local.tm_gmtoff / 60);
    return true;
}

}  // namespace

GString::GString(const DateRec* date) {
    resize(0);
    if (!date) return;
    char text[128];
    int n = std::snprintf(text, sizeof text, "D:%4d%02d%02d%02d%02d%02d", date->year, date->month,
                          date->day, date->hour, date->minute, date->second);
    int offset = date->utcOffsetMinutes;
    if (n > 0 && static_cast<size_t>(n) < sizeof text &&
        (date->hasUtcOffset || localOffsetAt(*date, &offset))) {
        const int magnitude = offset < 0 ? -offset : offset;
        if (offset == 0)
            std::snprintf(text + n, sizeof text - static_cast<size_t>(n), "Z");
        else
            std::snprintf(text + n, sizeof text - static_cast<size_t>(n), "%c%02d'%02d",
                          offset < 0 ? '-' : '+', magnitude / 60 % 100, magnitude % 60);
    }
    append(text);
}

GString::GString(const char* bytes, int length, int hexFlag) : hexFlag_(hexFlag) {
    // The buffer of the final size at once, not an empty one grown by the
    // first append: every string a file gives is made this way.
    if (!bytes || length < 0) length = 0;
    resize(checkedSum(0, length));
    if (length > 0) std::memcpy(buffer_, bytes, static_cast<size_t>(length));
    length_ = length;
    buffer_[length_] = '\0';
}

GString::GString(const GString* source, int start, int length) {
    resize(0);
    if (source && length > 0) append(source->buffer_ + start, length);
}

GString::GString(const GString* source) {
    resize(0);
    if (source) append(source->buffer_, source->length_);
}

GString::~GString() {
    delete[] buffer_;
}

// ---- editing ----

GString* GString::clear() {
    length_ = 0;
    buffer_[0] = '\0';
    return this;
}

GString* GString::append(char c) {
    return append(&c, 1);
}

GString* GString::append(const GString* str) {
    if (!str) return this;
    return append(str->buffer_, str->length_);
}

GString* GString::append(const char* text) {
    return append(text, textLength(text));
}

GString* GString::append(const char* bytes, int length) {
    if (!bytes || length <= 0) return this;
    const int newLength = checkedSum(length_, length);
    // The old buffer is freed only after the copy, so a string may append
    // (part of) itself.
    char* old = prepare(newLength);
    std::memmove(buffer_ + length_, bytes, static_cast<size_t>(length));
    length_ = newLength;
    buffer_[length_] = '\0';
    delete[] old;
    return this;
}

GString* GString::insert(int index, char c) {
    const int newLength = checkedSum(length_, 1);
    resize(newLength);
    // Moves the NUL along with the bytes behind the index.
    std::memmove(buffer_ + index + 1, buffer_ + index, static_cast<size_t>(length_ - index + 1));
    buffer_[index] = c;
    length_ = newLength;
    return this;
}

GString* GString::del(int index, int n) {
    if (n <= 0) return this;
    if (n > length_ - index) n = length_ - index;
    std::memmove(buffer_ + index, buffer_ + index + n,
                 static_cast<size_t>(length_ - index - n + 1));
    length_ -= n;
    return this;
}

GString* GString::assign(const char* a, int lengthA, const char* b, int lengthB) {
    if (!a) {
        lengthA = 0;
    } else if (lengthA <= 0) {
        lengthA = textLength(a);
    }
    if (!b) {
        lengthB = 0;
    } else if (lengthB <= 0) {
        lengthB = textLength(b);
    }
    const int newLength = checkedSum(lengthA, lengthB);
    // Either part may be a piece of this string's own text, which the copy
    // below would overwrite; such parts are taken aside first.
    auto inside = [this](const char* p) {
        const auto addr = reinterpret_cast<std::uintptr_t>(p);
        const auto begin = reinterpret_cast<std::uintptr_t>(buffer_);
        return addr >= begin && addr <= begin + static_cast<std::uintptr_t>(length_);
    };
    std::string keepA, keepB;
    if (lengthA > 0 && inside(a)) {
        keepA.assign(a, static_cast<size_t>(lengthA));
        a = keepA.data();
    }
    if (lengthB > 0 && inside(b)) {
        keepB.assign(b, static_cast<size_t>(lengthB));
        b = keepB.data();
    }
    resize(newLength);
    if (lengthA > 0) std::memcpy(buffer_, a, static_cast<size_t>(lengthA));
    if (lengthB > 0) std::memcpy(buffer_ + lengthA, b, static_cast<size_t>(lengthB));
    length_ = newLength;
    buffer_[length_] = '\0';
    return this;
}

// ---- queries ----

int GString::cmp(const GString* str) const {
    const int n = length_ < str->length_ ? length_ : str->length_;
    for (int i = 0; i < n; ++i) {
        const int x = static_cast<signed char>(buffer_[i]);
        const int y = static_cast<signed char>(str->buffer_[i]);
        if (x != y) return x - y;
    }
    return length_ - str->length_;
}

int GString::cmp(const char* text) const {
    for (int i = 0;; ++i) {
        const bool stringEnds = i == length_;
        const bool textEnds = text[i] == '\0';
        if (stringEnds) return textEnds ? 0 : -1;
        if (textEnds) return 1;
        const int x = static_cast<signed char>(buffer_[i]);
        const int y = static_cast<signed char>(text[i]);
        if (x != y) return x - y;
    }
}

bool GString::isUnicode() const {
    return length_ >= 2 && static_cast<unsigned char>(buffer_[0]) == 0xFE &&
           static_cast<unsigned char>(buffer_[1]) == 0xFF;
}

bool GString::isDigits() const {
    for (int i = 0; i < length_; ++i) {
        if (buffer_[i] < '0' || buffer_[i] > '9') return false;
    }
    return true;
}

int GString::toInt() const {
    long long value = 0;
    bool tooLarge = false;
    for (int i = 0; i < length_; ++i) {
        if (buffer_[i] < '0' || buffer_[i] > '9') return -1;
        if (!tooLarge) {
            value = value * 10 + (buffer_[i] - '0');
            tooLarge = value > INT_MAX;
        }
    }
    return tooLarge ? -1 : static_cast<int>(value);
}

bool GString::toWide(GWideString* out) const {
    if (!out || !buffer_ || length_ <= 0) return false;
    std::vector<char16_t> units;
    if (isUnicode()) {
        const int count = (length_ - 2) / 2;  // a trailing odd byte is dropped
        units.reserve(static_cast<size_t>(count));
        for (int k = 0; k < count; ++k) {
            const auto high = static_cast<unsigned char>(buffer_[2 + 2 * k]);
            const auto low = static_cast<unsigned char>(buffer_[3 + 2 * k]);
            units.push_back(static_cast<char16_t>((high << 8) | low));
        }
    } else {
        units.reserve(static_cast<size_t>(length_));
        for (int k = 0; k < length_; ++k) {
            units.push_back(pdfDocEncodingToUnicode(static_cast<unsigned char>(buffer_[k])));
        }
    }
    out->append(units.data(), static_cast<int>(units.size()));
    return true;
}

bool GString::parseDate(DateRec* out) const {
    if (!out || length_ < 2 || buffer_[0] != 'D' || buffer_[1] != ':') return false;
    DateRec date;
    int used = 0;
    if (std::sscanf(buffer_ + 2, "%4d%2d%2d%2d%2d%2d%n", &date.year, &date.month, &date.day,
                    &date.hour, &date.minute, &date.second, &used) != 6) {
        return false;
    }
    // The offset, when one follows: "Z", or a sign ("+", "-", or the blank
    // older files of ours have in its place) with two digits of hours and,
    // after an apostrophe, two of minutes.
    const char* zone = buffer_ + 2 + used;
    const char* end = buffer_ + length_;
    auto digits2 = [&](const char* p, int* v) {
        if (end - p < 2 || p[0] < '0' || p[0] > '9' || p[1] < '0' || p[1] > '9') return false;
        *v = (p[0] - '0') * 10 + (p[1] - '0');
        return true;
    };
    int hours = 0, minutes = 0;
    if (zone < end && *zone == 'Z') {
        date.hasUtcOffset = true;
    } else if (zone < end && (*zone == '+' || *zone == '-' || *zone == ' ') &&
               digits2(zone + 1, &hours) && hours <= 23) {
        const char* p = zone + 3;
        if (p < end && *p == '\'') ++p;
        if (!digits2(p, &minutes) || minutes > 59) minutes = 0;
        date.hasUtcOffset = true;
        date.utcOffsetMinutes = (*zone == '-' ? -1 : 1) * (hours * 60 + minutes);
    }
    *out = date;
    return true;
}

bool GString::formatDate(GString* out) const {
    DateRec date;
    if (!out || !parseDate(&date)) return false;
    char text[128];
    std::snprintf(text, sizeof text, "%4d-%02d-%02d %02d:%02d:%02d", date.year, date.month,
                  date.day, date.hour, date.minute, date.second);
    out->append(text);
    return true;
}

// ---- formatted append ----
//
// Placeholders are {N:format}: N the argument index counted from 0, format an
// optional '-' (reverse the alignment), an optional '0' (zero padding for
// integers), an optional width, an optional '.' and precision, and a type name
// directly followed by '}'. "{{" and "}}" stand for one brace each. Arguments
// are read from the list by the type their first placeholder names and kept
// for later placeholders that name a smaller index. An index beyond the next
// unread argument, an unknown type or a malformed placeholder ends the
// formatting; what was appended before stays.

GString* GString::appendf(const char* format, ...) {
    va_list args;
    va_start(args, format);
    appendfv(format, args);
    va_end(args);
    return this;
}

GString* GString::appendfv(const char* format, va_list args) {
    if (!format) return this;
    // The text is built aside and appended once at the end: an argument may
    // point into this string, and it must stay valid while it is read.
    std::string out;
    auto room = [&](int n) {
        // out never grows past what this string can still take.
        if (static_cast<size_t>(n) > static_cast<size_t>(kMaxLength - length_) - out.size()) {
            throw std::bad_alloc();
        }
    };
    auto blanks = [&](int n) {
        if (n <= 0) return;
        room(n);
        out.append(static_cast<size_t>(n), ' ');
    };
    auto put = [&](const char* text, int n) {
        if (n <= 0) return;
        room(n);
        out.append(text, static_cast<size_t>(n));
    };
    va_list list;
    va_copy(list, args);
    std::vector<FormatArg> taken;
    taken.reserve(8);

    const char* p = format;
    while (*p != '\0') {
        if (*p == '}') {
            put("}", 1);
            p += p[1] == '}' ? 2 : 1;
            continue;
        }
        if (*p != '{') {
            const char* end = p;
            while (*end != '\0' && *end != '{' && *end != '}') ++end;
            put(p, static_cast<int>(end - p));
            p = end;
            continue;
        }
        if (p[1] == '{') {
            put("{", 1);
            p += 2;
            continue;
        }
        ++p;
        int index = 0;
        if (!readNumber(p, index) || *p != ':') break;
        ++p;
        bool reverse = false;
        bool zeroFill = false;
        int width = 0;
        int precision = 0;
        if (*p == '-') {
            reverse = true;
            ++p;
        }
        if (*p == '0') {
            zeroFill = true;
            ++p;
        }
        readNumber(p, width);
        if (*p == '.') {
            ++p;
            readNumber(p, precision);
        }
        const TypeName* type = matchType(p);
        if (!type) break;

        const ArgKind kind = kindOf(type->conv);
        if (index > static_cast<int>(taken.size())) break;
        if (index == static_cast<int>(taken.size())) {
            FormatArg next;
            next.kind = kind;
            switch (kind) {
                case ArgKind::Int:
                    next.i = va_arg(list, int);
                    break;
                case ArgKind::Double:
                    next.d = va_arg(list, double);
                    break;
                case ArgKind::Text:
                    next.s = va_arg(list, const char*);
                    break;
                case ArgKind::String:
                    next.t = va_arg(list, const GString*);
                    break;
            }
            taken.push_back(next);
        }
        FormatArg arg;
        if (!convertArg(taken[static_cast<size_t>(index)], kind, arg)) break;

        char work[kWorkSize];
        const char* text = nullptr;
        int length = 0;
        bool number = true;
        switch (type->conv) {
            case Conv::Integer: {
                const int first = formatInteger(work, arg.i, *type, zeroFill, width);
                text = work + first;
                length = kWorkSize - first;
                break;
            }
            case Conv::Fixed:
            case Conv::General: {
                const int first = formatDouble(work, arg.d, precision, type->conv == Conv::General);
                text = work + first;
                length = kWorkSize - first;
                break;
            }
            case Conv::Char:
                work[0] = static_cast<char>(arg.i);
                text = work;
                length = 1;
                number = false;
                break;
            case Conv::Text:
                text = arg.s;
                length = textLength(arg.s);
                number = false;
                break;
            case Conv::String:
                text = arg.t ? arg.t->buffer_ : nullptr;
                length = arg.t ? arg.t->length_ : 0;
                number = false;
                break;
            case Conv::Blanks:
                blanks(arg.i);
                continue;
        }
        // Numbers stand right in their width and texts left; '-' swaps that.
        const bool padLeft = number != reverse;
        if (padLeft) blanks(width - length);
        put(text, length);
        if (!padLeft) blanks(width - length);
    }
    va_end(list);
    return append(out.data(), static_cast<int>(out.size()));
}

}  // namespace quillon
