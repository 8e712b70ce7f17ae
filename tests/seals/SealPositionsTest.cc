// Seal positions found from coordinates, the pages a page list names, and
// series seals placed on the positions found. (Positions found by searching
// the pages' text, which the rendering engine reads, are in engine/.)

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "core/base/GString.h"
#include "core/settings/TResManager.h"
#include "document/Annot.h"
#include "document/Annots.h"
#include "document/Catalog.h"
#include "document/PDFDoc.h"
#include "document/Page.h"
#include "seals/SealedDocFixture.h"
#include "seals/record/SealTexts.h"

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

TEST_F(SealPositionsTest, PageListsNameTheExistingPagesInOrder) {
    PDFDoc* doc = d_->doc.get();
    // The pages have no IDs yet: listing them for a seal gives every page
    // its own.
    for (int p = 1; p <= 5; ++p) ASSERT_EQ(doc->getPage(p)->peekPageID(), nullptr);
    std::string first;
    ASSERT_EQ(seals_->SeriesPageIds(doc, u"1", &first), 0);
    std::vector<std::string> id;
    for (const auto& e : seals_->PageDigestList(doc)) id.push_back(e.name + "$");
    ASSERT_EQ(id.size(), 6u);  // five pages and ALLSEAL
    EXPECT_EQ(first, id[0]);
    for (int p = 1; p <= 5; ++p) {
        const GString* stored = doc->getPage(p)->peekPageID();
        ASSERT_NE(stored, nullptr);
        EXPECT_EQ(std::string(stored->getCString()) + "$", id[static_cast<size_t>(p - 1)]);
    }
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

// A series refused before any seal is made (a wrong PIN, no position)
// gives no page an ID: naming the pages is part of making the seal.
TEST_F(SealPositionsTest, ARefusedSeriesNamesNoPage) {
    PDFDoc* doc = d_->doc.get();
    auto named = [&] {
        int n = 0;
        for (int p = 1; p <= doc->getNumPages(); ++p) n += doc->getPage(p)->peekPageID() != nullptr;
        return n;
    };
    ASSERT_EQ(named(), 0);
    EXPECT_NE(seals_->SeriesSignature(doc, 1, 0, u"1-3", u"100,100", 1, 3, 1, u"0000"), 0);
    EXPECT_NE(seals_->SeriesSignature(doc, 1, 0, u"2", u"nowhere", 5, 1, 1,
                                      Utf8ToWide(test::kSealPin)),
              0);
    EXPECT_EQ(named(), 0);
    EXPECT_EQ(seals_->SeriesSignature(doc, 1, 0, u"3-1", u"100,100", 1, 1, 1,
                                      Utf8ToWide(test::kSealPin)),
              0);
    EXPECT_EQ(named(), doc->getNumPages());
    std::string ids;
    for (int p = 1; p <= 3; ++p) {
        const GString* id = doc->getPage(p)->peekPageID();
        ids.append(id->getCString(), static_cast<size_t>(id->getLength()));
        ids += '$';
    }
    EXPECT_EQ(seals_->record().IDS, ids);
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
    EXPECT_EQ(seals_->docCounters().sealNum, 3);
    EXPECT_EQ(seals_->record().IDS, ids);
    EXPECT_EQ(seals_->record().strMd5, seals_->Fingerprint(doc, 10, ids, nullptr));
    EXPECT_EQ(seals_->record().KeyName, "Contract");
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
    EXPECT_EQ(seals_->docCounters().sealNum, 3);
}

}  // namespace
}  // namespace quillon
