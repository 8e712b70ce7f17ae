// The library's image decoders on our streams: the image filters, which the
// file layer leaves undecoded (their streams read as empty there), decode
// through decodeWithImageFilters to what qpdf gives (or to the bitmap a CCITT
// image was made from), their kinds map to our numbers, the data leaves the
// document's own stream where it was, and the stages are bounded as ours.

#include <gtest/gtest.h>

#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include "core/pdf/DecodeLimits.h"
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
        EXPECT_FALSE(Stream::canDecode(obj->streamGetDict()));
        EXPECT_EQ(decode(obj->getStream()), "");
        Retained<Stream> image(decodeWithImageFilters(obj->getStream()));
        ASSERT_TRUE(image);
        EXPECT_EQ(image->getKind(), streamDCT);
        const std::string ours = decode(image.get());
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
        EXPECT_EQ(decode(obj->getStream()), "");
        Retained<Stream> image(decodeWithImageFilters(obj->getStream()));
        ASSERT_TRUE(image);
        EXPECT_EQ(image->getKind(), streamCCITTFax);
        std::string ours = decode(image.get());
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

TEST(PopplerStreamTest, ImageStagesStackOnOursAndAreBounded) {
    // A JPEG stored in hexadecimal: our stage reads the hex, the library's
    // the JPEG; a copy reads the same pixels while the first is half read.
    const fs::path file = fixtures() / "dct.pdf";
    if (!fs::exists(file)) GTEST_SKIP() << "img2pdf or pdftoppm missing";
    const std::string jpeg = test::readFile(fixtures() / "page.jpg");
    std::string hex;
    static const char kHex[] = "0123456789abcdef";
    for (unsigned char c : jpeg) {
        hex += kHex[c >> 4];
        hex += kHex[c & 15];
    }
    hex += '>';
    test::TempDir dir;
    test::writeFile(dir / "x.pdf",
                    "1 0 obj " +
                        test::streamObject("/Type /XObject /Subtype /Image /Width 170 "
                                           "/Height 220 /ColorSpace /DeviceRGB "
                                           "/BitsPerComponent 8 /Filter [/AHx /DCT]",
                                           hex) +
                        " endobj\n");
    ScannedDoc doc(dir / "x.pdf");
    Object* obj = doc.xref->fetch(1);
    ASSERT_TRUE(obj->isStream());
    Retained<Stream> image(decodeWithImageFilters(obj->getStream()));
    ASSERT_TRUE(image);
    EXPECT_EQ(image->getKind(), streamDCT);
    EXPECT_EQ(image->getNextStream()->getKind(), streamASCIIHex);
    const std::string pixels = decode(image.get());
    EXPECT_EQ(pixels.size(), 170u * 220u * 3u);
    image->reset();
    for (int i = 0; i < 1000; ++i) image->getChar();
    Retained<Stream> copy(image->copy(nullptr));
    ASSERT_TRUE(copy);
    EXPECT_TRUE(decode(copy.get()) == pixels);
    EXPECT_FALSE(image->overBound());

    // The same pixels under a bound lower than they are: cut there, and said.
    const DecodeLimits saved = decodeLimits();
    DecodeLimits low;
    low.maxStreamBytes = 100000;
    setDecodeLimits(low);
    const std::string cut = decode(image.get());
    const bool over = image->overBound();
    setDecodeLimits(saved);
    EXPECT_EQ(cut.size(), 100000u);
    EXPECT_TRUE(cut == pixels.substr(0, 100000));
    EXPECT_TRUE(over);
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

}  // namespace
}  // namespace quillon
