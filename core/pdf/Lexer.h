#pragma once
// Cuts PDF bytes into tokens, each delivered as an Object. Reads one stream,
// or the stream elements of an array one after the other, so content split
// over several streams reads as one (a token is never joined across a seam).

#include <cstdint>

#include "core/pdf/Object.h"

namespace quillon {

class Stream;
class XRef;

class Lexer {
  public:
    // Reads one stream; the Lexer holds a reference on it from now on.
    Lexer(XRef* xref, Stream* str);
    // Reads a stream object, or every stream element of an array in turn.
    Lexer(XRef* xref, Object* obj);
    ~Lexer();
    Lexer(const Lexer&) = delete;
    Lexer& operator=(const Lexer&) = delete;

    // The next token: numbers, strings, names, booleans, the shared null,
    // commands, the error object or, at the end of all streams, end of file.
    Object* getObj(Object** out);

    // Next byte across the streams, -1 at the end of the last one.
    int getChar();
    // Next byte of the current stream without consuming it, -1 at its end.
    int lookChar();
    void skipChar() { (void)getChar(); }
    // Consumes through the next LF, CR or CR LF.
    void skipToNextLine();

    int64_t getPos();
    void setPos(int64_t pos, int dir = 0);
    static bool isSpace(int c);
    // The current stream; null when there is none.
    Stream* getStream();

  private:
    // The stream element at index i (resolved), or null.
    Object* streamAt(int i);
    bool nextStream();
    int getCurChar();
    Object* makeNumber(int c, Object** out);
    Object* makeLiteralString(Object** out);
    Object* makeHexString(Object** out);
    Object* makeName(Object** out);
    Object* makeKeyword(int c, Object** out);

    // The document the text belongs to; tokens themselves need nothing of it.
    [[maybe_unused]] XRef* xref_;
    Retained<Object> streams_;
    int strPtr_ = 0;
    Object* curStr_;
    char tokBuf_[256];
};

}  // namespace quillon
