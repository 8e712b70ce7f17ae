// The display fonts are matched by whichever render first draws a font that
// its document does not embed. Several render threads reach that point at
// once: the fonts are matched once, every thread waits for the whole set,
// and every page comes out the same.

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <thread>
#include <vector>

#include "document/PdfDocEngine.h"
#include "document/poppler/EngineStartup.h"
#include "document/poppler/GlobalParams.h"
#include "support/RenderedPixels.h"
#include "support/TestPdf.h"
#include "support/TestSupport.h"

namespace quillon {
namespace {

constexpr int kThreads = 4;

std::string helveticaPage() {
    const std::string text = "BT /F1 40 Tf 10 80 Td (Hello) Tj ET";
    return test::makePdf({
        "<< /Type /Catalog /Pages 2 0 R >>",
        "<< /Type /Pages /Kids [3 0 R] /Count 1 >>",
        "<< /Type /Page /Parent 2 0 R /MediaBox [0 0 200 200] /Resources << /Font << /F1 5 0 "
        "R >> >> /Contents 4 0 R >>",
        "<< /Length " + std::to_string(text.size()) + " >>\nstream\n" + text + "\nendstream",
        "<< /Type /Font /Subtype /Type1 /BaseFont /Helvetica >>",
    });
}

TEST(DisplayFontsOnce, ThreadsThatFirstNeedThemShareOneMatch) {
    test::TempDir dir;
    test::writeFile(dir / "doc.pdf", helveticaPage());
    // Every case runs in a process of its own: nothing has matched fonts yet.
    GlobalParamsRef params;
    ASSERT_FALSE(params->displayFontsLoaded());

    std::vector<std::unique_ptr<PdfDocEngine>> engines;
    for (int i = 0; i < kThreads; ++i) {
        engines.push_back(test::loadEngine(dir / "doc.pdf"));
        ASSERT_TRUE(engines.back());
    }
    std::vector<std::unique_ptr<RenderedBitmap>> bitmaps(kThreads);
    std::vector<const DisplayFontParam*> found(kThreads);
    std::vector<std::thread> threads;
    for (int i = 0; i < kThreads; ++i) {
        threads.emplace_back([&, i] {
            // Half of the threads render, half ask for a font by name.
            if (i % 2 == 0)
                bitmaps[i].reset(engines[i]->renderBitmap(1, 100, 0, nullptr, nullptr, nullptr));
            else
                found[i] = params->findDisplayFont("Helvetica");
        });
    }
    for (std::thread& t : threads) t.join();

    EXPECT_TRUE(params->displayFontsLoaded());
    const DisplayFontParam* helvetica = params->findDisplayFont("Helvetica");
    ASSERT_TRUE(helvetica);
    for (int i = 0; i < kThreads; ++i) {
        SCOPED_TRACE(i);
        if (i % 2 == 1) {
            EXPECT_EQ(found[i], helvetica);
            continue;
        }
        ASSERT_TRUE(bitmaps[i]);
        EXPECT_EQ(test::toRgb(*bitmaps[i]).pixels, test::toRgb(*bitmaps[0]).pixels);
    }
    // The text was drawn: some pixel of its line is dark.
    bool dark = false;
    for (int x = 10; x < 150 && !dark; ++x)
        for (int y = 85; y < 125 && !dark; ++y)
            dark = (test::pixelAt(*bitmaps[0], x, y) & 0xFF) < 0x80;
    EXPECT_TRUE(dark);
}

}  // namespace
}  // namespace quillon
