#pragma once
// Cuts PDF bytes into tokens, each delivered as an Object. Reads one stream,
// or the stream elements of an array one after the other, so content split
// over several streams reads as one (a token is never joined across a seam).

#include <cstdint>

#include "core/pdf/Object.h"

namespace quillon {

class MemStream;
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
    // With spare pointing at an object nobody holds (count 0, no parent, no
    // document), the token is written into that object instead of a new one
    // and *spare becomes null; a token that is a shared object (null, error,
    // end of file) leaves it there.
    Object* getObj(Object** out, Object** spare = nullptr);

    // Next byte across the streams, -1 at the end of the last one.
    int getChar();
    // Next byte of the current stream without consuming it, -1 at its end.
    int lookChar() {
        if (mem_) return ptr_ < end_ ? *ptr_ : -1;
        return lookStreamChar();
    }
    void skipChar() { (void)getChar(); }
    // Consumes through the next LF, CR or CR LF.
    void skipToNextLine();

    int64_t getPos();
    void setPos(int64_t pos, int dir = 0);
    static bool isSpace(int c);
    // The current stream, standing where the Lexer stands; null when there is
    // none. Its holder may read on from there: the Lexer goes on from where
    // the stream then stands, or from where setPos puts it.
    Stream* getStream();

  private:
    // The stream element at index i (resolved), or null.
    Object* streamAt(int i);
    bool nextStream();
    int getCurChar() {
        if (mem_) return ptr_ < end_ ? *ptr_++ : -1;
        return getStreamChar();
    }
    int getStreamChar();
    int lookStreamChar();
    // Reads the current stream in place when it is a buffer in memory (as
    // nearly every stream the Lexer reads is): no call per byte.
    void attach();
    // Puts the stream where the Lexer stands and stops reading it in place.
    void detach();
    // The object the next token is written into: the caller's spare, else a
    // new one.
    Object* fresh();
    Object* nextToken(Object** out);
    Object* makeNumber(int c, Object** out);
    Object* makeLiteralString(Object** out);
    Object* makeHexString(Object** out);
    Object* makeName(Object** out);
    Object* makeKeyword(int c, Object** out);
    Object* cmd(Object** out, const char* text);

    // The document the text belongs to; tokens themselves need nothing of it.
    [[maybe_unused]] XRef* xref_;
    Retained<Object> streams_;
    int strPtr_ = 0;
    Object* curStr_;
    // The current stream while it is read in place, its position 0, where
    // the Lexer stands in it and its end.
    MemStream* mem_ = nullptr;
    const unsigned char* base_ = nullptr;
    const unsigned char* ptr_ = nullptr;
    const unsigned char* end_ = nullptr;
    Object* spare_ = nullptr;
    char tokBuf_[256];
};

}  // namespace quillon
