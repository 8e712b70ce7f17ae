// Pictures made into image streams: JPEG files kept as they are in the
// colour space their frame gives (CMYK inverted back only where an Adobe
// segment says it was stored inverted), shown on an image page as pdftoppm
// draws it; JPEG headers that are cut short, empty or of an unusable
// component count refused; other pictures decoded (bounded in size) into
// deflated RGB over white.

#include <gtest/gtest.h>
#include <jpeglib.h>

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <tuple>
#include <vector>

#include "core/pdf/Object.h"
#include "core/pdf/Stream.h"
#include "core/pdf/XRef.h"
#include "document/Catalog.h"
#include "document/ImageStreams.h"
#include "document/PDFDoc.h"
#include "platform/gfx/Picture.h"
#include "support/EditedDoc.h"
#include "support/Oracles.h"
#include "support/TestPdf.h"
#include "support/TestSupport.h"

namespace quillon {
namespace {

namespace fs = std::filesystem;

// How a test JPEG is written: every pixel the same colour.
struct JpegRecipe {
    J_COLOR_SPACE space = JCS_RGB;
    std::vector<unsigned char> pixel{0, 0, 0};
    int width = 16;
    int height = 16;
    // For CMYK: whether libjpeg writes its Adobe segment (it does unless
    // told not to).
    bool adobeMarker = true;
    // Segments written after libjpeg's own: APP14 and comment bytes.
    std::string app14 = {};
    std::string comment = {};
};

// The bytes of a JPEG file made by libjpeg.
std::string writeJpeg(const JpegRecipe& r) {
    jpeg_compress_struct cinfo{};
    jpeg_error_mgr err{};
    cinfo.err = jpeg_std_error(&err);
    jpeg_create_compress(&cinfo);
    unsigned char* buffer = nullptr;
    unsigned long size = 0;
    jpeg_mem_dest(&cinfo, &buffer, &size);
    cinfo.image_width = static_cast<JDIMENSION>(r.width);
    cinfo.image_height = static_cast<JDIMENSION>(r.height);
    cinfo.input_components = static_cast<int>(r.pixel.size());
    cinfo.in_color_space = r.space;
    jpeg_set_defaults(&cinfo);
    jpeg_set_quality(&cinfo, 95, TRUE);
    if (r.space == JCS_CMYK) {
        jpeg_set_colorspace(&cinfo, JCS_CMYK);
        cinfo.write_Adobe_marker = r.adobeMarker ? TRUE : FALSE;
    }
    jpeg_start_compress(&cinfo, TRUE);
    const auto bytesOf = [](const std::string& s) {
        return reinterpret_cast<const JOCTET*>(s.data());
    };
    if (!r.app14.empty())
        jpeg_write_marker(&cinfo, JPEG_APP0 + 14, bytesOf(r.app14),
                          static_cast<unsigned>(r.app14.size()));
    if (!r.comment.empty())
        jpeg_write_marker(&cinfo, JPEG_COM, bytesOf(r.comment),
                          static_cast<unsigned>(r.comment.size()));
    std::vector<unsigned char> row;
    for (int x = 0; x < r.width; ++x) row.insert(row.end(), r.pixel.begin(), r.pixel.end());
    while (cinfo.next_scanline < cinfo.image_height) {
        JSAMPROW rows[] = {row.data()};
        jpeg_write_scanlines(&cinfo, rows, 1);
    }
    jpeg_finish_compress(&cinfo);
    jpeg_destroy_compress(&cinfo);
    std::string out(reinterpret_cast<const char*>(buffer), size);
    std::free(buffer);
    return out;
}

// The offset of the first start-of-frame segment's marker, as the test
// files place it (libjpeg writes SOF0 before the tables of the scan).
size_t frameAt(const std::string& jpeg) {
    const size_t at = jpeg.find("\xFF\xC0");
    EXPECT_NE(at, std::string::npos);
    return at;
}

// An image stream held for the scope of a test.
class Image {
  public:
    explicit Image(Object* made) : p_(made) {}
    ~Image() { Object::dispose(&p_); }
    Image(const Image&) = delete;
    Image& operator=(const Image&) = delete;
    Object* get() const { return p_; }
    Object* dict() const { return p_->streamGetDict(); }
    explicit operator bool() const { return p_ != nullptr; }

