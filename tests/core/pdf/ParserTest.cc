// Lexer and Parser: tokens, containers, references, streams with wrong
// lengths, inline images, content split over streams, and hostile input.

#include <gtest/gtest.h>
#include <strings.h>

#include <map>
#include <memory>
#include <string>
#include <vector>

#include "core/base/GString.h"
#include "core/pdf/Lexer.h"
#include "core/pdf/MemStream.h"
#include "core/pdf/Object.h"
#include "core/pdf/Parser.h"
#include "core/pdf/XRef.h"
#include "core/pdf/edit/ObjectText.h"

namespace quillon {
namespace {

// Bytes kept alive for the streams that read them.
struct Input {
    std::string bytes;
    explicit Input(std::string b) : bytes(std::move(b)) {}
    MemStream* stream(Object* dict = nullptr) {
        return new MemStream(reinterpret_cast<unsigned char*>(bytes.data()), 0,
                             static_cast<int64_t>(bytes.size()), dict);
    }
};

// Every token of the text in our text form, commands as they are.
std::vector<std::string> tokens(const std::string& text) {
    Input in(text);
    Lexer lexer(nullptr, static_cast<Stream*>(in.stream()));
    std::vector<std::string> out;
    for (int i = 0; i < 1000; ++i) {
        ObjSlot t;
        lexer.getObj(t.out());
        if (t->isEOF()) break;
        out.push_back(t->isError() ? "<error>" : objectToText(t.get()));
    }
    return out;
}

// Every object the parser makes of the text, in our text form.
std::vector<std::string> objects(const std::string& text, XRef* xref = nullptr) {
    Input in(text);
    Parser parser(xref, new Lexer(xref, static_cast<Stream*>(in.stream())), true);
    std::vector<std::string> out;
    for (int i = 0; i < 100000; ++i) {
        ObjSlot o;
        parser.getObj(o.out());
        if (o->isEOF()) break;
        out.push_back(o->isError() ? "<error>" : objectToText(o.get()));
    }
    return out;
}

using V = std::vector<std::string>;

TEST(LexerTest, Tokens) {
    struct Row {
        const char* in;
        V out;
    } rows[] = {
        {"TRUE Null false", {"true", "null", "false"}},
        {"12 -3 4.5 -.25 .5 1.2-3 -", {"12", "-3", "4.5", "-0.25", "0.5", "1.23", "0"}},
        {"99999999999", {"99999999999.0"}},
        {"<4a4> <4g> <> < 41 42 >", {"<4A40>", "<40>", "<>", "<4142>"}},
        {"(a(b)c) (x\\n\\)\\101\\7) (l\\\nm) (p\\\r\nq) (r\\\rs) (\\q)",
         {"(a\\(b\\)c)", "(x\\n\\)A\x07)", "(lm)", "(pq)", "(r\\rs)", "(q)"}},
        // "#G" is no escape: the name holds the number sign, which its text
        // form escapes.
        {"/A#G /A#20B /#41 /a#4", {"/A#23G", "/A#20B", "/A", "/a@"}},
        {"[ ] << >> { } ) >", {"[", "]", "<<", ">>", "<error>", "<error>", "<error>", "<error>"}},
        {"% comment\r\nBT%x\n/F1 12 Tf", {"BT", "/F1", "12", "Tf"}},
        {"(unterminated", {"(unterminated)"}},
    };
    for (const Row& r : rows) {
        SCOPED_TRACE(r.in);
        EXPECT_EQ(tokens(r.in), r.out);
    }
}

// Every form a number may take: either sign or none, digits before the point,
// after it, on both sides or on neither. An integer stays an integer and a
// point makes a real. Malformed runs of signs keep reading as the pieces they
// were always read as.
TEST(LexerTest, NumbersInEveryForm) {
    struct Row {
        const char* in;
        V out;
    } rows[] = {
        {"17 +17 -17 +0 -0", {"17", "17", "-17", "0", "0"}},
        {"4. +612. -3.", {"4.0", "612.0", "-3.0"}},
        {".5 +.5 -.002 .0", {"0.5", "0.5", "-0.002", "0.0"}},
        {"1.5 +1.5 -1.5 +007.250", {"1.5", "1.5", "-1.5", "7.25"}},
        {"+. -. .", {"0.0", "-0.0", "0.0"}},
        {"+2147483647 +2147483648 -2147483648", {"2147483647", "2147483648.0", "-2147483648.0"}},
        {"[+0 .0 +612. 792]", {"[", "0", "0.0", "612.0", "792", "]"}},
        {"+1+2", {"1", "2"}},
        {"+ - ++5 --5 +-5 -+5", {"0", "0", "0", "5", "0", "-5", "0", "-5", "0", "5"}},
        {"+x", {"0", "x"}},
    };
    for (const Row& r : rows) {
        SCOPED_TRACE(r.in);
        EXPECT_EQ(tokens(r.in), r.out);
    }
    // The media box written with signs is four numbers to the Parser.
    EXPECT_EQ(objects("[+0 .0 +612. 792]"), V{"[0 0.0 612.0 792]"});
}

// The keywords the Parser acts on are told apart by their exact text; any
// other spelling is a plain command.
TEST(LexerTest, KeywordsAreToldApartByTheirExactText) {
    using K = Lexer::Keyword;
    struct Row {
        const char* in;
        ObjType type;
        K keyword;
    } rows[] = {
        {"[", objCmd, K::kArrayOpen},   {"]", objCmd, K::kArrayClose},
        {"<<", objCmd, K::kDictOpen},   {">>", objCmd, K::kDictClose},
        {"R", objCmd, K::kR},           {"r", objCmd, K::kOther},
        {"Rx", objCmd, K::kOther},      {"obj", objCmd, K::kObj},
        {"endobj", objCmd, K::kEndObj}, {"stream", objCmd, K::kStream},
        {"Stream", objCmd, K::kOther},  {"endstream", objCmd, K::kEndStream},
        {"ID", objCmd, K::kID},         {"IDs", objCmd, K::kOther},
        {"Tf", objCmd, K::kOther},      {"tRuE", objBool, K::kOther},
        {"NULL", objNull, K::kOther},   {"nul", objCmd, K::kOther},
        {"falsey", objCmd, K::kOther},
    };
    for (const Row& r : rows) {
        SCOPED_TRACE(r.in);
        Input in(r.in);
        Lexer lexer(nullptr, static_cast<Stream*>(in.stream()));
        Lexer::Token tok;
        lexer.getToken(&tok);
        EXPECT_EQ(tok.type, r.type);
        if (r.type == objCmd) {
            EXPECT_STREQ(tok.text, r.in);
            EXPECT_TRUE(tok.isCmd(r.keyword));
        }
        lexer.getToken(&tok);
        EXPECT_EQ(tok.type, objEOF);
    }
}

TEST(LexerTest, LongNamesAreCutAt255) {
    const std::string longName(300, 'a');
    const V t = tokens("/" + longName);
    ASSERT_EQ(t.size(), 2u);
    EXPECT_EQ(t[0], std::string("/").append(255, 'a'));
    EXPECT_EQ(t[1], std::string(300 - 256, 'a'));  // the 256th byte is dropped
}

TEST(LexerTest, ContentSplitOverStreamsReadsAsOne) {
    Input a("BT /F1 1"), b("2 Tf ET");
    // The Lexer holds its own reference; ours keeps the array alive after it.
    Retained<Object> arr(Object::makeArray(nullptr));
    arr->arrayInsert(Object::makeStream(nullptr, a.stream()));
    arr->arrayInsert(Object::makeInt(nullptr, 5));  // not a stream: skipped
    arr->arrayInsert(Object::makeStream(nullptr, b.stream()));
    Lexer lexer(nullptr, arr.get());
    V got;
    for (;;) {
        ObjSlot t;
        lexer.getObj(t.out());
        if (t->isEOF()) break;
        got.push_back(objectToText(t.get()));
    }
    // "1" and "2" stay two tokens at the seam.
    EXPECT_EQ(got, (V{"BT", "/F1", "1", "2", "Tf", "ET"}));
}

// Hands on the bytes of a buffer one call at a time, as a decoder does: the
// Lexer cannot read it in place.
class ByteByByte final : public FilterStream {
  public:
    explicit ByteByByte(Stream* in) : FilterStream(in) {}
    int getKind() const override { return streamMemory; }
    void reset() override { str_->reset(); }
    int getChar() override { return str_->getChar(); }
    int lookChar() override { return str_->lookChar(); }
    void setPos(int64_t pos, int dir) override { str_->setPos(pos, dir); }
    Stream* copy(XRef*) override { return nullptr; }
};

// Each token with the position after it.
V tokensAndPositions(Stream* s) {
    Lexer lexer(nullptr, s);
    V out;
    for (int i = 0; i < 1000; ++i) {
        ObjSlot t;
        lexer.getObj(t.out());
        if (t->isEOF()) break;
        out.push_back((t->isError() ? "<error>" : objectToText(t.get())) + " @" +
                      std::to_string(lexer.getPos()));
    }
    return out;
}

// Reading a buffer in place and reading it byte by byte through a stream give
// the same tokens at the same positions, and the Parser, which recycles the
// tokens it drops, the same objects.
TEST(LexerTest, ReadingInPlaceAndThroughAStreamAgree) {
    const char* const inputs[] = {
        "1 0 obj << /Type /Page /MediaBox [0 0 612 792] /LongerKeyThanFifteen (x) >> endobj",
        "[1 2 R 3 -4.5 /Name#20X (str\\) <41> true false null] [[[]]] << /A << /B 7 0 R >> >>",
        "<< /K1 1 /K1 2 /a (1) /b (22) /c (333) /d /LongNameOfTheValue /e 5 0 R >> trailing",
        "BT /F1 12 Tf (Hello) Tj ET % comment at the end",
        "(unterminated",
        "(plain) (with (nested) parens) (esc\\)aped) (line\r\nends\r) () (x)(y)",
        "(cut short at the end",
        "",
        "- -- -5 +5 12abc 1.5 -.5 2147483647 2147483648 -2147483647 1234567890 12345678901 007",
        "+ ++ +5 +-5 -+5 +.5 +612. +2147483647 +2147483648 +12345678901 +007 +x [+0 .0 +612. 792]",
        "<<>>[]<</A[1 2]>><a>> <",
        "/a#41b /N/M /# / ",
        "123",
        "-",
        "/Name",
        "keyword",
        ">",
    };
    // Names and keywords about the length kept, ending at the buffer's end
    // or before a delimiter.
    std::vector<std::string> built;
    for (int n : {254, 255, 256, 300}) {
        const std::string run(static_cast<size_t>(n), 'k');
        built.push_back("/" + run);
        built.push_back("/" + run + "/x");
        built.push_back(run);
        built.push_back(run + "[");
    }
    std::vector<const char*> all(std::begin(inputs), std::end(inputs));
    for (const std::string& b : built) all.push_back(b.c_str());
    for (const char* text : all) {
        SCOPED_TRACE(text);
        Input a(text), b(text);
        EXPECT_EQ(tokensAndPositions(a.stream()), tokensAndPositions(new ByteByByte(b.stream())));
        Input c(text), d(text);
        Parser inPlace(nullptr, new Lexer(nullptr, static_cast<Stream*>(c.stream())), false);
        Parser through(nullptr,
                       new Lexer(nullptr, static_cast<Stream*>(new ByteByByte(d.stream()))), false);
        for (int i = 0; i < 100; ++i) {
            ObjSlot x, y;
            inPlace.getObj(x.out());
            through.getObj(y.out());
            ASSERT_EQ(objectToText(x.get()), objectToText(y.get()));
            ASSERT_EQ(inPlace.getPos(), through.getPos());
            if (x->isEOF()) break;
        }
    }
}

// A caller that takes the Lexer's stream and moves it is followed: the
// Lexer goes on from where the stream stands, or from where setPos puts it.
TEST(LexerTest, TheStreamHandedOutMovesTheLexer) {
    Input in("abc def ghi jkl");
    Lexer lexer(nullptr, static_cast<Stream*>(in.stream()));
    ObjSlot t;
    lexer.getObj(t.out());
    EXPECT_TRUE(t->isCmdNamed("abc"));
    Stream* s = lexer.getStream();
    EXPECT_EQ(s->getPos(), 3);
    s->setPos(8);
    lexer.getObj(t.out());
    EXPECT_TRUE(t->isCmdNamed("ghi"));
    lexer.setPos(4);
    lexer.getObj(t.out());
    EXPECT_TRUE(t->isCmdNamed("def"));
    EXPECT_EQ(lexer.getPos(), 7);
    lexer.getObj(t.out());
    lexer.getObj(t.out());
    EXPECT_TRUE(t->isCmdNamed("jkl"));
    lexer.getObj(t.out());
    EXPECT_TRUE(t->isEOF());
}

TEST(ParserTest, Objects) {
    struct Row {
        const char* in;
        V out;
    } rows[] = {
        {"[1 2 /A (x) [true]]", {"[1 2/A(x)[true]]"}},
        {"<</Type /Page /Rotate 90 /Kids [1 0 R] /A<</B null>>>>",
         {"<</Type/Page/Rotate 90/Kids[1 0 R]/A<</B null>>>>"}},
        {"1 0 R", {"1 0 R"}},
        {"1 0 obj", {"1", "0", "obj"}},
        {"1 0", {"1", "0"}},
        {"<</A 1 /A 2>>", {"<</A 2>>"}},
        {"<<1 /K /V>>", {"<</K/V>>"}},
        {"[1 2", {"[1 2]"}},
        {"<</K", {"<<>>"}},
        {"<</K )>>", {"<<>>", "<error>", ">>"}},
    };
    XRef doc;
    for (const Row& r : rows) {
        SCOPED_TRACE(r.in);
        EXPECT_EQ(objects(r.in, &doc), r.out);
    }
    // A repeated key replaces the earlier value in its place, in small
    // dictionaries and in large ones alike.
    for (int keys : {2, 15, 16, 17, 40}) {
        SCOPED_TRACE(keys);
        std::string in = "<<", out = "<</K0(first)";
        for (int i = 0; i < keys; ++i) in += "/K" + std::to_string(i) + " " + std::to_string(i);
        for (int i = 1; i + 1 < keys; ++i)
            out += "/K" + std::to_string(i) + " " + std::to_string(i);
        const std::string last = "/K" + std::to_string(keys - 1);
        in += "/K0 (first)" + last + " (last)>>";
        out += last + "(last)>>";
        EXPECT_EQ(objects(in, &doc), V{out});
    }
}

TEST(ParserTest, ContainersOfEverySizeKeepTheirMembersInOrder) {
    // Around the sizes where a container's room is made and given back, and
    // beside and inside other containers.
    XRef doc;
    for (int n : {0, 1, 2, 3, 4, 5, 8, 9, 4096, 4097, 10000}) {
        SCOPED_TRACE(n);
        std::string arr = "[", dict = "<<";
        for (int i = 0; i < n; ++i) {
            if (i) arr += ' ';
            arr += std::to_string(i);
            dict += "/K" + std::to_string(i) + " " + std::to_string(i);
        }
        arr += "]";
        dict += ">>";
        EXPECT_EQ(objects("[/a " + arr + " /b " + dict + " /c]", &doc),
                  V{"[/a" + arr + "/b" + dict + "/c]"});
        EXPECT_EQ(objects(dict + " " + arr, &doc), (V{dict, arr}));
        // The container as the first value of a dictionary, whose key waits
        // while the container is read, and after another key.
        EXPECT_EQ(objects("<</First " + arr + "/Next 1/Last " + dict + ">>", &doc),
                  V{"<</First" + arr + "/Next 1/Last" + dict + ">>"});
        EXPECT_EQ(objects("[<</A " + dict + "/B " + arr + ">>]", &doc),
                  V{"[<</A" + dict + "/B" + arr + ">>]"});
    }
}

// Every member of obj (at any depth) has its container as parent and doc as
// owner; each reference's entry is counted in refs.
void expectHeld(Object* obj, XRef* doc, std::map<int, int>& refs) {
    const int n = obj->isArray() ? obj->arrayLength() : obj->dictLength();
    for (int i = 0; i < n; ++i) {
        Object* v = obj->isArray() ? obj->arrayGetNF(i) : obj->dictGetValNF(i);
        if (Object::isStatic(v)) continue;
        EXPECT_EQ(v->getParent(), obj);
        EXPECT_EQ(v->getOwner(), doc);
        if (v->isRef()) ++refs[v->getRefNum()];
        if (v->isArray() || v->isDict()) expectHeld(v, doc, refs);
    }
}

TEST(ParserTest, ReadObjectsBelongToTheirDocumentAndAreNoEdit) {
    XRef doc;
    const std::string in =
        "<</A [1 0 R 2 0 R <</B 1 0 R>>] /S (x) /R 3 0 R /A [3 0 R [4 0 R null]] /N null>>";
    Input bytes(in);
    Parser parser(&doc, new Lexer(&doc, static_cast<Stream*>(bytes.stream())), true);
    Retained<Object> obj(parser.getObj(nullptr));
    ASSERT_TRUE(obj->isDict());
    EXPECT_EQ(objectToText(obj.get()), "<</A[3 0 R[4 0 R null]]/S(x)/R 3 0 R/N null>>");
    EXPECT_EQ(obj->getOwner(), &doc);
    EXPECT_EQ(obj->getParent(), nullptr);
    std::map<int, int> refs;
    expectHeld(obj.get(), &doc, refs);
    EXPECT_EQ(refs, (std::map<int, int>{{3, 2}, {4, 1}}));
    // An entry counts the references that are held: those of the value a
    // repeated key replaced went with it.
    for (int num = 1; num <= 4; ++num) {
        SCOPED_TRACE(num);
        ASSERT_NE(doc.findEntry(num), nullptr);
        EXPECT_EQ(doc.findEntry(num)->refCount, refs[num]);
        EXPECT_EQ(doc.findEntry(num)->modified, 0);
    }
    EXPECT_EQ(doc.getModCount(), 0);
    EXPECT_EQ(doc.getChangeSerial(), 0u);
    obj.reset();
    for (int num = 1; num <= 4; ++num) EXPECT_EQ(doc.findEntry(num)->refCount, 0);
}

TEST(ParserTest, StreamsWithRightAndWrongLengths) {
    struct Row {
        const char* what;
        std::string in;
        std::string data;  // expected raw data
        int length;        // expected Length afterwards
    } rows[] = {
        {"right", "<</Length 5>>stream\nhello\nendstream", "hello", 5},
        {"5 too short", "<</Length 5>>stream\nhello world\nendstream", "hello world", 11},
        {"too long", "<</Length 50>>stream\nhello\r\nendstream", "hello\r", 6},
        {"negative", "<</Length -7>>stream\r\nabc\nendstream", "abc", 3},
        {"empty", "<</Length 0>>stream\nendstream", "", 0},
        {"e before endstream", "<</Length 1>>stream\nxxe\nendstream", "xxe", 3},
        {"mixed case", "<</Length 2>>stream\nab\nENDSTREAM", "ab", 2},
        // Without a Length that is a number the data runs to "endstream",
        // as other readers read it.
        {"no Length", "<<>>stream\nab\nendstream", "ab", 2},
        {"Length a name", "<</Length /X>>stream\nab\nendstream", "ab", 2},
        {"Length of a missing object", "<</Length 99 0 R>>stream\r\nabc\r\nendstream", "abc\r",
         4},
    };
    for (const Row& r : rows) {
        SCOPED_TRACE(r.what);
        Input in(r.in + "\nendobj 7");
        XRef doc;
        Parser parser(&doc, new Lexer(&doc, static_cast<Stream*>(in.stream())), true);
        ObjSlot o;
        parser.getObj(o.out());
        ASSERT_TRUE(o->isStream());
        std::string data;
        o->streamReset();
        for (int c; (c = o->streamGetChar()) != -1;) data += static_cast<char>(c);
        EXPECT_EQ(data, r.data);
        EXPECT_EQ(o->streamGetDict()->dictGet("Length")->getInt(), r.length);
        // Reading goes on after the data.
        ObjSlot next;
        parser.getObj(next.out());
        ASSERT_TRUE(next->isCmd());
        EXPECT_EQ(strcasecmp(next->getCmd(), "endstream"), 0);
        EXPECT_TRUE(parser.getObj(next.out())->isCmdNamed("endobj"));
        EXPECT_EQ(parser.getObj(next.out())->getInt(), 7);
    }
}

TEST(ParserTest, StreamsThatCannotBeBuilt) {
    // No "endstream" tells where the data ends.
    for (const char* in : {"<</Length 5>>stream\nhello", "<<>>stream\nab"}) {
        SCOPED_TRACE(in);
        const V got = objects(in);
        ASSERT_FALSE(got.empty());
        EXPECT_EQ(got[0], "<error>");
    }
    // Without streams allowed the dictionary is returned and "stream" follows.
    Input in("<</Length 2>>stream\nab\nendstream");
    Parser p(nullptr, new Lexer(nullptr, static_cast<Stream*>(in.stream())), false);
    ObjSlot o;
    EXPECT_TRUE(p.getObj(o.out())->isDict());
    EXPECT_TRUE(p.getObj(o.out())->isCmdNamed("stream"));
}

TEST(ParserTest, InlineImageDataIsLeftToTheCaller) {
    Input in("BI /W 2 /H 1 ID \x01)(<<\nEI Q");
    Parser p(nullptr, new Lexer(nullptr, static_cast<Stream*>(in.stream())), false);
    V got;
    for (int i = 0; i < 6; ++i) {
        ObjSlot o;
        p.getObj(o.out());
        got.push_back(objectToText(o.get()));
        if (o->isCmdNamed("ID")) break;
    }
    EXPECT_EQ(got, (V{"BI", "/W", "2", "/H", "1", "ID"}));
    // The caller reads the image bytes from the Lexer's stream.
    Stream* s = p.getLexer()->getStream();
    std::string data;
    for (int i = 0; i < 5; ++i) data += static_cast<char>(s->getChar());
    EXPECT_EQ(data, "\x01)(<<");
    // Then parsing resumes with fresh tokens.
    ObjSlot o;
    p.getObj(o.out());
    EXPECT_TRUE(o->isCmdNamed("EI")) << objectToText(o.get());
}

// One parser reads several windows of a buffer, moved between objects (as
// the members of an object stream are read): each reads as a parser of its
// own would read it, whatever the last one left behind (the end of its
// data, a container cut short, an inline image's data).
TEST(ParserTest, ARestartedParserReadsItsMovedWindowAfresh) {
    Input in("<</A 1>>\n[2 3\nBI ID \x01\n(four) 5 0 R\n");
    std::unique_ptr<MemStream> whole(in.stream());
    auto* window = static_cast<MemStream*>(whole->makeSubStream(0, true, 9, nullptr));
    Parser p(nullptr, new Lexer(nullptr, static_cast<Stream*>(window)), false);
    const struct {
        int64_t start, length;
        V objects;
    } windows[] = {
        {0, 9, {"<</A 1>>"}},  {9, 5, {"[2 3]"}},
        {14, 7, {"BI", "ID"}}, {21, 14, {"(four)", "5 0 R"}},
        {0, 5, {"<<>>"}},  // cut short: a key without its value
        {1000, 5, {}},     // beyond the buffer: nothing
        {9, 5, {"[2 3]"}},
    };
    for (const auto& w : windows) {
        SCOPED_TRACE(w.start);
        whole->placeWindow(window, w.start, true, w.length);
        p.restart();
        V got;
        for (int i = 0; i < 10; ++i) {
            ObjSlot o;
            p.getObj(o.out());
            if (o->isEOF()) break;
            got.push_back(objectToText(o.get()));
            if (o->isCmdNamed("ID")) break;
        }
        EXPECT_EQ(got, w.objects);
    }
}

TEST(ParserTest, HostileInputStaysBounded) {
    const std::string deepDicts = std::string(10000 * 2, '<') + std::string(10000 * 2, '>');
    const std::string deepArrays = std::string(100000, '[') + std::string(100000, ']');
    for (const std::string* in : {&deepDicts, &deepArrays}) {
        const V got = objects(*in);
        ASSERT_FALSE(got.empty());
    }
    // A reference to a huge number does not grow a table past the input.
    XRef doc;
    EXPECT_EQ(objects("2000000000 0 R", &doc), (V{"2000000000 0 R"}));
    EXPECT_LT(doc.getNumEntries(), 10000000);
    // Many keys do not cost quadratic time (this would hang otherwise).
    std::string many = "<<";
    for (int i = 0; i < 200000; ++i) many += "/K" + std::to_string(i) + " 1";
    many += ">>";
    EXPECT_EQ(objects(many).size(), 1u);
}

TEST(ParserTest, ParseObjectsAppendsEverything) {
    XRef doc;
    ObjSlot list;
    Object::makeArray(list.out(), false, &doc);
    EXPECT_EQ(doc.parseObjects("q 1 0 0 1 5 5 cm /Im1 Do Q", list.get()), 11);
    EXPECT_TRUE(list->arrayGetNF(0)->isCmdNamed("q"));
    EXPECT_TRUE(list->arrayGetNF(10)->isCmdNamed("Q"));
    // Commands have no written form.
    EXPECT_EQ(objectToText(list.get()), "[1 0 0 1 5 5/Im1]");
    EXPECT_EQ(doc.parseObjects("", list.get()), 0);
    EXPECT_EQ(doc.parseObjects("x", nullptr), 0);
}

}  // namespace
}  // namespace quillon
