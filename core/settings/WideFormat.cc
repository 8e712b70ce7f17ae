/*
 * Expands printf-style conversions in a wide format text in one pass, taking the arguments in
 * order. Each '%' starts a spec of flags, width, precision and a conversion letter. %s is cut and
 * padded here. Numbers are rebuilt as a narrow spec for snprintf, and its output is widened. A
 * spec that is unknown, over the bound, has no argument left or gets an argument of the wrong kind
 * is copied to the output as it stands.
 */
#include "core/settings/WideFormat.h"

#include <cstddef>
#include <cstdio>
#include <string>

namespace quillon {

namespace {

// Bounds what a format string may ask for.
constexpr int kMaxFormatWidth = 1024;

// Each byte becomes one code unit of the same value; only snprintf's output for numbers comes
// through here.
std::u16string asciiToWide(std::string_view text) {
    return std::u16string(text.begin(), text.end());
}

}  // namespace

std::u16string WideFormat(std::u16string_view format, const std::vector<ResFormatArg>& args) {
    std::u16string out;
    std::size_t next = 0;
    std::size_t i = 0;
    while (i < format.size()) {
        char16_t c = format[i];
        if (c != u'%') {
            out.push_back(c);
            ++i;
            continue;
        }
        // start marks the percent sign, so that a rejected spec can be copied whole.
        std::size_t start = i++;
        if (i < format.size() && format[i] == u'%') {
            out.push_back(u'%');
            ++i;
            continue;
        }
        bool left = false, zero = false;
        // Flags may come in any order and may repeat; '0' matters only for numbers, since %s
        // always pads with spaces.
        while (i < format.size() && (format[i] == u'-' || format[i] == u'0')) {
            (format[i] == u'-' ? left : zero) = true;
            ++i;
        }
        int width = 0;
        // Digits stop being read once the value passes the bound. For "%99999d" the width stops at
        // 9999, the fifth '9' is taken as the conversion and the spec is rejected, so the whole
        // text comes out unchanged.
        while (i < format.size() && format[i] >= u'0' && format[i] <= u'9' &&
               width <= kMaxFormatWidth)
            width = width * 10 + (format[i++] - u'0');
        int precision = -1;
        if (i < format.size() && format[i] == u'.') {
            ++i;
            precision = 0;
            while (i < format.size() && format[i] >= u'0' && format[i] <= u'9' &&
                   precision <= kMaxFormatWidth)
                precision = precision * 10 + (format[i++] - u'0');
        }
        // At the end of the format conv is NUL, which is not a known letter, so a trailing "%" or
        // "%5" is copied.
        char16_t conv = i < format.size() ? format[i] : u'\0';
        bool known = conv == u'd' || conv == u'i' || conv == u'u' || conv == u'x' || conv == u'X' ||
                     conv == u'f' || conv == u's';
        // The spec includes the conversion letter when there is one.
        std::u16string_view spec =
            format.substr(start, i < format.size() ? i + 1 - start : i - start);
        if (!known || width > kMaxFormatWidth || precision > kMaxFormatWidth ||
            next >= args.size()) {
            out.append(spec);
            // Parsing resumes just after the copied spec, and no argument is used up.
            i = start + spec.size();
            continue;
        }
        ++i;
        // The argument is used up here. An argument of the wrong kind below still moves the next
        // conversion on to the following argument.
        const ResFormatArg::Value& arg = args[next++].value();
        std::u16string piece;
        if (conv == u's') {
            const auto* s = std::get_if<std::u16string>(&arg);
            if (!s) {
                out.append(spec);
                continue;
            }
            // Precision cuts and width pads: "%-5.2s" with u"abcd" gives u"ab   ".
            piece = precision >= 0 && static_cast<std::size_t>(precision) < s->size()
                        ? s->substr(0, static_cast<std::size_t>(precision))
                        : *s;
            std::size_t w = static_cast<std::size_t>(width);
            if (piece.size() < w) piece.insert(left ? piece.size() : 0, w - piece.size(), u' ');
        } else {
            // Numbers go through snprintf with the same flags, width and
            // precision; all of them are bounded above.
            std::string narrow = "%";
            if (left) narrow += '-';
            if (zero) narrow += '0';
            if (width > 0) narrow += std::to_string(width);
            if (precision >= 0) {
                narrow += '.';
                narrow += std::to_string(precision);
            }
            char buffer[2 * kMaxFormatWidth + 400];
            int n = -1;
            // %f also accepts an integer, converted to double; the integer conversions accept only
            // integers.
            if (conv == u'f') {
                double v;
                if (const auto* d = std::get_if<double>(&arg))
                    v = *d;
                else if (const auto* l = std::get_if<long long>(&arg))
                    v = static_cast<double>(*l);
                else {
                    out.append(spec);
                    continue;
                }
                narrow += "f";
                n = std::snprintf(buffer, sizeof buffer, narrow.c_str(), v);
            } else {
                const auto* l = std::get_if<long long>(&arg);
                if (!l) {
                    out.append(spec);
                    continue;
                }
                // For example, "%05x" with 255 becomes "%05llx" and gives "000ff".
                narrow += conv == u'd' || conv == u'i' ? "lld"
                          : conv == u'u'               ? "llu"
                          : conv == u'x'               ? "llx"
                                                       : "llX";
                n = std::snprintf(buffer, sizeof buffer, narrow.c_str(), *l);
            }
            // A failed or truncated snprintf leaves the spec copied as it stands.
            if (n < 0 || static_cast<std::size_t>(n) >= sizeof buffer) {
                out.append(spec);
                continue;
            }
            piece = asciiToWide(std::string_view(buffer, static_cast<std::size_t>(n)));
        }
        out += piece;
    }
    return out;
}

}  // namespace quillon
