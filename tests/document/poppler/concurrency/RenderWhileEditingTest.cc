// Rendering on one thread while another edits the document and a third builds
// its update image: the render thread's hand-over to the PDF library and the
// image build read the document under its lock, and every edit takes that
// lock, so nothing races (this suite also runs under ThreadSanitizer).

#include <gtest/gtest.h>

#include <atomic>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include "core/base/GString.h"
#include "core/pdf/Object.h"
#include "core/pdf/XRef.h"
#include "core/pdf/edit/CMemWriter.h"
#include "document/PDFDoc.h"
#include "document/Page.h"
#include "document/PdfDocEngine.h"
#include "document/poppler/EngineStartup.h"
#include "support/RenderedPixels.h"
#include "support/TestPdf.h"
#include "support/TestSupport.h"

namespace quillon {
namespace {

constexpr int kEditedPages = 3;
constexpr int kEdits = 40;

std::string stream(const std::string& data) {
    return "<< /Length " + std::to_string(data.size()) + " >>\nstream\n" + data + "\nendstream";
}

// Three pages sharing one font and one resource dictionary, each a square
// and a line of text.
std::string sharedFontDocument() {
    std::vector<std::string> objs = {
        "<< /Type /Catalog /Pages 2 0 R >>",
        "<< /Type /Pages /Kids [4 0 R 6 0 R 8 0 R] /Count 3 /MediaBox [0 0 200 200] "
        "/Resources 3 0 R >>",
        "<< /Font << /F1 10 0 R >> >>",
    };
    for (int p = 0; p < kEditedPages; ++p) {
        objs.push_back("<< /Type /Page /Parent 2 0 R /Contents " + std::to_string(5 + 2 * p) +
                       " 0 R >>");
        objs.push_back(stream("0 0 0 rg 20 20 60 60 re f BT /F1 12 Tf 20 150 Td (Page " +
                              std::to_string(p + 1) + ") Tj ET"));
    }
    objs.push_back("<< /Type /Font /Subtype /Type1 /BaseFont /Helvetica >>");
    return test::makePdf(objs);
}

// The square's colour for an edit round.
std::string colourOf(int round) {
    return round % 2 ? "1 0 0" : "0 0 1";
}

TEST(RenderWhileEditing, RendersStayWholeAndTheLastEditShows) {
    test::TempDir dir;
    test::writeFile(dir / "doc.pdf", sharedFontDocument());
    std::unique_ptr<PdfDocEngine> engine = test::loadEngine(dir / "doc.pdf");
    ASSERT_TRUE(engine);
    PDFDoc* doc = engine->getDoc();
    XRef* xref = doc->getXRef();
    ASSERT_EQ(doc->getNumPages(), kEditedPages);

    std::atomic<bool> editing{true};
    std::atomic<int> renders{0}, images{0}, failures{0};
    std::thread renderer([&] {
        while (editing.load() || renders.load() < kEditedPages) {
            for (int p = 1; p <= kEditedPages; ++p) {
                std::unique_ptr<RenderedBitmap> bmp(
                    engine->renderBitmap(p, 50, 0, nullptr, nullptr, nullptr));
                if (!bmp || bmp->getWidth() != 100) ++failures;
                ++renders;
            }
        }
    });
    // At least one image, even when a busy machine keeps this thread waiting
    // until every edit is done.
    std::thread imageBuilder([&] {
        do {
            CMemWriter image;
            if (!xref->writeUpdateImage(&image)) ++failures;
            ++images;
        } while (editing.load());
    });

    for (int round = 0; round < kEdits; ++round) {
        Page* page = doc->getPage(round % kEditedPages + 1);
        // New contents: a stream registered as a new object, then the page
        // pointed at it, under the page's lock as every page edit is.
        const std::string content = colourOf(round) + " rg 20 20 60 60 re f";
        Stream* s = xref->makeStream(content.data(), static_cast<int>(content.size()), nullptr, 0);
        ASSERT_TRUE(s);
        Object* stm = Object::makeStream(nullptr, s, true, xref);
        {
            std::lock_guard<Page> hold(*page);
            page->getDict()->dictSet("Contents",
                                     Object::makeRef(nullptr, stm->getObjNum(), 0, xref));
        }
        // A page ID, an entry in a resource dictionary all pages share, and
        // the document information.
        const std::string id = "page id " + std::to_string(round);
        const GString text(id.c_str());
        page->setPageID(&text);
        Object* resources = xref->fetch(3);
        resources->dictSet("Edit", Object::makeInt(nullptr, round));
        const std::u16string title =
            u"Title " + std::u16string(1, static_cast<char16_t>('A' + round % 26));
        doc->getDocInfo()->setString("Title", title.c_str());
    }
    editing = false;
    renderer.join();
    imageBuilder.join();
    EXPECT_EQ(failures.load(), 0);
    EXPECT_GT(renders.load(), 0);
    EXPECT_GT(images.load(), 0);

    // Each page shows the colour of its last edit.
    for (int p = 1; p <= kEditedPages; ++p) {
        SCOPED_TRACE(p);
        int last = -1;
        for (int round = 0; round < kEdits; ++round)
            if (round % kEditedPages + 1 == p) last = round;
        std::unique_ptr<RenderedBitmap> bmp(
            engine->renderBitmap(p, 100, 0, nullptr, nullptr, nullptr));
        ASSERT_TRUE(bmp);
        EXPECT_EQ(test::pixelAt(*bmp, 50, 150), last % 2 ? 0xFF0000u : 0x0000FFu);
    }
}

}  // namespace
}  // namespace quillon
