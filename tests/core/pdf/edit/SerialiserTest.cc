// The serialiser's bytes, per layout. Fingerprints hash exactly these bytes,
// so every expected text below is spelt out by hand from the layout rules:
// blanks before elements and values by kind, the separator state in arrays,
// CR LF between dictionary entries in layout 0, and the real-number forms.

#include <gtest/gtest.h>
#include <openssl/sha.h>

#include <cstdio>
#include <functional>
#include <string>

#include "core/base/GString.h"
#include "core/crypto/Sha1.h"
#include "core/pdf/Object.h"
#include "core/pdf/Stream.h"
#include "core/pdf/VirtualMemStream.h"
#include "core/pdf/XRef.h"
#include "core/pdf/edit/CFileWriter.h"
#include "core/pdf/edit/CHashWriter.h"
#include "core/pdf/edit/CMemWriter.h"
#include "core/pdf/edit/ObjectText.h"
#include "support/Oracles.h"
#include "support/Sha1Text.h"
#include "support/TestSupport.h"

namespace quillon {
namespace {

// Builds each value with no document, as nullptr throughout; references made here therefore carry
// no table to look up.
Object* integer(int v) {
    return Object::makeInt(nullptr, v);
}
Object* real(double v) {
    return Object::makeReal(nullptr, v);
}
Object* name(const char* n) {
    return Object::makeName(nullptr, n);
}
// The flag picks the form: 1 writes hex as <610A29>, 0 writes a literal as (a\n\)). Passing the
// size keeps any bytes after an embedded NUL.
Object* str(const std::string& bytes, int hexFlag) {
    return Object::makeString(nullptr,
                              new GString(bytes.data(), static_cast<int>(bytes.size()), hexFlag));
}
// Items are inserted in the order given, so the written array lists them in that order.
Object* array(std::initializer_list<Object*> items) {
    Object* a = Object::makeArray(nullptr);
    for (Object* o : items) a->arrayInsert(o);
    return a;
}
// Entries are set in list order, and the expected texts show them written in that order: A, B, C
// for the three-entry row.
Object* dict(std::initializer_list<std::pair<const char*, Object*>> items) {
    Object* d = Object::makeDict(nullptr);
    for (auto& [k, v] : items) d->dictSet(k, v);
    return d;
}
// Generation 0 and no document, so the text is always "num 0 R".
Object* ref(int num) {
    return Object::makeRef(nullptr, num, 0, nullptr);
}
// A stream over a private copy of bytes, with "Length" as given.
Object* stream(const std::string& bytes, int length) {
    // Length is taken as given and need not match the bytes. This is how the repair tests pass 10
    // for twelve bytes, or 1000 for three.
    Object* d = dict({{"Length", integer(length)}});
    auto* s = new VirtualMemStream(bytes.data(), static_cast<int64_t>(bytes.size()), d);
    return Object::makeStream(nullptr, s);
}

// Writes into a private memory writer unless a sink is given. The returned text is only what
// reached that memory writer, so a caller passing its own sink reads the bytes from the sink.
std::string serialise(Object* obj, int layout, CWriter* sink = nullptr) {
    CMemWriter mem;
    obj->writeTo(sink ? sink : &mem, nullptr, 0, 0, layout);
    return mem.takeData();
}

using test::sha1Hex;

// Feeds the object's bytes straight into SHA-1 in the given layout; with withRefs false,
// references add nothing. The hex digest is 40 characters plus the closing NUL, hence 41 bytes.
std::string hashOf(Object* obj, int layout, bool withRefs) {
    CSHA1 sha;
    obj->hashTo(&sha, layout, withRefs);
    sha.Final();
    unsigned char text[41];
    sha.GetHash(text, sizeof text, true);
    return reinterpret_cast<char*>(text);
}

// One object and its expected text in layouts 0, 1 and 2. make builds a fresh object for each
// layout, so no layout sees a Length or number that an earlier write changed.
struct LayoutCase {
    const char* what;
    std::function<Object*()> make;
    const char* layout0;
    const char* layout1;
    const char* layout2;
};

// Literal bytes with NULs need the length-aware constructor.
const std::string kEscapes("\b\t\n\f\r()\\", 8);
// Four bytes: a letter, a NUL and two high bytes. Giving the size keeps the NUL and what follows.
const std::string kRawBytes("a\0\x80\xFF", 4);

// Rules the rows spell out: layout 0 drops a real's bare point (3.0 becomes "3"), which layouts 1
// and 2 write as "3.0". Values below the tenth decimal become zero. Layout 0 separates every array
// element and puts a blank after each key, ending each dictionary entry after the first with CR
// LF. Layouts 1 and 2 write no blank before a string, a dictionary or a name after a key. Layout 1
// also opens with a blank before a leading number or array, which layout 2 leaves out.
const LayoutCase kCases[] = {
    {"true", [] { return Object::makeBool(nullptr, true); }, "true", "true", "true"},
    {"false", [] { return Object::makeBool(nullptr, false); }, "false", "false", "false"},
    {"integer", [] { return integer(-7); }, "-7", "-7", "-7"},
    {"real 2.5", [] { return real(2.5); }, "2.5", "2.5", "2.5"},
    {"real -0.25", [] { return real(-0.25); }, "-0.25", "-0.25", "-0.25"},
    {"real 3", [] { return real(3.0); }, "3", "3.0", "3.0"},
    {"real 0.1", [] { return real(0.1); }, "0.1", "0.1", "0.1"},
    {"real 0", [] { return real(0.0); }, "0", "0.0", "0.0"},
    {"real below the ten digits", [] { return real(1e-11); }, "0", "0.0", "0.0"},
    {"real rounded at ten digits", [] { return real(1.0 / 3.0); }, "0.3333333333", "0.3333333333",
     "0.3333333333"},
    {"real -612", [] { return real(-612.0); }, "-612", "-612.0", "-612.0"},
    {"literal string", [] { return str("a\n)", 0); }, "(a\\n\\))", "(a\\n\\))", "(a\\n\\))"},
    {"hex string", [] { return str("a\n)", 1); }, "<610A29>", "<610A29>", "<610A29>"},
    {"every escape", [] { return str(kEscapes, 0); }, "(\\b\\t\\n\\f\\r\\(\\)\\\\)",
     "(\\b\\t\\n\\f\\r\\(\\)\\\\)", "(\\b\\t\\n\\f\\r\\(\\)\\\\)"},
    {"hex upper case", [] { return str("\xAB\x0F", 1); }, "<AB0F>", "<AB0F>", "<AB0F>"},
    {"null string", [] { return Object::makeString(nullptr, nullptr); }, "<>", "<>", "<>"},
    {"empty literal", [] { return str("", 0); }, "()", "()", "()"},
    {"name with blank", [] { return name("A B"); }, "/A#20B", "/A#20B", "/A#20B"},
    {"name with hash", [] { return name("a#b"); }, "/a#23b", "/a#23b", "/a#23b"},
    {"name with control and high bytes", [] { return name("\x01\x0b\x7f\x80\xffx~"); },
     "/#01#0B#7F#80#FFx~", "/#01#0B#7F#80#FFx~", "/#01#0B#7F#80#FFx~"},
    {"name with delimiters", [] { return name("x/y(z)%<>[]{}"); },
     "/x#2Fy#28z#29#25#3C#3E#5B#5D#7B#7D", "/x#2Fy#28z#29#25#3C#3E#5B#5D#7B#7D",
     "/x#2Fy#28z#29#25#3C#3E#5B#5D#7B#7D"},
    {"name with controls and high bytes", [] { return name("a\tb\r\n\f\xE4"); },
     "/a#09b#0D#0A#0C#E4", "/a#09b#0D#0A#0C#E4", "/a#09b#0D#0A#0C#E4"},
    {"null", [] { return Object::setNull(nullptr); }, "null", "null", "null"},
    {"reference", [] { return ref(12); }, "12 0 R", "12 0 R", "12 0 R"},
    {"command", [] { return Object::makeCmd(nullptr, "BT"); }, "BT", "BT", "BT"},
    {"numbers array",
     [] {
         return array({integer(0), integer(0), integer(612), integer(792)});
     },
     "[0 0 612 792]", "[ 0 0 612 792]", "[0 0 612 792]"},
    {"name and string",
     [] {
         return array({name("A"), str("x", 0)});
     },
     "[/A (x)]", "[/A(x)]", "[/A(x)]"},
    {"empty array", [] { return array({}); }, "[]", "[]", "[]"},
    {"every kind in an array",
     [] {
         return array({name("N"), integer(1), str("s", 0), dict({{"K", integer(1)}}),
                       Object::setNull(nullptr), Object::makeBool(nullptr, true), real(2.5),
                       ref(3)});
     },
     "[/N 1 (s) <</K 1>> null true 2.5 3 0 R]", "[/N 1(s)<</K 1>> null true 2.5 3 0 R]",
     "[/N 1(s)<</K 1>>null true 2.5 3 0 R]"},
    {"nested arrays",
     [] {
         return array({array({integer(1)}), array({integer(2)})});
     },
     "[[1] [2]]", "[ [ 1] [ 2]]", "[[1][2]]"},
    {"reals in an array",
     [] {
         return array({real(3.0), real(-0.25)});
     },
     "[3 -0.25]", "[ 3.0 -0.25]", "[3.0 -0.25]"},
    {"commands and none are skipped",
     [] {
         // The command q between 1 and 2 leaves no trace, not even a second blank: layout 0 still
         // writes "[1 2]".
         return array({integer(1), Object::makeCmd(nullptr, "q"), integer(2)});
     },
     "[1 2]", "[ 1 2]", "[1 2]"},
    {"page dictionary",
     [] {
         return dict({{"Type", name("Page")}, {"Rotate", integer(90)}});
     },
     "<</Type /Page/Rotate 90\r\n>>", "<</Type/Page/Rotate 90>>", "<</Type/Page/Rotate 90>>"},
    {"three entries",
     [] {
         return dict({{"A", integer(1)}, {"B", integer(2)}, {"C", integer(3)}});
     },
     "<</A 1/B 2\r\n/C 3\r\n>>", "<</A 1/B 2/C 3>>", "<</A 1/B 2/C 3>>"},
    {"nested containers",
     [] {
         // In layout 0 only the outer dictionary's second entry gets CR LF; the inner dictionary
         // has one entry and so none.
         return dict({{"Kids", array({ref(1)})}, {"D", dict({{"X", str("y", 0)}})}});
     },
     "<</Kids [1 0 R]/D <</X (y)>>\r\n>>", "<</Kids [ 1 0 R]/D <</X(y)>>>>",
     "<</Kids[1 0 R]/D<</X(y)>>>>"},
    {"keys escaped as names",
     [] {
         return dict({{"A B", Object::makeBool(nullptr, false)}});
     },
     "<</A#20B false>>", "<</A#20B false>>", "<</A#20B false>>"},
    {"command values are skipped",
     [] {
         // The entry Z vanishes key and all, because its value is a command.
         return dict({{"A", integer(1)}, {"Z", Object::makeCmd(nullptr, "q")}});
     },
     "<</A 1>>", "<</A 1>>", "<</A 1>>"},
    {"empty dictionary", [] { return dict({}); }, "<<>>", "<<>>", "<<>>"},
    {"stream", [] { return stream("hello", 5); }, "<</Length 5>>stream\r\nhello\r\nendstream",
     "<</Length 5>>stream\r\nhello\r\nendstream", "<</Length 5>>stream\r\nhello\r\nendstream"},
};

// Each layout gets a freshly made object. Retained takes it only when isStatic says it is not
// static, so objects isStatic reports are never released here. objectToText must give the same
// bytes as writeTo.
TEST(SerialiserTest, LayoutTable) {
    for (const LayoutCase& c : kCases) {
        const char* expected[3] = {c.layout0, c.layout1, c.layout2};
        for (int layout = 0; layout < 3; ++layout) {
            Object* o = c.make();
            Retained<Object> hold(Object::isStatic(o) ? nullptr : o);
            EXPECT_EQ(serialise(o, layout), std::string(expected[layout]))
                << c.what << ", layout " << layout;
            // The text form used by the tools is the same serialiser.
            EXPECT_EQ(objectToText(o, layout), std::string(expected[layout]))
                << c.what << ", layout " << layout;
        }
    }
}

TEST(SerialiserTest, NumbersKeepTheirFormOverTheWholeRange) {
    // Reals are the fixed form with ten decimals, trailing zeros dropped (a
    // bare point dropped in layout 0, kept with one zero otherwise), for
    // every magnitude; integers and references as printf wrote them. The expected text is printf's,
    // which files already saved and fingerprints already taken were made with.
    auto fixed = [](double v, int layout) {
        // 400 bytes hold "%.10f" of the largest double: 309 integer digits, a sign, a point and
        // ten decimals, about 321 characters.
        char b[400];
        int len = std::snprintf(b, sizeof b, "%.10f", v);
        while (len > 0 && b[len - 1] == '0') --len;
        std::string t(b, static_cast<size_t>(len));
        if (!t.empty() && t.back() == '.') {
            if (layout == 0)
                t.pop_back();
            else
                t += '0';
        }
        return t;
    };
    // The values cover magnitudes far outside the int range, values at the tenth decimal on both
    // sides of zero, negative zero and the largest double. All must match the printf form.
    const double reals[] = {1e88,         -1e88,          1.7976931348623157e308,
                            -1e300,       123456789012.5, 5e-11,
                            -5e-11,       1.00000000005,  -1e-11,
                            2147483648.0, 0.0625,         1e-10,
                            -0.0,         4.4e-5,         99999.99999999999};
    for (double v : reals) {
        for (int layout = 0; layout < 3; ++layout) {
            Retained<Object> o(real(v));
            EXPECT_EQ(serialise(o.get(), layout), fixed(v, layout)) << v << ", layout " << layout;
        }
    }
    // Both ends of the 32-bit range check the sign and the widest number in decimal.
    for (int v : {0, 1, -1, 9, 10, 2147483647, -2147483647 - 1}) {
        Retained<Object> o(integer(v));
        EXPECT_EQ(serialise(o.get(), 2), std::to_string(v));
    }
    // Without a document a reference has generation 0.
    Retained<Object> r(Object::makeRef(nullptr, 2147483647, 7, nullptr));
    EXPECT_EQ(serialise(r.get(), 2), "2147483647 0 R");
}

TEST(SerialiserTest, StringBytesAreWrittenAsTheyAre) {
    Retained<Object> lit(str(kRawBytes, 0));
    // The NUL and high bytes go out raw inside the parentheses, six bytes in all with the
    // delimiters.
    EXPECT_EQ(serialise(lit.get(), 2), std::string("(a\0\x80\xFF)", 6));
    Retained<Object> hex(str(kRawBytes, 1));
    // Hex writes each byte as two upper-case digits: NUL as 00, 0x80 as 80.
    EXPECT_EQ(serialise(hex.get(), 2), "<610080FF>");
}

TEST(SerialiserTest, HashIsTheDigestOfTheWrittenBytes) {
    // A dictionary holding a name, a reference, a mixed array of reals and integers, and a string,
    // so every separator rule meets the hash.
    Retained<Object> d(dict({{"Type", name("Annot")},
                             {"P", ref(4)},
                             {"Rect", array({real(1.5), integer(2), real(3.0), integer(4)})},
                             {"T", str("who", 0)}}));
    // Hashing and writing share the serialiser, so the digest equals SHA-1 of the written text in
    // each layout.
    for (int layout : {0, 1, 2}) {
        EXPECT_EQ(hashOf(d.get(), layout, true), sha1Hex(serialise(d.get(), layout)))
            << "layout " << layout;
    }
    // Without references the reference adds nothing; the blank before it stays.
    EXPECT_EQ(hashOf(d.get(), 0, false),
              sha1Hex("<</Type /Annot/P \r\n/Rect [1.5 2 3 4]\r\n/T (who)\r\n>>"));
    // Layout 2 keeps "3.0" where layout 0 wrote "3", as the real-number rule requires.
    EXPECT_EQ(hashOf(d.get(), 2, false), sha1Hex("<</Type/Annot/P /Rect[1.5 2 3.0 4]/T(who)>>"));
}

// The digests of stored seals were made with names escaped only where they
// hold blanks and delimiters; they are made so still, though files are
// written with every irregular byte escaped.
TEST(SerialiserTest, DigestsKeepTheNamesTheyWereMadeWith) {
    Retained<Object> d(dict({{"a#b", name("x\x01\x80")}, {"c d", name("e")}}));
    EXPECT_EQ(serialise(d.get(), 2), "<</a#23b/x#01#80/c#20d/e>>");
    // The hash sees a#b and the raw bytes 0x01 and 0x80 unescaped, while the blank in "c d" still
    // becomes #20.
    EXPECT_EQ(hashOf(d.get(), 2, true), sha1Hex("<</a#b/x\x01\x80/c#20d/e>>"));
}

TEST(SerialiserTest, NegativeLayoutMeasuresStringsToTheirFirstNul) {
    Retained<Object> a(array({integer(1), str(std::string("ab\0cd", 5), 0), integer(7)}));
    // Layout -2 stops the string at its first NUL and writes no closing parenthesis, so "[1(ab7]"
    // results rather than the full eleven bytes.
    EXPECT_EQ(hashOf(a.get(), -2, true), sha1Hex("[1(ab7]"));
    EXPECT_EQ(hashOf(a.get(), 2, true), sha1Hex(std::string("[1(ab\0cd)7]", 11)));
    // The magnitude still picks the layout's separators.
    EXPECT_EQ(hashOf(a.get(), -1, true), sha1Hex("[ 1(ab7]"));
}

TEST(SerialiserTest, StreamHashCoversDictionaryAndStoredBytes) {
    Retained<Object> s(stream("q 1 0 0 1 0 0 cm Q", 18));
    // The hash covers the dictionary, "stream" with CR LF, the stored bytes, then CR LF and
    // "endstream".
    EXPECT_EQ(hashOf(s.get(), 0, true),
              sha1Hex("<</Length 18>>stream\r\nq 1 0 0 1 0 0 cm Q\r\nendstream"));
    CHashWriter hw;
    // CHashWriter fed through writeTo must reach the same digest as hashTo.
    s->writeTo(&hw, nullptr, 0, 0, 0);
    char digest[41];
    ASSERT_TRUE(hw.GetDigest(digest, sizeof digest));
    EXPECT_EQ(std::string(digest), hashOf(s.get(), 0, true));
}

TEST(SerialiserTest, WrongStreamLengthIsRepairedInSeekableOutput) {
    // Object number 1 and a memory writer let the stream go back and rewrite its Length to the 12
    // bytes it holds. The stored dictionary is updated too.
    Retained<Object> s(stream("twelve bytes", 10));
    CMemWriter mem;
    mem.writeString("1 0 obj\r");
    s->writeTo(&mem, nullptr, 1, 0, 2);
    mem.writeString("\rendobj\r");
    const std::string out = mem.takeData();
    EXPECT_EQ(out, "1 0 obj\r<</Length 12>>stream\r\ntwelve bytes\r\nendstream\rendobj\r");
    EXPECT_EQ(s->streamGetDict()->dictGet("Length")->getInt(), 12);
    // The offset is where the dictionary starts, just after the 8 bytes of "1 0 obj\r".
    EXPECT_EQ(s->getOffset(), 8);
    // The written length spans the object's text between the 8-byte header and the 8-byte
    // "\rendobj\r" tail: the total minus 16.
    EXPECT_EQ(s->getWrittenLength(), static_cast<int>(out.size()) - 8 - 8);

    // A longer "Length" than the data: the repaired text is shorter, and what
    // follows overwrites the rest.
    Retained<Object> t(stream("abc", 1000));
    CMemWriter mem2;
    t->writeTo(&mem2, nullptr, 1, 0, 2);
    mem2.writeString("\rendobj\r..............");
    // The output ends exactly with the tail, so no bytes of the longer first text remain.
    EXPECT_EQ(mem2.takeData(), "<</Length 3>>stream\r\nabc\r\nendstream\rendobj\r..............");
}

TEST(SerialiserTest, NonSeekableOutputLeavesLengthAlone) {
    // objectToText gives the stream no way back into its output, so Length stays at the wrong 10
    // and no offset is recorded.
    Retained<Object> s(stream("twelve bytes", 10));
    EXPECT_EQ(objectToText(s.get()), "<</Length 10>>stream\r\ntwelve bytes\r\nendstream");
    EXPECT_EQ(s->streamGetDict()->dictGet("Length")->getInt(), 10);
    EXPECT_EQ(s->getOffset(), 0);
}

// Containers made in a document give each stream placed directly in them its own object number, on
// write or on hash. The reference takes the stream's place, and the container is marked modified.
TEST(SerialiserTest, DirectStreamsBecomeIndirectObjects) {
    XRef doc;
    ObjSlot arr;
    Object::makeArray(arr.out(), true, &doc);
    ObjSlot page;
    Object::makeDict(page.out(), true, &doc);
    const int before = doc.getNumEntries();
    arr->arrayInsert(integer(5));
    arr->arrayInsert(stream("abc", 3));
    page->dictSet("Contents", stream("xyz", 3));
    const int arrNum = arr->getObjNum();
    const int pageNum = page->getObjNum();

    CMemWriter mem;
    arr->writeTo(&mem, &doc, arrNum, 0, 2);
    // Writing the array adds exactly one entry, the new stream, as the table's last number.
    EXPECT_EQ(doc.getNumEntries(), before + 1);
    const int streamNum = doc.getNumEntries() - 1;
    EXPECT_EQ(mem.takeData(), "[5 " + std::to_string(streamNum) + " 0 R]");
    EXPECT_TRUE(arr->arrayGetNF(1)->isRef());
    Object* registered = doc.fetch(streamNum);
    ASSERT_TRUE(registered->isStream());
    EXPECT_EQ(objectToText(registered), "<</Length 3>>stream\r\nabc\r\nendstream");
    EXPECT_EQ(doc.findEntry(arrNum)->modified, 1);

    // Hashing registers them the same way.
    const std::string dictHash = hashOf(page.get(), 2, true);
    // The page's stream takes the next number, streamNum + 1, and its reference is what gets
    // hashed.
    EXPECT_EQ(doc.getNumEntries(), before + 2);
    EXPECT_EQ(dictHash, sha1Hex("<</Contents " + std::to_string(streamNum + 1) + " 0 R>>"));
    EXPECT_TRUE(page->dictGetNF("Contents")->isRef());
    EXPECT_EQ(doc.findEntry(pageNum)->modified, 1);
}

TEST(SerialiserTest, ReferenceToObjectStreamMemberHasGenerationZero) {
    XRef doc;
    // setSectionEntry records object 5 with the values 2, 9 and 3, making it the object stream
    // member of the test name. A reference to it is written with generation 0.
    ASSERT_TRUE(doc.setSectionEntry(5, 2, 9, 3));
    ObjSlot r;
    Object::makeRef(r.out(), 5, 0, &doc);
    EXPECT_EQ(objectToText(r.get()), "5 0 R");
}

// A whole file made of serialised objects and a hand-made table: another
// PDF reader must accept it, including a stream whose "Length" was wrong.
TEST(SerialiserTest, AssembledFilePassesQpdfCheck) {
    test::TempDir dir;
    const std::string path = (dir / "made.pdf").string();
    const std::string content = "BT /F1 24 Tf 72 700 Td (Hi \\(there\\)) Tj ET";
    Retained<Object> objs[] = {
        Retained<Object>(dict({{"Type", name("Catalog")}, {"Pages", ref(2)}})),
        Retained<Object>(
            dict({{"Type", name("Pages")}, {"Kids", array({ref(3)})}, {"Count", integer(1)}})),
        Retained<Object>(
            dict({{"Type", name("Page")},
                  {"Parent", ref(2)},
                  {"MediaBox", array({integer(0), integer(0), real(612.0), real(792.0)})},
                  {"Resources", dict({{"Font", dict({{"F1", ref(5)}})}})},
                  {"Contents", ref(4)}})),
        Retained<Object>(stream(content, 3)),
        Retained<Object>(dict(
            {{"Type", name("Font")}, {"Subtype", name("Type1")}, {"BaseFont", name("Helvetica")}})),
    };
    // Each object's byte position, gathered as it is written, fills the cross-reference table
    // below.
    int64_t offsets[5];
    {
        CFileWriter w(path.c_str());
        ASSERT_TRUE(w.isOpen());
        w.writeString("%PDF-1.4\r\n");
        for (int i = 0; i < 5; ++i) {
            offsets[i] = w.getPos();
            w.writeFormat("%d 0 obj", i + 1);
            const ObjType t = objs[i]->getType();
            // A scalar needs a blank after "obj" to stay apart from the keyword. Containers,
            // strings and names begin with their own delimiter.
            if (t == objBool || t == objInt || t == objReal || t == objNull || t == objRef)
                w.writeChar(' ');
            // Passing the object number lets the content stream at index 3 repair its Length from
            // 3 to the content's real size.
            objs[i]->writeTo(&w, nullptr, i + 1, 0, 2);
            w.writeString("\rendobj\r");
        }
        const int64_t xref = w.getPos();
        w.writeString("xref\r\n0 6\r\n0000000000 65535 f\r\n");
        // Each entry is 20 bytes: a ten-digit offset, a five-digit generation, n, and CR LF. Entry
        // 0 heads the free list.
        for (int64_t off : offsets) w.writeFormat("%010lld 00000 n\r\n", (long long)off);
        w.writeString("trailer\r\n");
        Retained<Object> trailer(dict({{"Size", integer(6)}, {"Root", ref(1)}}));
        trailer->writeTo(&w, nullptr, 0, 0, 2);
        // "%%%%" becomes "%%" after formatting, so the file ends with "%%EOF".
        w.writeFormat("\r\nstartxref\r\n%lld\r\n%%%%EOF\r\n", (long long)xref);
        ASSERT_TRUE(w.close());
    }
    // The stream's offset is where its dictionary starts, after "4 0 obj".
    EXPECT_EQ(objs[3]->getOffset(), offsets[3] + 7);
    // The repaired Length now equals the content's byte count.
    EXPECT_EQ(objs[3]->streamGetDict()->dictGet("Length")->getInt(),
              static_cast<int>(content.size()));
    auto check = test::qpdfCheck(path);
    // qpdf must exit with 0 and print nothing on stderr, so warnings count as failures too.
    EXPECT_EQ(check.exitCode, 0) << check.out << check.err;
    EXPECT_EQ(check.err, "");
    auto text = test::pdftotext(path);
    // The extracted text shows the string with its escaped parentheses read back as plain ones.
    EXPECT_NE(text.out.find("Hi (there)"), std::string::npos) << text.out << text.err;
}

}  // namespace
}  // namespace quillon
