/*
 * Builds and reads the packets exchanged with a form server, and posts them over HTTP. A packet is
 * a 64-byte header of four 16-byte fields (version word, then the byte lengths of the field
 * section, the error text and the body), followed by those three sections; each field is a
 * "name=base64" line. The setters fill fields_ and body_, EncodePacket turns them into wire_, and
 * PostPacket sends wire_, then decodes the reply into the same members, so after a post they hold
 * the server's answer. Failures set StatusTextNumber and StatusText, and a reply that is not a
 * packet can be shown through the error-page callbacks.
 */
#include "core/CDBpacket.h"

#include <climits>
#include <cstdio>
#include <fstream>
#include <iterator>
#include <optional>
#include <string_view>

#include "core/Rc4.h"
#include "platform/AnsiCodePage.h"

namespace quillon {

// The content type every PostPacket sends with wire_.
const char* const CDBpacket::kContentType =
    "multipart/form-data; boundary=---------------------------1971102512e";

namespace {

// Four header fields of kHeaderFieldSize bytes each: 4 × 16 = 64.
constexpr size_t kHeaderSize = 64;
constexpr size_t kHeaderFieldSize = 16;
// Written as the first header field of every encoded packet; it is also the received version until
// a decoded reply replaces it.
constexpr const char* kVersion = "VORDEX V3.0";
constexpr const char16_t* kDefaultUrl = u"http://127.0.0.1:8089/RavelockServer/OfficeServer.jsp";

char lowerAscii(char c) {
    return (c >= 'A' && c <= 'Z') ? static_cast<char>(c - 'A' + 'a') : c;
}

// Only ASCII letters are folded; every other byte, including UTF-8 sequences, must match exactly,
// and strings of different lengths never match.
bool equalsNoCase(std::string_view a, std::string_view b) {
    if (a.size() != b.size()) return false;
    for (size_t i = 0; i < a.size(); ++i)
        if (lowerAscii(a[i]) != lowerAscii(b[i])) return false;
    return true;
}

// The name part of a field line; nullopt for a line without '='.
std::optional<std::string_view> lineName(const std::string& line) {
    const size_t eq = line.find('=');
    if (eq == std::string::npos) return std::nullopt;
    return std::string_view(line).substr(0, eq);
}

// Where the packet starts in a reply: the first "VORDEX" (upper-case first
// letter, the rest in any case), so that a byte-order mark or blanks a server
// writes before the packet do not matter; 0 when there is none.
size_t packetStart(const std::string& wire) {
    static constexpr std::string_view word = "VORDEX";
    if (wire.size() < word.size()) return 0;
    for (size_t p = 0; p + word.size() <= wire.size(); ++p) {
        // Only positions holding the exact upper-case first letter are compared in full.
        if (wire[p] != word[0]) continue;
        if (equalsNoCase(std::string_view(wire).substr(p, word.size()), word)) return p;
    }
    // With no match, decode reads the header from the first byte, and non-numeric length fields
    // then make the reply Broken.
    return 0;
}

// A header length: blank counts as 0; anything but a decimal number that fits
// a signed 64-bit value is not a length (nullopt). The sign is kept so that
// the caller can refuse negative lengths.
std::optional<long long> headerNumber(std::string_view field) {
    // Control bytes and spaces are trimmed at both ends, so snprintf's padding does not count:
    // "42" plus 14 spaces gives 42, sixteen spaces give 0, and "4a" or a lone "-" gives nullopt.
    while (!field.empty() && static_cast<unsigned char>(field.front()) <= ' ')
        field.remove_prefix(1);
    while (!field.empty() && static_cast<unsigned char>(field.back()) <= ' ')
        field.remove_suffix(1);
    if (field.empty()) return 0;
    bool negative = false;
    if (field.front() == '+' || field.front() == '-') {
        negative = field.front() == '-';
        field.remove_prefix(1);
        if (field.empty()) return std::nullopt;
    }
    long long value = 0;
    for (char c : field) {
        if (c < '0' || c > '9') return std::nullopt;
        // A value past LLONG_MAX, such as twenty nines, fails here instead of wrapping.
        if (__builtin_mul_overflow(value, 10, &value) ||
            __builtin_add_overflow(value, c - '0', &value))
            return std::nullopt;
    }
    // Negating cannot overflow, because value is at most LLONG_MAX.
    return negative ? -value : value;
}

// Field section lines, split at LF with a CR before it dropped; a last line
// without terminator counts, an empty tail does not.
std::vector<std::string> splitLines(std::string_view section) {
    // Example: "a\r\nb\n" gives "a" and "b"; "a\n\nb" gives "a", "" and "b", so an empty line
    // between others is kept.
    std::vector<std::string> lines;
    size_t start = 0;
    while (start < section.size()) {
        size_t end = section.find('\n', start);
        const bool terminated = end != std::string_view::npos;
        if (!terminated) end = section.size();
        size_t stop = end;
        // Only a CR directly before an LF is dropped; a CR ending an unterminated last line stays.
        if (terminated && stop > start && section[stop - 1] == '\r') --stop;
        lines.emplace_back(section.substr(start, stop - start));
        start = terminated ? end + 1 : end;
    }
    return lines;
}

// ---- The server's answer as plain text ----------------------------------------

char16_t lowerWide(char16_t c) {
    return (c >= u'A' && c <= u'Z') ? c - u'A' + u'a' : c;
}

// Only s is lowered, so prefix must be given in lower case; false when fewer than prefix.size()
// characters remain after pos.
bool startsWithNoCase(const std::u16string& s, size_t pos, std::u16string_view prefix) {
    if (pos > s.size() || s.size() - pos < prefix.size()) return false;
    for (size_t i = 0; i < prefix.size(); ++i)
        if (lowerWide(s[pos + i]) != prefix[i]) return false;
    return true;
}

size_t findNoCase(const std::u16string& s, size_t from, std::u16string_view needle) {
    for (size_t p = from; p < s.size(); ++p)
        if (startsWithNoCase(s, p, needle)) return p;
    return std::u16string::npos;
}

void appendCodePoint(std::u16string& out, unsigned long cp) {
    // Zero, values past the Unicode range and surrogate values become '?'. Example: 0x1F600 minus
    // 0x10000 is 0xF600, written as 0xD83D then 0xDE00.
    if (cp == 0 || cp > 0x10FFFF || (cp >= 0xD800 && cp <= 0xDFFF)) {
        out.push_back(u'?');
    } else if (cp >= 0x10000) {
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
    // The window starts at '&', so the ';' must lie within the next 11 characters or the '&' stays
    // plain text.
    const std::u16string_view ahead = std::u16string_view(s).substr(pos, 12);
    const size_t semi = ahead.find(u';');
    if (semi == std::u16string_view::npos) return 0;
    const std::u16string_view name = ahead.substr(1, semi - 1);
    static const struct {
        std::u16string_view name;
        char16_t c;
    } named[] = {{u"lt", u'<'},   {u"gt", u'>'},    {u"amp", u'&'},
                 {u"quot", u'"'}, {u"apos", u'\''}, {u"nbsp", u' '}};
    // Names compare case-sensitively: "&LT;" is not decoded.
    for (const auto& n : named)
        if (name == n.name) {
            out.push_back(n.c);
            return semi + 1;
        }
    // Both decimal ("&#65;") and hex ("&#x41;") forms are accepted; "&#;" and "&#x;" have no
    // digits and stay as text.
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
    if (digits == 0) return 0;
    appendCodePoint(out, cp);
    return semi + 1;
}

bool isBlockTag(std::u16string_view tag) {
    static const std::u16string_view blocks[] = {u"br",    u"p",  u"div", u"tr",  u"li",
                                                 u"title", u"h1", u"h2",  u"h3",  u"h4",
                                                 u"h5",    u"h6", u"hr",  u"pre", u"table"};
    for (auto b : blocks)
        if (tag == b) return true;
    return false;
}

// The readable text of an HTML (or plain) answer: markup, scripts, styles and
// comments dropped, character references decoded, blanks collapsed. UTF-8 when
// the bytes are valid UTF-8, else the system code page.
std::u16string pageText(const std::string& bytes) {
    std::string_view raw = bytes;
    if (raw.substr(0, 3) == "\xEF\xBB\xBF") raw.remove_prefix(3);
    bool utf8 = false;
    std::u16string s = Utf8ToWide(raw, &utf8);
    // Bytes that are not valid UTF-8 are read in the system code page instead.
    if (!utf8) s = AnsiToWide(raw);

    std::u16string flat;
    for (size_t i = 0; i < s.size();) {
        const char16_t c = s[i];
        if (c == u'<') {
            if (startsWithNoCase(s, i, u"<!--")) {
                const size_t end = s.find(u"-->", i + 4);
                // An unterminated comment hides everything after it.
                i = end == std::u16string::npos ? s.size() : end + 3;
                continue;
            }
            const size_t close = s.find(u'>', i);
            // A '<' with no later '>' ends the text there; the rest is dropped.
            if (close == std::u16string::npos) break;
            size_t n = i + 1;
            const bool closing = n < close && s[n] == u'/';
            if (closing) ++n;
            std::u16string tag;
            // The tag name is the run of ASCII letters and digits after "<" or "</"; attributes
            // are passed over with the rest of the tag.
            while (n < close && ((s[n] >= u'a' && s[n] <= u'z') || (s[n] >= u'A' && s[n] <= u'Z') ||
                                 (s[n] >= u'0' && s[n] <= u'9')))
                tag.push_back(lowerWide(s[n++]));
            // A self-closing "<script/>" has no content to skip.
            const bool selfClosing = s[close - 1] == u'/';
            i = close + 1;
            if (!closing && !selfClosing && (tag == u"script" || tag == u"style")) {
                // Their content is code, not text: skip to the end tag.
                const size_t end = findNoCase(s, i, u"</" + tag);
                // Without its end tag, the rest of the page is treated as code and dropped.
                if (end == std::u16string::npos) break;
                const size_t endClose = s.find(u'>', end);
                i = endClose == std::u16string::npos ? s.size() : endClose + 1;
                continue;
            }
            // Inline tags become a blank and block tags a line break: "a<b>x</b>c" gives "a x c",
            // "a<br>b" gives two lines.
            flat.push_back(isBlockTag(tag) ? u'\n' : u' ');
            continue;
        }
        if (c == u'&') {
            // When no reference is recognised, the '&' falls through and is kept as a character.
            const size_t used = decodeEntity(s, i, flat);
            if (used != 0) {
                i += used;
                continue;
            }
        }
        // A CR becomes a line break, so CRLF yields an empty line that the collapse step drops;
        // tabs become blanks.
        flat.push_back(c == u'\r' ? u'\n' : c == u'\t' ? u' ' : c);
        ++i;
    }

    // Collapse blanks within lines, drop blank lines.
    std::u16string text;
    std::u16string line;
    // Trailing blanks are trimmed and only non-empty lines are kept, joined by single LFs.
    auto endLine = [&] {
        while (!line.empty() && line.back() == u' ') line.pop_back();
        if (!line.empty()) {
            if (!text.empty()) text.push_back(u'\n');
            text += line;
        }
        line.clear();
    };
    // Example: "  Not   found \n\n x " becomes "Not found\nx"; leading blanks are skipped, inner
    // runs shrink to one.
    for (char16_t c : flat) {
        if (c == u'\n') {
            endLine();
        } else if (c == u' ') {
            if (!line.empty() && line.back() != u' ') line.push_back(u' ');
        } else {
            line.push_back(c);
        }
    }
    endLine();
    return text;
}

}  // namespace

CDBpacket::CDBpacket() : versionSend_(kVersion), versionReceived_(kVersion), webUrl_(kDefaultUrl) {}

CDBpacket::~CDBpacket() = default;

// A CR, LF or '=' in the name would break the line split or the name lookup when the packet is
// decoded. The value is base64-encoded, so it may hold any bytes. The first case-insensitive match
// is replaced in place, keeping the field order.
bool CDBpacket::SetMsgByName(const std::string& name, const std::string& value) {
    if (name.find_first_of("\r\n=") != std::string::npos) return false;
    std::string line = name + "=" + EncodeBase64(value);
    for (auto& existing : fields_) {
        const auto n = lineName(existing);
        if (n && equalsNoCase(*n, name)) {
            existing = std::move(line);
            return true;
        }
    }
    fields_.push_back(std::move(line));
    return true;
}

// Returns the first case-insensitive match; a missing name and an empty value both give an empty
// string.
std::string CDBpacket::GetMsgByName(const std::string& name) const {
    for (const auto& line : fields_) {
        const auto n = lineName(line);
        if (n && equalsNoCase(*n, name)) return DecodeBase64(line.substr(n->size() + 1));
    }
    return {};
}

void CDBpacket::ClearMsg() {
    fields_.clear();
}

size_t CDBpacket::LoadBodyFromFile(const std::string& path) {
    // body_ is cleared first, so a file that cannot be opened or read leaves an empty body and
    // returns 0, as does an empty file.
    body_.clear();
    std::ifstream in(path, std::ios::binary);
    if (!in) return 0;
    std::string bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    if (in.bad()) return 0;
    body_ = std::move(bytes);
    return body_.size();
}

// Example: one field "A=QQ==" gives an 8-byte section "A=QQ==\r\n"; the header holds the version,
// "8", the error length (0 when ErrorText is empty) and the body size, each left-aligned in 16
// blanks.
bool CDBpacket::EncodePacket() {
    wire_.clear();
    std::string section;
    for (const auto& line : fields_) {
        section += line;
        section += "\r\n";
    }
    // Lengths are printed as int, so a section past INT_MAX refuses the packet and leaves wire_
    // empty.
    if (section.size() > INT_MAX || ErrorText.size() > INT_MAX || body_.size() > INT_MAX)
        return false;
    // The extra byte takes snprintf's terminator, which is not appended to wire_.
    char header[kHeaderSize + 1];
    std::snprintf(header, sizeof header, "%-16s%-16d%-16d%-16d", versionSend_.c_str(),
                  static_cast<int>(section.size()), static_cast<int>(ErrorText.size()),
                  static_cast<int>(body_.size()));
    wire_.reserve(kHeaderSize + section.size() + ErrorText.size() + body_.size());
    wire_.append(header, kHeaderSize);
    wire_ += section;
    wire_ += ErrorText;
    wire_ += body_;
    return true;
}

CDBpacket::Decoded CDBpacket::decode() {
    // This is the only case decode reports as NotAPacket.
    if (wire_.size() < kHeaderSize) return Decoded::NotAPacket;
    const size_t p = packetStart(wire_);
    // A header cut short is a broken reply, not a packet with guessed lengths.
    if (wire_.size() - p < kHeaderSize) return Decoded::Broken;
    const std::string_view header = std::string_view(wire_).substr(p, kHeaderSize);
    long long length[3];
    // Field 0 is the version and is not parsed; fields 1 to 3 are the three lengths.
    for (int k = 0; k < 3; ++k) {
        const auto n = headerNumber(header.substr(kHeaderFieldSize * (k + 1), kHeaderFieldSize));
        if (!n || *n < 0) return Decoded::Broken;
        length[k] = *n;
    }
    // Every section must lie inside the reply.
    size_t pos = p + kHeaderSize;
    size_t left = wire_.size() - pos;
    size_t size[3];
    // Example: a 100-byte reply with the packet at 3 leaves 33 bytes; lengths 10, 0 and 30 fail at
    // the body, as only 23 remain. Bytes after the three sections are ignored.
    for (int k = 0; k < 3; ++k) {
        if (static_cast<unsigned long long>(length[k]) > left) return Decoded::Broken;
        size[k] = static_cast<size_t>(length[k]);
        left -= size[k];
    }
    const std::string_view data = wire_;
    std::vector<std::string> fields = splitLines(data.substr(pos, size[0]));
    pos += size[0];
    std::string error(data.substr(pos, size[1]));
    pos += size[1];
    std::string body(data.substr(pos, size[2]));

    // Members change only after every check passed, so a failed decode keeps fields_, ErrorText
    // and body_ and leaves the reply in wire_. The version keeps its blank padding.
    versionReceived_.assign(header.substr(0, kHeaderFieldSize));
    fields_ = std::move(fields);
    ErrorText = std::move(error);
    body_ = std::move(body);
    wire_.clear();
    return Decoded::Ok;
}

bool CDBpacket::DecodePacket() {
    return decode() == Decoded::Ok;
}

// Without a TextLookup the status text is empty.
void CDBpacket::setStatusNumber(int number) {
    StatusTextNumber = number;
    StatusText = TextLookup ? TextLookup(number) : std::u16string();
}

bool CDBpacket::PostPacket() {
    // Cleared so the request carries an empty error section and an earlier error cannot count
    // against this reply.
    ErrorText.clear();
    if (!EncodePacket()) {
        setStatusNumber(kTextServerExchangeFailed);
        return false;
    }
    HttpResult answer = HttpClient(Http).post(WideToUtf8(webUrl_), kContentType, wire_);
    if (answer.outcome == HttpResult::Outcome::NoClient) {
        setStatusNumber(kTextServerNoClient);
        return false;
    }
    if (answer.outcome != HttpResult::Outcome::Answered) {
        setStatusNumber(kTextServerExchangeFailed);
        return false;
    }
    wire_ = std::move(answer.body);

    if (answer.status == 200) {
        switch (decode()) {
            case Decoded::Ok:
                StatusTextNumber = 0;
                StatusText = AnsiToWide(GetMsgByName("STATUS"));
                // Success needs a decoded packet with an empty error section; the STATUS field
                // becomes the status text, with number 0.
                return ErrorText.empty();
            case Decoded::Broken:
                setStatusNumber(kTextServerExchangeFailed);
                return false;
            case Decoded::NotAPacket:
                // A short 200 reply falls through to the error-page offer and returns false.
                StatusTextNumber = 0;
                StatusText = AnsiToWide(ErrorText);
                break;
        }
    }

    ServerErrorPage page;
    page.url = webUrl_;
    page.httpStatus = answer.status;
    // The page text is built only when both callbacks exist and AskShowErrorPage agrees.
    if (AskShowErrorPage && AskShowErrorPage(page) && ShowErrorPage) {
        page.pageText = pageText(wire_);
        ShowErrorPage(page);
    }
    // Only non-200 replies overwrite the status; a short 200 reply keeps the text set above.
    if (answer.status != 200) setStatusNumber(kTextServerHttpFailed);
    return false;
}

}  // namespace quillon
