/*
 * Turns a server's reply bytes into readable plain text. The bytes are decoded as UTF-8 or,
 * failing that, as the system code page. One pass then drops comments, tags and script or style
 * content, turns block tags into line breaks and other tags into spaces, and decodes character
 * references; a second pass collapses spaces and drops empty lines. The helpers compare
 * case-insensitively against lower-case ASCII patterns.
 */
#include "core/net/HtmlText.h"

#include <string_view>

#include "platform/AnsiCodePage.h"

namespace quillon {

namespace {

char16_t lowerWide(char16_t c) {
    return (c >= u'A' && c <= u'Z') ? c - u'A' + u'a' : c;
}

// Only s is lowered, so prefix must be lower case; the result is false when fewer than
// prefix.size() characters remain.
bool startsWithNoCase(const std::u16string& s, size_t pos, std::u16string_view prefix) {
    if (pos > s.size() || s.size() - pos < prefix.size()) return false;
    for (size_t i = 0; i < prefix.size(); ++i)
        if (lowerWide(s[pos + i]) != prefix[i]) return false;
    return true;
}

// The scan tries a match at each position, so its cost grows with the text length times the needle
// length.
size_t findNoCase(const std::u16string& s, size_t from, std::u16string_view needle) {
    for (size_t p = from; p < s.size(); ++p)
        if (startsWithNoCase(s, p, needle)) return p;
    return std::u16string::npos;
}

void appendCodePoint(std::u16string& out, unsigned long cp) {
    // Zero, surrogate code points and values past U+10FFFF become '?'.
    if (cp == 0 || cp > 0x10FFFF || (cp >= 0xD800 && cp <= 0xDFFF)) {
        out.push_back(u'?');
    } else if (cp >= 0x10000) {
        // Example: U+1F600 minus 0x10000 is 0xF600, which gives 0xD83D (0xD800 + 0x3D) and 0xDE00
        // (0xDC00 + 0x200).
        cp -= 0x10000;
        out.push_back(static_cast<char16_t>(0xD800 + (cp >> 10)));
        out.push_back(static_cast<char16_t>(0xDC00 + (cp & 0x3FF)));
    } else {
        out.push_back(static_cast<char16_t>(cp));
    }
}

// Decodes the character reference at s[pos] == '&'; returns the length used,
// 0 when it is not one. Only a short stretch is looked at: references are
// short, and a long search at every '&' would make a hostile page quadratic.
size_t decodeEntity(const std::u16string& s, size_t pos, std::u16string& out) {
    // The window is at most 12 characters, counting '&' and ';', so a name is at most 10 long.
    const std::u16string_view ahead = std::u16string_view(s).substr(pos, 12);
    const size_t semi = ahead.find(u';');
    if (semi == std::u16string_view::npos) return 0;
    const std::u16string_view name = ahead.substr(1, semi - 1);
    static const struct {
        std::u16string_view name;
        char16_t c;
    } named[] = {{u"lt", u'<'},   {u"gt", u'>'},    {u"amp", u'&'},
                 {u"quot", u'"'}, {u"apos", u'\''}, {u"nbsp", u' '}};
    // Names match case-sensitively, so "&LT;" stays literal; "&nbsp;" becomes a plain space that
    // the later pass can collapse.
    for (const auto& n : named)
        if (name == n.name) {
            out.push_back(n.c);
            return semi + 1;
        }
    // A numeric reference needs '#' and at least one more character; "&#x41;" takes the hex path
    // and gives 'A'.
    if (name.size() < 2 || name[0] != u'#') return 0;
    const bool hex = name[1] == u'x' || name[1] == u'X';
    unsigned long cp = 0;
    size_t digits = 0;
    for (size_t i = hex ? 2 : 1; i < name.size(); ++i, ++digits) {
        const char16_t c = lowerWide(name[i]);
        unsigned d;
        if (c >= u'0' && c <= u'9')
            d = c - u'0';
        else if (hex && c >= u'a' && c <= u'f')
            d = c - u'a' + 10;
        else
            return 0;
        cp = cp * (hex ? 16 : 10) + d;  // at most 9 digits: no overflow
    }
    // "&#x;" has no digits and is left as text.
    if (digits == 0) return 0;
    appendCodePoint(out, cp);
    return semi + 1;
}

// These tags end a line of text, whether opening or closing.
bool isBlockTag(std::u16string_view tag) {
    static const std::u16string_view blocks[] = {u"br",    u"p",  u"div", u"tr",  u"li",
                                                 u"title", u"h1", u"h2",  u"h3",  u"h4",
                                                 u"h5",    u"h6", u"hr",  u"pre", u"table"};
    for (auto b : blocks)
        if (tag == b) return true;
    return false;
}

}  // namespace

std::u16string pageText(const std::string& bytes) {
    std::string_view raw = bytes;
    // A UTF-8 byte-order mark is dropped before decoding.
    if (raw.substr(0, 3) == "\xEF\xBB\xBF") raw.remove_prefix(3);
    bool utf8 = false;
    std::u16string s = Utf8ToWide(raw, &utf8);
    // Utf8ToWide reports through utf8 whether the bytes were valid UTF-8; if they were not, the
    // code-page reading is used.
    if (!utf8) s = AnsiToWide(raw);

    std::u16string flat;
    for (size_t i = 0; i < s.size();) {
        const char16_t c = s[i];
        if (c == u'<') {
            if (startsWithNoCase(s, i, u"<!--")) {
                const size_t end = s.find(u"-->", i + 4);
                // An unterminated comment drops the rest of the page.
                i = end == std::u16string::npos ? s.size() : end + 3;
                continue;
            }
            const size_t close = s.find(u'>', i);
            // A '<' with no later '>' ends the text there.
            if (close == std::u16string::npos) break;
            size_t n = i + 1;
            const bool closing = n < close && s[n] == u'/';
            if (closing) ++n;
            std::u16string tag;
            // The name is the run of ASCII letters and digits after '<' or '</', lower-cased;
            // "<!DOCTYPE html>" gives an empty name and so a space.
            while (n < close && ((s[n] >= u'a' && s[n] <= u'z') || (s[n] >= u'A' && s[n] <= u'Z') ||
                                 (s[n] >= u'0' && s[n] <= u'9')))
                tag.push_back(lowerWide(s[n++]));
            // close lies past i, so close - 1 stays inside the string; "<script/>" counts as
            // self-closing and skips nothing.
            const bool selfClosing = s[close - 1] == u'/';
            i = close + 1;
            if (!closing && !selfClosing && (tag == u"script" || tag == u"style")) {
                // Their content is code, not text: skip to the end tag.
                const size_t end = findNoCase(s, i, u"</" + tag);
                // A script or style without an end tag drops the rest of the page.
                if (end == std::u16string::npos) break;
                const size_t endClose = s.find(u'>', end);
                i = endClose == std::u16string::npos ? s.size() : endClose + 1;
                continue;
            }
            flat.push_back(isBlockTag(tag) ? u'\n' : u' ');
            continue;
        }
        if (c == u'&') {
            const size_t used = decodeEntity(s, i, flat);
            if (used != 0) {
                i += used;
                continue;
            }
        }
        // A '&' that is not a reference is kept as it is. CR becomes a line break, so CRLF yields
        // an empty line that the second pass drops; a tab becomes a space.
        flat.push_back(c == u'\r' ? u'\n' : c == u'\t' ? u' ' : c);
        ++i;
    }

    // Collapse blanks within lines, drop blank lines.
    std::u16string text;
    std::u16string line;
    // Trailing spaces are trimmed and an empty line is not written; lines are joined with single
    // LFs.
    auto endLine = [&] {
        while (!line.empty() && line.back() == u' ') line.pop_back();
        if (!line.empty()) {
            if (!text.empty()) text.push_back(u'\n');
            text += line;
        }
        line.clear();
    };
    for (char16_t c : flat) {
        if (c == u'\n') {
            endLine();
        } else if (c == u' ') {
            // Leading spaces and runs of spaces shrink away: "  a   b \n\n c" gives "a b\nc".
            if (!line.empty() && line.back() != u' ') line.push_back(u' ');
        } else {
            line.push_back(c);
        }
    }
    endLine();
    return text;
}

}  // namespace quillon
