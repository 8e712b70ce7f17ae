/*
 * Gives every stream generic reading helpers built on its lookChar and getChar (tokens, lines,
 * blocks), a copy of its data into a temporary file, and the hook that wraps a stream in its
 * filters. A byte class table sorts characters into ordinary (0), whitespace (1) and delimiters
 * (2) for tokenising. A replaceable factory, set through setFilterFactory, builds filtered
 * streams; without one, a stream whose Filter entry is non-empty is wrapped in an EOFStream. Base
 * and filter streams hold a reference on their dictionary or inner stream and release it when
 * destroyed.
 */
#include "core/Stream.h"

#include "core/EOFStream.h"
#include "core/FileStream.h"
#include "core/FileUtil.h"
#include "core/GString.h"
#include "core/Object.h"

namespace quillon {

namespace {
constexpr unsigned char classTable(unsigned c) {
    switch (c) {
        case 0x00:
        case 0x09:
        case 0x0A:
        case 0x0C:
        case 0x0D:
        case 0x20:
            return 1;
        case '(':
        case ')':
        case '<':
        case '>':
        case '[':
        case ']':
        case '{':
        case '}':
        case '/':
        case '%':
            return 2;
        default:
            return 0;
    }
}

FilterFactory gFilterFactory = nullptr;
}  // namespace

#define Q_ROW(b)                                                                                   \
    classTable(b + 0), classTable(b + 1), classTable(b + 2), classTable(b + 3), classTable(b + 4), \
        classTable(b + 5), classTable(b + 6), classTable(b + 7), classTable(b + 8),                \
        classTable(b + 9), classTable(b + 10), classTable(b + 11), classTable(b + 12),             \
        classTable(b + 13), classTable(b + 14), classTable(b + 15)
// Filled at compile time, sixteen classTable values per row, so it can be indexed by any byte
// value 0..255; callers check for -1 before indexing.
const unsigned char specialChars[256] = {Q_ROW(0x00), Q_ROW(0x10), Q_ROW(0x20), Q_ROW(0x30),
                                         Q_ROW(0x40), Q_ROW(0x50), Q_ROW(0x60), Q_ROW(0x70),
                                         Q_ROW(0x80), Q_ROW(0x90), Q_ROW(0xA0), Q_ROW(0xB0),
                                         Q_ROW(0xC0), Q_ROW(0xD0), Q_ROW(0xE0), Q_ROW(0xF0)};
#undef Q_ROW

void setFilterFactory(FilterFactory factory) {
    gFilterFactory = factory;
}
FilterFactory getFilterFactory() {
    return gFilterFactory;
}

// The first loop skips whitespace and delimiters alike; the second stops only at whitespace, so
// later delimiters are kept: "  /Name[1 " yields "Name[1". The result is s's whole length,
// including any text it held before.
int Stream::getToken(GString* s) {
    if (!s) return 0;
    int c;
    while ((c = lookChar()) != -1 && specialChars[c] != 0) getChar();
    while ((c = lookChar()) != -1 && specialChars[c] != 1) {
        s->append(static_cast<char>(getChar()));
    }
    return s->getLength();
}

// Null only when the stream is already at its end, so an empty line yields "". CR, LF or CRLF ends
// a line and is dropped; a line longer than size - 1 bytes continues on the next call.
char* Stream::getLine(char* buf, int size) {
    if (!buf || size < 1 || lookChar() == -1) return nullptr;
    int i = 0;
    while (i < size - 1) {
        const int c = getChar();
        if (c == -1 || c == '\n') break;
        if (c == '\r') {
            if (lookChar() == '\n') getChar();
            break;
        }
        buf[i++] = static_cast<char>(c);
    }
    buf[i] = '\0';
    return buf;
}

// Without an outCount argument the count is only returned; 0 means nothing was left to read.
int Stream::readBlock(char* buf, int count, int* outCount) {
    if (!buf || count <= 0 || lookChar() == -1) {
        if (outCount) *outCount = 0;
        return 0;
    }
    int n = 0;
    while (n < count) {
        const int c = getChar();
        if (c == -1) break;
        buf[n++] = static_cast<char>(c);
    }
    if (outCount) *outCount = n;
    return n;
}

GString* Stream::getPSFilter() {
    return new GString();
}

Stream* Stream::toFileStream() {
    if (isBaseStream()) return getBaseStream();
    // The data lives only as long as the stream does, so the temporary file
    // goes away with it.
    FileHandle file = createTempFile(nullptr, true);
    if (!file) return nullptr;
    // The copy starts from the beginning, whatever was read before.
    reset();
    char block[256];
    int n;
    while ((n = readBlock(block, sizeof block)) > 0) {
        if (writeFile(file, block, n) != n) {
            closeFile(file);
            return nullptr;
        }
    }
    // Rewound so the new FileStream reads from the first byte.
    seekFile(file, 0, SEEK_SET);
    return new FileStream(file, nullptr, nullptr);
}

Stream* Stream::addFilters(Stream* str, Object* dict) {
    if (!str) return nullptr;
    if (!dict || !dict->isDict()) return str;
    if (gFilterFactory) return gFilterFactory(str, dict);
    ObjSlot filter;
    dict->dictGet("Filter", filter.out());
    // A null Filter or an empty filter array means the data is used as it stands.
    if (filter->isNull() || (filter->isArray() && filter->arrayLength() == 0)) return str;
    return new EOFStream(str);
}

// ---- BaseStream / FilterStream ------------------------------------------------

BaseStream::BaseStream(Object* dict) : dict_(dict) {
    if (dict_) dict_->incRef();
}

BaseStream::~BaseStream() {
    // Static dictionaries are never counted down or deleted.
    if (dict_ && !Object::isStatic(dict_)) {
        if (dict_->decRef() == 0) {
            delete dict_;
        } else if (dict_->getParent() && dict_->getParent()->isStream()) {
            dict_->setParent(nullptr);
        }
    }
}

FilterStream::FilterStream(Stream* str) : str_(str) {
    str_->incRef();
}

FilterStream::~FilterStream() {
    // The inner stream is deleted only when this was its last reference.
    if (str_->decRef() < 1) delete str_;
}

}  // namespace quillon
