#include "core/pdf/Lexer.h"

#include <array>
#include <climits>
#include <cmath>
#include <cstring>
#include <string>

#include "core/base/CharClass.h"
#include "core/base/GString.h"
#include "core/base/StringUtil.h"
#include "core/pdf/MemStream.h"
#include "core/pdf/Stream.h"

namespace quillon {

namespace {
int hexValue(int c) {
    if (c >= '0' && c <= '9') return c - '0';
    if (c >= 'a' && c <= 'f') return c - 'a' + 10;
    if (c >= 'A' && c <= 'F') return c - 'A' + 10;
    return -1;
}

bool isRegular(int c) {
    return c >= 0 && specialChars[c] == 0;
}

// The bytes that end a name read in place: white space, delimiters and '#',
// whose escapes the general path reads.
constexpr std::array<bool, 256> kNameStops = [] {
    std::array<bool, 256> t{};
    for (unsigned c = 0; c < 256; ++c) t[c] = charClassOf(c) != 0 || c == '#';
    return t;
}();

// Copies the run of bytes from p that are no stop into text (NUL-terminated),
// as it scans them: where the run ends, or null where it is longer than a
// token keeps or ends at a byte that refuses it.
template <typename Stop, typename Refused>
const unsigned char* copyRun(const unsigned char* p, const unsigned char* end, char* text,
                             Stop stop, Refused refused) {
    const unsigned char* e = p;
    const unsigned char* last = end - p > Lexer::kMaxTokenLength ? p + Lexer::kMaxTokenLength : end;
    while (e < last && !stop(*e)) *text++ = static_cast<char>(*e++);
    if (e < end && (!stop(*e) || refused(*e))) return nullptr;
    *text = '\0';
    return e;
}

// The keywords told apart by their text (case matters, as in the file).
Lexer::Keyword keywordOf(const char* text) {
    struct Entry {
        const char* text;
        Lexer::Keyword keyword;
    };
    static constexpr Entry kKeywords[] = {
        {"R", Lexer::Keyword::kR},
        {"obj", Lexer::Keyword::kObj},
        {"endobj", Lexer::Keyword::kEndObj},
        {"stream", Lexer::Keyword::kStream},
        {"endstream", Lexer::Keyword::kEndStream},
        {"ID", Lexer::Keyword::kID},
    };
    for (const Entry& e : kKeywords)
        if (text[0] == e.text[0] && std::strcmp(text, e.text) == 0) return e.keyword;
    return Lexer::Keyword::kOther;
}

void setCmd(Lexer::Token* tok, const char* text, Lexer::Keyword keyword) {
    std::memcpy(tok->text, text, std::strlen(text) + 1);
    tok->type = objCmd;
    tok->keyword = keyword;
}
}  // namespace

Lexer::Lexer(XRef* xref, Stream* str) : xref_(xref), curStr_(Object::setNone(nullptr)) {
    Object* obj = Object::makeStream(nullptr, str);
    streams_ = Retained<Object>(obj);
    curStr_ = streamAt(0) ? streamAt(0) : Object::setNone(nullptr);
    if (curStr_->isStream()) curStr_->streamReset();
    attach();
}

Lexer::Lexer(XRef* xref, Object* obj)
    : xref_(xref), streams_(obj), curStr_(Object::setNone(nullptr)) {
    for (int i = 0; obj && i < (obj->isArray() ? obj->arrayLength() : 1); ++i) {
        if (Object* s = streamAt(i)) {
            strPtr_ = i;
            curStr_ = s;
            curStr_->streamReset();
            break;
        }
    }
    attach();
}

void Lexer::rewind() {
    detach();
    if (curStr_->isStream() && curStr_->getStream()) curStr_->getStream()->close();
    strPtr_ = 0;
    curStr_ = streamAt(0) ? streamAt(0) : Object::setNone(nullptr);
    if (curStr_->isStream()) curStr_->streamReset();
    attach();
}

Lexer::~Lexer() {
    detach();
    if (curStr_->isStream() && curStr_->getStream()) curStr_->getStream()->close();
}

void Lexer::attach() {
    mem_ = nullptr;
    auto* m = dynamic_cast<MemStream*>(curStr_->getStream());
    const unsigned char* start = m ? m->getStartPointer() : nullptr;
    if (!start) return;
    // Positions are offsets from the buffer's first byte.
    base_ = start - m->getStart();
    end_ = start + m->getLength();
    ptr_ = base_ + m->getPos();
    if (ptr_ < start || ptr_ > end_) return;
    mem_ = m;
}

void Lexer::detach() {
    if (mem_) mem_->setPos(ptr_ - base_);
    mem_ = nullptr;
}

Object* Lexer::streamAt(int i) {
    Object* all = streams_.get();
    if (!all) return nullptr;
    if (all->isStream()) return i == 0 ? all : nullptr;
    if (!all->isArray() || i < 0 || i >= all->arrayLength()) return nullptr;
    Object* s = all->arrayGet(i);
    return s->isStream() ? s : nullptr;
}

bool Lexer::nextStream() {
    Object* all = streams_.get();
    const int n = all && all->isArray() ? all->arrayLength() : 1;
    detach();
    if (curStr_->isStream() && curStr_->getStream()) curStr_->getStream()->close();
    curStr_ = Object::setNone(nullptr);
    while (++strPtr_ < n) {
        if (Object* s = streamAt(strPtr_)) {
            curStr_ = s;
            curStr_->streamReset();
            attach();
            return true;
        }
    }
    strPtr_ = n;
    return false;
}

int Lexer::getStreamChar() {
    return curStr_->isStream() ? curStr_->streamGetChar() : -1;
}

int Lexer::getChar() {
    while (curStr_->isStream()) {
        const int c = getCurChar();
        if (c != -1) return c;
        if (!nextStream()) break;
    }
    return -1;
}

int Lexer::lookStreamChar() {
    Stream* s = curStr_->getStream();
    return s ? s->lookChar() : -1;
}

void Lexer::skipToNextLine() {
    for (;;) {
        const int c = getChar();
        if (c == -1 || c == '\n') return;
        if (c == '\r') {
            if (lookChar() == '\n') getChar();
            return;
        }
    }
}

int64_t Lexer::getPos() {
    if (mem_) return ptr_ - base_;
    Stream* s = curStr_->getStream();
    return s ? s->getPos() : -1;
}

void Lexer::setPos(int64_t pos, int dir) {
    Stream* s = curStr_->getStream();
    if (!s) return;
    mem_ = nullptr;
    s->setPos(pos, dir);
    attach();
}

Stream* Lexer::getStream() {
    // Its holder may read or move it: the Lexer reads through it from now
    // on, until setPos says where to go on.
    detach();
    return curStr_->getStream();
}

Object* Lexer::Token::toObject(XRef* owner) {
    switch (type) {
        case objBool:
            return Object::makeBool(nullptr, intValue != 0, false, owner);
        case objInt:
            return Object::makeInt(nullptr, intValue, false, nullptr);
        case objReal:
            return Object::makeReal(nullptr, realValue, false, owner);
        case objString:
            return Object::makeString(nullptr, string.release(), false, owner);
        case objName:
            return Object::makeName(nullptr, text, false, owner);
        case objCmd:
            return Object::makeCmd(nullptr, text);
        case objNull:
            return Object::setNull(nullptr);
        case objError:
            return Object::setError(nullptr);
        default:
            return Object::setEOF(nullptr);
    }
}

Object* Lexer::getObj(Object** out) {
    Token tok;
    getToken(&tok);
    Object* o = tok.toObject(nullptr);
    if (out) *out = o;
    return o;
}

// A literal string's bytes as they stand, line ends included, as the general
// path keeps them. Apart from readInPlace, so that the allocation does not
// make every other token pay for saving more registers.
bool Lexer::readStringInPlace(Token* tok) {
    const unsigned char* p = ptr_;
    const unsigned char* e = p + 1;
    while (e < end_ && *e != ')' && *e != '(' && *e != '\\') ++e;
    if (e == end_ || *e != ')' || e - (p + 1) >= INT_MAX - 1) return false;
    tok->type = objString;
    tok->string.reset(
        new GString(reinterpret_cast<const char*>(p + 1), static_cast<int>(e - (p + 1)), 0));
    ptr_ = e + 1;
    return true;
}

// The usual tokens read straight from the buffer: plain integers, names
// without a '#' escape, keywords, the brackets and literal strings without
// escapes or inner parentheses, each whole within the buffer and within the
// length kept. Anything else is left to the general path below, with nothing
// consumed; it reads these the same way.
bool Lexer::readInPlace(Token* tok) {
    const unsigned char* p = ptr_;
    const unsigned char c = *p;
    switch (c) {
        case '[':
            ptr_ = p + 1;
            setCmd(tok, "[", Keyword::kArrayOpen);
            return true;
        case ']':
            ptr_ = p + 1;
            setCmd(tok, "]", Keyword::kArrayClose);
            return true;
        case '<':
        case '>':
            if (end_ - p < 2 || p[1] != c) return false;
            ptr_ = p + 2;
            if (c == '<')
                setCmd(tok, "<<", Keyword::kDictOpen);
            else
                setCmd(tok, ">>", Keyword::kDictClose);
            return true;
        case '/': {
            // A longer name or one with an escape is the general path's.
            const unsigned char* e = copyRun(
                p + 1, end_, tok->text, [](unsigned char b) { return kNameStops[b]; },
                [](unsigned char b) { return b == '#'; });
            if (!e) return false;
            tok->type = objName;
            ptr_ = e;
            return true;
        }
        case '(':
            return readStringInPlace(tok);
        case '.':
            return false;
        default:
            break;
    }
    if (c == '-' || c == '+' || (c >= '0' && c <= '9')) {
        // At most ten digits, so the value cannot overflow here; more, a
        // fraction or a value past INT_MAX go on as the general path reads
        // them.
        const unsigned char* digits = p + (c == '-' || c == '+');
        const unsigned char* stop = end_ - digits > 10 ? digits + 10 : end_;
        const unsigned char* e = digits;
        long long v = 0;
        for (unsigned d; e < stop && (d = *e - 0u - '0') < 10; ++e) v = v * 10 + d;
        if (e < end_ && ((*e >= '0' && *e <= '9') || *e == '.')) return false;
        if (v > INT_MAX) return false;
        tok->type = objInt;
        tok->intValue = c == '-' ? -static_cast<int>(v) : static_cast<int>(v);
        ptr_ = e;
        return true;
    }
    if (specialChars[c] != 0) return false;
    const unsigned char* e = copyRun(
        p, end_, tok->text, [](unsigned char b) { return specialChars[b] != 0; },
        [](unsigned char) { return false; });
    if (!e) return false;
    ptr_ = e;
    classifyKeyword(static_cast<int>(e - p), tok);
    return true;
}

void Lexer::getToken(Token* tok) {
    tok->reset(objNone);
    if (mem_) {
        const unsigned char* p = ptr_;
        while (p < end_ && specialChars[*p] == 1) ++p;
        ptr_ = p;
        if (p < end_ && readInPlace(tok)) return;
    }
    int c;
    // White space and comments, across the streams.
    for (;;) {
        // White space read in place first: a byte or two of it stands
        // between nearly every pair of tokens.
        if (mem_)
            while (ptr_ < end_ && specialChars[*ptr_] == 1) ++ptr_;
        c = lookChar();
        if (c == -1) {
            if (!curStr_->isStream() || !nextStream()) return tok->reset(objEOF);
            continue;
        }
        if (isSpace(c)) {
            getCurChar();
        } else if (c == '%') {
            while ((c = lookChar()) != -1 && c != '\r' && c != '\n') getCurChar();
        } else {
            break;
        }
    }
    c = getCurChar();
    switch (c) {
        case '0':
        case '1':
        case '2':
        case '3':
        case '4':
        case '5':
        case '6':
        case '7':
        case '8':
        case '9':
        case '-':
        case '+':
        case '.':
            return makeNumber(c, tok);
        case '(':
            return makeLiteralString(tok);
        case '<':
            if (lookChar() == '<') {
                getCurChar();
                return setCmd(tok, "<<", Keyword::kDictOpen);
            }
            return makeHexString(tok);
        case '>':
            if (lookChar() == '>') {
                getCurChar();
                return setCmd(tok, ">>", Keyword::kDictClose);
            }
            return tok->reset(objError);
        case ')':
        case '{':
        case '}':
            return tok->reset(objError);
        case '[':
            return setCmd(tok, "[", Keyword::kArrayOpen);
        case ']':
            return setCmd(tok, "]", Keyword::kArrayClose);
        case '/':
            return makeName(tok);
        default:
            return makeKeyword(c, tok);
    }
}

void Lexer::makeNumber(int c, Token* tok) {
    // A sign, either one, stands before the digits; a sign with no digits
    // after it reads as 0, whichever it is.
    const bool neg = c == '-';
    if (c == '-' || c == '+') c = -2;  // nothing consumed as a digit yet
    // Integers that outgrow 32 bits go on as reals rather than wrapping.
    long long iv = 0;
    double rv = 0;
    bool real = false;
    if (c >= '0' && c <= '9') iv = c - '0';
    if (c == '.') real = true;
    if (!real) {
        // Digits read in place first; the loop below goes on from where
        // this stops, with the same rules.
        if (mem_) {
            const unsigned char* p = ptr_;
            while (p < end_ && *p >= '0' && *p <= '9' && iv <= INT_MAX) iv = iv * 10 + (*p++ - '0');
            ptr_ = p;
            if (iv > INT_MAX) {
                real = true;
                rv = static_cast<double>(iv);
            }
        }
        while ((c = lookChar()) >= '0' && c <= '9') {
            getCurChar();
            if (!real) {
                iv = iv * 10 + (c - '0');
                if (iv > INT_MAX) {
                    real = true;
                    rv = static_cast<double>(iv);
                }
            } else {
                rv = rv * 10 + (c - '0');
            }
        }
        if (c == '.') {
            getCurChar();
            if (!real) rv = static_cast<double>(iv);
            real = true;
        } else if (!real) {
            const int v = static_cast<int>(iv);
            tok->type = objInt;
            tok->intValue = neg ? -v : v;
            return;
        } else {
            tok->type = objReal;
            tok->realValue = neg ? -rv : rv;
            return;
        }
    } else {
        rv = 0;
    }
    double scale = 0.1;
    for (;;) {
        c = lookChar();
        if (c == '-') {
            getCurChar();
            continue;
        }
        if (c < '0' || c > '9') break;
        getCurChar();
        rv += scale * (c - '0');
        scale *= 0.1;
    }
    tok->type = objReal;
    tok->realValue = neg ? -rv : rv;
}

void Lexer::makeLiteralString(Token* tok) {
    std::string s;
    int depth = 1;
    for (;;) {
        int c = getCurChar();
        if (c == -1) break;
        if (c == '(') {
            ++depth;
        } else if (c == ')') {
            if (--depth == 0) break;
        } else if (c == '\\') {
            c = getCurChar();
            switch (c) {
                case -1:
                    continue;
                case 'n':
                    c = '\n';
                    break;
                case 'r':
                    c = '\r';
                    break;
                case 't':
                    c = '\t';
                    break;
                case 'b':
                    c = '\b';
                    break;
                case 'f':
                    c = '\f';
                    break;
                case '0':
                case '1':
                case '2':
                case '3':
                case '4':
                case '5':
                case '6':
                case '7': {
                    int v = c - '0';
                    for (int k = 0; k < 2; ++k) {
                        const int d = lookChar();
                        if (d < '0' || d > '7') break;
                        getCurChar();
                        v = v * 8 + (d - '0');
                    }
                    c = v & 0xFF;
                    break;
                }
                case '\n':
                    continue;
                case '\r':
                    // A backslash before CR LF continues the line; before a
                    // lone CR it yields that CR.
                    if (lookChar() == '\n') {
                        getCurChar();
                        continue;
                    }
                    break;
                default:
                    break;
            }
        }
        if (s.size() >= static_cast<size_t>(INT_MAX) - 1) break;
        s.push_back(static_cast<char>(c));
    }
    tok->type = objString;
    tok->string.reset(new GString(s.data(), static_cast<int>(s.size()), 0));
}

void Lexer::makeHexString(Token* tok) {
    std::string s;
    int hi = -1;
    for (;;) {
        const int c = getCurChar();
        if (c == -1 || c == '>') break;
        if (isSpace(c)) continue;
        int v = hexValue(c);
        if (v < 0) v = 0;
        if (hi < 0) {
            hi = v;
        } else {
            if (s.size() >= static_cast<size_t>(INT_MAX) - 1) break;
            s.push_back(static_cast<char>((hi << 4) | v));
            hi = -1;
        }
    }
    if (hi >= 0) s.push_back(static_cast<char>(hi << 4));
    tok->type = objString;
    tok->string.reset(new GString(s.data(), static_cast<int>(s.size()), 1));
}

void Lexer::makeName(Token* tok) {
    int n = 0;
    // Plain bytes read in place first; the loop below goes on from where
    // this stops (a '#', the end of the buffer or of the room).
    if (mem_) {
        const unsigned char* p = ptr_;
        while (p < end_ && n < kMaxTokenLength && specialChars[*p] == 0 && *p != '#')
            tok->text[n++] = static_cast<char>(*p++);
        ptr_ = p;
    }
    for (;;) {
        int c = lookChar();
        if (!isRegular(c)) break;
        getCurChar();
        if (c == '#') {
            const int h1 = hexValue(lookChar());
            if (h1 >= 0) {
                getCurChar();
                const int d = lookChar();
                const int h2 = hexValue(d);
                // A first digit without a second: the next byte is taken and
                // counts as 0.
                if (d != -1) getCurChar();
                c = (h1 << 4) | (h2 >= 0 ? h2 : 0);
            }
        }
        if (n == kMaxTokenLength) break;  // the 256th byte is dropped
        tok->text[n++] = static_cast<char>(c);
    }
    tok->text[n] = '\0';
    tok->type = objName;
}

void Lexer::makeKeyword(int c, Token* tok) {
    char* text = tok->text;
    int n = 0;
    text[n++] = static_cast<char>(c);
    while (isRegular(c = lookChar())) {
        getCurChar();
        if (n == kMaxTokenLength) break;
        text[n++] = static_cast<char>(c);
    }
    text[n] = '\0';
    classifyKeyword(n, tok);
}

void Lexer::classifyKeyword(int n, Token* tok) {
    const char* text = tok->text;
    // true, false and null in any letter case.
    if ((n == 4 || n == 5) &&
        (compareNoCase(text, "true") == 0 || compareNoCase(text, "false") == 0)) {
        tok->type = objBool;
        tok->intValue = (text[0] | 0x20) == 't';
        return;
    }
    if (n == 4 && compareNoCase(text, "null") == 0) return tok->reset(objNull);
    tok->type = objCmd;
    tok->keyword = keywordOf(text);
}

}  // namespace quillon
