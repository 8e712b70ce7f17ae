// Seal positions found from coordinates and by searching text, the pages a
// page list names, and series seals placed on the positions found. A seal
// placed at a found position is checked where pdftoppm draws it, on pages
// turned every way.

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "core/settings/TResManager.h"
#include "document/Annot.h"
#include "document/Annots.h"
#include "document/Catalog.h"
#include "document/PDFDoc.h"
#include "document/Page.h"
#include "seals/SealTexts.h"
#include "seals/SealedDocFixture.h"
#include "support/Oracles.h"

namespace quillon {
namespace {

using Positions = std::vector<std::string>;

class SealPositionsTest : public test::SealedDocTest {
  protected:
    SealPositionsTest() : d_(test::openEdited(test::fivePagePdf())) {}

    // The seal annotations of a page.
    std::vector<Annot*> sealsOn(int page) {
        std::vector<Annot*> out;
        Annots* annots = d_->doc->getPage(page)->getAnnots();
        for (int i = 0; annots && i < annots->getNumAnnots(); ++i) {
            if (annots->getAnnot(i)->isSubtype("Tarnwell:AddSeal"))
                out.push_back(annots->getAnnot(i));
        }
        return out;
    }

    std::unique_ptr<test::EditedDoc> d_;
};

TEST_F(SealPositionsTest, CoordinatesGiveOneEntryPerPageInThePagesOwnSpace) {
    struct Case {
        const char16_t* text;
        int mode, first, last;
        int result;
        Positions positions;
    };
    // Pages are 300 x 400; page 2 is turned by 90, 3 by 270, 4 by 180: a
    // point is given as the page is shown.
    const Case cases[] = {
        {u"100,200", 1, 1, -1, 0, {"1@100.000000@200.000000"}},
        {u"100,200",
         1,
         1,
         4,
         0,
         {"1@100.000000@200.000000", "2@100.000000@100.000000", "3@200.000000@300.000000",
          "4@200.000000@200.000000"}},
        // 50 % either way is the middle of every page, however it is turned.
        {u"50,50",
         2,
         1,
         5,
         0,
         {"1@150.000000@200.000000", "2@150.000000@200.000000", "3@150.000000@200.000000",
          "4@150.000000@200.000000", "5@150.000000@200.000000"}},
        {u"10,90", 2, 3, 3, 0, {"3@270.000000@360.000000"}},
        // Anything between the two runs of digits separates them; a text that
        // does not start with a digit has X 0.
        {u"x120 y 30", 1, 1, -1, 0, {"1@0.000000@120.000000"}},
        {u"120;;;30.5", 1, 5, -1, 0, {"5@120.000000@30.000000"}},
        // Off the page: left out, and nothing left is -1.
        {u"350,10", 1, 1, -1, -1, {}},
        {u"350,10", 1, 2, 2, 0, {"2@290.000000@350.000000"}},
        {u"99999999999999999999999,5", 1, 1, 5, -1, {}},
        {u"101,1", 2, 1, -1, -1, {}},
        // Pages out of range.
        {u"10,10", 1, 0, -1, 17, {}},
        {u"10,10", 1, 6, -1, 17, {}},
        {u"10,10", 1, 1, 6, 17, {}},
        {u"10,10", 1, 3, 2, 17, {}},
        {u"10,10", 0, -3, -1, 17, {}},
        // Other modes find nothing.
        {u"10,10", 7, 1, -1, -1, {}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.text, c.text + std::char_traits<char16_t>::length(c.text)) +
                     " mode " + std::to_string(c.mode) + " pages " + std::to_string(c.first) +
                     ".." + std::to_string(c.last));
        Positions got;
        EXPECT_EQ(seals_->FindSealPositions(d_->doc.get(), c.first, got, c.text, c.mode, c.last),
                  c.result);
        EXPECT_EQ(got, c.positions);
    }
}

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

TEST_F(SealPositionsTest, SearchesGiveTheCentresOfTheHitsInTheirOrder) {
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
TEST_F(SealPositionsTest, SealsOnFoundPositionsLandWhereThePageShowsThem) {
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

TEST_F(SealPositionsTest, PageListsNameTheExistingPagesInOrder) {
    PDFDoc* doc = d_->doc.get();
    std::vector<std::string> id;
    for (const auto& e : seals_->PageDigestList(doc)) id.push_back(e.name + "$");
    ASSERT_EQ(id.size(), 6u);  // five pages and ALLSEAL
    struct Case {
        const char16_t* list;
        std::string ids;
    };
    const Case cases[] = {
        {u"3-1,5", id[0] + id[1] + id[2] + id[4]},
        {u"5,7,0,-2", id[4]},
        {u"2-9", id[1] + id[2] + id[3] + id[4]},
        {u"0-1000000000", id[0] + id[1] + id[2] + id[3] + id[4]},
        {u" 2 ,, 4", id[1] + id[3]},
        {u"1-2-3,a,2.5,+3", ""},
        {u"", ""},
    };
    for (const Case& c : cases) {
        std::string ids;
        EXPECT_EQ(seals_->SeriesPageIds(doc, c.list, &ids), 0);
        EXPECT_EQ(ids, c.ids) << std::string(c.list,
                                             c.list + std::char_traits<char16_t>::length(c.list));
    }
    // The pages 1, 2, 3 and 5 of five.
    SealInfo record;
    record.IDS = cases[0].ids;
    EXPECT_EQ(seals_->ProtectAreaText(doc, record), ResGetText(kTextProtectSomePages) + u"(1-3,5)");
    std::string ids;
    EXPECT_EQ(
        seals_->SeriesPageIds(doc, std::u16string(TSignature::kMaxPageListText + 1, u'1'), &ids),
        -1);
}

TEST_F(SealPositionsTest, SeriesSealsPlaceOneSealOnEveryPosition) {
    PDFDoc* doc = d_->doc.get();
    std::string ids;
    ASSERT_EQ(seals_->SeriesPageIds(doc, u"1-3", &ids), 0);
    EXPECT_EQ(
        seals_->SeriesSignature(doc, 1, 0, u"1-3", u"100,100", 1, 3, 1, Utf8ToWide(test::kSealPin)),
        0);
    for (int page = 1; page <= 3; ++page) EXPECT_EQ(sealsOn(page).size(), 1u) << page;
    EXPECT_TRUE(sealsOn(4).empty());
    EXPECT_EQ(seals_->sealNum, 3);
    EXPECT_EQ(seals_->FSealInfo.IDS, ids);
    EXPECT_EQ(seals_->FSealInfo.strMd5, seals_->Fingerprint(doc, 10, ids, nullptr));
    EXPECT_EQ(seals_->FSealInfo.KeyName, "Contract");
    EXPECT_EQ(viewer_.callsOf("RequestRepaint"), std::vector<std::string>{"RequestRepaint 0"});

    // Nothing is prepared or placed when the positions are wrong, and a
    // wrong PIN places nothing.
    EXPECT_EQ(
        seals_->SeriesSignature(doc, 0, 0, u"", u"100,100", 1, 9, 1, Utf8ToWide(test::kSealPin)),
        17);
    EXPECT_NE(seals_->SeriesSignature(doc, 0, 0, u"", u"100,100", 1, 5, 4, u"0000"), 0);
    EXPECT_EQ(
        seals_->SeriesSignature(doc, 0, 0, u"", u"nowhere", 5, 1, 1, Utf8ToWide(test::kSealPin)),
        -1);
    EXPECT_EQ(seals_->SeriesSignature(nullptr, 0, 0, u"", u"1,1", 1, 1, 1, u""), -1);
    EXPECT_TRUE(sealsOn(4).empty());
    EXPECT_EQ(seals_->sealNum, 3);
}

}  // namespace
}  // namespace quillon
