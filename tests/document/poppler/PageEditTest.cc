// Page content edits with the engine started (content is decoded through the
// PDF library's filters, the watermark measures with its fonts): appended
// content, image stamps and image pages, text watermarks and the range forms
// of the document, checked in the object model and after an incremental save
// with qpdf, pdftotext and pdftoppm; imported pages draw as their sources.

#include <gtest/gtest.h>

#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include "core/base/GString.h"
#include "core/pdf/Object.h"
#include "core/pdf/Stream.h"
#include "core/pdf/XRef.h"
#include "document/Catalog.h"
#include "document/PDFDoc.h"
#include "document/Page.h"
#include "document/poppler/GlobalParams.h"
#include "support/EditedDoc.h"
#include "support/OpenFileLimit.h"
#include "support/Oracles.h"
#include "support/RecordingViewer.h"
#include "support/TestPdf.h"
#include "support/TestSupport.h"

namespace quillon {
namespace {

namespace fs = std::filesystem;

// A w x h DeviceRGB image stream of one grey level, not yet in any page.
Object* greyImage(XRef* x, int w, int h, unsigned char level) {
    const std::string pixels(static_cast<size_t>(w * h * 3), static_cast<char>(level));
    Object* dict = Object::makeDict(nullptr, false, x);
    dict->dictSet("Subtype", Object::makeName(nullptr, "Image"));
    dict->dictSet("Width", Object::makeInt(nullptr, w));
    dict->dictSet("Height", Object::makeInt(nullptr, h));
    dict->dictSet("ColorSpace", Object::makeName(nullptr, "DeviceRGB"));
    dict->dictSet("BitsPerComponent", Object::makeInt(nullptr, 8));
    Stream* s = x->makeStream(pixels.data(), static_cast<int>(pixels.size()), &dict, streamFlate);
    return s ? Object::makeStream(nullptr, s, false, x) : nullptr;
}

// A one-page document whose page draws `content` (stored as it is).
std::string contentPdf(const std::string& content, const std::string& resources = "<< >>") {
    return test::makePdf({
        "<< /Type /Catalog /Pages 2 0 R >>",
        "<< /Type /Pages /Kids [3 0 R] /Count 1 >>",
        "<< /Type /Page /Parent 2 0 R /MediaBox [0 0 200 100] /Contents 4 0 R /Resources " +
            resources + " >>",
        "<< /Length " + std::to_string(content.size()) + " >>\nstream\n" + content + "\nendstream",
    });
}

std::string decoded(Object* stream) {
    return test::readStreamChars(stream->getStream());
}

unsigned char red(const test::PpmImage& img, int x, int y) {
    return static_cast<unsigned char>(img.pixels[3 * (static_cast<size_t>(y) * img.width + x)]);
}

TEST(PageEditTest, AddedContentWrapsAnOldStreamThatDoesNotSaveTheState) {
    struct Case {
        const char* content;
        bool wrapped;
    };
    const Case cases[] = {{"  q 1 0 0 1 0 0 cm Q", false}, {"BT ET 0 0 1 rg", true}};
    for (const Case& k : cases) {
        SCOPED_TRACE(k.content);
        auto d = test::openEdited(contentPdf(k.content));
        Page* p = d->doc->getPage(1);
        XRef* x = d->doc->getXRef();
        Object* dict = nullptr;
        Stream* s = x->makeStream("0 0 10 10 re f", 14, &dict, streamFlate);
        ASSERT_TRUE(p->addContent(Object::makeStream(nullptr, s, true, x)));
        Object* contents = p->getDict()->dictGet("Contents");
        ASSERT_EQ(contents->arrayLength(), 2);
        EXPECT_EQ(p->getContents(), contents);
        const std::string first = decoded(contents->arrayGet(0));
        if (k.wrapped)
            EXPECT_EQ(first, std::string("q\r") + k.content + " Q");
        else
            EXPECT_EQ(contents->arrayGetNF(0)->getRefNum(), 4);
        EXPECT_EQ(decoded(contents->arrayGet(1)), "0 0 10 10 re f");
        const fs::path out = d->save("out.pdf");
        EXPECT_EQ(test::checkSaved(out, d->original), (std::vector<int>{200}));
        // Only the page changed of the old objects.
        EXPECT_EQ(test::rewrittenOriginals(out, d->original), std::vector<int>{3});
        const test::PpmImage shown = test::pdftoppmPage(out, 1, 72);
        ASSERT_EQ(shown.height, 100);
        EXPECT_EQ(red(shown, 5, 95), 0) << "the square is drawn in black";
    }
}

TEST(PageEditTest, ImageStampTakesAFreeNameAndShowsAtItsPlace) {
    // Im0 and Im1 are taken, by an image and by something else.
    auto d = test::openEdited(test::flatPdf(
        {200}, {"/Resources << /XObject << /Im0 5 0 R /Im1 6 0 R >> /ProcSet [/PDF] >>"}, "",
        {"<< /Type /XObject /Subtype /Form /BBox [0 0 1 1] /Length 0 >>\nstream\n\nendstream",
         "<< /Type /XObject /Subtype /Form /BBox [0 0 1 1] /Length 0 >>\nstream\n\nendstream"}));
    XRef* x = d->doc->getXRef();
    Object* image = greyImage(x, 2, 2, 0x40);
    ASSERT_NE(image, nullptr);
    Page* p = d->doc->getPage(1);
    ASSERT_TRUE(p->addImage(image, 10, 20, 50, 40, "ImageC"));
    Object* xobjects = p->getResourceDict()->dictGet("XObject");
    EXPECT_EQ(xobjects->dictGetNF("Im0")->getRefNum(), 5);
    EXPECT_EQ(xobjects->dictGetNF("Im1")->getRefNum(), 6);
    EXPECT_TRUE(xobjects->dictGet("Im2")->isStream());
    Object* procs = p->getResourceDict()->dictGet("ProcSet");
    ASSERT_EQ(procs->arrayLength(), 2);
    EXPECT_TRUE(procs->arrayGet(1)->isNameNamed("ImageC"));
    // The range form: the same image on the page again, under the next name.
    EXPECT_EQ(d->doc->addImage(1, 2, image, 0, 0, 1, 1, "ImageC"), 0) << "past the last page";
    EXPECT_EQ(d->doc->addImage(1, 1, image, 100, 20, 50, 40, "ImageC"), 1);
    EXPECT_EQ(xobjects->dictGet("Im3"), xobjects->dictGet("Im2"));

    const fs::path out = d->save("out.pdf");
    EXPECT_EQ(test::checkSaved(out, d->original), (std::vector<int>{200}));
    EXPECT_EQ(test::rewrittenOriginals(out, d->original), std::vector<int>{3});
    const test::PpmImage shown = test::pdftoppmPage(out, 1, 72);
    ASSERT_EQ(shown.width, 200);
    // y counts from the top: the stamp covers 20..60 from the bottom.
    EXPECT_EQ(red(shown, 30, 300 - 40), 0x40);
    EXPECT_EQ(red(shown, 130, 300 - 40), 0x40);
    EXPECT_EQ(red(shown, 80, 300 - 40), 0xFF);
    EXPECT_EQ(red(shown, 30, 300 - 80), 0xFF);
}

TEST(PageEditTest, ImagePageIsTheImageScaled) {
    auto d = test::openEdited(test::flatPdf({101}));
    Object* image = greyImage(d->doc->getXRef(), 4, 2, 0x80);
    ASSERT_NE(image, nullptr);
    Catalog* c = d->doc->getCatalog();
    EXPECT_EQ(c->addImagePage(1, image, 0), 0) << "no scale";
    ASSERT_EQ(c->addImagePage(1, image, 25), 1);
    Page* p = c->getPage(1);
    EXPECT_EQ(p->getMediaWidth(), 100);
    EXPECT_EQ(p->getMediaHeight(), 50);
    const fs::path out = d->save("out.pdf");
    EXPECT_EQ(test::checkSaved(out, d->original), (std::vector<int>{100, 101}));
    const test::PpmImage shown = test::pdftoppmPage(out, 1, 72);
    ASSERT_EQ(shown.width, 100);
    EXPECT_EQ(red(shown, 50, 25), 0x80);
}

TEST(PageEditTest, WatermarkTextIsFoundAndLayeredAsAsked) {
    struct Case {
        const char* text;  // in the text encoding (GBK)
        const char* found;
        bool back;
    };
    const Case cases[] = {
        {"DRAFT copy", "DRAFT copy", false},
        {"\xD6\xD0\xCE\xC4", "\xE4\xB8\xAD\xE6\x96\x87", true},
    };
    for (const Case& k : cases) {
        SCOPED_TRACE(k.found);
        // Three graphics states, one of them already named GS103.
        auto d = test::openEdited(
            contentPdf("q 0 0 1 rg 0 0 200 100 re f Q",
                       "<< /ExtGState << /GS1 << >> /GS103 << >> /GS2 << >> >> >>"));
        test::RecordingViewer viewer;
        const GString text(k.text);
        const GString empty("");
        EXPECT_EQ(d->doc->addTextWatermark(1, 1, &empty, 50, 0, 0, false, -1, -1), 0);
        EXPECT_EQ(d->doc->addTextWatermark(0, 1, &text, 50, 0, 0, false, -1, -1), 0);
        ASSERT_EQ(d->doc->addTextWatermark(1, 1, &text, 50, 0, 0, k.back, -1, -1), 1);
        Page* p = d->doc->getPage(1);
        Object* states = p->getResourceDict()->dictGet("ExtGState");
        EXPECT_EQ(states->dictGet("GS104")->dictGet("ca")->getNum(), 0.5);
        Object* contents = p->getDict()->dictGet("Contents");
        ASSERT_EQ(contents->arrayLength(), 2);
        const std::string mark = decoded(contents->arrayGet(k.back ? 0 : 1));
        EXPECT_NE(mark.find("/GS104 gs"), std::string::npos) << mark;
        EXPECT_NE(mark.find("Tj ET Q\r\n"), std::string::npos) << mark;
        const fs::path out = d->save("out.pdf");
        EXPECT_EQ(test::checkSaved(out, d->original), (std::vector<int>{200}));
        EXPECT_EQ(test::rewrittenOriginals(out, d->original), std::vector<int>{3});
        const test::CommandResult t = test::pdftotext(out);
        EXPECT_NE(t.out.find(k.found), std::string::npos) << t.out;
    }
}

// Without the engine no page can measure the text: the range edit must
// not report the watermark as added.
TEST(PageEditTest, AWatermarkNoPageTookIsNoSuccess) {
    auto d = test::openEdited(contentPdf("0 0 1 rg 0 0 200 100 re f"), "doc.pdf", nullptr);
    const GString text("DRAFT");
    EXPECT_EQ(d->doc->addTextWatermark(1, 1, &text, 50, 0, 0, false, -1, -1), 0);
    EXPECT_EQ(d->doc->getPage(1)->getDict()->dictGet("Contents")->isStream(), true);
}

TEST(PageEditTest, WatermarkingMorePagesThanFilesMayBeOpenSucceeds) {
    // Every page gets a content stream of its own, then a gray one in its
    // place: hundreds of streams live until the save.
    const std::vector<int> widths(300, 200);
    auto d = test::openEdited(test::flatPdf(widths));
    // The engine settings stay up for the whole edit, as a viewer keeps
    // them; otherwise each page would set them up anew.
    GlobalParamsRef params;
    const GString text("MANY");
    {
        test::OpenFileLimit limit(200);
        ASSERT_TRUE(limit.ok());
        ASSERT_EQ(d->doc->addTextWatermark(1, 300, &text, 50, 20, 0, false, 10, 10), 1);
        ASSERT_EQ(d->doc->convertToGray(1, 300), 1);
    }
    for (int n : {1, 150, 300})
        EXPECT_TRUE(d->doc->getPage(n)->getDict()->dictGet("Contents")->isStream()) << n;
    const fs::path out = d->save("out.pdf");
    EXPECT_EQ(test::checkSaved(out, d->original), widths);
    EXPECT_NE(test::pdftotext(out, {"-f", "300", "-l", "300"}).out.find("MANY"), std::string::npos);
}

TEST(PageEditTest, CentredWatermarkSpansThePageWidth) {
    auto d = test::openEdited(test::flatPdf({612}, {"/MediaBox [0 0 612 792]"}));
    const GString text("WATERMARK");
    ASSERT_EQ(d->doc->addTextWatermark(1, 1, &text, 100, 0, 0, false, -1, -1), 1);
    const fs::path out = d->save("out.pdf");
    const test::PdftotextWords words = test::pdftotextWords(out, 1);
    ASSERT_EQ(words.words.size(), 1u) << words.run.out;
    const test::BoxedWord& w = words.words[0];
    EXPECT_NEAR(w.xMin, 0, 30);
    EXPECT_NEAR(w.xMax, 612, 30);
    EXPECT_NEAR((w.yMin + w.yMax) / 2, 396, 40);
}

TEST(PageEditTest, ImportedAndCopiedPagesDrawAsTheirSources) {
    const std::string source =
        contentPdf("q 1 0 0 rg 10 10 80 30 re f Q 0 0 1 rg 120 40 50 50 re f");
    auto d = test::openEdited(test::flatPdf({200}));
    auto s = test::openEdited(source, "src.pdf");
    ASSERT_EQ(d->doc->getCatalog()->importPages(s->doc->getCatalog(), 2, 1, 1), 1);
    ASSERT_NE(d->doc->getCatalog()->insertPage(2, 3, 0, 0), nullptr);
    const fs::path out = d->save("out.pdf");
    EXPECT_EQ(test::checkSaved(out, d->original), (std::vector<int>{200, 200, 200}));
    const test::PpmImage want = test::pdftoppmPage(s->file, 1, 72);
    for (int page : {2, 3}) {
        const test::PpmImage got = test::pdftoppmPage(out, page, 72);
        EXPECT_EQ(got.width, want.width);
        EXPECT_TRUE(got.pixels == want.pixels) << "page " << page;
    }
}

}  // namespace
}  // namespace quillon
