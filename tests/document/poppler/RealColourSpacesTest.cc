// The colour spaces real files use beyond the device ones (ICC-based,
// separations and DeviceN with calculator and sampled tint transforms),
// shadings (by "sh" and through a shading pattern) and annotations drawn from
// their colour entries, made by tests/fixtures/make_color_fixtures.py. Their
// streams reach the PDF library decoded and with their dictionaries (qpdf's
// decoding), its colour spaces and image reader (what printing a seal picture
// reads) give the colours pdftoppm draws, and after the gray edit pdftoppm
// draws every pixel with R = G = B, at the luminance of the pixel it drew
// before, in an update qpdf finds sound.

// Poppler's Object.h must come first: it pulls in Array, Dict and Stream.
// clang-format off
#include <Object.h>
#include <GfxState.h>
#include <Page.h>
// clang-format on

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include "core/pdf/Object.h"
#include "core/pdf/Stream.h"
#include "core/pdf/XRef.h"
#include "document/PDFDoc.h"
#include "document/Page.h"
#include "document/poppler/GfxResources.h"
#include "document/poppler/ImageStream.h"
#include "document/poppler/PopplerStreams.h"
#include "support/EditedDoc.h"
#include "support/Oracles.h"
#include "support/TestPdf.h"
#include "support/TestSupport.h"
#include "support/XRefDoc.h"

