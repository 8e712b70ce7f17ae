/*
 * Implements the shared Stream helpers: token, line and block reading built only on getChar and
 * lookChar, copying a decoded stream into a temporary file, and stacking the decoders a stream
 * dictionary names. One table maps each filter's full or short name to its stream kind and to who
 * builds its stage, this layer or the image-filter maker. addFilters and canDecode use the same
 * table and the same Filter and DecodeParms lookups, so canDecode answers true exactly when
 * addFilters, given no maker, makes no EOFStream.
 */
#include "core/pdf/Stream.h"

#include <cstring>

#include "core/base/CharClass.h"
#include "core/base/FileUtil.h"
#include "core/base/GString.h"
#include "core/pdf/ASCII85Stream.h"
#include "core/pdf/ASCIIHexStream.h"
#include "core/pdf/EOFStream.h"
#include "core/pdf/FileStream.h"
#include "core/pdf/FlateStream.h"
#include "core/pdf/LZWStream.h"
#include "core/pdf/Object.h"
#include "core/pdf/RunLengthStream.h"

namespace quillon {

namespace {

// More stages than any real stream uses; a longer chain is hostile.
constexpr int kMaxFilters = 32;

// Who decodes a filter: the file layer, or the rendering engine (an image
// filter).
enum class Decoder { Ours, Engine };

// abbreviation is null for filters with no short name; kind is a StreamKind value.
struct FilterName {
    const char* full;
    const char* abbreviation;
    int kind;
    Decoder decoder;
};

constexpr FilterName kFilterNames[] = {
    {"FlateDecode", "Fl", streamFlate, Decoder::Ours},
    {"LZWDecode", "LZW", streamLZW, Decoder::Ours},
    {"ASCIIHexDecode", "AHx", streamASCIIHex, Decoder::Ours},
    {"ASCII85Decode", "A85", streamASCII85, Decoder::Ours},
    {"RunLengthDecode", "RL", streamRunLength, Decoder::Ours},
    {"DCTDecode", "DCT", streamDCT, Decoder::Engine},
    {"CCITTFaxDecode", "CCF", streamCCITTFax, Decoder::Engine},
    {"JPXDecode", nullptr, streamJPX, Decoder::Engine},
    {"JBIG2Decode", nullptr, streamJBIG2, Decoder::Engine},
};

// Case-sensitive match against the full name, then the abbreviation; null for a name outside the
// table, which both callers treat as undecodable.
const FilterName* findFilter(const char* name) {
    for (const FilterName& f : kFilterNames)
        if (std::strcmp(name, f.full) == 0 ||
            (f.abbreviation && std::strcmp(name, f.abbreviation) == 0))
            return &f;
    return nullptr;
}

// One of our stages for kind over str.
Stream* ourStage(int kind, Stream* str, Object* params) {
    // Reached only for kinds marked Ours, so the default branch stands for streamRunLength, the
    // one kind left. Only Flate and LZW take the parameters.
    switch (kind) {
        case streamFlate:
            return new FlateStream(str, params);
        case streamLZW:
            return new LZWStream(str, params);
        case streamASCIIHex:
            return new ASCIIHexStream(str);
        case streamASCII85:
            return new ASCII85Stream(str);
        default:
            return new RunLengthStream(str);
    }
}

// The filter entry of a stream dictionary and its parameters, each under
// its full name or its abbreviation (inline images use the short ones).
Object* filterEntry(Object* dict) {
    // "F" is consulted only when "Filter" reads as null.
    Object* filter = dict->dictGet("Filter");
    return filter->isNull() ? dict->dictGet("F") : filter;
}
Object* paramsEntry(Object* dict) {
    Object* params = dict->dictGet("DecodeParms");
    return params->isNull() ? dict->dictGet("DP") : params;
}

}  // namespace

// Answers the whole length of s, so bytes s held before the call are counted too.
int Stream::getToken(GString* s) {
    if (!s) return 0;
    int c;
    while ((c = lookChar()) != -1 && specialChars[c] != 0) getChar();
    while ((c = lookChar()) != -1 && specialChars[c] != 1) {
        s->append(static_cast<char>(getChar()));
    }
    return s->getLength();
}

// A line longer than size - 1 is split: with size 4 and "abcdef\n", this call gives "abc" and the
// next gives "def". Null only when the stream is already at its end, so an empty line gives an
// empty string.
char* Stream::getLine(char* buf, int size) {
    if (!buf || size < 1 || lookChar() == -1) return nullptr;
    int i = 0;
    while (i < size - 1) {
        const int c = getChar();
        if (c == -1 || c == '\n') break;
        if (c == '\r') {
            // A CR followed by LF is consumed as one line end, so the next call does not see an
            // empty line.
            if (lookChar() == '\n') getChar();
            break;
        }
        buf[i++] = static_cast<char>(c);
    }
    buf[i] = '\0';
    return buf;
}

// Reads byte by byte through getChar; fewer than count bytes come back only at the end of the
// data.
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
    // Rewinds so the copy starts at the first decoded byte.
    reset();
    char block[256];
    int n;
    while ((n = readBlock(block, sizeof block)) > 0) {
        // A short write closes the file and gives up.
        if (writeFile(file, block, n) != n) {
            closeFile(file);
            return nullptr;
        }
    }
    // Rewinds the copy so the new FileStream reads it from the start.
    seekFile(file, 0, SEEK_SET);
    return new FileStream(file, nullptr, nullptr);
}

