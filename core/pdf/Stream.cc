#include "core/pdf/Stream.h"

#include <atomic>

#include "core/base/CharClass.h"
#include "core/base/FileUtil.h"
#include "core/base/GString.h"
#include "core/pdf/EOFStream.h"
#include "core/pdf/FileStream.h"
#include "core/pdf/Object.h"

namespace quillon {

namespace {
// Set once at engine start-up, read by every thread that opens a stream.
std::atomic<FilterFactory> gFilterFactory{nullptr};
}  // namespace

void setFilterFactory(FilterFactory factory) {
    gFilterFactory = factory;
}
FilterFactory getFilterFactory() {
    return gFilterFactory;
}

int Stream::getToken(GString* s) {
    if (!s) return 0;
    int c;
    while ((c = lookChar()) != -1 && specialChars[c] != 0) getChar();
    while ((c = lookChar()) != -1 && specialChars[c] != 1) {
        s->append(static_cast<char>(getChar()));
    }
    return s->getLength();
}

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
    reset();
    char block[256];
    int n;
    while ((n = readBlock(block, sizeof block)) > 0) {
        if (writeFile(file, block, n) != n) {
            closeFile(file);
            return nullptr;
        }
    }
    seekFile(file, 0, SEEK_SET);
    return new FileStream(file, nullptr, nullptr);
}

Stream* Stream::addFilters(Stream* str, Object* dict) {
    if (!str) return nullptr;
    if (!dict || !dict->isDict()) return str;
    if (const FilterFactory factory = gFilterFactory.load()) return factory(str, dict);
    ObjSlot filter;
    dict->dictGet("Filter", filter.out());
    if (filter->isNull() || (filter->isArray() && filter->arrayLength() == 0)) return str;
    return new EOFStream(str);
}

// ---- BaseStream / FilterStream ------------------------------------------------

BaseStream::BaseStream(Object* dict) : dict_(dict) {}

BaseStream::~BaseStream() {
    // A dictionary somebody else still holds (ours is not the last
    // reference) no longer belongs to a stream object.
    if (dict_ && dict_->getRefCount() > 1 && dict_->getParent() && dict_->getParent()->isStream())
        dict_->setParent(nullptr);
}

FilterStream::FilterStream(Stream* str) : str_(str) {}

FilterStream::~FilterStream() = default;

}  // namespace quillon
