#include "seals/record/SealInfo.h"

#include <charconv>
#include <cmath>
#include <cstdio>
#include <limits>
#include <optional>
#include <vector>

#include "core/crypto/Base64.h"

namespace quillon {

namespace {

char foldAscii(char c) {
    return (c >= 'a' && c <= 'z') ? static_cast<char>(c - 'a' + 'A') : c;
}

bool sameName(std::string_view a, std::string_view b) {
    if (a.size() != b.size()) return false;
    for (size_t i = 0; i < a.size(); ++i) {
        if (foldAscii(a[i]) != foldAscii(b[i])) return false;
    }
    return true;
}

// The lines of a decoded BaseInfo text as name and value: a line ends at CR,
// and the character after the CR (the LF) is skipped; a last line without CR
// counts. A line without '=' has no value and is passed over.
struct Line {
    std::string_view name;
    std::string_view value;
};

std::vector<Line> splitLines(std::string_view text) {
    std::vector<Line> lines;
    size_t pos = 0;
    while (pos < text.size()) {
        size_t cr = text.find('\r', pos);
        std::string_view line =
            text.substr(pos, cr == std::string_view::npos ? text.size() - pos : cr - pos);
        size_t eq = line.find('=');
        if (eq != std::string_view::npos)
            lines.push_back({line.substr(0, eq), line.substr(eq + 1)});
        if (cr == std::string_view::npos) break;
        pos = cr + 2;  // past the CR and the character after it
    }
    return lines;
}

std::optional<std::string_view> lookUp(const std::vector<Line>& lines, std::string_view name) {
    for (const Line& l : lines) {
        if (sameName(l.name, name)) return l.value;
    }
    return std::nullopt;
}

// An optional sign and decimal digits within 32 bits, nothing else.
bool parseInt(std::string_view text, std::int32_t* out) {
    if (!text.empty() && text[0] == '+') text.remove_prefix(1);
    if (text.empty() || text.size() > 11) return false;
    std::int32_t value = 0;
    auto [end, ec] = std::from_chars(text.data(), text.data() + text.size(), value);
    if (ec != std::errc() || end != text.data() + text.size()) return false;
    *out = value;
    return true;
}

// A finite decimal number in plain or scientific form, nothing else.
bool parseFloat(std::string_view text, float* out) {
    if (text.empty() || text.size() > 64) return false;
    double value = 0;
    auto [end, ec] = std::from_chars(text.data(), text.data() + text.size(), value);
    if (ec != std::errc() || end != text.data() + text.size() || !std::isfinite(value))
        return false;
    // Fifteen digits of the largest float read a little above it; anything
    // further out is no 32-bit size.
    constexpr double kLargest = std::numeric_limits<float>::max();
    if (std::fabs(value) > kLargest) {
        if (std::fabs(value) > kLargest * (1 + 1e-14)) return false;
        value = std::copysign(kLargest, value);
    }
    *out = static_cast<float>(value);
    return true;
}

// The general format with 15 significant digits of the 32-bit value, with
// a decimal point whatever the user's locale says (the reader reads it in
// the C locale).
std::string formatFloat(float value) {
    char text[64];
    const auto r = std::to_chars(text, text + sizeof text, static_cast<double>(value),
                                 std::chars_format::general, 15);
    return std::string(text, r.ptr);
}

// Texts as they are, except CR and LF, which would split their line.
std::string lineSafe(const std::string& text) {
    std::string out = text;
    for (char& c : out) {
        if (c == '\r' || c == '\n') c = ' ';
    }
    return out;
}

// Whole groups of four characters of the alphabet, pads (at most two) only
// at the end: what the writer makes. The shared decoder reads anything and
// would turn a truncated or foreign text into a record of garbage.
bool isBaseInfoText(std::string_view text) {
    if (text.empty() || text.size() % 4 != 0) return false;
    const std::string_view digits(sealRecordAlphabet, 64);
    const char pad = sealRecordAlphabet[64];
    size_t end = text.size();
    while (end > 0 && text.size() - end < 2 && text[end - 1] == pad) --end;
    for (size_t i = 0; i < end; ++i) {
        if (digits.find(text[i]) == std::string_view::npos) return false;
    }
    return true;
}

}  // namespace

SealInfo::SealInfo() {
    Clear();
    size = static_cast<std::uint32_t>(sizeof(SealInfo));
}

void SealInfo::Clear() {
    size = 0;
    sealIndex = -1;
    keyItemIndex = -1;
    Width = Height = ratio = 0.0f;
    actWidth = actHeight = proVersion = 0;
    bProtectDoc = bEffect = bCertSign = 0;
    typeSign = doffSign = DateCheck = DateFmt = DateAlign = DateFontSize = noConnection = 0;
    for (Text t : {kAppName, kCompName, kUserName, kKeySerial, kKeyName, kSealSerial, kStrMd5,
                   kStrMd6, kCreateTime, kDateFontName, kPrnWMText, kIDS}) {
        text(t).clear();
    }
}

void SealInfo::ApplyProVersion(std::int32_t version) {
    proVersion = version;
    // Optical marks were once stored as postils of version 6.
    if (typeSign == kSealKindPostil && version == 6) typeSign = kSealKindRaycode;
}

std::string& SealInfo::text(Text field) {
    switch (field) {
        case kAppName:
            return AppName;
        case kCompName:
            return CompName;
        case kUserName:
            return UserName;
        case kKeySerial:
            return KeySerial;
        case kKeyName:
            return KeyName;
        case kSealSerial:
            return SealSerial;
        case kStrMd5:
            return strMd5;
        case kStrMd6:
            return strMd6;
        case kCreateTime:
            return CreateTime;
        case kDateFontName:
            return DateFontName;
        case kPrnWMText:
            return PrnWMText;
        case kIDS:
            return IDS;
    }
    return AppName;
}

const std::string& SealInfo::GetText(Text field) const {
    return const_cast<SealInfo*>(this)->text(field);
}

void SealInfo::SetText(Text field, const char* value) {
    SetText(field, value ? std::string_view(value) : std::string_view());
}

void SealInfo::SetText(Text field, std::string_view value) {
    size_t nul = value.find('\0');
    if (nul != std::string_view::npos) value = value.substr(0, nul);
    text(field).assign(value.data(), value.size());
}

std::string SealInfo::ComposeBaseInfo() const {
    std::string joined;
    auto number = [&joined](const char* name, long long v) {
        joined.append(name).append("=").append(std::to_string(v)).append("\r\n");
    };
    auto decimal = [&joined](const char* name, float v) {
        joined.append(name).append("=").append(formatFloat(v)).append("\r\n");
    };
    // A text without a value adds no line. A text longer than a reader
    // takes is cut to the reader's bound, so every text written reads back.
    auto words = [&joined](const char* name, const std::string& v, size_t bound = kMaxFieldText) {
        if (v.empty()) return;
        joined.append(name).append("=").append(lineSafe(v.substr(0, bound))).append("\r\n");
    };
    number("sealIndex", sealIndex);
    decimal("Width", Width);
    decimal("Height", Height);
    number("actWidth", actWidth);
    number("actHeight", actHeight);
    number("bProtectDoc", bProtectDoc);
    number("bEffect", bEffect);
    number("bCertSign", bCertSign);
    words("AppName", AppName);
    words("CompName", CompName);
    words("UserName", UserName);
    words("KeySerial", KeySerial);
    words("KeyName", KeyName);
    words("SealSerial", SealSerial);
    words("CreateTime", CreateTime);
    words("strMd5", strMd5);
    words("strMd6", strMd6);
    words("IDS", IDS, kMaxIdsText);
    number("typeSign", typeSign);
    number("doffSign", doffSign);
    number("DateCheck", DateCheck);
    words("PrnWMText", PrnWMText);
    number("noConnection", noConnection);
    if (DateCheck != 0) {
        number("DateFmt", DateFmt);
        number("DateAlign", DateAlign);
        words("DateFontName", DateFontName);
        number("DateFontSize", DateFontSize);
    }
    return EncodeBase64(joined, sealRecordAlphabet);
}

bool SealInfo::ParseBaseInfo(std::string_view baseInfo) {
    if (baseInfo.size() > kMaxBaseInfo || !isBaseInfoText(baseInfo)) return false;
    const std::string decoded = DecodeBase64(std::string(baseInfo), sealRecordAlphabet);
    if (decoded.empty()) return false;
    const std::vector<Line> lines = splitLines(decoded);

    auto integer = [&lines](const char* name, std::int32_t* field) {
        if (auto v = lookUp(lines, name)) parseInt(*v, field);
    };
    auto real = [&lines](const char* name, float* field) {
        if (auto v = lookUp(lines, name)) parseFloat(*v, field);
    };
    auto words = [&lines, this](const char* name, Text field, size_t bound) {
        auto v = lookUp(lines, name);
        if (!v) {
            SetText(field, std::string_view());
        } else if (v->size() <= bound) {
            SetText(field, *v);
        }
    };
    integer("sealIndex", &sealIndex);
    real("Width", &Width);
    real("Height", &Height);
    integer("actWidth", &actWidth);
    integer("actHeight", &actHeight);
    integer("bProtectDoc", &bProtectDoc);
    integer("bEffect", &bEffect);
    words("AppName", kAppName, kMaxFieldText);
    words("CompName", kCompName, kMaxFieldText);
    words("UserName", kUserName, kMaxFieldText);
    words("KeySerial", kKeySerial, kMaxFieldText);
    words("KeyName", kKeyName, kMaxFieldText);
    words("SealSerial", kSealSerial, kMaxFieldText);
    words("CreateTime", kCreateTime, kMaxFieldText);
    words("strMd5", kStrMd5, kMaxFieldText);
    words("strMd6", kStrMd6, kMaxFieldText);
    words("IDS", kIDS, kMaxIdsText);
    integer("typeSign", &typeSign);
    integer("doffSign", &doffSign);
    integer("DateCheck", &DateCheck);
    words("PrnWMText", kPrnWMText, kMaxFieldText);
    integer("noConnection", &noConnection);
    if (DateCheck != 0) {
        integer("DateFmt", &DateFmt);
        integer("DateAlign", &DateAlign);
        words("DateFontName", kDateFontName, kMaxFieldText);
        integer("DateFontSize", &DateFontSize);
    }
    ratio = Width != 0 ? static_cast<float>(actWidth) / Width : 0.0f;
    return true;
}

}  // namespace quillon
