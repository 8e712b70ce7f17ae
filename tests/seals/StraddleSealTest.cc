// Straddle seals: how the settings cut the seal picture into slices (rates
// held to 1..99 percent, lists bounded by the pages and the picture), the
// slices laid against the page edges with the parent's ChildList and each
// part's P and Parent, the slices' pixels adding up to the whole picture in
// the saved file, and a seal one of whose slices cannot be drawn leaving the
// document as it was.

#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

#include "core/pdf/Object.h"
#include "core/pdf/XRef.h"
#include "core/settings/TResManager.h"
#include "document/Annot.h"
#include "document/Annots.h"
#include "document/Catalog.h"
#include "document/PDFDoc.h"
#include "document/Page.h"
#include "platform/AnsiCodePage.h"
#include "platform/gfx/Picture.h"
#include "seals/PlaceSealFixture.h"
#include "seals/SealObjectEdits.h"
#include "seals/SealPicture.h"
#include "seals/TSignature.h"
#include "seals/place/SealPlacing.h"
#include "seals/record/SealTexts.h"
#include "support/EditedDoc.h"
#include "support/Oracles.h"
#include "support/TestSupport.h"

namespace quillon {
namespace {

namespace fs = std::filesystem;
using test::kPin;
using test::PlaceSealTest;
using test::recordText;

// Pages of 300 x 300 points, each with its extra keys.
std::string pagesPdf(const std::vector<std::string>& pageExtras) {
    std::string kids;
    std::vector<std::string> objects = {"<< /Type /Catalog /Pages 2 0 R >>", ""};
    const int n = static_cast<int>(pageExtras.size());
    for (int i = 0; i < n; ++i) {
        kids += std::to_string(3 + i) + " 0 R ";
        objects.push_back("<< /Type /Page /Parent 2 0 R /MediaBox [0 0 300 300] /Contents " +
                          std::to_string(3 + n) + " 0 R " + pageExtras[static_cast<size_t>(i)] +
                          " >>");
    }
    objects[1] = "<< /Type /Pages /Kids [" + kids + "] /Count " + std::to_string(n) + " >>";
    objects.push_back("<< /Length 0 >>\nstream\n\nendstream");
    return test::makePdf(objects);
}

// The slices as text: "page:from-to" each, "s" after the page for a
// second part.
std::string sliceText(const std::vector<StraddleSlice>& slices) {
    std::string text;
    for (const StraddleSlice& s : slices) {
        if (!text.empty()) text += ' ';
        text += std::to_string(s.page) + (s.second ? "s:" : ":") + std::to_string(s.from) + "-" +
                std::to_string(s.to);
    }
    return text;
}

TEST(StraddleSlicesTest, RatesAreHeldToUsableSlices) {
    struct Case {
        const char* name;
        bool bisect;
        int firstRate;
        const char* list;
        int pages, width;
        const char* slices;
    } const cases[] = {
        {"bisect over three pages", true, 60, "", 3, 100, "1:0-60 2s:60-100 2:0-60 3s:60-100"},
        {"bisect on one page", true, 60, "", 1, 100, "1:0-60"},
        {"bisect rate 0 held to 1", true, 0, "", 2, 100, "1:0-1 2s:1-100"},
        {"bisect rate 150 held to 99", true, 150, "", 2, 100, "1:0-99 2s:99-100"},
        {"bisect on a narrow picture keeps a column each", true, 99, "", 2, 2, "1:0-1 2s:1-2"},
        {"list adding up to 100", false, 0, "30, 30,40", 5, 100, "1:0-30 2:30-60 3:60-100"},
        {"list longer than the document", false, 0, "50,25,25", 2, 100, "1:0-50 2:50-75"},
        {"zero, negative and other entries", false, 0, "0,-5,abc,1.5", 4, 100,
         "1:0-1 2:1-2 3:2-12 4:12-22"},
        {"list beyond the picture ends with it", false, 0, "99,99,99", 3, 100, "1:0-99 2:99-100"},
        {"rates that round to nothing keep a column", false, 0, "1,1", 2, 50, "1:0-1 2:1-2"},
        {"odd width covered exactly", false, 0, "50,50", 2, 101, "1:0-50 2:50-101"},
        {"empty list shares evenly", false, 0, " ", 3, 100, "1:0-33 2:33-66 3:66-100"},
        {"more pages than columns", false, 0, "", 5, 3, "1:0-1 2:1-2 3:2-3"},
        {"a picture of one column cannot be cut", false, 0, "50,50", 2, 1, ""},
        {"no pages", true, 60, "", 0, 100, ""},
    };
    for (const Case& c : cases)
        EXPECT_EQ(sliceText(StraddleSlices(c.bisect, c.firstRate, c.list, c.pages, c.width)),
                  c.slices)
            << c.name;
}

class StraddleSealTest : public PlaceSealTest {
  protected:
    ~StraddleSealTest() override {
        ResSetSettingBool(u"Straddle_BilateralBisect", false);
        ResSetSetting(u"Straddle_PerPageRateList", u"");
        ResSetSettingBool(u"PrnWMCheck", false);
    }