namespace quillon {
namespace {

using test::firstColouredPixel;

namespace fs = std::filesystem;

// The folder with the colour fixtures, made once; empty when the script
// failed.
const fs::path& colourFixtures() {
    static test::TempDir holder;
    static const fs::path dir = [] {
        const test::CommandResult r = test::runCommand(
            {"python3", (test::sourceDir() / "tests/fixtures/make_color_fixtures.py").string(),
             holder.path().string()});
        EXPECT_EQ(r.exitCode, 0) << r.err;
        return r.exitCode == 0 ? holder.path() : fs::path();
    }();
    return dir;
}

unsigned char at(const test::PpmImage& img, size_t i) {
    return static_cast<unsigned char>(img.pixels[i]);
}

// The first pixel of gray whose level is further than tolerance from the
// luminance (0.3 R + 0.59 G + 0.11 B, the library's gray of an RGB colour)
// of the same pixel of colour, as text; empty when none.
std::string firstPixelOffLuminance(const test::PpmImage& colour, const test::PpmImage& gray,
                                   int tolerance) {
    if (colour.pixels.size() != gray.pixels.size()) return "sizes differ";
    for (size_t i = 0; i + 2 < colour.pixels.size(); i += 3) {
        const double luminance =
            0.3 * at(colour, i) + 0.59 * at(colour, i + 1) + 0.11 * at(colour, i + 2);
        if (std::abs(at(gray, i) - luminance) > tolerance)
            return std::to_string(i / 3 % colour.width) + "," +
                   std::to_string(i / 3 / colour.width) + ": " + std::to_string(at(gray, i)) +
                   " for " + std::to_string(luminance);
    }
    return {};
}

// Everything a library stream gives from its start.
std::string libraryBytes(::Stream* s) {
    std::string out;
    s->reset();
    for (int c; (c = s->getChar()) != EOF;) out += static_cast<char>(c);
    return out;
}

TEST(RealColourSpacesTest, StreamsReachTheLibraryDecodedWithTheirDictionaries) {
    ASSERT_FALSE(colourFixtures().empty());
    struct Case {
        const char* file;
        int num;
        const char* key;  // an entry the library's parser reads
    };
    const Case cases[] = {
        {"icc.pdf", 5, "N"},                  // a deflated ICC profile
        {"separation.pdf", 6, "Range"},       // a calculator function
        {"sampled.pdf", 5, "BitsPerSample"},  // a deflated sampled function
    };
    for (const Case& k : cases) {
        SCOPED_TRACE(k.file);
        const fs::path file = colourFixtures() / k.file;
        test::XRefDoc doc(file);
        ::Object lib = toLibraryObject(doc.obj(k.num));
        ASSERT_TRUE(lib.isStream());
        ::Dict* dict = lib.streamGetDict();
        EXPECT_FALSE(dict->lookup(k.key).isNull());
        // The bytes are decoded already: nothing may decode them again.
        EXPECT_TRUE(dict->lookup("Filter").isNull());
        EXPECT_TRUE(dict->lookup("Length").isNull());
        const test::CommandResult qpdf =
            test::qpdfShowObject(file, k.num, {"--filtered-stream-data"});
        ASSERT_EQ(qpdf.exitCode, 0) << qpdf.err;
        EXPECT_EQ(libraryBytes(lib.getStream()), qpdf.out);
    }
}

// Pixel (x, y) of img, 0..255 a component.
std::vector<int> pixelAt(const test::PpmImage& img, int x, int y) {
    const size_t i = 3 * (static_cast<size_t>(y) * img.width + x);
    return {at(img, i), at(img, i + 1), at(img, i + 2)};
}

bool near(const std::vector<int>& a, const std::vector<int>& b, int tolerance) {
    for (size_t i = 0; i < a.size() && i < b.size(); ++i)
        if (std::abs(a[i] - b[i]) > tolerance) return false;
    return a.size() == b.size();
}

std::string text(const std::vector<int>& rgb) {
    std::string out;
    for (int v : rgb) out += std::to_string(v) + " ";
    return out;
}

TEST(RealColourSpacesTest, ColoursAreThoseTheLibraryDraws) {
    ASSERT_FALSE(colourFixtures().empty());
    struct Case {
        const char* file;
        const char* space;  // in the page's colour space resources
        std::vector<double> components;
        int x, y;  // a pixel the page fills with that colour
    };
    const Case cases[] = {
        {"icc.pdf", "CS0", {0.2, 0.5, 0.8}, 50, 25},
        {"separation.pdf", "Sp", {1}, 50, 50},
        {"separation.pdf", "Dn", {1, 0.5}, 125, 25},
        {"sampled.pdf", "Dn", {1, 0}, 50, 50},
    };
    for (const Case& k : cases) {
        SCOPED_TRACE(std::string(k.file) + " " + k.space);
        const fs::path file = colourFixtures() / k.file;
        test::XRefDoc doc(file);
        Object* resources = doc.obj(3)->dictGet("Resources");
        ::Object lib = toLibraryObject(resources->dictGet("ColorSpace")->dictGet(k.space));
        const ::PDFRectangle box(0, 0, 1, 1);
        ::GfxState state(72.0, 72.0, &box, 0, true);
        std::unique_ptr<::GfxColorSpace> space(
            ::GfxColorSpace::parse(nullptr, &lib, nullptr, &state));
        ASSERT_NE(space, nullptr);
        ASSERT_EQ(space->getNComps(), static_cast<int>(k.components.size()));
        ::GfxColor colour;
        for (size_t i = 0; i < k.components.size(); ++i) colour.c[i] = ::dblToCol(k.components[i]);
        ::GfxRGB rgb;
        space->getRGB(&colour, &rgb);
        const std::vector<int> ours = {static_cast<int>(::colToByte(rgb.r)),
                                       static_cast<int>(::colToByte(rgb.g)),
                                       static_cast<int>(::colToByte(rgb.b))};
        const std::vector<int> drawn = pixelAt(test::pdftoppmPage(file, 1, 72), k.x, k.y);
        EXPECT_TRUE(near(ours, drawn, 1)) << text(ours) << "against " << text(drawn);
    }
}

// Printing a seal picture reads it through the same image reader.
TEST(RealColourSpacesTest, IccImageReadsAsTheLibraryDrawsIt) {
    ASSERT_FALSE(colourFixtures().empty());
    const fs::path file = colourFixtures() / "icc.pdf";
    test::XRefDoc doc(file);
    std::unique_ptr<ImageStream> image(makeImageStream(doc.obj(6)->getStream(), nullptr));
    ASSERT_NE(image, nullptr);
    const test::PpmImage drawn = test::pdftoppmPage(file, 1, 72);
    ASSERT_EQ(drawn.width, 200);
    // The 4 x 2 picture fills the right half: a block of 25 x 50 a pixel.
    std::vector<unsigned char> row(3 * 4);
    for (int y = 0; y < 2; ++y) {
        ASSERT_TRUE(image->getRGBLine(row.data()));
        for (int x = 0; x < 4; ++x) {
            SCOPED_TRACE("pixel " + std::to_string(x) + "," + std::to_string(y));
            const std::vector<int> ours = {row[3 * x], row[3 * x + 1], row[3 * x + 2]};
            const std::vector<int> shown = pixelAt(drawn, 100 + 25 * x + 12, 50 * y + 25);
            EXPECT_TRUE(near(ours, shown, 1)) << text(ours) << "against " << text(shown);
        }
    }
}

TEST(RealColourSpacesTest, GrayPageShowsTheLuminanceOfTheColouredOne) {
    ASSERT_FALSE(colourFixtures().empty());
    struct Case {
        const char* file;
        // How far a gray level may be from the luminance: the library grays a
        // CMYK colour by its own formula, not through the RGB it draws, and a
        // gray shading reads its levels back from samples.
        int tolerance;
    };
    const Case cases[] = {
        {"icc.pdf", 2},      {"icc-inline.pdf", 2}, {"separation.pdf", 16}, {"sampled.pdf", 2},
        {"shadings.pdf", 2}, {"mesh.pdf", 3},       {"tiling.pdf", 2},      {"annots.pdf", 3},
    };
    for (const Case& k : cases) {
        SCOPED_TRACE(k.file);
        auto d = test::openEdited(test::readFile(colourFixtures() / k.file));
        const test::PpmImage before = test::pdftoppmPage(d->file, 1, 72);
        ASSERT_EQ(before.width, 200);
        ASSERT_NE(firstColouredPixel(before), "") << "the fixture shows colour";
        EXPECT_EQ(d->doc->convertToGray(1, 1), 1);
        const fs::path out = d->save("out.pdf");
        EXPECT_TRUE(test::qpdfChecksClean(out));
        const test::PpmImage shown = test::pdftoppmPage(out, 1, 72);
        ASSERT_EQ(shown.width, 200);
        EXPECT_EQ(firstColouredPixel(shown), "");
        EXPECT_EQ(firstPixelOffLuminance(before, shown, k.tolerance), "");
    }
}

TEST(RealColourSpacesTest, ShadingSharedByNamesAndAPatternIsGrayedOnce) {
    const std::string shading =
        "<< /ShadingType 2 /ColorSpace /DeviceRGB /Coords [0 0 200 0] /Function << /FunctionType 2 "
        "/Domain [0 1] /C0 [1 0 0] /C1 [0 0 1] /N 1 >> >>";
    const std::string content =
        "q 0 0 100 100 re W n /A sh Q q 100 0 50 100 re W n /B sh Q "
        "/Pattern cs /P scn 150 0 50 100 re f";
    auto d = test::openEdited(test::makePdf({
        "<< /Type /Catalog /Pages 2 0 R >>",
        "<< /Type /Pages /Kids [3 0 R] /Count 1 >>",
        "<< /Type /Page /Parent 2 0 R /MediaBox [0 0 200 100] /Contents 4 0 R /Resources << "
        "/Shading << /A 5 0 R /B 5 0 R >> /Pattern << /P << /PatternType 2 /Shading 5 0 R >> >> "
        ">> >>",
        "<< /Length " + std::to_string(content.size()) + " >>\nstream\n" + content + "\nendstream",
        shading,
    }));
    EXPECT_EQ(d->doc->convertToGray(1, 1), 1);
    Object* resources = d->doc->getPage(1)->getResourceDict();
    Object* gray = resources->dictGet("Shading")->dictGet("A");
    ASSERT_TRUE(gray->isDict());
    EXPECT_TRUE(gray->dictGet("ColorSpace")->isNameNamed("DeviceGray"));
    EXPECT_EQ(resources->dictGet("Shading")->dictGet("B"), gray);
    EXPECT_EQ(resources->dictGet("Pattern")->dictGet("P")->dictGet("Shading"), gray);
    const fs::path out = d->save("out.pdf");
    EXPECT_TRUE(test::qpdfChecksClean(out));
    EXPECT_EQ(firstColouredPixel(test::pdftoppmPage(out, 1, 72)), "");
    // The page (its resources are its own), the gray shading, its function
    // and the information dictionary; the content stays as it was.
    EXPECT_EQ(test::qpdfObjectsFrom(out, static_cast<int64_t>(d->original.size())),
              (std::vector<int>{3, 6, 7, 8}));
}

}  // namespace
}  // namespace quillon
