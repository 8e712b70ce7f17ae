// Page content edits with the engine started (content is decoded through the
// PDF library's filters, the watermark measures with its fonts): appended
// content and what keeps old content that leaves something open from
// reaching it, image stamps and image pages, text watermarks and the range forms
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

// Old content that leaves the state as it found it is followed at once; other
// content stays as it is, between a stream that saves and one that restores.
TEST(PageEditTest, AddedContentWrapsOldContentThatLeavesTheStateChanged) {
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
        ASSERT_EQ(contents->arrayLength(), k.wrapped ? 4 : 2);
        EXPECT_EQ(p->getContents(), contents);
        // The old stream itself is kept, never rewritten.
        const int old = k.wrapped ? 1 : 0;
        EXPECT_EQ(contents->arrayGetNF(old)->getRefNum(), 4);
        if (k.wrapped) {
            EXPECT_EQ(decoded(contents->arrayGet(0)), "q\n");
            EXPECT_EQ(decoded(contents->arrayGet(2)), "\n\nQ\n");
        }
        EXPECT_EQ(decoded(contents->arrayGet(contents->arrayLength() - 1)), "0 0 10 10 re f");
        const fs::path out = d->save("out.pdf");
        EXPECT_EQ(test::checkSaved(out, d->original), (std::vector<int>{200}));
        // Only the page changed of the old objects.
        EXPECT_EQ(test::rewrittenOriginals(out, d->original), std::vector<int>{3});
        const test::PpmImage shown = test::pdftoppmPage(out, 1, 72);
        ASSERT_EQ(shown.height, 100);
        EXPECT_EQ(red(shown, 5, 95), 0) << "the square is drawn in black";
    }
}

// Old content that moves the origin outside any save and then leaves
// something open that would swallow a plain "Q" (a comment without end of
// line, an unclosed array or string) or restores more than it saved: two
// image stamps after it still show where they were put, the old square where
// it was, and the saved file reads clean, though the original does not
// always. The second stamp needs no second wrap.
TEST(PageEditTest, StampsAfterContentThatLeavesSomethingOpenShowInPlace) {
    const std::string square = "1 0 0 1 100 0 cm 1 0 0 rg 0 0 20 20 re f";
    struct Case {
        const char* name;
        std::string content;
    };
    const Case cases[] = {
        {"comment without end of line", square + " % no end of line"},
        {"unclosed array", square + " [1 2"},
        {"unclosed string", square + " (open \\"},
        {"inline image dictionary without its data", square + " BI /W 2 /H 2"},
        {"restores more than saved", "Q Q " + square},
    };
    for (const Case& k : cases) {
        SCOPED_TRACE(k.name);
        auto d = test::openEdited(contentPdf(k.content));
        Object* image = greyImage(d->doc->getXRef(), 2, 2, 0x40);
        ASSERT_NE(image, nullptr);
        ASSERT_EQ(d->doc->addImage(1, 1, image, 10, 30, 20, 20, "ImageC"), 1);
        ASSERT_EQ(d->doc->addImage(1, 1, image, 40, 30, 20, 20, "ImageC"), 1);
        Object* contents = d->doc->getPage(1)->getDict()->dictGet("Contents");
        ASSERT_EQ(contents->arrayLength(), 5);
        EXPECT_EQ(contents->arrayGetNF(1)->getRefNum(), 4);
        const fs::path out = d->save("out.pdf");
        EXPECT_EQ(test::checkSaved(out, d->original), (std::vector<int>{200}));
        const test::PpmImage shown = test::pdftoppmPage(out, 1, 72);
        ASSERT_EQ(shown.height, 100);
        // Rows from the top: the square covers 80..100, the stamps 50..70.
        EXPECT_EQ(red(shown, 110, 90), 0xFF) << "the old square";
        EXPECT_EQ(red(shown, 20, 60), 0x40) << "the first stamp";
        EXPECT_EQ(red(shown, 50, 60), 0x40) << "the second stamp";
        EXPECT_EQ(red(shown, 125, 60), 0xFF) << "no stamp moved by the old matrix";
        EXPECT_EQ(red(shown, 5, 90), 0xFF) << "no square left at the origin";
    }
}

// Content put underneath leaves nothing open for the old content over it.
TEST(PageEditTest, ContentAddedUnderneathDoesNotReachTheOldContent) {
    auto d = test::openEdited(contentPdf("0 0 20 20 re f"));
    XRef* x = d->doc->getXRef();
    const std::string under = "0 0 1 rg 150 0 20 20 re f";
    Object* dict = nullptr;
    Stream* s = x->makeStream(under.data(), static_cast<int>(under.size()), &dict, streamFlate);
    Page* p = d->doc->getPage(1);
    ASSERT_TRUE(p->addContent(Object::makeStream(nullptr, s, true, x), true));
    EXPECT_EQ(p->getDict()->dictGet("Contents")->arrayLength(), 4);
    const fs::path out = d->save("out.pdf");
    EXPECT_EQ(test::checkSaved(out, d->original), (std::vector<int>{200}));
    const test::PpmImage shown = test::pdftoppmPage(out, 1, 72);
    ASSERT_EQ(shown.height, 100);
    EXPECT_EQ(red(shown, 160, 90), 0) << "the blue square underneath";
    EXPECT_EQ(red(shown, 10, 90), 0) << "the old square";
    EXPECT_EQ(static_cast<unsigned char>(shown.pixels[3 * (90 * 200 + 10) + 2]), 0)
        << "the old square stays black, not blue";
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
