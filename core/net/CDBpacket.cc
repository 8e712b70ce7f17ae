/*
 * Builds, posts and reads the server's message packet. Field lines are kept Base64-encoded in
 * fields_; EncodePacket lays them out in wire_ after a 64-byte header of four 16-byte fields,
 * followed by the error text and the body, and decode reverses this. PostPacket ties the steps
 * together: it encodes into wire_, posts it with the Http options, moves the reply into wire_ and
 * decodes it, then sets StatusText, StatusTextNumber and the transport fields. When the reply's
 * status is not 200, or a 200 reply decodes as NotAPacket, the host callbacks may be asked to show
 * the reply as plain text made by pageText.
 */
#include "core/net/CDBpacket.h"

#include <cstdio>
#include <fstream>
#include <iterator>
#include <optional>
#include <string_view>

#include "core/base/CheckedInt.h"
#include "core/crypto/Base64.h"
#include "core/net/HtmlText.h"
#include "core/net/HttpSettings.h"
#include "platform/AnsiCodePage.h"

namespace quillon {

const char* const CDBpacket::kContentType =
    "multipart/form-data; boundary=---------------------------1971102512e";

namespace {

// Holds four fields of kHeaderFieldSize each: the version, then the lengths of the field section,
// the error text and the body.
constexpr size_t kHeaderSize = 64;
constexpr size_t kHeaderFieldSize = 16;
constexpr const char* kVersion = "VORDEX V3.0";
constexpr const char16_t* kDefaultUrl = u"http://127.0.0.1:8089/RavelockServer/OfficeServer.jsp";

char lowerAscii(char c) {
    return (c >= 'A' && c <= 'Z') ? static_cast<char>(c - 'A' + 'a') : c;
}

// Case folding covers ASCII letters only, so 8-bit code-page letters must match exactly.
bool equalsNoCase(std::string_view a, std::string_view b) {
    if (a.size() != b.size()) return false;
    for (size_t i = 0; i < a.size(); ++i)
        if (lowerAscii(a[i]) != lowerAscii(b[i])) return false;
    return true;
}

// The name part of a field line; nullopt for a line without '='.
std::optional<std::string_view> lineName(const std::string& line) {
    // The split is at the first '=', so '=' padding at the end of a Base64 value stays in the
    // value.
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
        // Only an upper-case 'V' starts a candidate, and the other five letters are compared
        // without case, so "Vordex" matches but "vORDEX" does not.
        if (wire[p] != word[0]) continue;
        if (equalsNoCase(std::string_view(wire).substr(p, word.size()), word)) return p;
    }
    // Returning 0 makes decode read the header from the first byte, so a reply of 64 bytes or more
    // without the word is Broken unless its first 64 bytes parse as a header.
    return 0;
}

// A header length: blank counts as 0; anything but a decimal number that fits
// a signed 64-bit value is not a length (nullopt). The sign is kept so that
// the caller can refuse negative lengths.
std::optional<long long> headerNumber(std::string_view field) {
    // Bytes up to and including space are trimmed from both ends, control bytes among them, so
    // "12" followed by fourteen spaces reads as 12.
    while (!field.empty() && static_cast<unsigned char>(field.front()) <= ' ')
        field.remove_prefix(1);
    while (!field.empty() && static_cast<unsigned char>(field.back()) <= ' ')
        field.remove_suffix(1);
    if (field.empty()) return 0;
    bool negative = false;
    if (field.front() == '+' || field.front() == '-') {
        negative = field.front() == '-';
        field.remove_prefix(1);
        // A lone sign is not a number.
        if (field.empty()) return std::nullopt;
    }
    long long value = 0;
    for (char c : field) {
        if (c < '0' || c > '9') return std::nullopt;
        // Each digit multiplies by ten and adds under overflow checks, so twenty nines give
        // nullopt rather than a wrapped length.
        if (!checkedMul(value, 10, &value) || !checkedAdd(value, c - '0', &value))
            return std::nullopt;
    }
    return negative ? -value : value;
}

// Field section lines, split at LF with a CR before it dropped; a last line
// without terminator counts, an empty tail does not.
std::vector<std::string> splitLines(std::string_view section) {
    std::vector<std::string> lines;
    size_t start = 0;
    while (start < section.size()) {
        // Example: "A=QQ==\r\n\r\nB" gives "A=QQ==", "" and "B", while "A\n" gives only "A".
        size_t end = section.find('\n', start);
        const bool terminated = end != std::string_view::npos;
        if (!terminated) end = section.size();
        size_t stop = end;
        if (terminated && stop > start && section[stop - 1] == '\r') --stop;
        lines.emplace_back(section.substr(start, stop - start));
        start = terminated ? end + 1 : end;
    }
    return lines;
}

}  // namespace

