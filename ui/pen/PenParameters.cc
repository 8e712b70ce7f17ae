/*
 * Parses and formats the plain texts the handwriting component exchanges with its host: numbers,
 * colours, lists, widths, languages and rate lists. Each function stands alone, with no shared
 * state.
 */
#include "ui/pen/PenParameters.h"

#include <algorithm>
#include <charconv>

#include "core/crypto/Base64.h"

namespace quillon {

namespace {

constexpr int kMaxColorRef = 0xFFFFFF;
constexpr int kMinRate = 1;
constexpr int kMaxRate = 100;

}  // namespace

std::optional<int> penNumber(const std::string& text) {
    // Only spaces and tabs count as blanks; an empty or all-blank text gives nullopt.
    const size_t first = text.find_first_not_of(" \t");
    if (first == std::string::npos) return std::nullopt;
    const size_t last = text.find_last_not_of(" \t");
    const char* begin = text.data() + first;
    const char* end = text.data() + last + 1;
    int value = 0;
    const auto [stop, ec] = std::from_chars(begin, end, value);
    // Rejects an overflow and any leftover characters, so "12a" and "1 2" both give nullopt.
    if (ec != std::errc() || stop != end) return std::nullopt;
    return value;
}

QColor colourFromColorRef(const std::string& text, const QColor& fallback) {
    const std::optional<int> value = penNumber(text);
    if (!value || *value < 0 || *value > kMaxColorRef) return fallback;
    // The low byte is red: 255 gives (255,0,0) and 65280 gives (0,255,0).
    return QColor(*value & 0xFF, (*value >> 8) & 0xFF, (*value >> 16) & 0xFF);
}

std::string colorRefText(const QColor& colour) {
    // The inverse of colourFromColorRef, with alpha dropped; pure blue gives "16711680".
    return std::to_string(colour.red() | (colour.green() << 8) | (colour.blue() << 16));
}

QStringList listFromBase64(const std::string& text) {
    if (text.empty()) return {};
    const std::string bytes = DecodeBase64(text, standardBase64Alphabet);
    QString all = QString::fromUtf8(bytes.data(), static_cast<qsizetype>(bytes.size()));
    // CR LF becomes LF first, so both line endings split the same way; a lone CR stays inside its
    // line.
    all.replace(QLatin1String("\r\n"), QLatin1String("\n"));
    QStringList lines = all.split(QLatin1Char('\n'));
    // "a\r\nb\r\n" gives ["a","b"]; only one trailing empty line is removed.
    if (!lines.isEmpty() && lines.back().isEmpty()) lines.pop_back();
    return lines;
}

int penWidthOfEntry(int index) {
    // Index 0 gives 2 and index 4 gives 10; a negative index counts as 0.
    return (std::max(0, index) + 1) * kPixelsPerWidthStep;
}

int penLanguage(const std::string& code) {
    if (code == "GBB_") return 1;
    if (code == "ENG_") return 2;
    return 0;
}

bool validRateList(const QString& list, int maxEntries) {
    if (list.trimmed().isEmpty()) return true;
    const QStringList entries = list.split(QLatin1Char(','));
    // Empty entries count here too: "5,," has three entries, and the empty ones then fail toInt.
    if (maxEntries > 0 && entries.size() > maxEntries) return false;
    for (const QString& entry : entries) {
        bool ok = false;
        const int rate = entry.trimmed().toInt(&ok);
        if (!ok || rate < kMinRate || rate > kMaxRate) return false;
    }
    return true;
}

}  // namespace quillon
