// Objects read from bytes as the strictest readers read them: what reads
// cleanly, what only a repairing reader makes something of (each with why),
// and the generations references are written with.

#include <gtest/gtest.h>

#include <string>
#include <utility>
#include <vector>

#include "seals/StrictObject.h"

namespace quillon {
namespace {

// Each case is read from its own offset, expecting object 1 generation 0, with no way to look up
// an indirect Length. Duplicate keys are checked per dictionary: /Contents twice in one dictionary
// fails, while /K in two nested dictionaries reads cleanly. A stream's Length must land exactly on
// "endstream": the five data bytes read with Length 3 or 9 both fail.
TEST(StrictObjectTest, ReadsCleanObjectsAndTellsDamagedOnes) {
    struct Case {
        const char* what;
        std::string bytes;
        // The offset where reading starts; in "xx1 0 obj" an offset of 1 lands on "x1 0 obj", so
        // no header is found there.
        int64_t at;
        bool ok;
        // Matched as a substring of problem(), so a case names only the telling part of the
        // message.
        const char* problem;  // a part of the problem, when not ok
    };
    const std::vector<Case> cases = {
        {"a dictionary", "1 0 obj << /A 1 /B (x) >> endobj", 0, true, nullptr},
        {"white space before the header", "\r\n  1 0 obj [1 2.5 -3 .5 true null] endobj", 0, true,
         nullptr},
        {"a compact writer's stream", "1 0 obj<</Length 5>>stream\r\nabcdeendstreamendobj", 0, true,
         nullptr},
        {"a stream with a line end before endstream",
         "1 0 obj << /Length 5 >>\nstream\nabcde\nendstream\nendobj", 0, true, nullptr},
        {"names with escapes", "1 0 obj << /A#20B /C#2fD >> endobj", 0, true, nullptr},
        {"nested strings and escapes", "1 0 obj (a (b) \\) c) endobj", 0, true, nullptr},
        {"the entry points beside the header", "xx1 0 obj << >> endobj", 1, false,
         "no header \"1 0 obj\""},
        {"another object where the entry points", "2 0 obj << >> endobj", 0, false, "no header"},
        {"a number with a stray letter", "1 0 obj << /Rect [10 2O 30 40] >> endobj", 0, false,
         "number run into other characters"},
        {"a number with two points", "1 0 obj [1.2.3] endobj", 0, false, "malformed number"},
        {"a word PDF does not know", "1 0 obj << /A foo >> endobj", 0, false,
         "word PDF does not know"},
        {"a key that is no name", "1 0 obj << (A) 1 >> endobj", 0, false, "key that is no name"},
        {"a key without a value", "1 0 obj << /A >> endobj", 0, false, "key without a value"},
        {"a string that never ends", "1 0 obj (abc endobj", 0, false, "never ends"},
        {"a hexadecimal string with a stray letter", "1 0 obj <12G4> endobj", 0, false,
         "hexadecimal string with other characters"},
        {"a broken name escape", "1 0 obj /A#2Z endobj", 0, false, "broken # escape"},
        {"a Length that runs short", "1 0 obj << /Length 3 >>\nstream\nabcde\nendstream\nendobj", 0,
         false, "does not end at \"endstream\""},
        {"a Length that runs long", "1 0 obj << /Length 9 >>\nstream\nabcde\nendstream\nendobj", 0,
         false, "does not end at \"endstream\""},
        {"stream without a line end", "1 0 obj << /Length 5 >> stream abcde endstream endobj", 0,
         false, "not followed by a line end"},
        {"a stream without a Length", "1 0 obj << >>\nstream\nabc\nendstream\nendobj", 0, false,
         "without a usable Length"},
        {"no endobj", "1 0 obj << /A 1 >> 2 0 obj", 0, false, "no \"endobj\""},
        {"braces outside a stream", "1 0 obj { 1 } endobj", 0, false, "unexpected '{'"},
        {"a key given twice", "1 0 obj << /Contents 2 0 R /A 1 /Contents 3 0 R >> endobj", 0, false,
         "key given twice (/Contents)"},
        {"the same key in two dictionaries", "1 0 obj << /A << /K 1 >> /B << /K 2 >> >> endobj", 0,
         true, nullptr},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // The arguments are the bytes, the start offset, the expected object number and
        // generation, and a null lookup, so a Length given as a reference cannot be resolved here.
        const StrictObject o = StrictObject::read(c.bytes, c.at, 1, 0, nullptr);
        // The problem text is streamed so a failing case shows why the reader decided as it did.
        EXPECT_EQ(o.ok(), c.ok) << o.problem();
        if (c.problem) {
            EXPECT_NE(o.problem().find(c.problem), std::string::npos) << o.problem();
        }
        // A clean read ends just past the last "endobj", which is six characters long; for "1 0
        // obj << /A 1 /B (x) >> endobj", "endobj" starts at 26, so end() must be 32, the whole
        // length.
        if (c.ok) {
            EXPECT_EQ(o.end(), static_cast<int64_t>(c.bytes.rfind("endobj") + 6));
        }
    }
}

// References are reported in the order they are written, from nested dictionaries and arrays
// alike, each with its own generation, so "10 3 R" keeps 3. The plain numbers in /N 5 and [1 2]
// are not references.
TEST(StrictObjectTest, KeepsTheGenerationsReferencesAreWrittenWith) {
    const std::string bytes =
        "7 0 obj << /Font << /F1 9 0 R /F2 10 3 R >> /Kids [11 0 R 12 1 R] /N 5 /M [1 2] >> endobj";
    const StrictObject o = StrictObject::read(bytes, 0, 7, 0, nullptr);
    ASSERT_TRUE(o.ok()) << o.problem();
    const std::vector<std::pair<int, int>> expected = {{9, 0}, {10, 3}, {11, 0}, {12, 1}};
    EXPECT_EQ(o.references(), expected);
}

// /Length is a reference, "5 0 R", so the reader asks the callback for object 5 generation 0. The
// answer of 6 fits "abcdef" exactly before the line end and "endstream", and becomes dataLength().
TEST(StrictObjectTest, ALengthHeldElsewhereIsAskedFor) {
    const std::string bytes =
        "4 0 obj << /Length 5 0 R /Type /XObject >>\nstream\nabcdef\nendstream\nendobj";
    int askedNum = 0, askedGen = -1;
    const StrictObject o = StrictObject::read(bytes, 0, 4, 0, [&](int num, int gen) -> int64_t {
        askedNum = num;
        askedGen = gen;
        return 6;
    });
    EXPECT_TRUE(o.ok()) << o.problem();
    EXPECT_EQ(askedNum, 5);
    EXPECT_EQ(askedGen, 0);
    EXPECT_EQ(o.dataLength(), 6);
    EXPECT_TRUE(o.hasName("Type", "XObject"));
    // An answer of 2 leaves the data short of "endstream", so the same bytes fail.
    const StrictObject wrong =
        StrictObject::read(bytes, 0, 4, 0, [](int, int) -> int64_t { return 2; });
    EXPECT_FALSE(wrong.ok());
}

// readValue reads one value between a start and an end offset. Trailing white space up to the end
// is accepted, but the trailing "5" in a 12-byte range is not.
TEST(StrictObjectTest, ReadsAValueAlone) {
    EXPECT_TRUE(StrictObject::readValue("<< /A [1 2 0 R] >>  ", 0, 20).ok());
    EXPECT_FALSE(StrictObject::readValue("<< /A 1 >> 5", 0, 12).ok());
    // With the last argument false, bytes after the value are allowed: "<< /A 1 >>" is 10 bytes,
    // so end() stops at 10, before "startxref".
    const StrictObject prefix = StrictObject::readValue("<< /A 1 >>startxref", 0, 19, false);
    EXPECT_TRUE(prefix.ok());
    EXPECT_EQ(prefix.end(), 10);
}

}  // namespace
}  // namespace quillon
