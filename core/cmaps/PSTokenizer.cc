#include "core/cmaps/PSTokenizer.h"

#include "core/base/CharClass.h"

namespace quillon {

namespace {

// The bytes that end an ordinary token: the PDF character classes (1 white
// space, 2 delimiter) hold for the CMap programs too.
bool isWhite(int c) {
    return c >= 0 && c <= 255 && specialChars[c] == 1;
}

bool isDelimiter(int c) {
    return c >= 0 && c <= 255 && specialChars[c] == 2;
}

// Collects a token into the caller's buffer, keeping at most size - 1 bytes
// and counting only what was kept.
class TokenSink {
  public:
    TokenSink(char* buffer, int size) : buffer_(buffer), size_(size) {}
    void put(int c) {
        if (buffer_ != nullptr && count_ < size_ - 1) buffer_[count_++] = static_cast<char>(c);
    }
    int finish() {
        if (buffer_ != nullptr && size_ > 0) buffer_[count_] = '\0';
        return count_;
    }

  private:
    char* buffer_;
    int size_;
    int count_ = 0;
};

}  // namespace

PSTokenizer::PSTokenizer(CharSource getChar, void* data) : getCharFunc_(getChar), data_(data) {}

int PSTokenizer::lookChar() {
    if (charBuf_ < 0 && getCharFunc_ != nullptr) {
        const int c = getCharFunc_(data_);
        // Anything outside a byte is the end of the input.
        charBuf_ = (c >= 0 && c <= 0xff) ? c : -1;
    }
    return charBuf_;
}

int PSTokenizer::getChar() {
    const int c = lookChar();
    charBuf_ = -1;
    return c;
}

bool PSTokenizer::getToken(char* buffer, int size, int* length) {
    TokenSink sink(buffer, size);

    // White space and comments between tokens.
    int c;
    for (;;) {
        c = getChar();
        if (c < 0) {
            const int n = sink.finish();
            if (length != nullptr) *length = n;
            return false;
        }
        if (c == '%') {
            while ((c = lookChar()) >= 0 && c != '\n' && c != '\r') getChar();
            continue;
        }
        if (!isWhite(c)) break;
    }

    sink.put(c);
    if (c == '(') {
        // A string keeps its bytes as they are; only an unescaped ')' ends it.
        bool backslash = false;
        while ((c = getChar()) >= 0) {
            sink.put(c);
            if (c == ')' && !backslash) break;
            backslash = (c == '\\');
        }
    } else if (c == '<') {
        while ((c = getChar()) >= 0) {
            if (!isWhite(c)) sink.put(c);
            if (c == '>') break;
        }
    } else if (c != '[' && c != ']') {
        while ((c = lookChar()) >= 0 && !isWhite(c) && !isDelimiter(c)) sink.put(getChar());
    }

    const int n = sink.finish();
    if (length != nullptr) *length = n;
    return true;
}

}  // namespace quillon
