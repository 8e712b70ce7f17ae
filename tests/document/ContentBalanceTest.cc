// What page content leaves open at its end: whether an edit may simply draw
// after it, how many saves go before it and what closes it after, as a
// table of contents (one stream or several) and their answers.

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "document/ContentBalance.h"

namespace quillon {
namespace {

ContentBalance read(const std::vector<std::string>& streams) {
    ContentBalance b;
    for (const std::string& s : streams) {
        b.feed(s.data(), s.size());
        b.endStream();
    }
    return b;
}

TEST(ContentBalanceTest, TellsWhatContentLeavesOpenAndWhatClosesIt) {
    struct Case {
        const char* name;
        std::vector<std::string> streams;
        bool sealed;
        int savesBefore;
        std::string closing;
    };
    const Case cases[] = {
        {"nothing", {}, true, 1, "\n\nQ\n"},
        {"saved and restored", {"q 1 0 0 1 50 50 cm 1 0 0 rg 0 0 9 9 re f Q"}, true, 1, "\n\nQ\n"},
        {"painting only", {"0 0 9 9 re f BT (x) Tj ET /Im0 Do"}, true, 1, "\n\nQ\n"},
        {"a matrix outside any save", {"1 0 0 1 50 50 cm 0 0 9 9 re f"}, false, 1, "\n\nQ\n"},
        {"a colour after the restore", {"q Q 0 0 1 rg"}, false, 1, "\n\nQ\n"},
        {"a text state", {"/F1 12 Tf"}, false, 1, "\n\nQ\n"},
        {"a save left open", {"q 2 0 0 2 0 0 cm"}, false, 1, "\n\nQ\nQ\n"},
        {"restores too many", {"Q Q 1 0 0 1 50 0 cm"}, false, 3, "\n\nQ\n"},
        {"a comment without end of line", {"0 0 9 9 re f % note"}, false, 1, "\n\nQ\n"},
        {"a comment that ends", {"0 0 9 9 re f % note\n"}, true, 1, "\n\nQ\n"},
        {"an unclosed array", {"0 0 9 9 re f [1 2"}, false, 1, "\n ]\nQ\n"},
        {"an array in a dictionary", {"/P << /A [1 (x"}, false, 1, "\n) ] >>\nQ\n"},
        {"a string with an escape waiting", {"(a (b) \\"}, false, 1, "\n)\nQ\n"},
        {"a string with nested parentheses", {"(a (b"}, false, 1, "\n))\nQ\n"},
        {"a hexadecimal string", {"<41 42"}, false, 1, "\n>\nQ\n"},
        // Readers drop a lone '>' at a stream's end: the dictionary stays open.
        {"a dictionary's end cut by the stream's", {"/P << /A 1 >"}, false, 1, "\n >>\nQ\n"},
        {"an open path", {"0 0 m 9 9 l"}, false, 1, "\n\nn\nQ\n"},
        {"an open text object", {"BT /F1 9 Tf"}, false, 1, "\n\nET\nQ\n"},
        {"open marked content", {"/OC /L1 BDC /X BMC"}, false, 1, "\n\nEMC\nEMC\nQ\n"},
        {"inline image data without its end", {"BI /W 1 /H 1 ID \x01\x02"}, false, 1, "\nEI\nQ\n"},
        {"an inline image dictionary without its data", {"BI /W 1 /H 1"}, false, 1,
         "\n\nID \nEI\nQ\n"},
        {"an inline image dictionary with an open array", {"BI /D [1 0"}, false, 1,
         "\n ]\nID \nEI\nQ\n"},
        {"an inline image that ends",
         {"BI /W 1 /H 1 /IM true ID \x01 EI 0 0 9 9 re f"},
         true,
         1,
         "\n\nQ\n"},
        {"operators inside an array are none", {"[q cm Q"}, false, 1, "\n ]\nQ\n"},
        // A stream's end ends a token but not a comment, a string or an
        // array: readers run the streams on.
        {"a comment runs into the next stream", {"% note", "q cm"}, false, 1, "\n\nQ\n"},
        {"an array runs into the next stream", {"[1", "2 q"}, false, 1, "\n ]\nQ\n"},
        {"a token ends with its stream", {"q", "Q"}, true, 1, "\n\nQ\n"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const ContentBalance b = read(c.streams);
        EXPECT_EQ(b.isSealed(), c.sealed);
        EXPECT_EQ(b.savesBefore(), c.savesBefore);
        EXPECT_EQ(b.closing(), c.closing);
    }
}

// Content made to defeat the count gets bounded saves and restores, and
// arrays nested beyond the bound are still known to be open.
TEST(ContentBalanceTest, HostileCountsStayBounded) {
    std::string restores, saves, arrays;
    for (int i = 0; i < 100000; ++i) {
        restores += "Q ";
        saves += "q ";
        arrays += "[";
    }
    const ContentBalance r = read({restores});
    EXPECT_EQ(r.savesBefore(), 1024);
    EXPECT_FALSE(r.isSealed());
    const ContentBalance s = read({saves});
    EXPECT_LE(s.closing().size(), 2u * 65536 + 4);
    const ContentBalance a = read({arrays});
    EXPECT_FALSE(a.isSealed());
    EXPECT_LE(a.closing().size(), 3u * ContentBalance::kMaxNesting + 8);
}

}  // namespace
}  // namespace quillon
