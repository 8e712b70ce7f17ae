// Poppler's decoders on our streams: decoded bytes agree with qpdf (or with
// the bitmap a CCITT image was made from), kinds map to our numbers, and
// copies of a decoding stream read independently.

#include <gtest/gtest.h>

#include <filesystem>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "core/pdf/Object.h"
#include "core/pdf/Stream.h"
#include "core/pdf/XRef.h"
#include "document/poppler/PopplerStreams.h"
#include "support/Oracles.h"
#include "support/TestPdf.h"
#include "support/TestSupport.h"

namespace quillon {
namespace {

namespace fs = std::filesystem;

using test::fixtures;

// A document whose entries come from scanning the file for object headers.
struct ScannedDoc {
    std::vector<int> numbers;
    std::unique_ptr<XRef> xref;
    explicit ScannedDoc(const fs::path& path) : xref(test::openXRefScanned(path, &numbers)) {}
};

// Everything a stream decodes to, read 1000 bytes at a time.
std::string decode(Stream* s) {
    return test::readStream(s, 1000);
}

std::string qpdfFiltered(const fs::path& file, int num, bool all) {
    std::vector<std::string> options = {"--filtered-stream-data"};
    if (all) options.push_back("--decode-level=all");
    auto r = test::qpdfShowObject(file, num, options);
    EXPECT_EQ(r.exitCode, 0) << r.err;
    return r.out;
}

TEST(PopplerStreamTest, EveryFilterAgreesWithQpdf) {
    const fs::path file = fixtures() / "filters.pdf";
    ScannedDoc doc(file);
    // Object number -> our kind of the outermost decoder.
    const std::map<int, int> kinds = {
        {4, streamFlate},      {5, streamFlate},  {6, streamFlate},     {7, streamFlate},
        {8, streamLZW},        {9, streamLZW},    {10, streamASCIIHex}, {11, streamASCII85},
        {12, streamRunLength}, {13, streamFlate}, {14, streamMemory}};
    for (const auto& [num, kind] : kinds) {
        SCOPED_TRACE("object " + std::to_string(num));
        Object* obj = doc.xref->fetch(num);
        ASSERT_TRUE(obj->isStream());
        EXPECT_EQ(obj->getStream()->getKind(), kind);
        const std::string ours = decode(obj->getStream());
        EXPECT_FALSE(ours.empty());
        EXPECT_EQ(ours, qpdfFiltered(file, num, false));
    }
}

TEST(PopplerStreamTest, DctAgreesWithQpdf) {
    const fs::path file = fixtures() / "dct.pdf";
    if (!fs::exists(file)) GTEST_SKIP() << "img2pdf or pdftoppm missing";
    ScannedDoc doc(file);
    int found = 0;
    for (int num : doc.numbers) {
        Object* obj = doc.xref->fetch(num);
        if (!obj->isStream() || !obj->streamGetDict()->dictGet("Filter")->isNameNamed("DCTDecode"))
            continue;
        ++found;
        EXPECT_EQ(obj->getStream()->getKind(), streamDCT);
        const std::string ours = decode(obj->getStream());
        EXPECT_EQ(ours.size(), 170u * 220u * 3u);
        EXPECT_EQ(ours, qpdfFiltered(file, num, true));
    }
    EXPECT_EQ(found, 1);
}

TEST(PopplerStreamTest, CcittAgreesWithTheSourceBitmap) {
    const fs::path file = fixtures() / "ccitt.pdf";
    if (!fs::exists(file)) GTEST_SKIP() << "tiff tools missing";
    // The raw PBM rows after its three header lines; 1 is black there.
    std::string pbm = test::readFile(fixtures() / "ccitt.pbm");
    for (int lines = 0; lines < 3 && !pbm.empty();) {
        if (pbm[0] == '#') {
            pbm.erase(0, pbm.find('\n') + 1);
            continue;
        }
        pbm.erase(0, pbm.find_first_of(" \n") + 1);
        ++lines;
    }
    ScannedDoc doc(file);
    int found = 0;
    for (int num : doc.numbers) {
        Object* obj = doc.xref->fetch(num);
        if (!obj->isStream() ||
            !obj->streamGetDict()->dictGet("Filter")->isNameNamed("CCITTFaxDecode"))
            continue;
        ++found;
        EXPECT_EQ(obj->getStream()->getKind(), streamCCITTFax);
        std::string ours = decode(obj->getStream());
        // Without BlackIs1 the decoder gives 0 for black.
        Object* parms = obj->streamGetDict()->dictGet("DecodeParms");
        if (!parms->dictGet("BlackIs1")->getBool())
            for (char& c : ours) c = static_cast<char>(~c);
        // The bits that pad each row to whole bytes are 0 in the bitmap.
        const int columns = parms->dictGet("Columns")->getInt();
        const int rowBytes = (columns + 7) / 8;
        const unsigned char keep = static_cast<unsigned char>(0xFF << (rowBytes * 8 - columns));
        ASSERT_GT(rowBytes, 0);
        for (size_t i = rowBytes - 1; i < ours.size(); i += rowBytes)
            ours[i] = static_cast<char>(ours[i] & keep);
        EXPECT_EQ(ours.size(), pbm.size());
        EXPECT_TRUE(ours == pbm);
    }
    EXPECT_EQ(found, 1);
}

TEST(PopplerStreamTest, CopiesOfADecoderReadIndependently) {
    ScannedDoc doc(fixtures() / "filters.pdf");
    Object* obj = doc.xref->fetch(6);  // Flate with the PNG predictor
    ASSERT_TRUE(obj->isStream());
    const std::string whole = decode(obj->getStream());
    Retained<Stream> a(obj->getStream()->copy(nullptr));
    Retained<Stream> b(obj->getStream()->copy(doc.xref.get()));
    ASSERT_TRUE(a && b);
    EXPECT_EQ(a->getKind(), streamFlate);
    a->reset();
    b->reset();
    std::string ra, rb;
    for (int i = 0; i < 100; ++i) ra += static_cast<char>(a->getChar());
    for (int i = 0; i < 50; ++i) rb += static_cast<char>(b->getChar());
    EXPECT_TRUE(ra == whole.substr(0, 100));
    EXPECT_TRUE(rb == whole.substr(0, 50));
    const std::string wb = decode(b.get()), wa = decode(a.get());
    EXPECT_EQ(wb.size(), whole.size());
    EXPECT_TRUE(wb == whole);
    EXPECT_TRUE(wa == whole);
    // The undecoded data is still the file's window.
    EXPECT_TRUE(obj->getStream()->getUndecodedStream()->isBaseStream());
}

TEST(PopplerStreamTest, PlainFlateStreamsAreDecodedWholeAsQpdfDecodesThem) {
    const fs::path file = fixtures() / "filters.pdf";
    ScannedDoc doc(file);
    // Object number -> whether it is decoded at once: plain Flate, over the
    // file's bytes or over another decoder's; not with a predictor, not
    // another filter, not stored bytes.
    const std::map<int, bool> taken = {{4, true},   {5, true},  {6, false},  {7, false},
                                       {8, false},  {9, false}, {10, false}, {11, false},
                                       {12, false}, {13, true}, {14, false}};
    for (const auto& [num, whole] : taken) {
        SCOPED_TRACE("object " + std::to_string(num));
        Object* obj = doc.xref->fetch(num);
        ASSERT_TRUE(obj->isStream());
        const std::string expected = qpdfFiltered(file, num, false);
        std::vector<unsigned char> room;
        const auto into = [&](size_t bytes, size_t* capacity) {
            room.resize(bytes);
            *capacity = room.size();
            return room.data();
        };
        const int64_t n = obj->getStream()->decodeAll(into, int64_t{1} << 20);
        EXPECT_EQ(n >= 0, whole);
        if (n >= 0) {
            EXPECT_TRUE(std::string(room.begin(), room.begin() + n) == expected);
        }
        // Not within the limit: left to be read as usual.
        if (whole) {
            EXPECT_EQ(obj->getStream()->decodeAll(into, static_cast<int64_t>(expected.size()) - 1),
                      -1);
        }
        // Read as usual afterwards, the stream gives the same bytes.
        EXPECT_TRUE(decode(obj->getStream()) == expected);
    }
}

// The rows a predictor undoes come out undone however many other keys the
// stream's dictionary holds: a cross-reference stream of a long update lists
// a few thousand subsections in its Index, and its rows read with their
// predictor tags in place named the wrong objects.
TEST(PopplerStreamTest, APredictorHoldsBesideALongDictionary) {
    test::TempDir dir;
    std::string rows, plain;
    for (int i = 0; i < 3000; ++i) {
        const std::string row = {static_cast<char>(1), static_cast<char>(i >> 8),
                                 static_cast<char>(i & 0xFF)};
        rows += '\0';  // the row type None
        rows += row;
        plain += row;
    }
    const std::string data = test::zlibDeflated(rows);
    for (int entries : {2, 6000}) {
        SCOPED_TRACE(entries);
        std::string index;
        for (int i = 0; i < entries; ++i) index += std::to_string(i) + " ";
        const std::string file = "1 0 obj <</Index [" + index +
                                 "] /Filter /FlateDecode /DecodeParms "
                                 "<</Predictor 12 /Columns 3>> /Length " +
                                 std::to_string(data.size()) + ">>stream\n" + data +
                                 "\nendstream endobj\n";
        test::writeFile(dir / "x.pdf", file);
        ScannedDoc doc(dir / "x.pdf");
        Object* obj = doc.xref->fetch(1);
        ASSERT_TRUE(obj->isStream());
        const std::string got = decode(obj->getStream());
        EXPECT_EQ(got.size(), plain.size());
        EXPECT_TRUE(got == plain);
    }
}

TEST(PopplerStreamTest, UnknownAndBrokenFiltersReadEmpty) {
    test::TempDir dir;
    test::writeFile(
        dir / "x.pdf",
        "1 0 obj <</Filter /NoSuchDecode /Length 3>>stream\nabc\nendstream endobj\n"
        "2 0 obj <</Filter [/ASCIIHexDecode 5] /Length 3>>stream\n414\nendstream endobj\n"
        "3 0 obj <</Filter /FlateDecode /Length 3>>stream\nabc\nendstream endobj\n");
    ScannedDoc doc(dir / "x.pdf");
    for (int num : {1, 2, 3}) {
        SCOPED_TRACE(num);
        Object* obj = doc.xref->fetch(num);
        ASSERT_TRUE(obj->isStream());
        // Whatever a broken filter gives, reading ends and nothing crashes.
        EXPECT_LE(decode(obj->getStream()).size(), 3u);
    }
    EXPECT_EQ(doc.xref->fetch(1)->getStream()->getKind(), streamMemory);
    EXPECT_EQ(decode(doc.xref->fetch(1)->getStream()), "");
}

}  // namespace
}  // namespace quillon
