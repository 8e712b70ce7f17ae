#pragma once
// Builds arrays, dictionaries, references and streams from the Lexer's tokens
// with two tokens of look-ahead. Nesting is bounded, so hostile input costs
// time in proportion to its size and never exhausts the stack.

#include <cstdint>
#include <memory>

#include "core/pdf/Lexer.h"
#include "core/pdf/Object.h"

namespace quillon {

class ObjectList;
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
    // Reads from the start of the Lexer's first stream again (Lexer::rewind),
    // as a new parser would.
    void restart();
    int64_t getPos() { return lexer_->getPos(); }
    Lexer* getLexer() { return lexer_.get(); }
    // Whether a stream read so far had a Length that did not end at its
    // "endstream", so its length was measured instead.
    bool lengthRecovered() const { return lengthRecovered_; }

  private:
    Object* getObj(int num, int gen, int depth);
    // The members of an array or dictionary, up to its closing token, and
    // the container made of them (see Parser.cc for the stack they are
    // collected on).
    Object* readArray(int num, int gen, int depth);
    Object* readDict(int num, int gen, int depth);
    // A new array or dictionary holding list; its members get it as parent
    // (and the document as owner).
    Object* makeContainer(ObjType type, ObjectList* list);
    // A reference made under the document's lock, which is taken once for
    // the rest of the object being read (see getObj).
    Object* makeRef(int num);
    // A new integer with no owner, as Token::toObject makes it.
    static Object* makeInt(int value);
    Object* makeStream(Object* dict, int num, int gen);
    // Strings are decrypted for documents with a security handler.
    bool decrypting() const;
    // Decrypts every string inside a container read whole (depth bounded).
    void decryptNested(Object* obj, int num, int gen, int depth);
    using Token = Lexer::Token;
    using Keyword = Lexer::Keyword;
    // The two look-ahead tokens: they trade places instead of being copied.
    Token& buf1() { return tokens_[first_]; }
    Token& buf2() { return tokens_[first_ ^ 1]; }
    // Moves the look-ahead on by one token (see the inline-image rule there).
    void shift();
    // The first look-ahead token as a new Object (see Token::toObject for
    // what owner owns), then shifts.
    Object* takeBuf1(XRef* owner);

    XRef* xref_;
    std::unique_ptr<Lexer> lexer_;
    bool allowStreams_;
    bool decryptStrings_;
    Token tokens_[2];
    int first_ = 0;
    int inlineImg_ = 0;
    // True while this parser holds the document's lock for the object being
    // read.
    bool locked_ = false;
    bool lengthRecovered_ = false;
};

}  // namespace quillon
