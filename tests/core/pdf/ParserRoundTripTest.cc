// Every object of the fixture files survives parse -> our text form -> parse,
// and `quillon show` prints that text form.

#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

#include "core/pdf/Lexer.h"
#include "core/pdf/MemStream.h"
#include "core/pdf/Object.h"
#include "core/pdf/Parser.h"
#include "core/pdf/XRef.h"
#include "core/pdf/edit/ObjectText.h"
#include "support/TestPdf.h"
#include "support/TestSupport.h"

namespace quillon {
namespace {

namespace fs = std::filesystem;

using test::fixtures;

// Parses one object from text within its document (a stream's Length may be
// a reference) and writes it again.
std::string reparse(const std::string& text, XRef& doc) {
    // The copy gives MemStream writable bytes, and since it is declared before the parser it is
    // destroyed after it, so the stream never outlives its buffer.
    std::string bytes = text;
    auto* mem = new MemStream(reinterpret_cast<unsigned char*>(bytes.data()), 0,
                              static_cast<int64_t>(bytes.size()), nullptr);
    // Passing the document lets a stream's Length written as a reference resolve; true allows
    // streams to be built.
    Parser parser(&doc, new Lexer(&doc, static_cast<Stream*>(mem)), true);
    ObjSlot o;
    parser.getObj(o.out());
    return objectToText(o.get());
}

TEST(ParserRoundTripTest, EveryObjectOfTheFixturesSurvives) {
    std::vector<fs::path> files = {test::samplePdf(), fixtures() / "filters.pdf"};
    // These fixtures are optional and are checked only where present.
    for (const char* extra : {"dct.pdf", "ccitt.pdf"})
        if (fs::exists(fixtures() / extra)) files.push_back(fixtures() / extra);
    int checked = 0;
    for (const fs::path& file : files) {
        std::vector<int> nums;
        // Fills nums with the object numbers the scan found in the file.
        const auto scanned = test::openXRefScanned(file, &nums);
        XRef& xref = *scanned;
        for (int num : nums) {
            SCOPED_TRACE(file.filename().string() + " object " + std::to_string(num));
            Object* obj = xref.fetch(num);
            ASSERT_FALSE(obj->isNull());
            const std::string text = objectToText(obj);
            ASSERT_FALSE(text.empty());
            // Our text form must be a fixed point: parsing it and writing it again gives back the
            // same text.
            EXPECT_TRUE(reparse(text, xref) == text) << text.substr(0, 200);
            ++checked;
        }
    }
    // Makes sure the loop really ran, so a scan that finds no objects fails instead of passing
    // empty.
    EXPECT_GT(checked, 20);
}

TEST(ParserRoundTripTest, ShowPrintsOneObject) {
    const std::string file = (fixtures() / "filters.pdf").string();
    auto r = test::runCommand({test::toolPath(), "show", file, "15"});
    EXPECT_EQ(r.exitCode, 0) << r.err;
    // The compact form joins tokens without spaces where delimiters allow, escapes ")" and
    // newline, writes hex in capitals and a space in a name as #20.
    EXPECT_EQ(r.out, "[1 -2 3.25 -0.5 true false null(lit\\)\\n)<00FF41>/Name#20X[]<<>>4 0 R]\n");
    r = test::runCommand({test::toolPath(), "show", file, "4"});
    EXPECT_EQ(r.exitCode, 0);
    // rfind at position 0 tests for a prefix, since the Length value may vary.
    EXPECT_EQ(r.out.rfind("<</Filter/FlateDecode/Length ", 0), 0u) << r.out;
    EXPECT_NE(r.out.find("stream\r\n"), std::string::npos);
    // Missing object, missing file, bad arguments.
    EXPECT_EQ(test::runCommand({test::toolPath(), "show", file, "999"}).exitCode, 1);
    EXPECT_EQ(test::runCommand({test::toolPath(), "show", file + ".none", "1"}).exitCode, 1);
    // Bad arguments exit with 2, while a missing object or file exits with 1.
    EXPECT_EQ(test::runCommand({test::toolPath(), "show", file, "x"}).exitCode, 2);
    EXPECT_EQ(test::runCommand({test::toolPath(), "show", file}).exitCode, 2);
}

}  // namespace
}  // namespace quillon
