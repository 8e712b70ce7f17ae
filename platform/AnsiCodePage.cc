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
    std::string out;
    const bool ok = convert(kWideCharset, "UTF-8", Source::Narrow, bytes.data(), bytes.size(),
                            wideReplacement(u'\uFFFD'), out);
    if (clean) *clean = ok;
    return toWide(out);
}

std::string WideToUtf8(std::u16string_view text) {
    std::string out;
    convert("UTF-8", kWideCharset, Source::Wide, reinterpret_cast<const char*>(text.data()),
            text.size() * 2, "\xEF\xBF\xBD", out);
    return out;
}

}  // namespace quillon