  private:
    Object* p_;
};

TEST(ImageStreams, JpegPagesShowTheColoursEncoded) {
    struct Case {
        const char* what;
        JpegRecipe recipe;
        const char* colorSpace;
        bool decode;
        // The page's colour at its centre, each channel within `slack`.
        int rgb[3];
        int slack;
    };
    const Case cases[] = {
        {"gray",
         {.space = JCS_GRAYSCALE, .pixel = {0x40}},
         "DeviceGray",
         false,
         {0x40, 0x40, 0x40},
         6},
        {"rgb", {.space = JCS_RGB, .pixel = {200, 40, 90}}, "DeviceRGB", false, {200, 40, 90}, 10},
        // Stored inverted, as files with the Adobe segment are: full ink
        // as 0, none as 255. The renderer turns ink into screen colours by
        // its own approximation of printing inks, hence the wide slack; a
        // file shown uninverted would be black.
        {"cmyk cyan",
         {.space = JCS_CMYK, .pixel = {0, 255, 255, 255}},
         "DeviceCMYK",
         true,
         {0, 255, 255},
         120},
        {"cmyk magenta",
         {.space = JCS_CMYK, .pixel = {255, 0, 255, 255}},
         "DeviceCMYK",
         true,
         {255, 0, 255},
         120},
    };
    for (const Case& k : cases) {
        SCOPED_TRACE(k.what);
        const std::string jpeg = writeJpeg(k.recipe);
        // The picture decoder reads the file on its own: it agrees on the
        // colour the file holds.
        Picture decoded;
        ASSERT_TRUE(decoded.loadFromBytes(jpeg.data(), jpeg.size(), "JPEG"));
        const uint32_t argb = decoded.pixel(8, 8);
        for (int c = 0; c < 3; ++c)
            EXPECT_NEAR(static_cast<int>((argb >> (16 - 8 * c)) & 0xFF), k.rgb[c], 6) << c;

        auto d = test::openEdited(test::flatPdf({200}));
        Image image(MakeJpegXObject(d->doc->getXRef(), jpeg));
        ASSERT_TRUE(image);
        EXPECT_TRUE(image.dict()->dictGet("Filter")->isNameNamed("DCTDecode"));
        EXPECT_TRUE(image.dict()->dictGet("ColorSpace")->isNameNamed(k.colorSpace));
        EXPECT_EQ(image.dict()->dictGet("Width")->getInt(), 16);
        EXPECT_EQ(image.dict()->dictGet("Height")->getInt(), 16);
        EXPECT_EQ(image.dict()->dictGet("BitsPerComponent")->getInt(), 8);
        EXPECT_EQ(image.dict()->dictGet("Decode")->isArray(), k.decode);
        EXPECT_EQ(test::storedStreamBytes(image.get()), jpeg) << "the file as it is";

        ASSERT_EQ(d->catalog()->addImagePage(1, image.get(), 10), 1);
        const fs::path out = d->save("out.pdf");
        EXPECT_EQ(test::checkSaved(out, d->original), (std::vector<int>{160, 200}));
        const test::PpmImage shown = test::pdftoppmPage(out, 1, 20);
        ASSERT_GT(shown.width, 0) << shown.run.out;
        const size_t centre =
            3 * (static_cast<size_t>(shown.height / 2) * shown.width + shown.width / 2);
        for (int c = 0; c < 3; ++c)
            EXPECT_NEAR(static_cast<unsigned char>(shown.pixels[centre + c]), k.rgb[c], k.slack)
                << c;
    }
}

TEST(ImageStreams, OnlyAnAdobeSegmentInvertsCmyk) {
    // An APP14 segment as the Adobe applications write it: "Adobe", version,
    // two flag words, the colour transform.
    const std::string app14("Adobe\0\x64\0\0\0\0\0", 12);
    const std::vector<unsigned char> cmyk{1, 2, 3, 4};
    struct Case {
        const char* what;
        JpegRecipe recipe;
        bool decode;
    };
    const Case cases[] = {
        {"libjpeg's segment", {.space = JCS_CMYK, .pixel = cmyk}, true},
        {"no segment", {.space = JCS_CMYK, .pixel = cmyk, .adobeMarker = false}, false},
        {"a segment of our own",
         {.space = JCS_CMYK, .pixel = cmyk, .adobeMarker = false, .app14 = app14},
         true},
        {"the name in a comment only",
         {.space = JCS_CMYK, .pixel = cmyk, .adobeMarker = false, .comment = "Adobe"},
         false},
        {"an APP14 of another name",
         {.space = JCS_CMYK, .pixel = cmyk, .adobeMarker = false, .app14 = "Adobf"},
         false},
        {"not CMYK", {.space = JCS_RGB, .pixel = {1, 2, 3}, .app14 = app14}, false},
    };
    auto d = test::openEdited(test::flatPdf({200}));
    for (const Case& k : cases) {
        SCOPED_TRACE(k.what);
        Image image(MakeJpegXObject(d->doc->getXRef(), writeJpeg(k.recipe)));
        ASSERT_TRUE(image);
        Object* decode = image.dict()->dictGet("Decode");
        ASSERT_EQ(decode->isArray(), k.decode);
        if (!k.decode) continue;
        ASSERT_EQ(decode->arrayLength(), 8);
        for (int i = 0; i < 8; ++i) EXPECT_EQ(decode->arrayGet(i)->getNum(), i % 2 == 0 ? 1 : 0);
    }
}

TEST(ImageStreams, JpegHeadersThatCannotBeUsedGiveNothing) {
    const std::string rgb = writeJpeg({.space = JCS_RGB, .pixel = {10, 20, 30}, .height = 8});
    const size_t sof = frameAt(rgb);
    // Bytes of the frame segment: marker (2), length (2), precision (1),
    // height (2), width (2), component count (1).
    const auto patched = [&](size_t offset, std::string bytes) {
        std::string out = rgb;
        out.replace(offset, bytes.size(), bytes);
        return out;
    };
    struct Case {
        const char* what;
        std::string bytes;
        int components;  // what JpegComponents reads
        // The picture decoder still reads it (it skips stray bytes between
        // segments), so MakePictureXObject makes it a bitmap.
        bool decoded = false;
    };
    const Case cases[] = {
        {"garbage", "this is no picture at all", 0},
        {"nothing", "", 0},
        {"only the start marker", "\xFF\xD8", 0},
        {"two components", patched(sof + 9, std::string("\x02", 1)), 2},
        {"five components", patched(sof + 9, std::string("\x05", 1)), 0},
        {"height 0", patched(sof + 5, std::string("\0\0", 2)), 0},
        {"width 0", patched(sof + 7, std::string("\0\0", 2)), 0},
        {"a frame length too small", patched(sof + 2, std::string("\0\x07", 2)), 0},
        {"a segment before the frame running past the end",
         patched(2, std::string("\xFF\xE0\xFF\xFF", 4)), 0},
        {"a segment length below 2", patched(2, std::string("\xFF\xE0\0\x01", 4)), 0, true},
        {"no marker after the start", patched(2, std::string("\0\xE0", 2)), 0, true},
        {"the scan before any frame", patched(2, std::string("\xFF\xDA", 2)), 0},
    };
    auto d = test::openEdited(test::flatPdf({200}));
    XRef* xref = d->doc->getXRef();
    for (const Case& k : cases) {
        SCOPED_TRACE(k.what);
        EXPECT_EQ(JpegComponents(k.bytes), k.components);
        EXPECT_EQ(Image(MakeJpegXObject(xref, k.bytes)).get(), nullptr);
        EXPECT_EQ(static_cast<bool>(Image(MakePictureXObject(xref, k.bytes))), k.decoded);
    }
    // Cut anywhere inside the headers up to the end of the frame segment,
    // the file holds no frame; from there on it does.
    const size_t frameEnd = sof + 2 +
                            ((static_cast<unsigned char>(rgb[sof + 2]) << 8) |
                             static_cast<unsigned char>(rgb[sof + 3]));
    for (size_t n = 0; n <= frameEnd + 8; ++n) {
        SCOPED_TRACE(n);
        // A copy of its own, so that a read past the cut reads past the
        // allocation.
        const std::string cut = rgb.substr(0, n);
        EXPECT_EQ(JpegComponents(cut), n < frameEnd ? 0 : 3);
    }
    Image whole(MakeJpegXObject(xref, rgb));
    ASSERT_TRUE(whole);
    EXPECT_EQ(whole.dict()->dictGet("Width")->getInt(), 16);
    EXPECT_EQ(whole.dict()->dictGet("Height")->getInt(), 8);
}

// The bytes of a PNG file of the picture.
std::string png(const Picture& picture) {
    std::string out;
    EXPECT_TRUE(picture.encodePng(&out));
    return out;
}

TEST(ImageStreams, OtherPicturesBecomeDeflatedRgbOverWhite) {
    // 3 x 2: opaque red, green, blue; opaque black, transparent, half
    // transparent black.
    Picture six(3, 2);
    const uint32_t pixels[] = {0xFFFF0000, 0xFF00FF00, 0xFF0000FF,
                               0xFF000000, 0x00000000, 0x80000000};
    for (int i = 0; i < 6; ++i) six.setPixel(i % 3, i / 3, pixels[i]);
    const std::string sixRgb("\xFF\0\0\0\xFF\0\0\0\xFF\0\0\0\xFF\xFF\xFF\x7F\x7F\x7F", 18);
    // One red pixel (a palette of red and black, the pixel of index 0).
    const std::string gif(
        "GIF89a\x01\0\x01\0\x80\0\0\xFF\0\0\0\0\0,\0\0\0\0\x01\0\x01\0\0\x02\x02\x44\x01\0;", 35);
    struct Case {
        const char* what;
        std::string bytes;
        int width;
        int height;
        std::string rgb;
    };
    const Case cases[] = {
        {"PNG", png(six), 3, 2, sixRgb},
        {"GIF", gif, 1, 1, std::string("\xFF\0\0", 3)},
    };
    auto d = test::openEdited(test::flatPdf({200}));
    for (const Case& k : cases) {
        SCOPED_TRACE(k.what);
        Image image(MakePictureXObject(d->doc->getXRef(), k.bytes));
        ASSERT_TRUE(image);
        EXPECT_TRUE(image.dict()->dictGet("Subtype")->isNameNamed("Image"));
        EXPECT_TRUE(image.dict()->dictGet("Filter")->isNameNamed("FlateDecode"));
        EXPECT_TRUE(image.dict()->dictGet("ColorSpace")->isNameNamed("DeviceRGB"));
        EXPECT_EQ(image.dict()->dictGet("Width")->getInt(), k.width);
        EXPECT_EQ(image.dict()->dictGet("Height")->getInt(), k.height);
        EXPECT_EQ(image.dict()->dictGet("BitsPerComponent")->getInt(), 8);
        EXPECT_EQ(test::readStream(image.get()->getStream()), k.rgb);
    }
    EXPECT_EQ(Image(MakeBitmapXObject(d->doc->getXRef(), Picture())).get(), nullptr);
}

TEST(ImageStreams, PicturesLargerThanTheBoundAreNotDecoded) {
    auto d = test::openEdited(test::flatPdf({200}));
    for (const auto& [width, height, made] :
         {std::tuple{kMaxImageSide, 1, true}, std::tuple{kMaxImageSide + 1, 1, false},
          std::tuple{1, kMaxImageSide + 1, false}}) {
        SCOPED_TRACE(testing::Message() << width << " x " << height);
        Image image(MakePictureXObject(d->doc->getXRef(), png(Picture(width, height))));
        EXPECT_EQ(static_cast<bool>(image), made);
    }
}

}  // namespace
}  // namespace quillon
