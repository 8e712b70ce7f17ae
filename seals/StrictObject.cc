/*
 * Checks one indirect object, or one bare value, against the file syntax strictly, without
 * building any object tree. StrictObject::read matches the header at the cross-reference position,
 * hands the single value to StrictReader, then demands a stream's exact Length bytes, "endstream"
 * and "endobj"; readValue reads one value up to a limit. StrictReader walks the bytes with one
 * position and writes its results straight into the StrictObject it was given: the first failure's
 * message, the references seen, the top dictionary's name values and the Length. Every reader
 * method returns false once a failure is recorded, and each caller returns at once, so only the
 * first problem is kept.
 */
#include "seals/StrictObject.h"

#include <algorithm>
#include <string>
#include <vector>

namespace quillon {

namespace {

// Arrays and dictionaries nested deeper than this are not read: a seal's
// objects and a page's are a few levels deep.
constexpr int kMaxNesting = 64;
// A header's numbers, like a reference's, have at most this many digits.
constexpr int kMaxNumberDigits = 10;

// The six white-space bytes, NUL among them; '%' is not here because skipWhite treats it as the
// start of a comment.
bool isWhite(unsigned char c) {
    return c == 0 || c == '\t' || c == '\n' || c == '\f' || c == '\r' || c == ' ';
}

// Bytes that end a token without belonging to it.
bool isDelimiter(unsigned char c) {
    return c == '(' || c == ')' || c == '<' || c == '>' || c == '[' || c == ']' || c == '{' ||
           c == '}' || c == '/' || c == '%';
}

// A regular byte may continue a word, name or number; any other byte ends one.
bool isRegular(unsigned char c) {
    return !isWhite(c) && !isDelimiter(c);
}

bool isDigit(unsigned char c) {
    return c >= '0' && c <= '9';
}

bool isHex(unsigned char c) {
    return isDigit(c) || (c >= 'a' && c <= 'f') || (c >= 'A' && c <= 'F');
}

}  // namespace

// The reading itself: a position in the bytes and the object being filled.
class StrictReader {
  public:
    // end_ is the smaller of limit and the real size, so a limit past the bytes still keeps every
    // read inside them; read passes the size itself.
    StrictReader(std::string_view bytes, int64_t limit, StrictObject* out)
        : b_(reinterpret_cast<const unsigned char*>(bytes.data())),
          end_(std::min<int64_t>(limit, static_cast<int64_t>(bytes.size()))),
          out_(out) {}

    int64_t pos = 0;

    // Only the first failure is recorded, with the position where it happened; later calls keep
    // that message and just return false, so callers can write return fail(...).
    bool fail(const std::string& what) {
        if (out_->problem_.empty()) out_->problem_ = what + " at byte " + std::to_string(pos);
        return false;
    }
    bool failed() const { return !out_->problem_.empty(); }
    bool atEnd() const { return pos >= end_; }
    // Reads at or past end_ give 0, which is white space, so lookahead near the end sees a token
    // end instead of reading out of range.
    unsigned char at(int64_t p) const { return p < end_ ? b_[p] : 0; }

    // A comment runs from '%' up to the line end; the next pass of the loop takes that CR or LF as
    // white space.
    void skipWhite() {
        while (pos < end_) {
            if (isWhite(b_[pos])) {
                ++pos;
            } else if (b_[pos] == '%') {
                while (pos < end_ && b_[pos] != '\r' && b_[pos] != '\n') ++pos;
            } else {
                break;
            }
        }
    }

    // The run of regular bytes at pos.
    std::string_view word() const {
        // Does not move pos; callers advance it by the returned size themselves.
        int64_t p = pos;
        while (p < end_ && isRegular(b_[p])) ++p;
        return std::string_view(reinterpret_cast<const char*>(b_ + pos),
                                static_cast<size_t>(p - pos));
    }

    // An unsigned integer of at most kMaxNumberDigits digits that ends where
    // a token may end; its value, or -1 (pos unchanged) when there is none.
    int64_t unsignedInt() {
        int64_t p = pos, value = 0;
        // Stops after kMaxNumberDigits digits, so a longer run leaves a digit next and is rejected
        // below instead of overflowing: 12345678901 gives -1.
        while (p < end_ && isDigit(b_[p]) && p - pos < kMaxNumberDigits)
            value = value * 10 + (b_[p++] - '0');
        if (p == pos || (p < end_ && isRegular(b_[p]))) return -1;
        pos = p;
        return value;
    }

    bool keyword(std::string_view word) {
        // Matches only as a prefix; callers that need a whole word check the following byte
        // themselves.
        if (end_ - pos < static_cast<int64_t>(word.size()) ||
            std::string_view(reinterpret_cast<const char*>(b_ + pos), word.size()) != word)
            return false;
        pos += static_cast<int64_t>(word.size());
        return true;
    }

