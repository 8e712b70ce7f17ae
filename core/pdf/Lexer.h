#pragma once
// Cuts PDF bytes into tokens. Reads one stream, or the stream elements of an
// array one after the other, so content split over several streams reads as
// one (a token is never joined across a seam). A token is a plain value: the
// Parser looks at most of them (keys, brackets, the numbers of a reference)
// and drops them, so only the values it keeps become Objects.

#include <cstdint>
#include <memory>

#include "core/base/CharClass.h"
#include "core/base/GString.h"
#include "core/pdf/Object.h"

namespace quillon {

class MemStream;
class Stream;
class XRef;

class Lexer {
  public:
    // Names and keywords hold at most this many bytes; the one after is
    // dropped.
    static constexpr int kMaxTokenLength = 255;

    // The keywords the Parser acts on, told apart once by the Lexer instead
    // of by text on every look.
    enum class Keyword : uint8_t {
        kOther,
        kArrayOpen,   // [
        kArrayClose,  // ]
        kDictOpen,    // <<
        kDictClose,   // >>
        kR,
        kObj,
        kEndObj,
        kStream,
        kEndStream,
        kID,
    };

    // One token. type is one of objBool, objInt, objReal, objString,
    // objName, objNull, objCmd, objError and objEOF.
    struct Token {
        ObjType type = objNone;
        Keyword keyword = Keyword::kOther;
        int intValue = 0;
        double realValue = 0;
        std::unique_ptr<GString> string;
        // A name's or command's bytes up to the first NUL, NUL-terminated.
        // Only the first byte is cleared up front: a token is made for every
        // object read.
        char text[kMaxTokenLength + 1];

        Token() { text[0] = '\0'; }

        bool isCmd(Keyword k) const { return type == objCmd && keyword == k; }
        // Lets go of the value (a string) and leaves the given kind.
        void reset(ObjType t) {
            string.reset();
            type = t;
        }
        // The token as a new Object (null, error and end of file are the
        // shared ones). Values other than integers and commands belong to
        // owner; a string is moved into the object.
        Object* toObject(XRef* owner);
    };

    // Reads one stream; the Lexer holds a reference on it from now on.
    Lexer(XRef* xref, Stream* str);
    // Reads a stream object, or every stream element of an array in turn.
    Lexer(XRef* xref, Object* obj);
    ~Lexer();
    Lexer(const Lexer&) = delete;
    Lexer& operator=(const Lexer&) = delete;

    // The next token into tok: numbers, strings, names, booleans, null,
    // commands, an error or, at the end of all streams, end of file.
    void getToken(Token* tok);
    // The next token as an Object with no owner (see Token::toObject).
    Object* getObj(Object** out);

    // Back to the start of the first stream, reading it afresh (its window
    // may have been moved since: MemStream::placeWindow).
    void rewind();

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
    static bool isSpace(int c) { return c >= 0 && c <= 255 && specialChars[c] == 1; }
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
    void makeNumber(int c, Token* tok);
    void makeLiteralString(Token* tok);
    void makeHexString(Token* tok);
    void makeName(Token* tok);
    void makeKeyword(int c, Token* tok);
    // A keyword's text of n bytes in tok: a boolean, null or a command.
    static void classifyKeyword(int n, Token* tok);
    // See Lexer.cc; true when a token was read.
    bool readInPlace(Token* tok);
    // Its literal strings, kept out of line (see Lexer.cc).
    [[gnu::noinline]] bool readStringInPlace(Token* tok);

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
};

}  // namespace quillon
