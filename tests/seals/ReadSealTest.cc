// Reading seals back: the record of a placed seal, its verification in every
// protection version, the strike lines an invalid seal gets and loses again,
// records that cannot be read or checked, the seal list's order and
// renumbering. (A sealed form whose field appearances the engine makes anew
// at every open is in engine/.)

#include <gtest/gtest.h>

#include <filesystem>
#include <memory>
#include <stdexcept>
#include <string>
#include <utility>
#include <vector>

#include "core/pdf/Object.h"
#include "core/pdf/TPDFViewer.h"
#include "core/pdf/XRef.h"
#include "core/settings/TResManager.h"
#include "document/Annot.h"
#include "document/Annots.h"
#include "document/Catalog.h"
#include "document/PDFDoc.h"
#include "document/Page.h"
#include "platform/AnsiCodePage.h"
#include "platform/sealkit/KeyFixture.h"
#include "seals/SealDocFixture.h"
#include "seals/TSignature.h"
#include "support/EditedDoc.h"
#include "support/FormFixtures.h"
#include "support/Oracles.h"
#include "support/RecordingViewer.h"
#include "support/TestSupport.h"

namespace quillon {
namespace {

namespace fs = std::filesystem;

using Check = TSignature::SealCheck;

// A viewer whose busy bracket fails while armed: every fingerprint taken
// then ends in an exception.
class FailingBusyViewer final : public TPDFViewer {
  public:
    bool armed = false;
    void BeginBusy() override {
        if (armed) throw std::runtime_error("busy");
    }
    void EndBusy() override {}
    void PageChanged(int, int) override {}
    void ZoomChanged(double) override {}
    void DisplayModeChanged(int) override {}
    void RequestRepaint(bool) override {}
    int SetScrollRange(const ScrollInfo*, int) override { return 0; }
    int GetScrollRange(ScrollInfo*, int) override { return 0; }
    void PageContentChanged(int) override {}
    int DocumentOpened(const char16_t*) override { return 0; }
    void DocumentClosed(int) override {}
    void ShowEngineError(int) override {}
    int ShowMessage(int, bool, bool) override { return 0; }
    void* GetInstance() override { return nullptr; }
    void ClipboardCopied() override {}
    int ShowProgress(int, int, int, int, ...) override { return 0; }
    void RefreshActions(bool) override {}
    WindowInfo* GetWindowInfo() override { return nullptr; }
    double GetZoomFactor() override { return 1; }
};

class ReadSealTest : public test::SealDocTest {};

TEST_F(ReadSealTest, SealAnnotationsAreKnownByTheirSubtype) {
    auto d = test::openEdited(test::pagesPdf(1));
    PDFDoc* doc = d->doc.get();
    Annots* annots = d->catalog()->getPage(1)->getAnnots();
    Annot* note = annots->createAnnot("Text", 0, 0, 10, 10);
    Annot* odd = annots->createAnnot("tarnwell:addseal", 0, 0, 10, 10);
    EXPECT_FALSE(TSignature::IsSealAnnot(nullptr));
    EXPECT_FALSE(TSignature::IsSealAnnot(note));
    EXPECT_TRUE(TSignature::IsSealAnnot(odd));
    EXPECT_FALSE(seals_->ReadSealInfo(doc, note, true));
    EXPECT_EQ(seals_->lastSealCheck(), Check::kNotRead);
    // A seal annotation without a record is no seal.
    EXPECT_FALSE(seals_->ReadSealInfo(doc, odd, true));
    EXPECT_FALSE(seals_->ReadSealInfo(doc, nullptr, true));
    EXPECT_EQ(seals_->GetSealCount(doc), 0);
}

// A placed seal reads back as placed and verifies; the version-6 digest is
// added on the first read when the record lacks it; a seal-certificate pair
// marks the record signed.
TEST_F(ReadSealTest, PlacedSealReadsBackValid) {
    auto d = test::openEdited(test::pagesPdf(2));
    PDFDoc* doc = d->doc.get();
    Annot* seal = place(doc);
    const SealInfo placed = seals_->record();
    rewrite(doc, seal, [](SealInfo& r) { r.SetText(SealInfo::kStrMd6, ""); });
    seals_->SetRecord(SealInfo());

    ASSERT_TRUE(seals_->ReadSealInfo(doc, seal, true));
    const SealInfo& read = seals_->record();
    EXPECT_EQ(seals_->lastSealCheck(), Check::kValid);
    EXPECT_EQ(read.KeyName, placed.KeyName);
    EXPECT_EQ(read.strMd5, placed.strMd5);
    EXPECT_EQ(read.proVersion, 10);
    EXPECT_EQ(read.bEffect, 1);
    EXPECT_EQ(read.bCertSign, 0);
    EXPECT_FLOAT_EQ(read.ratio, read.actWidth / read.Width);
    EXPECT_EQ(read.strMd6, seals_->FingerprintV6(doc));
    EXPECT_TRUE(modified_.empty());
    // The digest was written into the record.
    ASSERT_TRUE(seals_->ReadSealInfo(doc, seal, false));
    EXPECT_EQ(seals_->record().strMd6, seals_->FingerprintV6(doc));
    EXPECT_EQ(seals_->lastSealCheck(), Check::kNotChecked);

    XRef* xref = doc->getXRef();
    const std::string bytes = "x";
    for (const char* key : {"certContext", "certSignMsg"}) {
        Object* dict = Object::makeDict(nullptr, false, xref);
        seal->getDict()->dictSet(
            key,
            Object::makeStream(nullptr, xref->makeStream(bytes.data(), 1, &dict, 0), true, xref));
    }
    ASSERT_TRUE(seals_->ReadSealInfo(doc, seal, true));
    EXPECT_EQ(seals_->record().bCertSign, 1);
}

// Protected content changed: the seal turns invalid, its picture gets two
// strike lines (across a turned page's seal they stand upright), the record
// says so and the host hears it once; undone, all goes back.
TEST_F(ReadSealTest, StrikeLinesComeAndGoWithTheSealsValidity) {
    for (const int rotation : {0, 90}) {
        SCOPED_TRACE(rotation);
        modified_.clear();
        auto d = test::openEdited(
            test::pagesPdf(1, {}, rotation ? "/Rotate " + std::to_string(rotation) : ""));
        PDFDoc* doc = d->doc.get();
        Annot* seal = place(doc);
        ASSERT_EQ(seals_->RefreshSealList(doc, true), 1);
        const std::string plain = test::appearanceText(seal);
        const SealInfo record = seals_->record();
        const int w = record.actWidth, h = record.actHeight;
        EXPECT_EQ(plain, "q " + std::to_string(w) + " 0 0 " + std::to_string(h) +
                             " 0 0 cm\r\n/Icon Do Q\r\n");

        // Read with the list built, the event names the seal's place in it.
        Annot* note = addNote(doc);
        ASSERT_TRUE(seals_->ReadSealInfo(doc, seal, true));
        EXPECT_EQ(modified_, (std::vector<std::pair<int, int>>{{0, 0}}));
        ASSERT_TRUE(seals_->ReadSealInfo(doc, seal, false));
        EXPECT_EQ(seals_->record().bEffect, 0);
        const int lw = static_cast<int>(record.ratio * 10);
        ASSERT_GT(lw, 0);
        const auto s = [](int v) { return std::to_string(v); };
        std::string lines;
        if (rotation == 0) {
            const int e = h / 2;
            lines = " q " + s(lw) + " w\r\n 0 " + s(e - lw) + " m \r\n " + s(w) + " " + s(e - lw) +
                    " l\r\n S\r\nQ\r\nq " + s(lw) + " w\r\n 0 " + s(e + lw) + " m \r\n " + s(w) +
                    " " + s(e + lw) + " l\r\n S\r\nQ\r\n";
        } else {
            const int e = w / 2;
            lines = " q " + s(lw) + " w\r\n " + s(e - lw) + " 0 m \r\n " + s(e - lw) + " " + s(h) +
                    " l\r\n S\r\nQ\r\nq " + s(lw) + " w\r\n " + s(e + lw) + " 0 m \r\n " +
                    s(e + lw) + " " + s(h) + " l\r\n S\r\nQ\r\n";
        }
        EXPECT_EQ(test::appearanceText(seal), plain + lines);

        if (rotation == 0) {
            // Drawn in the saved file: a dark line across the red middle.
            const fs::path struck = d->save("struck.pdf");
            EXPECT_TRUE(test::qpdfChecksClean(struck));
            double x1, y1, x2, y2;
            seal->getRect(&x1, &y1, &x2, &y2);
            const double scale = (y2 - y1) / h;
            const double lineY = y1 + (h / 2 - lw) * scale;
            auto pixel = [](const test::PpmImage& img, double x, double y) {
                const size_t at =
                    (static_cast<size_t>(300 - y) * img.width + static_cast<size_t>(x)) * 3;
                return img.pixels.substr(at, 3);
            };
            const std::string onLine =
                pixel(test::pdftoppmPage(struck, 1, 72), (x1 + x2) / 2, lineY);
            EXPECT_LT(static_cast<unsigned char>(onLine[0]), 80);
            EXPECT_LT(static_cast<unsigned char>(onLine[1]), 80);
        }

        // Nothing changes on a second refresh: the record says invalid.
        modified_.clear();
        ASSERT_EQ(seals_->RefreshSealList(doc, true), 1);
        EXPECT_TRUE(modified_.empty());

        // A rebuild reads the seal before it is listed again: the host
        // hears of it once it has its place.
        ASSERT_TRUE(d->catalog()->getPage(1)->getAnnots()->removeAnnot(note));
        ASSERT_EQ(seals_->RefreshSealList(doc, true), 1);
        EXPECT_EQ(modified_, (std::vector<std::pair<int, int>>{{0, 1}}));
        EXPECT_EQ(test::appearanceText(seal), plain);
        EXPECT_EQ(seals_->record().bEffect, 1);
        EXPECT_TRUE(test::qpdfChecksClean(d->save("restored.pdf")));
    }
}

// Seals of every protection version verify against the version they name,
// and turn invalid when the content changes; a version-7 seal that only the
// alternative reading (-7) matches is valid; versions that protect nothing
// and records that protect nothing keep what they say; a fingerprint that
// cannot be made is invalid.
TEST_F(ReadSealTest, EveryProtectionVersionVerifies) {
    // A note whose text holds a NUL: versions 7 and -7 read it differently.
    const std::string note =
        "<< /Type /Annot /Subtype /Text /Rect [5 5 25 25] /Contents (A\\000B) >>";
    struct Case {
        int version;
        bool protect;
        int storedEffect;
        std::string digestOf;  // which fingerprint the record stores: "own", "-7", "" or "wrong"
        Check check;
        int effect;
    } const cases[] = {
        {3, true, 1, "own", Check::kValid, 1},
        {5, true, 1, "own", Check::kValid, 1},
        {6, true, 1, "own", Check::kValid, 1},
        {7, true, 1, "own", Check::kValid, 1},
        {7, true, 0, "-7", Check::kValid, 1},
        {8, true, 1, "own", Check::kValid, 1},
        {10, true, 1, "own", Check::kValid, 1},
        {10, true, 1, "wrong", Check::kChanged, 0},
        {10, true, 1, "", Check::kChanged, 0},
        {8, true, 1, "-7", Check::kChanged, 0},
        {4, true, 1, "own", Check::kChanged, 0},  // no such version: no fingerprint
        {9, true, 1, "own", Check::kChanged, 0},
        {2, true, 1, "wrong", Check::kNotChecked, 1},
        {11, true, 1, "wrong", Check::kNotChecked, 1},
        {10, false, 1, "wrong", Check::kNotChecked, 1},
        {10, false, 0, "own", Check::kNotChecked, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::to_string(c.version) + " " + c.digestOf);
        auto d = test::openEdited(test::pagesPdf(2, {note}, "/Annots [7 0 R]"));
        PDFDoc* doc = d->doc.get();
        Annot* seal = place(doc);
        std::string digest;
        if (c.digestOf == "own")
            digest = seals_->Fingerprint(doc, c.version, {}, seal);
        else if (c.digestOf == "-7")
            digest = seals_->Fingerprint(doc, -7, {}, nullptr);
        else if (c.digestOf == "wrong")
            digest = std::string(40, 'A');
        if (c.version == 7 && c.digestOf == "-7") {
            ASSERT_NE(digest, seals_->Fingerprint(doc, 7, {}, nullptr));
        }
        rewrite(doc, seal, [&](SealInfo& r) {
            r.proVersion = c.version;
            r.bProtectDoc = c.protect ? 1 : 0;
            r.bEffect = c.storedEffect;
            r.SetText(SealInfo::kStrMd5, digest);
        });
        ASSERT_TRUE(seals_->ReadSealInfo(doc, seal, true));
        EXPECT_EQ(seals_->lastSealCheck(), c.check);
        EXPECT_EQ(seals_->record().bEffect, c.effect);
        EXPECT_EQ(seals_->record().proVersion, c.version);
        if (c.check != Check::kValid) continue;
        // Lower case digests compare equal.
        std::string lower = digest;
        for (char& ch : lower) ch = static_cast<char>(std::tolower(static_cast<unsigned char>(ch)));
        rewrite(doc, seal, [&](SealInfo& r) { r.SetText(SealInfo::kStrMd5, lower); });
        ASSERT_TRUE(seals_->ReadSealInfo(doc, seal, true));
        EXPECT_EQ(seals_->lastSealCheck(), Check::kValid);
        addNote(doc);
        ASSERT_TRUE(seals_->ReadSealInfo(doc, seal, true));
        EXPECT_EQ(seals_->lastSealCheck(), Check::kChanged);
        EXPECT_EQ(seals_->record().bEffect, 0);
    }
}

// A fingerprint that fails while it is taken leaves the seal invalid, and
// marked so, never read as valid.
TEST_F(ReadSealTest, AFailedVerificationIsInvalid) {
    auto d = test::openEdited(test::pagesPdf(1));
    PDFDoc* doc = d->doc.get();
    Annot* seal = place(doc);
    const std::string plain = test::appearanceText(seal);
    FailingBusyViewer failing;
    TSignature reader(&failing, nullptr, nullptr);
    failing.armed = true;
    ASSERT_TRUE(reader.ReadSealInfo(doc, seal, true));
    EXPECT_EQ(reader.lastSealCheck(), Check::kFailed);
    EXPECT_EQ(reader.record().bEffect, 0);
    EXPECT_NE(test::appearanceText(seal), plain);
    failing.armed = false;
    ASSERT_TRUE(reader.ReadSealInfo(doc, seal, false));
    EXPECT_EQ(reader.record().bEffect, 0);
    ASSERT_TRUE(reader.ReadSealInfo(doc, seal, true));
    EXPECT_EQ(reader.lastSealCheck(), Check::kValid);
    EXPECT_EQ(test::appearanceText(seal), plain);
}

// A seal that protects chosen pages stays valid when another page changes.
TEST_F(ReadSealTest, ChosenPagesAreAllAVersionTenSealProtects) {
    auto d = test::openEdited(test::pagesPdf(2));
    PDFDoc* doc = d->doc.get();
    const GString* id = d->catalog()->getPage(2)->getPageID();
    ASSERT_NE(id, nullptr);
    const std::string ids = std::string(id->getCString(), id->getLength()) + "$";
    Annot* seal = place(doc, 2, 0, ids);
    addNote(doc);  // page 1
    ASSERT_TRUE(seals_->ReadSealInfo(doc, seal, true));
    EXPECT_EQ(seals_->lastSealCheck(), Check::kValid);
    d->catalog()->getPage(2)->getAnnots()->createAnnot("Text", 5, 5, 25, 25);
    ASSERT_TRUE(seals_->ReadSealInfo(doc, seal, true));
    EXPECT_EQ(seals_->lastSealCheck(), Check::kChanged);
}

// Records that cannot be read: the annotation is no seal and not listed.
TEST_F(ReadSealTest, UnreadableRecordsAreNoSeals) {
    struct Case {
        const char* name;
        void (*damage)(XRef*, Object* annotDict);
    } const cases[] = {
        {"no Info", [](XRef*, Object* a) { a->dictRemove("Info"); }},
        {"no BaseInfo", [](XRef*, Object* a) { a->dictGet("Info")->dictRemove("BaseInfo"); }},
        {"BaseInfo no stream",
         [](XRef* x, Object* a) {
             a->dictGet("Info")->dictSet("BaseInfo", Object::makeInt(nullptr, 3, false, x));
         }},
        {"BaseInfo not Base64",
         [](XRef* x, Object* a) {
             Object* dict = Object::makeDict(nullptr, false, x);
             a->dictGet("Info")->dictSet(
                 "BaseInfo",
                 Object::makeStream(nullptr, x->makeStream("%%%%", 4, &dict, 0), true, x));
         }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        auto d = test::openEdited(test::pagesPdf(1));
        PDFDoc* doc = d->doc.get();
        Annot* seal = place(doc);
        c.damage(doc->getXRef(), seal->getDict());
        EXPECT_FALSE(seals_->ReadSealInfo(doc, seal, true));
        EXPECT_EQ(seals_->lastSealCheck(), Check::kNotRead);
        EXPECT_EQ(seals_->record().bEffect, 0);
        EXPECT_EQ(seals_->RefreshSealList(doc, true), 0);
    }
}

// The list holds the seals in sealIndex order, a number met again going
// behind the run it starts, and numbers them 0, 1, 2, ... again; a signed
// seal keeps the number its signature binds.
TEST_F(ReadSealTest, SealListOrderAndRenumbering) {
    struct Case {
        std::vector<int> stored;    // sealIndex of the seals in page order
        std::vector<int> order;     // the list as positions in page order
        std::vector<int> numbered;  // sealIndex afterwards, in page order
        int signedSeal = -1;        // in page order; -1: none is signed
    } const cases[] = {
        {{0, 1, 2, 1}, {0, 1, 2, 3}, {0, 1, 2, 3}},
        {{0, 1, 1, 2}, {0, 1, 2, 3}, {0, 1, 2, 3}},
        {{2, 0, 1}, {1, 2, 0}, {2, 0, 1}},
        {{5, 3}, {1, 0}, {1, 0}},
        {{5, 3}, {1, 0}, {5, 0}, 0},
        {{0, 2, 3}, {0, 1, 2}, {0, 2, 2}, 1},
    };
    for (const Case& c : cases) {
        auto d = test::openEdited(test::pagesPdf(2));
        PDFDoc* doc = d->doc.get();
        std::vector<Annot*> seals;
        for (size_t i = 0; i < c.stored.size(); ++i) {
            seals.push_back(place(doc, 1 + static_cast<int>(i % 2), static_cast<int>(i % 2), {},
                                  20 + 30.0 * i, 100));
        }
        // Page order: page 1's seals, then page 2's.
        std::vector<Annot*> pageOrder;
        for (int p = 1; p <= 2; ++p)
            for (Annot* a : seals)
                if (a->getPage()->getNum() == p) pageOrder.push_back(a);
        for (size_t i = 0; i < pageOrder.size(); ++i)
            rewrite(doc, pageOrder[i], [&](SealInfo& r) { r.sealIndex = c.stored[i]; });
        if (c.signedSeal >= 0) {
            // Signed as the seal code leaves a signed seal: both streams there.
            Object* dict = pageOrder[static_cast<size_t>(c.signedSeal)]->getDict();
            XRef* xref = doc->getXRef();
            for (const char* key : {"certSignMsg", "certContext"})
                dict->dictSet(key, Object::makeStream(nullptr, xref->makeStream("x", 1, nullptr, 0),
                                                      true, xref));
        }
        ASSERT_EQ(seals_->RefreshSealList(doc, true), static_cast<int>(c.stored.size()));
        for (size_t i = 0; i < c.order.size(); ++i) {
            EXPECT_EQ(seals_->sealList()[i].annotation, pageOrder[c.order[i]]->getDict()) << i;
            EXPECT_EQ(seals_->SealListAnnot(doc, i), pageOrder[c.order[i]]);
        }
        for (size_t i = 0; i < pageOrder.size(); ++i) {
            ASSERT_TRUE(seals_->ReadSealInfo(doc, pageOrder[i], false));
            EXPECT_EQ(seals_->record().sealIndex, c.numbered[i]) << i;
        }
        // The entry keeps the number it was read with.
        const size_t last = c.order.size() - 1;
        std::u16string number(u"#");
        number += Utf8ToWide(std::to_string(c.stored[c.order[last]]));
        number += u' ';
        EXPECT_EQ(seals_->sealList()[last].text.substr(0, 3), number);
        EXPECT_EQ(seals_->docCounters().sealNum, static_cast<int>(c.stored.size()));
        EXPECT_EQ(d->catalog()->getDict()->dictGet("sealNum")->getInt(),
                  static_cast<int>(c.stored.size()));
        EXPECT_EQ(seals_->SealListAnnot(doc, c.stored.size()), nullptr);
    }
}

// Without force the list is rebuilt only for another document; a rebuild
// keeps a placed seal in the placed-seal list while it is on its page.
TEST_F(ReadSealTest, RefreshWithoutForceKeepsTheList) {
    auto d = test::openEdited(test::pagesPdf(1));
    PDFDoc* doc = d->doc.get();
    Annot* seal = place(doc);
    EXPECT_EQ(seals_->placedSeals().size(), 1u);
    EXPECT_EQ(seals_->GetSealCount(doc), 1);
    EXPECT_EQ(seals_->placedSeals().size(), 1u);
    // The seal taken off behind the seal object's back: the list built for
    // this document stays until it is rebuilt by force.
    doc->getCatalog()->getPage(1)->getAnnots()->removeAnnot(seal);
    EXPECT_EQ(seals_->GetSealCount(doc), 1);
    EXPECT_EQ(seals_->placedSeals().size(), 1u);
    EXPECT_EQ(seals_->RefreshSealList(doc, true), 0);
    EXPECT_TRUE(seals_->placedSeals().empty());
    EXPECT_EQ(seals_->RefreshSealList(nullptr, false), 0);
}

// A part of a straddle seal reads its parent's record.
TEST_F(ReadSealTest, StraddlePartReadsItsParent) {
    auto d = test::openEdited(test::pagesPdf(2));
    PDFDoc* doc = d->doc.get();
    Annot* seal = place(doc, 1, 1);
    Annot* part =
        d->catalog()->getPage(2)->getAnnots()->createAnnot("Tarnwell:AddSeal", 0, 0, 10, 10);
    part->getDict()->dictRemove("Info");
    part->getDict()->dictSet("Parent", seal->getDict()->toRef());
    part->getDict()->dictSet("P", d->catalog()->getPage(1)->getDict()->toRef());
    Object* children = seal->getDict()->dictGet("ChildList");
    children->arrayInsert(d->catalog()->getPage(2)->getDict()->toRef());
    children->arrayInsert(part->getDict()->toRef());
    EXPECT_EQ(TSignature::SealOf(part), seal);
    ASSERT_TRUE(seals_->ReadSealInfo(doc, part, true));
    EXPECT_EQ(seals_->record().KeyName, "Contract");
    EXPECT_EQ(seals_->RefreshSealList(doc, true), 1);
}

}  // namespace
}  // namespace quillon