    // A number: an optional sign, digits with at most one point among them,
    // at least one digit, and then a byte that may end a token.
    bool number(bool* integer, int64_t* value) {
        // begin is kept so the sign can be looked at after the loop.
        const int64_t begin = pos;
        // value calls this only with pos before end_, so b_[pos] is in range here.
        if (b_[pos] == '+' || b_[pos] == '-') ++pos;
        int digits = 0, points = 0;
        int64_t v = 0;
        while (pos < end_ && (isDigit(b_[pos]) || b_[pos] == '.')) {
            if (b_[pos] == '.') {
                ++points;
            } else {
                ++digits;
                // The value stops growing once it reaches 2^40, so a long digit run cannot
                // overflow; such a value is still far above INT32_MAX.
                if (v < (int64_t{1} << 40)) v = v * 10 + (b_[pos] - '0');
            }
            ++pos;
        }
        // "." and "1.2.3" fail here, while "-.5" and "4." pass.
        if (digits == 0 || points > 1) return fail("a malformed number");
        // After success only an unsigned number without a point counts as an integer, so "+5 0 R"
        // is not a reference and "-1" never becomes a Length.
        if (pos < end_ && isRegular(b_[pos])) return fail("a number run into other characters");
        *integer = points == 0 && b_[begin] != '+' && b_[begin] != '-';
        *value = v;
        return true;
    }

    // text may be null when only the syntax matters; the leading '/' is never stored.
    bool name(std::string* text) {
        ++pos;  // '/'
        while (pos < end_ && isRegular(b_[pos])) {
            if (b_[pos] == '#') {
                // at() gives 0 past the end, which is not hex, so a '#' among the last two bytes
                // fails instead of reading beyond them.
                if (!isHex(at(pos + 1)) || !isHex(at(pos + 2)))
                    return fail("a name with a broken # escape");
                const auto hex = [](unsigned char c) {
                    // Setting bit 0x20 lower-cases a letter, so "#4A" and "#4a" both give the byte
                    // 0x4A.
                    return isDigit(c) ? c - '0' : (c | 0x20) - 'a' + 10;
                };
                if (text)
                    text->push_back(static_cast<char>(hex(b_[pos + 1]) * 16 + hex(b_[pos + 2])));
                pos += 3;
                continue;
            }
            if (text) text->push_back(static_cast<char>(b_[pos]));
            ++pos;
        }
        return true;
    }

    // Depth counts unescaped parentheses and a backslash skips the byte after it, so "\(" and "\)"
    // leave depth alone; "(a(b)c)" ends at its last ')' with depth back at 0.
    bool literalString() {
        ++pos;  // '('
        int depth = 1;
        while (pos < end_) {
            const unsigned char c = b_[pos++];
            if (c == '\\') {
                // A backslash as the last byte leaves the string unterminated.
                if (pos >= end_) break;
                ++pos;
            } else if (c == '(') {
                ++depth;
            } else if (c == ')' && --depth == 0) {
                return true;
            }
        }
        return fail("a string that never ends");
    }

    // Only hex digits and white space may come before '>'; the digits are not decoded.
    bool hexString() {
        ++pos;  // '<'
        while (pos < end_ && b_[pos] != '>') {
            if (!isHex(b_[pos]) && !isWhite(b_[pos]))
                return fail("a hexadecimal string with other characters");
            ++pos;
        }
        if (pos >= end_) return fail("a hexadecimal string that never ends");
        ++pos;
        return true;
    }

