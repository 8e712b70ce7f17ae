// Stream objects made from bytes read back decoded (the image filters
// through the PDF library's decoders), while writing them gives the stored
// bytes.

#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <string>

#include "core/pdf/Object.h"
#include "core/pdf/Stream.h"
#include "core/pdf/XRef.h"
#include "core/pdf/edit/ObjectText.h"
#include "document/poppler/PopplerStreams.h"
#include "support/Oracles.h"
#include "support/TestPdf.h"
#include "support/TestSupport.h"

namespace quillon {
namespace {

namespace fs = std::filesystem;

// Bytes that deflate into many output chunks: text with some noise.
std::string payload(size_t n) {
    std::string out;
    // A fixed seed makes every run produce the same bytes. The multiply-and-add step gives varied
    // numbers, and bit 0x100 decides whether the bytes 0x01 and 0xfe, which are not text, are
    // mixed in.
    unsigned state = 12345;
    while (out.size() < n) {
        state = state * 1103515245u + 12345u;
        out += "row " + std::to_string(state >> 20) + (state & 0x100 ? " \x01\xfe " : " ");
    }
    // The output is cut to exactly n bytes, even in the middle of a token, so a size of 1 yields
    // just "r".
    out.resize(n);
    return out;
}

TEST(MakeStreamDecodeTest, ReadingDecodesWritingKeepsTheStoredBytes) {
    struct Row {
        const char* what;
        int kind;
        std::string stored;
        std::string decoded;
        const char* presetFilter;  // a "Filter" the dictionary already has
    };
    // The kind number chooses the filter that makeStream adds. In the run-length row, 0x04 copies
    // the next five bytes "Hello", 0xfe repeats "!" 257-254 = 3 times, and 0x80 ends the data. In
    // the hex rows, ">" ends the data and 71 75 69 decode to "qui".
    const Row rows[] = {
        {"hex", 1, "48656C6C6F2C207175696C6C6F6E21>", "Hello, quillon!", nullptr},
        {"ascii85", 2, "87cURD_*#NF_PZ.Df-]~>", "Hello, quillon!", nullptr},
        {"lzw", 3, std::string("\x80\x0b\x60\x50\x22\x0c\x0c\x85\x01", 9), "-----A---B", nullptr},
        {"run length", 4, std::string("\x04Hello\xfe!\x80", 9), "Hello!!!", nullptr},
        {"none", 0, "plain bytes", "plain bytes", nullptr},
        // Kind 0 adds no filter, but one the dictionary names still applies.
        {"preset filter", 0, "717569>", "qui", "ASCIIHexDecode"},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.what);
        XRef doc;
        // The dictionary stays null unless a filter is preset. makeStream receives its address,
        // and the Length check below dereferences dict after the call.
        Object* dict = nullptr;
        if (row.presetFilter) {
            Object::makeDict(&dict, false, &doc);
            dict->dictSet("Filter", Object::makeName(nullptr, row.presetFilter));
        }
        Stream* s =
            doc.makeStream(row.stored.data(), static_cast<int>(row.stored.size()), &dict, row.kind);
        ASSERT_NE(s, nullptr);
        ObjSlot obj;
        Object::makeStream(obj.out(), s, true, &doc);
        EXPECT_EQ(test::readStream(obj->getStream()), row.decoded);
        // The stored bytes stay exactly as they were given; only reading applies the filter.
        EXPECT_EQ(test::storedStreamBytes(obj.get()), row.stored);
        // Length counts the stored bytes, not the decoded ones: the run-length row stores 9 bytes
        // that decode to 8.
        EXPECT_EQ(dict->dictGet("Length")->getInt(), static_cast<int>(row.stored.size()));
    }
}

TEST(MakeStreamDecodeTest, FlateKindRoundTrips) {
    for (size_t size : {size_t{1}, size_t{1000}, size_t{300000}}) {
        SCOPED_TRACE(size);
        const std::string data = payload(size);
        XRef doc;
        Object* dict = nullptr;
        // Kind 7 deflates the data, so the dictionary gains /Filter /FlateDecode.
        Stream* s = doc.makeStream(data.data(), static_cast<int>(data.size()), &dict, 7);
        ASSERT_NE(s, nullptr);
        ObjSlot obj;
        Object::makeStream(obj.out(), s, true, &doc);
        EXPECT_TRUE(dict->dictGet("Filter")->isNameNamed("FlateDecode"));
        // Here Length must equal the compressed size as stored, which differs from data.size().
        EXPECT_EQ(dict->dictGet("Length")->getInt(),
                  static_cast<int>(test::storedStreamBytes(obj.get()).size()));
        EXPECT_EQ(test::readStream(obj->getStream()), data);
    }
}

// A JPEG rendered from the sample page (one of the fixtures) decodes to the
// bitmap it was encoded from, within JPEG's loss.
TEST(MakeStreamDecodeTest, DctKindDecodesAJpeg) {
    const fs::path jpeg = test::fixtures() / "page.jpg";
    if (!fs::exists(jpeg)) GTEST_SKIP() << "pdftoppm made no JPEG fixture";
    const std::string bytes = test::readFile(jpeg);
    // The oracle is pdftoppm's PPM rendering of page 1 of the sample, with three bytes for each
    // pixel.
    const test::PpmImage page = test::pdftoppmPage(test::samplePdf(), 1, 20);
    ASSERT_EQ(page.run.exitCode, 0) << page.run.err;
    const std::string& pixels = page.pixels;
    ASSERT_GT(page.maxval, 0);
    ASSERT_EQ(pixels.size(), static_cast<size_t>(page.width) * page.height * 3);

    XRef doc;
    Object* dict = nullptr;
    // Kind 6 stores the JPEG bytes unchanged under /Filter /DCTDecode.
    Stream* s = doc.makeStream(bytes.data(), static_cast<int>(bytes.size()), &dict, 6);
    ASSERT_NE(s, nullptr);
    ObjSlot obj;
    Object::makeStream(obj.out(), s, true, &doc);
    EXPECT_TRUE(dict->dictGet("Filter")->isNameNamed("DCTDecode"));
    EXPECT_EQ(dict->dictGet("Length")->getInt(), static_cast<int>(bytes.size()));
    EXPECT_EQ(test::storedStreamBytes(obj.get()), bytes);
    // The file layer leaves the JPEG to the library's decoder.
    EXPECT_EQ(test::readStream(obj->getStream()), "");
    // decodeWithImageFilters runs the library's decoders, including DCT, and returns the decoded
    // pixel stream.
    Retained<Stream> image(decodeWithImageFilters(obj->getStream()));
    ASSERT_TRUE(image);
    const std::string decoded = test::readStream(image.get());
    // The decoded stream must hold the same three-bytes-a-pixel layout as the PPM, so the two can
    // be compared byte for byte.
    ASSERT_EQ(decoded.size(), pixels.size());
    long long diff = 0;
    for (size_t i = 0; i < pixels.size(); ++i)
        diff += std::abs(static_cast<unsigned char>(decoded[i]) -
                         static_cast<unsigned char>(pixels[i]));
    // The mean absolute difference per byte must stay below 8. For example, a total of 24000 over
    // 3000 bytes gives exactly 8.0 and fails the test.
    EXPECT_LT(static_cast<double>(diff) / static_cast<double>(pixels.size()), 8.0);
}

}  // namespace
}  // namespace quillon
