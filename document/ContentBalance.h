#pragma once
// What a page's content leaves behind at its end, for an edit that draws
// after it. Readers run the streams of a content array as one sequence of
// operators: whatever the old content leaves open reaches the new content.
// A comment without an end of line swallows the next line, an unclosed
// string, array or dictionary swallows the operators after it, and the
// graphics state (matrix, colours, clip, text state) set outside any "q"
// applies to everything that follows, as does a "Q" too many, which undoes
// a save made before the old content.
//
// The bytes are read as a content parser reads them (comments, literal and
// hexadecimal strings, arrays, dictionaries, inline image data, operators)
// and counted: saves and restores, text objects, marked content, a path
// left unpainted. From that the editor learns whether new content may simply
// follow, and if not, what to put before the old content (savesBefore()
// times "q") and after it (closing()) so that the new content starts from
// the page's initial state.
//
// Fed in pieces, one stream after the other; nothing is kept but the counts.

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

namespace quillon {

class ContentBalance {
  public:
    // More open arrays and dictionaries than this are not told apart any
    // more; the closing then closes this many.
    static constexpr size_t kMaxNesting = 1024;

    // Bytes of the current stream.
    void feed(const char* data, size_t n);
    // The end of one stream of the content: a token ends there, everything
    // else (a comment, a string, an array) goes on into the next stream, as
    // readers run them.
    void endStream();

    // True when content that follows starts from the state the content
    // itself started from, with nothing open: then nothing need be put
    // around it. Only meaningful after the last endStream().
    bool isSealed() const;
    // How many "q" must go before the content so that none of its restores
    // undoes a save made before it: one, and one for each restore too many.
    int savesBefore() const;
    // The bytes of a stream to put after the content, given that
    // savesBefore() saves went before it: ends what is open (comment,
    // string, inline image or its dictionary, arrays and dictionaries, path,
    // text object, marked content) and restores every save, its own and ours.
    std::string closing() const;

  private:
    enum class Lex { Normal, Comment, Literal, Hex, InlineData };
    enum class Nest : unsigned char { Array, Dict };

    void feedChar(unsigned char c);
    void normalChar(unsigned char c);
    void endToken();
    void runOperator(const std::string& op);
    void push(Nest kind);
    void pop(Nest kind);

    Lex lex_ = Lex::Normal;
    // A literal string's parenthesis depth; an escape waiting for its byte.
    int stringDepth_ = 0;
    bool escape_ = false;
    // A '<' or '>' whose meaning the next byte decides.
    bool sawLess_ = false;
    bool sawGreater_ = false;
    // The token being read (operators are short; a longer one is kept cut).
    std::string token_;
    bool tokenIsName_ = false;
    // Between BI and ID the image's entries are no operators.
    bool inlineDict_ = false;
    // How far inline image data has matched white space, 'E', 'I'.
    int inlineMatch_ = 0;
    std::vector<Nest> nesting_;
    // Nesting beyond kMaxNesting, only counted.
    size_t deeper_ = 0;

    int64_t depth_ = 0;
    int64_t minDepth_ = 0;
    bool stateChangedOutside_ = false;
    bool pathOpen_ = false;
    bool inText_ = false;
    int64_t marked_ = 0;
};

}  // namespace quillon
