/*
 * Drives PSTokenizer over in-memory byte strings and checks how it cuts them into PostScript-style
 * tokens. A Source holds the bytes and a read position, and nextByte hands them out one at a time
 * through the tokenizer's callback and context pointer. tokenize calls getToken until it returns
 * false and collects each stored token. The table-driven cases cover whitespace, comments,
 * strings, hex strings, brackets, names and delimiters. The single tests cover short buffers, the
 * byte read ahead after a word, and the end of input.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "core/cmaps/PSTokenizer.h"

namespace quillon {
namespace {

struct Source {
    std::string bytes;
    std::size_t pos = 0;
};

// Returns -1 once every byte has been handed out. The unsigned char cast keeps a high byte such as
// 0xFF at 255 instead of a negative value, which would read as the end of input.
int nextByte(void* data) {
    auto* source = static_cast<Source*>(data);
    if (source->pos >= source->bytes.size()) return -1;
    return static_cast<unsigned char>(source->bytes[source->pos++]);
}

std::vector<std::string> tokenize(const std::string& text, int size = 256) {
    Source source{text};
    PSTokenizer tokenizer(nextByte, &source);
    std::vector<std::string> tokens;
    // The buffer starts filled with 'x', so the strlen check below fails if getToken leaves a
    // token unterminated.
    std::vector<char> buffer(static_cast<std::size_t>(size), 'x');
    // Starting at -1 lets the checks after the loop prove that the final, failing call still wrote
    // a length of 0.
    int length = -1;
    while (tokenizer.getToken(buffer.data(), size, &length)) {
        EXPECT_EQ(static_cast<std::size_t>(length), std::string(buffer.data()).size())
            << "length must count the stored bytes";
        tokens.emplace_back(buffer.data(), static_cast<std::size_t>(length));
        // Stops a tokenizer that never reports the end from looping forever.
        if (tokens.size() > 1000) break;
    }
    // After the last token, getToken returns false with length 0 and an empty, terminated buffer.
    EXPECT_EQ(length, 0);
    EXPECT_EQ(buffer[0], '\0');
    return tokens;
}

struct TokenCase {
    const char* name;
    std::string input;
    std::vector<std::string> tokens;
};

class PSTokenizerCases : public testing::TestWithParam<TokenCase> {};

TEST_P(PSTokenizerCases, CutsTokens) {
    EXPECT_EQ(tokenize(GetParam().input), GetParam().tokens);
}

// Each case's name becomes the test name suffix. The expected vectors show the rules. NUL counts
// as whitespace. A comment runs to CR or LF and also ends the word before it. A string ends at the
// first unescaped ')' and does not count nesting. A hex string drops its whitespace and ends at
// the first '>', so "<<" is not a token of its own. '[' and ']' stand alone, while '{', '}', ')'
// and '>' start a word that runs on into the characters after them.
INSTANTIATE_TEST_SUITE_P(
    Rules, PSTokenizerCases,
    testing::Values(
        TokenCase{"Empty", "", {}}, TokenCase{"OnlyWhiteSpace", std::string(" \t\r\n\f\0 ", 7), {}},
        TokenCase{"WhiteSpaceSeparates",
                  std::string("a\0b\tc\fd\re\nf g", 13),
                  {"a", "b", "c", "d", "e", "f", "g"}},
        TokenCase{"CommentToLineFeed", "1 % note ( [ <\n2", {"1", "2"}},
        TokenCase{"CommentToCarriageReturn", "%x\r3", {"3"}},
        TokenCase{"CommentAtEnd", "4 %no end", {"4"}},
        TokenCase{"CommentEndsToken", "ab%c\nd", {"ab", "d"}},
        TokenCase{"StringKeptAsIs", "(a b\\n%c) x", {"(a b\\n%c)", "x"}},
        TokenCase{"EscapedParenthesis", "(a\\)b) c", {"(a\\)b)", "c"}},
        TokenCase{"BackslashBeforeParenthesisAlwaysEscapes", "(a\\\\) b) c", {"(a\\\\) b)", "c"}},
        TokenCase{"NestedOpenDoesNotCount", "(a(b)c)", {"(a(b)", "c", ")"}},
        TokenCase{"UnterminatedString", "(abc", {"(abc"}},
        TokenCase{"HexDropsWhiteSpace", "<a1 a2\n\tb3> 5", {"<a1a2b3>", "5"}},
        TokenCase{"HexUnterminated", "<a1", {"<a1"}},
        TokenCase{"DictionaryOpen", "<</A 1>>", {"<</A1>", ">"}},
        TokenCase{"Brackets", "[1 2][/a]", {"[", "1", "2", "]", "[", "/a", "]"}},
        TokenCase{"Names",
                  "/GBK-EUC-H usecmap/WMode 1 def",
                  {"/GBK-EUC-H", "usecmap", "/WMode", "1", "def"}},
        TokenCase{"BracesAreDelimiters", "{dup}", {"{dup", "}"}},
        TokenCase{"DelimitersEndWords",
                  "a(b)c<d>e[f]g{h}i/j",
                  {"a", "(b)", "c", "<d>", "e", "[", "f", "]", "g", "{h", "}i", "/j"}},
        TokenCase{"ClosingDelimiterStartsAWord", ")x >y", {")x", ">y"}},
        TokenCase{"HighBytesAreOrdinary", "\xa1\xa2 \xff", {"\xa1\xa2", "\xff"}},
        TokenCase{"CMapLine",
                  "20 begincidrange\n<a1a2> <a1a2>  575\nendcidrange",
                  {"20", "begincidrange", "<a1a2>", "<a1a2>", "575", "endcidrange"}}),
    [](const testing::TestParamInfo<TokenCase>& info) { return std::string(info.param.name); });

TEST(PSTokenizer, LongTokenIsCutAndTheRestDropped) {
    // size 4 keeps 3 bytes; the next token starts after the long one.
    EXPECT_EQ(tokenize("abcdefg hi (123456) <1 2 3 4 5> z", 4),
              (std::vector<std::string>{"abc", "hi", "(12", "<12", "z"}));
}

// With size 1 only the terminator fits, yet getToken still returns true for each of the two words.
// A zero length therefore does not mean the end; only the false return does.
TEST(PSTokenizer, BufferOfOneHoldsOnlyTheTerminator) {
    Source source{"abc def"};
    PSTokenizer tokenizer(nextByte, &source);
    char buffer[1] = {'x'};
    int length = -1;
    EXPECT_TRUE(tokenizer.getToken(buffer, 1, &length));
    EXPECT_EQ(length, 0);
    EXPECT_EQ(buffer[0], '\0');
    EXPECT_TRUE(tokenizer.getToken(buffer, 1, &length));
    EXPECT_FALSE(tokenizer.getToken(buffer, 1, &length));
}

// A size of 0 leaves even the terminator unwritten, so guard keeps its 'x'. length is still set to
// 0, and the call succeeds until the input runs out.
TEST(PSTokenizer, ZeroSizeStoresNothing) {
    Source source{"abc"};
    PSTokenizer tokenizer(nextByte, &source);
    char guard = 'x';
    int length = -1;
    EXPECT_TRUE(tokenizer.getToken(&guard, 0, &length));
    EXPECT_EQ(length, 0);
    EXPECT_EQ(guard, 'x');
    EXPECT_FALSE(tokenizer.getToken(&guard, 0, &length));
}

TEST(PSTokenizer, LookAheadIsNotLost) {
    // The byte that ends a word is read ahead and must start the next token.
    EXPECT_EQ(tokenize("abc/def(g)"), (std::vector<std::string>{"abc", "/def", "(g)"}));
}

// Once the input is exhausted, every later call keeps returning false and leaves an empty string
// with length 0.
TEST(PSTokenizer, EndOfInputIsSticky) {
    Source source{"x"};
    PSTokenizer tokenizer(nextByte, &source);
    char buffer[8];
    int length = -1;
    EXPECT_TRUE(tokenizer.getToken(buffer, sizeof buffer, &length));
    for (int i = 0; i < 3; ++i) {
        EXPECT_FALSE(tokenizer.getToken(buffer, sizeof buffer, &length));
        EXPECT_EQ(length, 0);
        EXPECT_STREQ(buffer, "");
    }
}

// The captureless lambda converts to the plain function pointer the tokenizer takes, with calls as
// its context. It yields 'a' once and then 256, which ends the input just as -1 does.
TEST(PSTokenizer, ValuesOutsideAByteEndTheInput) {
    int calls = 0;
    auto source = [](void* data) {
        int* n = static_cast<int*>(data);
        return (*n)++ == 0 ? 'a' : 256;
    };
    PSTokenizer tokenizer(source, &calls);
    char buffer[8];
    int length = -1;
    EXPECT_TRUE(tokenizer.getToken(buffer, sizeof buffer, &length));
    EXPECT_STREQ(buffer, "a");
    EXPECT_FALSE(tokenizer.getToken(buffer, sizeof buffer, &length));
}

}  // namespace
}  // namespace quillon