    // Prepares seal item 1 as a straddle seal without a date stamp, so the
    // slices show the key's picture as it is.
    void prepare(PDFDoc* doc) {
        test::editOptions(*seals_, [](TSignature::Options& o) { o.DateCheck = 0; });
        ASSERT_EQ(seals_->PrepareSeal(doc, 1, 1, {}, 0, Utf8ToWide(kPin)), 0);
        ASSERT_EQ(seals_->record().typeSign, kSealKindStraddle);
        // Every column differs from its neighbours, so a slice taken from
        // the wrong place shows.
        Picture& picture = *seals_->sealPicture();
        for (int y = 0; y < picture.height(); ++y)
            for (int x = 0; x < picture.width(); ++x)
                picture.setPixel(
                    x, y, 0xFF000000u | (200u << 16) | ((x * 3u % 120u) << 8) | (y * 4u % 120u));
    }

    static std::vector<double> rect(Annot* a) {
        double x1, y1, x2, y2;
        a->getRect(&x1, &y1, &x2, &y2);
        return {x1, y1, x2, y2};
    }
    static Object* icon(Annot* a) { return SealFormIcon(a->getAppearance()); }
};

// The list form over three pages, saved: each page holds one slice against
// its right edge, the parent on page 1 lists the others, they name the
// parent's page and annotation, and the slices' pixels read back by qpdf
// put side by side are the whole picture; pdftoppm shows each slice.
TEST_F(StraddleSealTest, ListFormSlicesAddUpToTheWholePicture) {
    auto d = test::openEdited(pagesPdf({"", "/CropBox [10 20 290 280]", ""}));
    PDFDoc* doc = d->doc.get();
    // Placing names the pages, as version 10's list then reads them; apart
    // from that, what the seal adds stays out of every fingerprint.
    NamePages(doc);
    const std::vector<std::string> before = fingerprints(doc);
    ResSetSetting(u"Straddle_PerPageRateList", u"40,35,25,10");
    prepare(doc);
    const SealInfo whole = seals_->record();
    std::string wholeRgb;
    ASSERT_TRUE(BitmapToRGB(*seals_->sealPicture(), 0, &wholeRgb));

    // The page and anchor play no part: the slices start on page 1.
    ASSERT_EQ(seals_->PlaceSeal(doc, 2, 3, 1, 70, 150), 0);
    EXPECT_EQ(seals_->sealList().size(), 1u);
    EXPECT_EQ(seals_->docCounters().sealNum, 1);
    EXPECT_EQ(seals_->record().Width, whole.Width);
    EXPECT_EQ(seals_->record().actWidth, whole.actWidth);
    EXPECT_EQ(fingerprints(doc), before);

    const int W = whole.actWidth, H = whole.actHeight;
    const int cuts[] = {0, W * 40 / 100, W * 75 / 100, W};
    const double right[] = {300, 290, 300};
    std::vector<Annot*> annots;
    for (int p = 1; p <= 3; ++p) {
        Annots* list = d->catalog()->getPage(p)->getAnnots();
        ASSERT_EQ(list->getNumAnnots(), 1) << p;
        annots.push_back(list->getAnnot(0));
        const double share = static_cast<double>(cuts[p] - cuts[p - 1]) / W;
        const std::vector<double> r = rect(annots.back());
        EXPECT_NEAR(r[2], right[p - 1], 1e-4) << p;
        EXPECT_NEAR(r[2] - r[0], whole.Width * share, 1e-3) << p;
        EXPECT_NEAR(r[1], 150 - whole.Height / 2, 1e-3) << p;
        EXPECT_EQ(icon(annots.back())->streamGetDict()->dictGet("Width")->getInt(),
                  cuts[p] - cuts[p - 1]);
    }
    // The parent's record holds its own slice's size.
    SealInfo stored;
    ASSERT_TRUE(stored.ParseBaseInfo(recordText(annots[0]->getDict())));
    EXPECT_EQ(stored.actWidth, cuts[1]);
    EXPECT_EQ(stored.typeSign, kSealKindStraddle);
    EXPECT_NEAR(stored.Width, whole.Width * cuts[1] / W, 1e-3);
    EXPECT_TRUE(annots[1]->getDict()->dictGet("Info")->isName());
    EXPECT_TRUE(annots[1]->getDict()->dictGet("ChildList")->isNull());

    std::vector<int> annotNums, pageNums, imageNums;
    for (int p = 1; p <= 3; ++p) {
        annotNums.push_back(annots[static_cast<size_t>(p - 1)]->getDict()->getObjNum());
        pageNums.push_back(d->catalog()->getPage(p)->getDict()->getObjNum());
        imageNums.push_back(icon(annots[static_cast<size_t>(p - 1)])->getObjNum());
    }
    const std::string baseInfo = recordText(annots[0]->getDict());
    const fs::path saved = d->save("straddle.pdf");
    EXPECT_TRUE(test::qpdfChecksClean(saved));
    auto show = [&saved](int num, std::vector<std::string> options = {}) {
        test::CommandResult r = test::qpdfShowObject(saved, num, options);
        EXPECT_EQ(r.exitCode, 0) << r.err;
        return r.out;
    };
    auto ref = [](int num) { return std::to_string(num) + " 0 R"; };
    const std::string parentText = show(annotNums[0]);
    EXPECT_NE(parentText.find("/ChildList [ " + ref(pageNums[1]) + " " + ref(annotNums[1]) + " " +
                              ref(pageNums[2]) + " " + ref(annotNums[2]) + " ]"),
              std::string::npos)
        << parentText;
    for (int i = 1; i < 3; ++i) {
        const std::string part = show(annotNums[static_cast<size_t>(i)]);
        for (const std::string& key :
             {"/P " + ref(pageNums[0]), "/Parent " + ref(annotNums[0]),
              std::string("/Subtype /Tarnwell:AddSeal"), std::string("/Info /Info")})
            EXPECT_NE(part.find(key), std::string::npos) << key << " in " << part;
    }
    // The slices' rows side by side are the picture's rows.
    std::vector<std::string> pieces;
    for (int num : imageNums) pieces.push_back(show(num, {"--filtered-stream-data"}));
    std::string joined;
    for (int y = 0; y < H; ++y)
        for (size_t i = 0; i < pieces.size(); ++i) {
            const size_t row = static_cast<size_t>(cuts[i + 1] - cuts[i]) * 3;
            ASSERT_EQ(pieces[i].size(), row * H) << i;
            joined += pieces[i].substr(row * y, row);
        }
    EXPECT_TRUE(joined == wholeRgb) << "the slices differ from the picture";

    // Read back in another process: the parent's record as it was placed.
    std::unique_ptr<PDFDoc> again = test::openPdfDoc(saved);
    ASSERT_TRUE(again->isOk());
    const int baseNum = again->getCatalog()
                            ->getPage(1)
                            ->getAnnots()
                            ->getAnnot(0)
                            ->getDict()
                            ->dictGet("Info")
                            ->dictGetNF("BaseInfo")
                            ->getRefNum();
    EXPECT_EQ(show(baseNum, {"--raw-stream-data"}), baseInfo);
    EXPECT_EQ(fingerprints(again.get()), before);

    // Each slice is drawn at its place as an annotation.
    for (int p = 1; p <= 3; ++p) {
        const std::vector<double> r = rect(annots[static_cast<size_t>(p - 1)]);
        const test::PpmImage shown = test::pdftoppmPage(saved, p, 72);
        const test::PpmImage hidden = test::pdftoppmPage(saved, p, 72, {"-hide-annotations"});
        ASSERT_GT(shown.width, 0) << shown.run.err;
        // pdftoppm draws the media box.
        const double left = 0, top = 300;
        int inked = 0, hiddenInk = 0, inside = 0;
        for (int y = static_cast<int>(r[1]) + 1; y < static_cast<int>(r[3]); ++y)
            for (int x = static_cast<int>(r[0]) + 1; x < static_cast<int>(r[2]); ++x) {
                const size_t at =
                    (static_cast<size_t>(top - y) * shown.width + static_cast<size_t>(x - left)) *
                    3;
                ++inside;
                inked += static_cast<unsigned char>(shown.pixels[at + 1]) < 128;
                hiddenInk += static_cast<unsigned char>(hidden.pixels[at + 1]) < 128;
            }
        EXPECT_GT(inked * 2, inside) << "page " << p;
        EXPECT_EQ(hiddenInk, 0) << "page " << p;
    }
}

// The bisect form: page 1 the first part against its right edge, each page
// between both parts, the last page the second part against its left edge;
// the parts share their forms, and turned pages turn the edges.
TEST_F(StraddleSealTest, BisectFormCrossesEveryPageBoundary) {
    auto d = test::openEdited(pagesPdf({"", "", ""}));
    PDFDoc* doc = d->doc.get();
    ResSetSettingBool(u"Straddle_BilateralBisect", true);
    ResSetSettingInt(u"Straddle_FirstPageRate", 60);
    prepare(doc);
    const SealInfo whole = seals_->record();
    ASSERT_EQ(seals_->PlaceSeal(doc, 1, 0, 1, 0, 100), 0);
    const int counts[] = {1, 2, 1};
    for (int p = 1; p <= 3; ++p)
        EXPECT_EQ(d->catalog()->getPage(p)->getAnnots()->getNumAnnots(), counts[p - 1]) << p;
    Annot* parent = d->catalog()->getPage(1)->getAnnots()->getAnnot(0);
    Annot* second = d->catalog()->getPage(2)->getAnnots()->getAnnot(0);
    Annot* first = d->catalog()->getPage(2)->getAnnots()->getAnnot(1);
    Annot* last = d->catalog()->getPage(3)->getAnnots()->getAnnot(0);
    EXPECT_EQ(parent->getDict()->dictGet("ChildList")->arrayLength(), 6);
    const int cut = whole.actWidth * 60 / 100;
    EXPECT_NEAR(rect(parent)[2], 300, 1e-4);
    EXPECT_NEAR(rect(second)[0], 0, 1e-4);
    EXPECT_NEAR(rect(first)[2], 300, 1e-4);
    EXPECT_NEAR(rect(last)[0], 0, 1e-4);
    EXPECT_NEAR(rect(last)[2] - rect(last)[0],
                whole.Width * (whole.actWidth - cut) / whole.actWidth, 1e-3);
    EXPECT_EQ(icon(parent)->streamGetDict()->dictGet("Width")->getInt(), cut);
    // One form per part, whichever page shows it.
    EXPECT_EQ(parent->getDict()->dictGet("AP")->dictGetNF("N")->getRefNum(),
              first->getDict()->dictGet("AP")->dictGetNF("N")->getRefNum());
    EXPECT_EQ(second->getDict()->dictGet("AP")->dictGetNF("N")->getRefNum(),
              last->getDict()->dictGet("AP")->dictGetNF("N")->getRefNum());
    EXPECT_TRUE(test::qpdfChecksClean(d->save("bisect.pdf")));

    // One page: the parent with the first part alone.
    auto single = test::openEdited(pagesPdf({""}));
    prepare(single->doc.get());
    ASSERT_EQ(seals_->PlaceSeal(single->doc.get(), 1, 0, 1, 0, 100), 0);
    ASSERT_EQ(single->catalog()->getPage(1)->getAnnots()->getNumAnnots(), 1);
    EXPECT_EQ(single->catalog()
                  ->getPage(1)
                  ->getAnnots()
                  ->getAnnot(0)
                  ->getDict()
                  ->dictGet("ChildList")
                  ->arrayLength(),
              0);

    // Turned pages: the slices go to the top or bottom edge, centred on x,
    // and lie across; upside down, the edges swap.
    struct Turned {
        const char* extra;
        bool firstAtLow;  // the first part at the low edge (x1 or y1 of the box)
    } const turned[] = {{"/Rotate 90", false}, {"/Rotate 180", true}, {"/Rotate 270", true}};
    for (const Turned& t : turned) {
        auto td = test::openEdited(pagesPdf({t.extra, t.extra}));
        prepare(td->doc.get());
        ASSERT_EQ(seals_->PlaceSeal(td->doc.get(), 1, 0, 1, 120, 100), 0) << t.extra;
        const std::vector<double> p1 = rect(td->catalog()->getPage(1)->getAnnots()->getAnnot(0));
        const std::vector<double> p2 = rect(td->catalog()->getPage(2)->getAnnots()->getAnnot(0));
        const bool across = std::string(t.extra) != "/Rotate 180";
        const int low = across ? 1 : 0, high = across ? 3 : 2;
        EXPECT_NEAR(t.firstAtLow ? p1[low] : p1[high], t.firstAtLow ? 0 : 300, 1e-4) << t.extra;
        EXPECT_NEAR(t.firstAtLow ? p2[high] : p2[low], t.firstAtLow ? 300 : 0, 1e-4) << t.extra;
        if (across) {
            EXPECT_NEAR((p1[0] + p1[2]) / 2, 120, 1e-3) << t.extra;
            EXPECT_NEAR(p1[2] - p1[0], whole.Height, 1e-3) << t.extra;
        } else {
            EXPECT_NEAR((p1[1] + p1[3]) / 2, 100, 1e-3) << t.extra;
        }
        EXPECT_TRUE(test::qpdfChecksClean(td->save("turned.pdf"))) << t.extra;
    }
}

// A slice that cannot be drawn fails the whole seal with 12: nothing of it
// is left in the document, on any page, and the counters stay.
TEST_F(StraddleSealTest, AFailedSliceLeavesTheDocumentAsItWas) {
    auto d = test::openEdited(pagesPdf({"", "", ""}));
    PDFDoc* doc = d->doc.get();
    ResSetSetting(u"Straddle_PerPageRateList", u"40,30,30");
    prepare(doc);
    const SealInfo prepared = seals_->record();
    // Preparing gave the pages their IDs: this is the document to keep.
    const std::string preparedBytes = test::readFile(d->save("prepared.pdf"));
    // The objects an update holds, in order (its trailer's ID and dates
    // follow the clock, so the bytes are not compared whole).
    auto updateObjects = [&d](const std::string& bytes) {
        std::vector<std::string> objects;
        for (const auto& h : test::findObjectHeaders(bytes.substr(d->original.size())))
            objects.push_back(std::to_string(h.num) + " " + std::to_string(h.gen));
        return objects;
    };
    const int entries = doc->getXRef()->getNumEntries();
    const int modCount = doc->getModCount();
    int calls = 0;
    seals_->SetSealPictureStep([&calls](const Picture& slice, int rotation, std::string* rgb) {
        return ++calls != 2 && BitmapToRGB(slice, rotation, rgb);
    });
    std::vector<int> added;
    seals_->SetOnSealAdded([&added](int index) { added.push_back(index); });

    EXPECT_EQ(seals_->PlaceSeal(doc, 1, 0, 1, 0, 150), kTextSealPictureFailed);
    EXPECT_EQ(calls, 2);
    EXPECT_EQ(doc->getXRef()->getNumEntries(), entries);
    EXPECT_EQ(doc->getModCount(), modCount);
    for (int p = 1; p <= 3; ++p)
        EXPECT_EQ(d->catalog()->getPage(p)->getAnnots()->getNumAnnots(), 0) << p;
    EXPECT_TRUE(d->catalog()->getDict()->dictGet("sealNum")->isNull());
    EXPECT_EQ(seals_->docCounters().sealNum, 0);
    EXPECT_TRUE(seals_->sealList().empty());
    EXPECT_TRUE(seals_->placedSeals().empty());
    EXPECT_TRUE(added.empty());
    EXPECT_EQ(seals_->record().ComposeBaseInfo(), prepared.ComposeBaseInfo());
    // Saved, the document is the one that was prepared.
    const std::string unchanged = test::readFile(d->save("unchanged.pdf"));
    EXPECT_EQ(unchanged.size(), preparedBytes.size());
    EXPECT_EQ(updateObjects(unchanged), updateObjects(preparedBytes));

    // The same seal placed once the picture step works again.
    seals_->SetSealPictureStep(nullptr);
    ASSERT_EQ(seals_->PlaceSeal(doc, 1, 0, 1, 0, 150), 0);
    EXPECT_EQ(added, std::vector<int>{0});
    EXPECT_EQ(d->catalog()->getDict()->dictGet("sealNum")->getInt(), 1);
    EXPECT_EQ(d->catalog()
                  ->getPage(1)
                  ->getAnnots()
                  ->getAnnot(0)
                  ->getDict()
                  ->dictGet("ChildList")
                  ->arrayLength(),
              4);
}

// Signed while placed: the parent carries the signature, and every part
// names the same signature streams, so a part checked reads its parent's.
TEST_F(StraddleSealTest, SigningWhilePlacingGivesEveryPartTheParentsSignature) {
    auto d = test::openEdited(pagesPdf({"", "", ""}));
    PDFDoc* doc = d->doc.get();
    prepare(doc);
    test::editOptions(*seals_, [](TSignature::Options& o) { o.AutoCertificate = 1; });
    seals_->SetPassword(Utf8ToWide(kPin));
    ASSERT_EQ(seals_->PlaceSeal(doc, 1, 0, 1, 0, 100), 0);
    Annot* parent = d->catalog()->getPage(1)->getAnnots()->getAnnot(0);
    const Object* message = parent->getDict()->dictGetNF("certSignMsg");
    ASSERT_TRUE(message->isRef());
    for (int p = 2; p <= 3; ++p) {
        Annot* part = d->catalog()->getPage(p)->getAnnots()->getAnnot(0);
        EXPECT_EQ(part->getDict()->dictGetNF("certSignMsg")->getRefNum(), message->getRefNum())
            << p;
        EXPECT_EQ(part->getDict()->dictGetNF("certContext")->getRefNum(),
                  parent->getDict()->dictGetNF("certContext")->getRefNum())
            << p;
        EXPECT_EQ(seals_->CheckDigitalSign(doc, part, nullptr), TSignature::kDigitalSignGood) << p;
    }
    EXPECT_TRUE(test::qpdfChecksClean(d->save("signed-straddle.pdf")));
}

}  // namespace
}  // namespace quillon