Stream* Stream::addFilters(Stream* str, Object* dict, ImageFilterMaker imageFilters) {
    if (!str) return nullptr;
    if (!dict || !dict->isDict()) return str;
    Object* filter = filterEntry(dict);
    Object* params = paramsEntry(dict);
    Stream* top = str;
    // One stage named by nameObj; false when the chain ends there.
    const auto stage = [&](Object* nameObj, Object* p) {
        if (!nameObj->isName()) {
            top = new EOFStream(top);
            return false;
        }
        if (nameObj->isNameNamed("Crypt")) return true;
        // Parameters that are not a dictionary are dropped, so the stage is built with none.
        if (p && !p->isDict()) p = nullptr;
        const FilterName* f = findFilter(nameObj->getName());
        if (f && f->decoder == Decoder::Ours) {
            top = ourStage(f->kind, top, p);
            return true;
        }
        if (f && f->decoder == Decoder::Engine && imageFilters) {
            top = imageFilters(top, nameObj->getName(), p, dict);
            return true;
        }
        top = new EOFStream(top);
        return false;
    };
    if (filter->isName()) {
        stage(filter, params);
    } else if (filter->isArray()) {
        const int n = filter->arrayLength();
        // With 33 filters or more, no stage is built at all: the whole chain is an EOFStream over
        // str.
        if (n > kMaxFilters) return new EOFStream(top);
        for (int i = 0; i < n; ++i) {
            // Parameters pair with filters by index; when DecodeParms is not an array, no filter
            // in the array gets any, even a dictionary meant for a single filter.
            Object* p = params->isArray() ? params->arrayGet(i) : nullptr;
            if (!stage(filter->arrayGet(i), p)) break;
        }
    } else if (!filter->isNull()) {
        // A Filter of any other type, such as a number or a dictionary, makes the data read as
        // empty.
        top = new EOFStream(top);
    }
    return top;
}

// An empty Filter array counts as decodable, just as addFilters answers str unchanged for it.
bool Stream::canDecode(Object* dict) {
    if (!dict || !dict->isDict()) return true;
    Object* filter = filterEntry(dict);
    const auto ours = [](Object* name) {
        if (!name->isName()) return false;
        if (name->isNameNamed("Crypt")) return true;
        const FilterName* f = findFilter(name->getName());
        return f && f->decoder == Decoder::Ours;
    };
    if (filter->isNull()) return true;
    if (filter->isName()) return ours(filter);
    if (!filter->isArray() || filter->arrayLength() > kMaxFilters) return false;
    for (int i = 0; i < filter->arrayLength(); ++i)
        if (!ours(filter->arrayGet(i))) return false;
    return true;
}

// ---- BaseStream / FilterStream ------------------------------------------------

BaseStream::BaseStream(Object* dict) : dict_(dict) {}

// The reference held by dict_ is released after this body runs, through Retained.
BaseStream::~BaseStream() {
    // A dictionary somebody else still holds (ours is not the last
    // reference) no longer belongs to a stream object.
    if (dict_ && dict_->getRefCount() > 1 && dict_->getParent() && dict_->getParent()->isStream())
        dict_->setParent(nullptr);
}

FilterStream::FilterStream(Stream* str) : str_(str) {}

FilterStream::~FilterStream() = default;

}  // namespace quillon