// Http is read from the settings store once, here, so later changes to the settings do not reach
// an existing packet.
CDBpacket::CDBpacket()
    : Http(httpOptionsFromSettings()),
      versionSend_(kVersion),
      versionReceived_(kVersion),
      webUrl_(kDefaultUrl) {}

CDBpacket::~CDBpacket() = default;

bool CDBpacket::SetMsgByName(const std::string& name, const std::string& value) {
    // The check runs before anything changes, so a refused name leaves the fields as they were.
    if (name.find_first_of("\r\n=") != std::string::npos) return false;
    std::string line = name + "=" + EncodeBase64(value);
    // Only the first case-insensitive match is replaced; later duplicates, which a decoded packet
    // can carry, stay as they are.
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

std::string CDBpacket::GetMsgByName(const std::string& name) const {
    for (const auto& line : fields_) {
        const auto n = lineName(line);
        // n->size() + 1 skips the name and its '=', leaving the Base64 text.
        if (n && equalsNoCase(*n, name)) return DecodeBase64(line.substr(n->size() + 1));
    }
    return {};
}

void CDBpacket::ClearMsg() {
    fields_.clear();
}

size_t CDBpacket::LoadBodyFromFile(const std::string& path) {
    // The body is cleared first, so any failure leaves an empty body rather than the old one.
    body_.clear();
    std::ifstream in(path, std::ios::binary);
    if (!in) return 0;
    std::string bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    // A read error after opening gives 0 and leaves body_ empty.
    if (in.bad()) return 0;
    body_ = std::move(bytes);
    return body_.size();
}

bool CDBpacket::EncodePacket() {
    // wire_ is emptied first, so it is empty after a false return.
    wire_.clear();
    std::string section;
    for (const auto& line : fields_) {
        section += line;
        section += "\r\n";
    }
    int sectionLength = 0, errorLength = 0, bodyLength = 0;
    // Each length is printed through %d, so it must fit an int; a body larger than INT_MAX bytes
    // makes the encode fail.
    if (!checkedCast(section.size(), &sectionLength) ||
        !checkedCast(ErrorText.size(), &errorLength) || !checkedCast(body_.size(), &bodyLength))
        return false;
    // The buffer has one byte more than the header for snprintf's NUL, which is not appended. Each
    // int prints in at most 11 characters, so every number keeps its 16-byte column; fields
    // "A=QQ==" and "B=Qg==" give a field length of 16.
    char header[kHeaderSize + 1];
    std::snprintf(header, sizeof header, "%-16s%-16d%-16d%-16d", versionSend_.c_str(),
                  sectionLength, errorLength, bodyLength);
    wire_.reserve(kHeaderSize + section.size() + ErrorText.size() + body_.size());
    wire_.append(header, kHeaderSize);
    wire_ += section;
    wire_ += ErrorText;
    wire_ += body_;
    return true;
}

CDBpacket::Decoded CDBpacket::decode() {
    // A reply too short to hold a header anywhere is the only case reported as NotAPacket.
    if (wire_.size() < kHeaderSize) return Decoded::NotAPacket;
    const size_t p = packetStart(wire_);
    // A header cut short is a broken reply, not a packet with guessed lengths.
    if (wire_.size() - p < kHeaderSize) return Decoded::Broken;
    const std::string_view header = std::string_view(wire_).substr(p, kHeaderSize);
    long long length[3];
    for (int k = 0; k < 3; ++k) {
        // Fields 1 to 3 hold the lengths; the version field is not checked.
        const auto n = headerNumber(header.substr(kHeaderFieldSize * (k + 1), kHeaderFieldSize));
        if (!n || *n < 0) return Decoded::Broken;
        length[k] = *n;
    }
    // Every section must lie inside the reply.
    size_t pos = p + kHeaderSize;
    size_t left = wire_.size() - pos;
    size_t size[3];
    for (int k = 0; k < 3; ++k) {
        // Each length is measured against what the earlier ones left, so their sum cannot pass the
        // end, and bytes after the body are ignored. Example: 100 bytes after the header with
        // lengths 60, 30 and 20 fail at the body, since only 10 bytes are left.
        if (!checkedCast(length[k], &size[k]) || size[k] > left) return Decoded::Broken;
        left -= size[k];
    }
    const std::string_view data = wire_;
    // The sections are built in locals first, so a Broken return above leaves the fields, the
    // error text and the body untouched.
    std::vector<std::string> fields = splitLines(data.substr(pos, size[0]));
    pos += size[0];
    std::string error(data.substr(pos, size[1]));
    pos += size[1];
    std::string body(data.substr(pos, size[2]));

    // The whole 16-byte field is kept, padding included.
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

void CDBpacket::setStatusNumber(int number) {
    StatusTextNumber = number;
    StatusText = TextLookup ? TextLookup(number) : std::u16string();
}

bool CDBpacket::PostPacket() {
    // These are reset first so that values from an earlier post do not survive. Clearing ErrorText
    // here also means the request carries an empty error section.
    ErrorText.clear();
    TransportFailure = HttpResult::Failure::None;
    TransportError.clear();
    if (!EncodePacket()) {
        setStatusNumber(kTextServerExchangeFailed);
        return false;
    }
    // A client is built from Http for each post; the URL goes from UTF-16 to UTF-8 for it.
    HttpResult answer = HttpClient(Http).post(WideToUtf8(webUrl_), kContentType, wire_);
    if (answer.outcome != HttpResult::Outcome::Answered) {
        TransportFailure = answer.failure;
        TransportError = std::move(answer.error);
    }
    if (answer.outcome == HttpResult::Outcome::NoClient) {
        setStatusNumber(kTextServerNoClient);
        return false;
    }
    if (answer.outcome != HttpResult::Outcome::Answered) {
        setStatusNumber(kTextServerExchangeFailed);
        return false;
    }
    // From here wire_ holds the reply's raw bytes. A successful decode empties it; otherwise
    // WireStream still shows them.
    wire_ = std::move(answer.body);

    if (answer.status == 200) {
        switch (decode()) {
            case Decoded::Ok:
                StatusTextNumber = 0;
                StatusText = AnsiToWide(GetMsgByName("STATUS"));
                // A well-formed reply still fails when the server put text in its error section.
                return ErrorText.empty();
            // A broken packet is reported as a failed exchange and is never offered as a page.
            case Decoded::Broken:
                setStatusNumber(kTextServerExchangeFailed);
                return false;
            case Decoded::NotAPacket:
                // This case falls through to the error-page offer below with StatusTextNumber 0.
                // ErrorText was cleared above and this decode does not set it.
                StatusTextNumber = 0;
                StatusText = AnsiToWide(ErrorText);
                break;
        }
    }

    // Reached for any status other than 200, and for a 200 reply too short to hold a header.
    ServerErrorPage page;
    page.url = webUrl_;
    page.httpStatus = answer.status;
    // pageText is worked out only after the host says yes; the question itself sees just the URL
    // and the status.
    if (AskShowErrorPage && AskShowErrorPage(page) && ShowErrorPage) {
        page.pageText = pageText(wire_);
        ShowErrorPage(page);
    }
    // For a 200 reply, the StatusText set above stays.
    if (answer.status != 200) setStatusNumber(kTextServerHttpFailed);
    return false;
}

}  // namespace quillon
