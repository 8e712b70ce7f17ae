#pragma once
// Builds arrays, dictionaries, references and streams from the Lexer's tokens
// with two tokens of look-ahead. Nesting is bounded, so hostile input costs
// time in proportion to its size and never exhausts the stack.

#include <cstdint>
#include <memory>

#include "core/pdf/Lexer.h"
#include "core/pdf/Object.h"

namespace quillon {

class XRef;

class Parser {
  public:
    // Arrays and dictionaries deeper than this read as the error object.
    static constexpr int kMaxNesting = 500;

    // Takes the Lexer over and reads the two look-ahead tokens. With
    // decryptStrings the strings and streams of a document with a security
    // handler are decrypted; without it they are taken as they stand (the
    // members of an object stream were decrypted with the stream).
    Parser(XRef* xref, Lexer* lexer, bool allowStreams, bool decryptStrings = true);
    ~Parser();
    Parser(const Parser&) = delete;
    Parser& operator=(const Parser&) = delete;

    // The next complete object. num and gen name the indirect object being
    // read (for decrypting its strings and streams).
    Object* getObj(Object** out, int num = 0, int gen = 0);
    int64_t getPos() { return lexer_->getPos(); }
    Lexer* getLexer() { return lexer_.get(); }

  private:
    Object* getObj(int num, int gen, int depth);
    Object* makeStream(Object* dict, int num, int gen);
    // Strings are decrypted for documents with a security handler.
    bool decrypting() const;
    // Decrypts every string inside a container read whole (depth bounded).
    void decryptNested(Object* obj, int num, int gen, int depth);
    // Moves the look-ahead on by one token (see the inline-image rule there).
    void shift();
    // Hands the first look-ahead token to the caller and shifts.
    Object* takeBuf1();
    // Lets go of a look-ahead token. One that nobody else holds is kept as
    // the spare the Lexer writes a later token into: most tokens (keys,
    // keywords, the numbers of a reference) are read and dropped at once,
    // and a document holds hundreds of thousands of them.
    void dropToken(Object** slot);
    void readToken(Object** slot) { lexer_->getObj(slot, &spare_); }

    XRef* xref_;
    std::unique_ptr<Lexer> lexer_;
    bool allowStreams_;
    bool decryptStrings_;
    Object* buf1_;
    Object* buf2_;
    Object* spare_ = nullptr;
    int inlineImg_ = 0;
};

}  // namespace quillon