    // One value. top: the object's own top level, whose dictionary's entries
    // are kept (a stream's Length, the names hasName answers).
    bool value(int depth, bool top, int64_t* lengthValue, std::pair<int, int>* lengthRef) {
        // Depth grows by one for each array element and dictionary value, so deeply nested input
        // fails at kMaxNesting instead of using up the stack.
        if (depth > kMaxNesting) return fail("nesting too deep");
        skipWhite();
        if (atEnd()) return fail("the object ends early");
        const unsigned char c = b_[pos];
        // Names anywhere but as a top dictionary's values are checked and dropped.
        if (c == '/') return name(nullptr);
        if (c == '(') return literalString();
        // "<<" is tested before a lone '<' because both begin with '<'.
        if (c == '<' && at(pos + 1) == '<') return dictionary(depth, top, lengthValue, lengthRef);
        if (c == '<') return hexString();
        if (c == '[') {
            ++pos;
            for (;;) {
                skipWhite();
                if (atEnd()) return fail("an array that never ends");
                if (b_[pos] == ']') {
                    ++pos;
                    return true;
                }
                // Array elements are never top, so Length and names inside arrays are not kept.
                if (!value(depth + 1, false, nullptr, nullptr)) return false;
            }
        }
        // A leading '.' starts a number too, as in .5.
        if (isDigit(c) || c == '+' || c == '-' || c == '.') {
            bool integer = false;
            int64_t n = 0;
            if (!number(&integer, &n)) return false;
            // "num gen R": a reference.
            const int64_t after = pos;
            // Only an unsigned integer may start "num gen R"; when no generation and R follow, pos
            // goes back to after, so in [1 2 3] the 2 read as a generation is read again as its
            // own value.
            if (integer) {
                skipWhite();
                const int64_t gen = unsignedInt();
                if (gen >= 0) {
                    skipWhite();
                    // R must stand alone: "1 0 Rx" is no reference.
                    if (at(pos) == 'R' && !isRegular(at(pos + 1))) {
                        ++pos;
                        // Capped long numbers still exceed INT32_MAX and fail here; generations
                        // are held to 0..65535, the range of cross-reference entries.
                        if (n > INT32_MAX || gen > 65535) return fail("a reference out of range");
                        out_->references_.emplace_back(static_cast<int>(n), static_cast<int>(gen));
                        // Only the value of the top Length key receives lengthRef, so read can
                        // resolve the Length through lengthOf.
                        if (lengthRef) *lengthRef = {static_cast<int>(n), static_cast<int>(gen)};
                        return true;
                    }
                }
            }
            pos = after;
            // A direct Length keeps only an unsigned integer; a real such as 12.5 or a signed
            // value leaves lengthValue at the -1 that read gave it.
            if (lengthValue && integer) *lengthValue = n;
            return true;
        }
        // The word is compared whole, so "nullx" is rejected.
        const std::string_view w = word();
        if (w == "true" || w == "false" || w == "null") {
            pos += static_cast<int64_t>(w.size());
            return true;
        }
        // An empty word means the byte is a delimiter that starts no value, such as ')' or '>'.
        if (w.empty()) return fail(std::string("an unexpected '") + static_cast<char>(c) + "'");
        // Only the word's first 16 bytes go into the message.
        return fail("a word PDF does not know (" + std::string(w.substr(0, 16)) + ")");
    }

    // The caller has already seen "<<".
    bool dictionary(int depth, bool top, int64_t* lengthValue, std::pair<int, int>* lengthRef) {
        pos += 2;  // "<<"
        // Readers differ on which of a repeated key's values counts.
        std::vector<std::string> keys;
        for (;;) {
            skipWhite();
            if (atEnd()) return fail("a dictionary that never ends");
            if (b_[pos] == '>' && at(pos + 1) == '>') {
                pos += 2;
                return true;
            }
            if (b_[pos] != '/') return fail("a dictionary key that is no name");
            std::string key;
            const int64_t keyAt = pos;
            if (!name(&key)) return false;
            // Keys are compared after their # escapes are decoded; pos goes back to the repeated
            // key's '/', so the message reports where that key starts.
            if (std::find(keys.begin(), keys.end(), key) != keys.end()) {
                pos = keyAt;
                return fail("a dictionary key given twice (/" + key.substr(0, 32) + ")");
            }
            keys.push_back(key);
            skipWhite();
            if (atEnd()) return fail("a dictionary that never ends");
            if (b_[pos] == '>' && at(pos + 1) == '>')
                return fail("a dictionary key without a value");
            // Length counts only at the object's own top level; a nested dictionary's Length is
            // checked as an ordinary value.
            const bool isLength = top && key == "Length";
            // A top-level name value is stored for hasName and not passed to value.
            if (top && b_[pos] == '/') {
                std::string text;
                if (!name(&text)) return false;
                out_->names_.emplace_back(std::move(key), std::move(text));
                continue;
            }
            // Dictionary values go one level deeper and are never top.
            if (!value(depth + 1, false, isLength ? lengthValue : nullptr,
                       isLength ? lengthRef : nullptr))
                return false;
        }
    }

