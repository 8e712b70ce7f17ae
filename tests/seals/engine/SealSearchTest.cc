// The seal object over the rendering engine: seal positions found by
// searching the pages' text (and seals placed and moved onto them), and a
// sealed form whose field appearances the engine draws anew at every open.
// The seal library itself needs no engine; these are its meetings with one.

#include <gtest/gtest.h>

#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include "core/settings/TResManager.h"
#include "document/Annot.h"
#include "document/Annots.h"
#include "document/PDFDoc.h"
#include "document/Page.h"
#include "seals/SealDocFixture.h"
#include "seals/SealedDocFixture.h"
#include "seals/record/SealTexts.h"
#include "support/FormFixtures.h"
#include "support/Oracles.h"

namespace quillon {
namespace {

namespace fs = std::filesystem;
using Check = TSignature::SealCheck;
using Positions = std::vector<std::string>;

class SealSearchTest : public test::SealedDocTest {
  protected:
    SealSearchTest() : d_(test::openEdited(test::fivePagePdf())) {}

    Annot* lastAnnot(int page) {
        Annots* annots = d_->doc->getPage(page)->getAnnots();
        return annots->getAnnot(annots->getNumAnnots() - 1);
    }

    std::unique_ptr<test::EditedDoc> d_;
};

// The centre of a word SEAL found on page `page` at (x, y), roughly: the
// word is about 31 points wide in 12-point Helvetica.
void expectWordCentre(const std::string& entry, const test::WordAt& word) {
    int page = 0;
    double x = 0, y = 0;
    ASSERT_TRUE(TSignature::ParseSealPosition(entry, &page, &x, &y)) << entry;
    EXPECT_EQ(page, word.page) << entry;
    EXPECT_NEAR(x, word.x + 15.3, 1.5) << entry;
    EXPECT_NEAR(y, word.y + 3.5, 3) << entry;
}

TEST_F(SealSearchTest, SearchesGiveTheCentresOfTheHitsInTheirOrder) {
    const auto& w = test::sealWords();  // p1 top, p1 bottom, p2, p3
    struct Case {
        const char16_t* text;
        int mode, first;
        int result;
        std::vector<test::WordAt> hits;
    };
    const Case cases[] = {
        {u"SEAL", 0, 1, 0, {w[0]}},
        {u"seal", 5, 1, 0, {w[0], w[1], w[2], w[3]}},
        {u"SEAL", 5, 2, 0, {w[2], w[3]}},
        {u"SEAL", 3, 3, 0, {w[3]}},
        // Backwards a page is searched from its bottom.
        {u"SEAL", 4, 3, 0, {w[3], w[2], w[1], w[0]}},
        {u"SEAL", 4, 1, 0, {w[1], w[0]}},
        {u"SEAL", 0, 4, -1, {}},
        {u"nowhere", 5, 1, -1, {}},
        {u"", 0, 1, -1, {}},
        {u"SEAL", 0, 6, 17, {}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE("mode " + std::to_string(c.mode) + " from " + std::to_string(c.first));
        Positions got;
        // The last page is not used by a search.
        EXPECT_EQ(seals_->FindSealPositions(d_->doc.get(), c.first, got, c.text, c.mode, 1),
                  c.result);
        ASSERT_EQ(got.size(), c.hits.size());
        for (size_t i = 0; i < got.size(); ++i) expectWordCentre(got[i], c.hits[i]);
    }
    // A text longer than any the host may search for finds nothing.
    Positions got;
    EXPECT_EQ(seals_->FindSealPositions(d_->doc.get(), 1, got,
                                        std::u16string(TSignature::kMaxSearchText + 1, u'S'), 5, 1),
              -1);
}

// Seals placed on found positions land where the page shows the point: over
// the word found, and at the point given as the page is shown, on pages
// turned by 0, 90, 270 and 180 degrees.
TEST_F(SealSearchTest, SealsOnFoundPositionsLandWhereThePageShowsThem) {
    PDFDoc* doc = d_->doc.get();
    struct Mark {
        int page;
        double col, row;  // pixel of the page as pdftoppm shows it at 72 dpi
    };
    std::vector<Mark> marks;
    for (int page = 1; page <= 4; ++page) {
        Positions found;
        ASSERT_EQ(seals_->FindSealPositions(doc, page, found, u"100,60", 1, -1), 0);
        if (page <= 3) {
            ASSERT_EQ(seals_->FindSealPositions(doc, page, found, u"SEAL", 3, -1), 0);
        }
        const int shownHeight = page == 2 || page == 3 ? 300 : 400;
        marks.push_back({page, 100, shownHeight - 60.0});
        for (const std::string& entry : found) {
            int p = 0;
            double x = 0, y = 0;
            ASSERT_TRUE(TSignature::ParseSealPosition(entry, &p, &x, &y));
            ASSERT_EQ(place(doc, p, x, y), 0) << entry;
        }
    }
    // The words' centres, as each page shows them.
    const double W = 300, H = 400;
    for (const test::WordAt& w : test::sealWords()) {
        if (w.page == 1 && w.y > 200) continue;  // backwards, the bottom one is found first
        const double cx = w.x + 15.3, cy = w.y + 3.5;
        switch (w.page) {
            case 1:
                marks.push_back({1, cx, H - cy});
                break;
            case 2:  // turned by 90
                marks.push_back({2, cy, cx});
                break;
            case 3:  // turned by 270
                marks.push_back({3, H - cy, W - cx});
                break;
        }
    }
    const auto saved = d_->save("sealed.pdf");
    for (const Mark& m : marks) {
        SCOPED_TRACE("page " + std::to_string(m.page) + " at " + std::to_string(m.col) + "," +
                     std::to_string(m.row));
        const test::PpmImage shown = test::pdftoppmPage(saved, m.page, 72);
        ASSERT_GT(shown.width, 0);
        const size_t at =
            (static_cast<size_t>(m.row) * shown.width + static_cast<size_t>(m.col)) * 3;
        ASSERT_LT(at + 2, shown.pixels.size());
        EXPECT_GT(static_cast<unsigned char>(shown.pixels[at]), 150);
        EXPECT_LT(static_cast<unsigned char>(shown.pixels[at + 1]), 80);
    }
}

TEST_F(SealSearchTest, AMovedSealKeepsItsSizeCentredOnTheNewPoint) {
    PDFDoc* doc = d_->doc.get();
    ASSERT_EQ(place(doc, 3, 100, 100), 0);  // page 3 is turned by 270
    ASSERT_EQ(place(doc, 1, 100, 100), 0);
    Annot* seal = lastAnnot(1);
    double x1, y1, x2, y2;
    seal->getRect(&x1, &y1, &x2, &y2);
    const double w = x2 - x1, h = y2 - y1;
    const std::u16string pin = Utf8ToWide(test::kSealPin);

    struct Case {
        int number;
        const char16_t* text;
        int mode;
        const char16_t* pin;
        int result;
        double cx, cy;  // the centre afterwards
    };
    const Case cases[] = {
        {2, u"200,300", 1, pin.c_str(), 0, 200, 300},
        {2, u"10,10", 2, pin.c_str(), 0, 30, 40},
        // The word on page 1 nearest its top.
        {2, u"SEAL", 0, pin.c_str(), 0, 65.3, 303.5},
        // No position on the seal's page, no such seal, a wrong PIN.
        {2, u"900,10", 1, pin.c_str(), -1, 65.3, 303.5},
        {2, u"nowhere", 0, pin.c_str(), -1, 65.3, 303.5},
        {3, u"10,10", 1, pin.c_str(), kTextNoSuchSeal, 65.3, 303.5},
        {0, u"10,10", 1, pin.c_str(), kTextNoSuchSeal, 65.3, 303.5},
        {2, u"10,10", 1, u"0000", -2, 65.3, 303.5},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::to_string(c.number) + " " + std::to_string(c.mode));
        const int result = seals_->MoveSeal(doc, c.number, c.text, c.mode, c.pin);
        if (c.result == -2)
            EXPECT_NE(result, 0);
        else
            EXPECT_EQ(result, c.result);
        seal->getRect(&x1, &y1, &x2, &y2);
        EXPECT_NEAR(x2 - x1, w, 1e-6);
        EXPECT_NEAR(y2 - y1, h, 1e-6);
        EXPECT_NEAR((x1 + x2) / 2, c.cx, 1);
        EXPECT_NEAR((y1 + y2) / 2, c.cy, 3);
        EXPECT_EQ(seal->getPageNum(), 1);
    }
    // The seal on the turned page moves by the page as it is shown.
    Annot* turned = lastAnnot(3);
    ASSERT_EQ(seals_->MoveSeal(doc, 1, u"100,50", 1, pin), 0);
    turned->getRect(&x1, &y1, &x2, &y2);
    EXPECT_NEAR((x1 + x2) / 2, 50, 1e-6);
    EXPECT_NEAR((y1 + y2) / 2, 300, 1e-6);
    EXPECT_EQ(turned->getPageNum(), 3);
}

class SealedFormTest : public test::SealDocTest {};

// A form whose field appearances are made at every open (under new object
// numbers each time): the seal placed on it digests no references, so it
// stays valid however often the saved file is opened and saved again.
TEST_F(SealedFormTest, SealedNeedAppearancesFormStaysValidWhenReopened) {
    auto d = test::openEdited(test::formPdf(true));
    place(d->doc.get());
    fs::path file = d->save("sealed.pdf");
    for (int round = 0; round < 2; ++round) {
        SCOPED_TRACE(round);
        std::unique_ptr<PDFDoc> again = test::openPdfDoc(file);
        ASSERT_TRUE(again->isOk());
        // The appearances are made again, but opening is no edit.
        EXPECT_EQ(again->getModCount(), 0);
        TSignature reader(nullptr, nullptr);
        ASSERT_EQ(reader.RefreshSealList(again.get(), true), 1);
        ASSERT_TRUE(reader.ReadSealInfo(again.get(), reader.SealListAnnot(again.get(), 0), true));
        EXPECT_EQ(reader.lastSealCheck(), Check::kValid);
        EXPECT_EQ(reader.record().bEffect, 1);
        file = d->dir / ("again" + std::to_string(round) + ".pdf");
        EXPECT_GT(again->saveAs(file.string()), 0);
    }
}

}  // namespace
}  // namespace quillon
