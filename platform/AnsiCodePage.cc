#include "platform/AnsiCodePage.h"

#include <iconv.h>

#include <bit>
#include <cerrno>
#include <cstring>

namespace quillon {

namespace {

// Windows code page 936: GBK with the euro sign at 0x80.
constexpr const char* kAnsiCharset = "CP936";
constexpr const char* kWideCharset =
    std::endian::native == std::endian::little ? "UTF-16LE" : "UTF-16BE";

enum class Source { Wide, Narrow };

// How many input bytes to drop at an undecodable or unmappable position, so
// that one bad character gives one replacement.
size_t badUnitLength(Source kind, const char* in, size_t left) {
    if (kind == Source::Narrow) return 1;
    if (left < 2) return left;
    char16_t first;
    std::memcpy(&first, in, 2);
    if (first >= 0xD800 && first <= 0xDBFF && left >= 4) {
        char16_t second;
        std::memcpy(&second, in + 2, 2);
        if (second >= 0xDC00 && second <= 0xDFFF) return 4;
    }
    return 2;
}

// Converts with iconv, replacing what cannot be converted by `replacement`
// (already in the target encoding). Returns false when something was replaced
// or the converter is missing.
bool convert(const char* to, const char* from, Source kind, const char* in, size_t inBytes,
             std::string_view replacement, std::string& out) {
    out.clear();
    if (inBytes == 0) return true;
    iconv_t cd = iconv_open(to, from);
    if (cd == reinterpret_cast<iconv_t>(-1)) return false;
    bool clean = true;
    char buffer[4096];
    char* src = const_cast<char*>(in);
    size_t left = inBytes;
    while (left > 0) {
        char* dst = buffer;
        size_t room = sizeof buffer;
        const size_t rc = iconv(cd, &src, &left, &dst, &room);
        out.append(buffer, static_cast<size_t>(dst - buffer));
        if (rc != static_cast<size_t>(-1)) break;
        if (errno == E2BIG) continue;
        clean = false;
        out.append(replacement);
        if (errno == EILSEQ) {
            const size_t skip = badUnitLength(kind, src, left);
            src += skip;
            left -= skip;
            iconv(cd, nullptr, nullptr, nullptr, nullptr);  // reset shift state
        } else {
            break;  // EINVAL: an incomplete sequence ends the input
        }
    }
    // Flush any pending shift sequence (none for these charsets, but cheap).
    char* dst = buffer;
    size_t room = sizeof buffer;
    if (iconv(cd, nullptr, nullptr, &dst, &room) != static_cast<size_t>(-1))
        out.append(buffer, static_cast<size_t>(dst - buffer));
    iconv_close(cd);
    return clean;
}

// UTF-8 and UTF-16 are converted here rather than through iconv: opening a
// converter loads a module and its cache (a dozen page faults and as many
// system calls), and the tool converts the name of its input at every start.
// What comes out is what iconv made, replacement for replacement: a byte
// that cannot start a character, or a character that is not well formed,
// gives one replacement and the next byte is tried; input that ends inside a
// character gives one replacement and ends.

enum class Utf8Step { Valid, Illegal, Incomplete };

// The character at in[at]: its code point and length when Valid.
Utf8Step decodeUtf8Step(std::string_view in, size_t at, char32_t* codePoint, size_t* length) {
    const unsigned char lead = static_cast<unsigned char>(in[at]);
    if (lead < 0x80) {
        *codePoint = lead;
        *length = 1;
        return Utf8Step::Valid;
    }
    // The length a lead byte announces, the old five- and six-byte forms
    // included: they are never valid, but a cut one still counts as cut.
    size_t need;
    char32_t value;
    if (lead >= 0xC0 && lead < 0xE0) {
        need = 2, value = lead & 0x1F;
    } else if (lead >= 0xE0 && lead < 0xF0) {
        need = 3, value = lead & 0x0F;
    } else if (lead >= 0xF0 && lead < 0xF8) {
        need = 4, value = lead & 0x07;
    } else if (lead >= 0xF8 && lead < 0xFC) {
        need = 5, value = 0;
    } else if (lead >= 0xFC && lead < 0xFE) {
        need = 6, value = 0;
    } else {
        return Utf8Step::Illegal;  // a continuation byte, 0xFE or 0xFF
    }
    const size_t left = in.size() - at;
    size_t i = 1;
    for (; i < need && i < left; ++i) {
        const unsigned char c = static_cast<unsigned char>(in[at + i]);
        if ((c & 0xC0) != 0x80) break;
        value = (value << 6) | (c & 0x3F);
    }
    if (i < need) return i == left ? Utf8Step::Incomplete : Utf8Step::Illegal;
    // Longer than needed, a surrogate, or beyond Unicode.
    constexpr char32_t kLeast[] = {0, 0, 0x80, 0x800, 0x10000};
    if (need > 4 || value < kLeast[need] || (value >= 0xD800 && value <= 0xDFFF) ||
        value > 0x10FFFF)
        return Utf8Step::Illegal;
    *codePoint = value;
    *length = need;
    return Utf8Step::Valid;
}

void appendUtf8(std::string& out, char32_t cp) {
    if (cp < 0x80) {
        out.push_back(static_cast<char>(cp));
    } else if (cp < 0x800) {
        out.push_back(static_cast<char>(0xC0 | (cp >> 6)));
        out.push_back(static_cast<char>(0x80 | (cp & 0x3F)));
    } else if (cp < 0x10000) {
        out.push_back(static_cast<char>(0xE0 | (cp >> 12)));
        out.push_back(static_cast<char>(0x80 | ((cp >> 6) & 0x3F)));
        out.push_back(static_cast<char>(0x80 | (cp & 0x3F)));
    } else {
        out.push_back(static_cast<char>(0xF0 | (cp >> 18)));
        out.push_back(static_cast<char>(0x80 | ((cp >> 12) & 0x3F)));
        out.push_back(static_cast<char>(0x80 | ((cp >> 6) & 0x3F)));
        out.push_back(static_cast<char>(0x80 | (cp & 0x3F)));
    }
}

std::u16string toWide(const std::string& bytes) {
    std::u16string text(bytes.size() / 2, u'\0');
    if (!text.empty()) std::memcpy(text.data(), bytes.data(), text.size() * 2);
    return text;
}

std::string wideReplacement(char16_t unit) {
    return std::string(reinterpret_cast<const char*>(&unit), 2);
}

}  // namespace

std::string WideToAnsi(std::u16string_view text) {
    std::string out;
    convert(kAnsiCharset, kWideCharset, Source::Wide, reinterpret_cast<const char*>(text.data()),
            text.size() * 2, "?", out);
    return out;
}

std::u16string AnsiToWide(std::string_view bytes) {
    std::string out;
    convert(kWideCharset, kAnsiCharset, Source::Narrow, bytes.data(), bytes.size(),
            wideReplacement(u'?'), out);
    return toWide(out);
}

std::u16string Utf8ToWide(std::string_view bytes, bool* clean) {
    std::u16string out;
    out.reserve(bytes.size());
    bool ok = true;
    size_t at = 0;
    while (at < bytes.size()) {
        char32_t cp = 0;
        size_t length = 0;
        const Utf8Step step = decodeUtf8Step(bytes, at, &cp, &length);
        if (step == Utf8Step::Valid) {
            if (cp < 0x10000) {
                out.push_back(static_cast<char16_t>(cp));
            } else {
                cp -= 0x10000;
                out.push_back(static_cast<char16_t>(0xD800 + (cp >> 10)));
                out.push_back(static_cast<char16_t>(0xDC00 + (cp & 0x3FF)));
            }
            at += length;
            continue;
        }
        ok = false;
        out.push_back(u'\uFFFD');
        if (step == Utf8Step::Incomplete) break;
        ++at;
    }
    if (clean) *clean = ok;
    return out;
}

std::string WideToUtf8(std::u16string_view text) {
    std::string out;
    out.reserve(text.size());
    for (size_t i = 0; i < text.size(); ++i) {
        const char16_t unit = text[i];
        if (unit < 0xD800 || unit > 0xDFFF) {
            appendUtf8(out, unit);
            continue;
        }
        const bool high = unit < 0xDC00;
        if (high && i + 1 < text.size() && text[i + 1] >= 0xDC00 && text[i + 1] <= 0xDFFF) {
            appendUtf8(out, 0x10000 + ((static_cast<char32_t>(unit) - 0xD800) << 10) +
                                (text[i + 1] - 0xDC00));
            ++i;
            continue;
        }
        out += "\xEF\xBF\xBD";  // a lone surrogate
    }
    return out;
}

}  // namespace quillon