  private:
    const unsigned char* b_;
    int64_t end_;
    StrictObject* out_;
};

StrictObject StrictObject::read(std::string_view bytes, int64_t at, int num, int gen,
                                const LengthOf& lengthOf) {
    StrictObject out;
    const int64_t size = static_cast<int64_t>(bytes.size());
    StrictReader r(bytes, size, &out);
    // A negative or past-the-end offset fails before any byte is read; start_ and end_ stay 0.
    if (at < 0 || at >= size) {
        r.fail("an entry that points outside the file");
        return out;
    }
    r.pos = at;
    // Only white space may come before the header: an entry that points
    // elsewhere is one a reader must search around.
    while (!r.atEnd() && isWhite(r.at(r.pos))) ++r.pos;
    // The loop above uses isWhite, not skipWhite, so a comment before the header makes it fail.
    out.start_ = r.pos;
    // unsignedInt gives -1 when there is no number or it is too long, so either case fails the
    // header check below.
    const int64_t n = r.unsignedInt();
    r.skipWhite();
    const int64_t g = r.unsignedInt();
    r.skipWhite();
    // The header's numbers must equal the cross-reference entry's, and "obj" must not run into a
    // regular byte, as in "objx".
    if (n != num || g != gen || !r.keyword("obj") || isRegular(r.at(r.pos))) {
        // pos goes back so the message reports the header's first byte.
        r.pos = out.start_;
        r.fail("no header \"" + std::to_string(num) + " " + std::to_string(gen) +
               " obj\" where the cross-reference entry points");
        return out;
    }
    // -1 means no direct Length; lengthRef.first stays 0 when the Length is no reference, which
    // the test after "stream" takes as none.
    int64_t lengthValue = -1;
    std::pair<int, int> lengthRef{0, 0};
    // Read as top, so this fills lengthValue, lengthRef and the stored names.
    if (!r.value(0, true, &lengthValue, &lengthRef)) return out;
    r.skipWhite();
    // keyword matches a prefix only, so "streamx" gets past this and then fails the line-end
    // check.
    if (r.keyword("stream")) {
        out.stream_ = true;
        // The keyword ends its line with CR LF or LF alone.
        if (r.at(r.pos) == '\r' && r.at(r.pos + 1) == '\n')
            r.pos += 2;
        else if (r.at(r.pos) == '\n')
            ++r.pos;
        else {
            // A lone CR after "stream" is refused, as is a space or anything else.
            r.fail("\"stream\" not followed by a line end");
            return out;
        }
        // A referenced Length replaces any direct one; with no lengthOf a referenced Length stays
        // -1 and fails below.
        if (lengthRef.first > 0 && lengthOf)
            lengthValue = lengthOf(lengthRef.first, lengthRef.second);
        if (lengthValue < 0) {
            r.fail("a stream without a usable Length");
            return out;
        }
        out.dataStart_ = r.pos;
        // Comparing against the bytes left, not pos + Length, keeps a huge Length from
        // overflowing; at pos 900 in a 1000-byte file a Length of 101 fails.
        if (lengthValue > size - r.pos) {
            r.fail("a stream Length that runs past the file");
            return out;
        }
        out.dataLength_ = lengthValue;
        r.pos += lengthValue;
        while (!r.atEnd() && isWhite(r.at(r.pos))) ++r.pos;
        // Only white space, no comment, may stand between the data and "endstream"; any other byte
        // means Length was wrong.
        if (!r.keyword("endstream")) {
            r.fail("a stream Length that does not end at \"endstream\"");
            return out;
        }
        // Compact writers put "endobj" right after "endstream".
        if (isRegular(r.at(r.pos)) && r.word() != "endobj") {
            // word() is compared whole, so "endstreamendobjx" fails here while "endstreamendobj"
            // passes.
            r.fail("\"endstream\" run into other characters");
            return out;
        }
        r.skipWhite();
    }
    // Reached by streams and plain objects alike; the byte after "endobj" is not checked.
    if (!r.keyword("endobj")) {
        r.fail("no \"endobj\" after the object");
        return out;
    }
    out.end_ = r.pos;
    return out;
}

// Unlike read, the reader stops at limit rather than the bytes' size, a negative at starts from 0,
// and comments before the value are skipped too.
StrictObject StrictObject::readValue(std::string_view bytes, int64_t at, int64_t limit,
                                     bool whole) {
    StrictObject out;
    StrictReader r(bytes, limit, &out);
    r.pos = std::max<int64_t>(at, 0);
    r.skipWhite();
    out.start_ = r.pos;
    // Read as top, so a dictionary's names are kept for hasName, but with null pointers no Length
    // is recorded.
    if (!r.value(0, true, nullptr, nullptr)) return out;
    out.end_ = r.pos;
    // With whole false, end_ marks where the value stopped and what follows is left unread.
    if (!whole) return out;
    r.skipWhite();
    // Only white space and comments may remain up to limit.
    if (!r.atEnd()) r.fail("more after the value");
    return out;
}

// names_ holds at most one entry per key, because a repeated key fails before it is stored.
bool StrictObject::hasName(std::string_view key, std::string_view name) const {
    for (const auto& [k, v] : names_)
        if (k == key && v == name) return true;
    return false;
}

}  // namespace quillon
