// Taking seals off (the newest first, whole or not at all), graying them,
// and the seal check and withdrawal dialogs as the presenter sees them.

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "core/pdf/Object.h"
#include "core/pdf/XRef.h"
#include "document/Annot.h"
#include "document/Annots.h"
#include "document/Catalog.h"
#include "document/PDFDoc.h"
#include "document/Page.h"
#include "platform/AnsiCodePage.h"
#include "platform/sealkit/SealKitCodes.h"
#include "seals/ScriptedSealPresenter.h"
#include "seals/SealComponentsScript.h"
#include "seals/SealDocFixture.h"
#include "seals/TSignature.h"
#include "seals/record/SealTexts.h"
#include "support/EditedDoc.h"
#include "support/Oracles.h"

namespace quillon {
namespace {

using Check = TSignature::SealCheck;

// Builds on the shared seal-document fixture, which supplies seals_, viewer_, place, addNote and
// rewrite. The scripted presenter records every dialog the seal object opens, so tests can read
// the dialogs back afterwards.
class DeleteSealTest : public test::SealDocTest {
  protected:
    // Each deletion reports the index of the removed seal through the callback. deleted_ therefore
    // shows both which seals went and in what order.
    DeleteSealTest() {
        seals_->SetPresenter(&presenter_);
        seals_->SetOnSealDeleted([this](int index) { deleted_.push_back(index); });
    }

    // A part of the seal on page `page`, listed in the seal's ChildList.
    Annot* addPart(PDFDoc* doc, Annot* seal, int page) {
        // The part is made on the target page, then tied to the seal both ways. That lets a
        // deletion named by either the seal or the part find the whole set.
        Catalog* catalog = doc->getCatalog();
        Annot* part =
            catalog->getPage(page)->getAnnots()->createAnnot("Tarnwell:AddSeal", 0, 0, 10, 10);
        // Without Info the part carries no seal record of its own, so only its Parent link leads
        // back to the seal.
        part->getDict()->dictRemove("Info");
        part->getDict()->dictSet("Parent", seal->getDict()->toRef());
        part->getDict()->dictSet("P", catalog->getPage(page)->getDict()->toRef());
        // ChildList takes a pair for each part: the page reference first, then the part reference.
        Object* children = seal->getDict()->dictGet("ChildList");
        children->arrayInsert(catalog->getPage(page)->getDict()->toRef());
        children->arrayInsert(part->getDict()->toRef());
        return part;
    }

    // Counts every annotation on the page, notes included. A count of 2 can therefore mean a seal
    // plus a note, or two seals.
    int annotCount(PDFDoc* doc, int page) {
        return doc->getCatalog()->getPage(page)->getAnnots()->getNumAnnots();
    }

    // DeleteSeal takes the PIN as UTF-16, so the test PIN is converted once here.
    const std::u16string pin_ = Utf8ToWide(test::kSealPin);
    ScriptedSealPresenter presenter_;
    std::vector<int> deleted_;
};

// Of two seals only the newer goes; the older stays valid, in the file too.
TEST_F(DeleteSealTest, OnlyTheNewestSealIsDeletedAndTheOtherStaysValid) {
    auto d = test::openEdited(test::pagesPdf(1));
    PDFDoc* doc = d->doc.get();
    // Both seals go on page 1 at different x positions. The first one placed is the older one.
    Annot* first = place(doc, 1, 0, {}, 60, 100);
    Annot* second = place(doc, 1, 1, {}, 200, 100);
    ASSERT_EQ(seals_->RefreshSealList(doc, true), 2);
    Object* firstDict = first->getDict();

    // The older seal is refused for breaking order even with the right PIN. The newer one is
    // refused for a wrong PIN.
    EXPECT_EQ(seals_->DeleteSeal(doc, first, false, pin_), kTextDeleteOutOfOrder);
    EXPECT_EQ(seals_->DeleteSeal(doc, second, false, u"1111"), kSealKitWrongPin);
    // Neither refusal removed an annotation or fired the deletion callback.
    EXPECT_EQ(annotCount(doc, 1), 2);
    EXPECT_TRUE(deleted_.empty());

    ASSERT_EQ(seals_->DeleteSeal(doc, second, false, pin_), 0);
    // Only the newer seal, index 1, is reported.
    EXPECT_EQ(deleted_, std::vector<int>{1});
    EXPECT_EQ(annotCount(doc, 1), 1);
    ASSERT_EQ(seals_->sealList().size(), 1u);
    // The one list entry left still points at the first seal's dictionary, not at a copy.
    EXPECT_EQ(seals_->sealList()[0].annotation, firstDict);
    EXPECT_EQ(seals_->docCounters().sealNum, 1);
    // The seal count drops to 1 both in the seal object's counters and in the catalog's sealNum
    // entry, which is what gets saved.
    EXPECT_EQ(d->catalog()->getDict()->dictGet("sealNum")->getInt(), 1);

    const auto saved = d->save("deleted.pdf");
    EXPECT_TRUE(test::qpdfChecksClean(saved));
    auto again = test::openPdfDoc(saved);
    // A separate seal object with no engine or factory reads the saved file back. The surviving
    // seal still checks valid and now holds index 0.
    TSignature reader(nullptr, nullptr, nullptr);
    ASSERT_EQ(reader.RefreshSealList(again.get(), true), 1);
    ASSERT_TRUE(reader.ReadSealInfo(again.get(), reader.SealListAnnot(again.get(), 0), true));
    EXPECT_EQ(reader.lastSealCheck(), Check::kValid);
    EXPECT_EQ(reader.record().sealIndex, 0);
}

// The refusals, each leaving the document as it was.
TEST_F(DeleteSealTest, RefusalsChangeNothing) {
    auto d = test::openEdited(test::pagesPdf(1));
    PDFDoc* doc = d->doc.get();
    // A seal and a note on page 1 make two annotations. The count stays at 2 through every refusal
    // below.
    Annot* seal = place(doc);
    Annot* note = addNote(doc);
    // An annotation that is not a seal, and a null one, both fail when the seal record is loaded.
    EXPECT_EQ(seals_->DeleteSeal(doc, note, false, pin_), kTextLoadSealInfoFailed);
    EXPECT_EQ(seals_->DeleteSeal(doc, nullptr, false, pin_), kTextLoadSealInfoFailed);
    // A factory scripted to make no engine yields the no-module refusal, even with the PIN check
    // skipped.
    auto script = std::make_shared<test::SealScript>();
    script->makeEngine = false;
    TSignature noEngine(nullptr, nullptr, std::make_shared<test::ScriptedFactory>(script));
    EXPECT_EQ(noEngine.DeleteSeal(doc, seal, true, {}), kTextNoSealModule);
    // Another key's seal.
    rewrite(doc, seal, [](SealInfo& r) { r.SetText(SealInfo::kKeySerial, "OTHER"); });
    EXPECT_EQ(seals_->DeleteSeal(doc, seal, false, pin_), kTextOtherKey);
    EXPECT_EQ(annotCount(doc, 1), 2);
    // Skipping the PIN skips the key test with it.
    EXPECT_EQ(seals_->DeleteSeal(doc, seal, true, {}), 0);
    EXPECT_EQ(annotCount(doc, 1), 1);
}

// Deleting the last seal again and again empties the document, newest first.
TEST_F(DeleteSealTest, DeleteLastSealGoesBackwards) {
    auto d = test::openEdited(test::pagesPdf(2));
    PDFDoc* doc = d->doc.get();
    // A document without seals is refused before anything else is looked at.
    EXPECT_EQ(seals_->DeleteLastSeal(doc, pin_), kTextNoSeals);
    // The seals are placed in this order: page 1, page 2, page 1. The third placement, on page 1
    // at x 200, is the first one to go.
    place(doc, 1, 0, {}, 60, 100);
    place(doc, 2, 1, {}, 60, 100);
    place(doc, 1, 1, {}, 200, 100);
    seals_->RefreshSealList(doc, true);
    ASSERT_EQ(seals_->GetSealCount(doc), 3);
    EXPECT_EQ(seals_->DeleteLastSeal(doc, pin_), 0);
    // After the first deletion, page 1 and page 2 each keep one seal.
    EXPECT_EQ(annotCount(doc, 1), 1);
    EXPECT_EQ(annotCount(doc, 2), 1);
    EXPECT_EQ(seals_->DeleteLastSeal(doc, pin_), 0);
    EXPECT_EQ(annotCount(doc, 2), 0);
    EXPECT_EQ(seals_->DeleteLastSeal(doc, pin_), 0);
    EXPECT_EQ(annotCount(doc, 1), 0);
    // The indexes arrive in reverse order of placement: 2, 1, 0.
    EXPECT_EQ(deleted_, (std::vector<int>{2, 1, 0}));
    // With every seal gone, the no-seals refusal returns and the counter is back at 0.
    EXPECT_EQ(seals_->DeleteLastSeal(doc, pin_), kTextNoSeals);
    EXPECT_EQ(seals_->docCounters().sealNum, 0);
}

// A straddle seal goes with all its parts, named by a part too; when the
// seal itself cannot be taken off its page, its parts stay.
TEST_F(DeleteSealTest, StraddleSealGoesWholeOrNotAtAll) {
    auto d = test::openEdited(test::pagesPdf(3));
    PDFDoc* doc = d->doc.get();
    // The seal on page 1 gets parts on pages 2 and 3, so each page holds one annotation.
    Annot* seal = place(doc);
    addPart(doc, seal, 2);
    Annot* part = addPart(doc, seal, 3);

    // The seal as if it were on page 2, which does not hold it.
    Annot misplaced(seal->getDict(), d->catalog()->getPage(2));
    // The seal cannot be taken off page 2, so the deletion fails with -1. The parts on pages 2 and
    // 3 also stay where they are.
    EXPECT_EQ(seals_->DeleteSeal(doc, &misplaced, true, {}), -1);
    EXPECT_EQ(annotCount(doc, 1), 1);
    EXPECT_EQ(annotCount(doc, 2), 1);
    EXPECT_EQ(annotCount(doc, 3), 1);

    // Naming the part on page 3 removes the seal and both parts from all three pages.
    ASSERT_EQ(seals_->DeleteSeal(doc, part, false, pin_), 0);
    EXPECT_EQ(annotCount(doc, 1), 0);
    EXPECT_EQ(annotCount(doc, 2), 0);
    EXPECT_EQ(annotCount(doc, 3), 0);
    // The saved file must still pass the qpdf structural check once the seal and its parts are
    // gone.
    EXPECT_TRUE(test::qpdfChecksClean(d->save("unstraddled.pdf")));
}

// A grayed seal protects nothing any more: its picture is gray and later
// edits leave it alone.
TEST_F(DeleteSealTest, DoffSealGraysAValidSealOnce) {
    auto d = test::openEdited(test::pagesPdf(1));
    PDFDoc* doc = d->doc.get();
    Annot* seal = place(doc);
    // The picture as plain red RGB bytes, which the seal library reads by
    // itself (a placed picture is deflated).
    {
        // A 4 by 2 DeviceRGB image at 8 bits needs 8 pixels of 3 bytes each, so the loop below
        // writes 24 bytes.
        XRef* xref = doc->getXRef();
        Object* dict = Object::makeDict(nullptr, false, xref);
        dict->dictSet("Type", Object::makeName(nullptr, "XObject", false, xref));
        dict->dictSet("Subtype", Object::makeName(nullptr, "Image", false, xref));
        dict->dictSet("Width", Object::makeInt(nullptr, 4, false, xref));
        dict->dictSet("Height", Object::makeInt(nullptr, 2, false, xref));
        dict->dictSet("ColorSpace", Object::makeName(nullptr, "DeviceRGB", false, xref));
        dict->dictSet("BitsPerComponent", Object::makeInt(nullptr, 8, false, xref));
        std::string red;
        for (int i = 0; i < 8; ++i) red += "\xd0\x10\x10";
        // The stream is built from the raw bytes with no filter entry in its dictionary.
        Object* image = Object::makeStream(
            nullptr, xref->makeStream(red.data(), static_cast<int>(red.size()), &dict, 0), true,
            xref);
        seal->getAppearance()
            ->streamGetDict()
            ->dictGet("Resources")
            ->dictGet("XObject")
            ->dictSet("Icon", image);
    }
    // Reads the icon bytes again each time it is called, so the picture before and after graying
    // can be compared.
    auto icon = [&]() {
        return test::streamBytes(seal->getAppearance()
                                     ->streamGetDict()
                                     ->dictGet("Resources")
                                     ->dictGet("XObject")
                                     ->dictGet("Icon"));
    };
    const std::string colour = icon();

    // With the other key serial, graying with the flag true is refused with one message to the
    // viewer. With the flag false the same seal is grayed.
    rewrite(doc, seal, [](SealInfo& r) { r.SetText(SealInfo::kKeySerial, "OTHER"); });
    EXPECT_EQ(seals_->DoffSeal(doc, seal, true), kTextOtherKey);
    EXPECT_EQ(viewer_.callsOf("ShowMessage 18").size(), 1u);
    ASSERT_EQ(seals_->DoffSeal(doc, seal, false), 0);
    // Graying changes the icon's bytes.
    EXPECT_NE(icon(), colour);
    ASSERT_TRUE(seals_->ReadSealInfo(doc, seal, true));
    // The stored record now marks the seal as grayed and no longer protecting the document.
    EXPECT_EQ(seals_->record().doffSign, 1);
    EXPECT_EQ(seals_->record().bProtectDoc, 0);
    // A seal that is already grayed cannot be grayed again.
    EXPECT_EQ(seals_->DoffSeal(doc, seal, false), -1);

    // A note added after graying leaves the seal unchecked and still marked in effect.
    addNote(doc);
    ASSERT_TRUE(seals_->ReadSealInfo(doc, seal, true));
    EXPECT_EQ(seals_->lastSealCheck(), Check::kNotChecked);
    EXPECT_EQ(seals_->record().bEffect, 1);

    // An invalid seal is not grayed.
    auto e = test::openEdited(test::pagesPdf(1));
    Annot* broken = place(e->doc.get());
    addNote(e->doc.get());
    EXPECT_EQ(seals_->DoffSeal(e->doc.get(), broken, false), -1);
    EXPECT_EQ(seals_->DoffSeal(e->doc.get(), nullptr, false), -1);
}

TEST_F(DeleteSealTest, SealCheckDialogs) {
    auto d = test::openEdited(test::pagesPdf(2));
    PDFDoc* doc = d->doc.get();
    // With no seals, no dialog is opened.
    EXPECT_EQ(seals_->CheckAllSeals(doc), kTextNoSeals);
    EXPECT_TRUE(presenter_.sealChecks.empty());
    Annot* seal = place(doc);
    Annot* part = addPart(doc, seal, 2);
    seals_->RefreshSealList(doc, true);
    // Checking all seals opens one dialog. It carries no single seal, the document and the seal
    // object itself.
    EXPECT_EQ(seals_->CheckAllSeals(doc), 0);
    ASSERT_EQ(presenter_.sealChecks.size(), 1u);
    EXPECT_EQ(presenter_.sealChecks[0].seal, nullptr);
    EXPECT_EQ(presenter_.sealChecks[0].document, doc);
    EXPECT_EQ(presenter_.sealChecks[0].sealObject, seals_.get());

    // Earlier calls are cleared so that only the repaint caused by ShowSealCheck is counted.
    viewer_.calls.clear();
    // Opened through a part, the dialog is given the parent seal, and that seal's record is read.
    // One repaint with argument 1 follows.
    seals_->ShowSealCheck(doc, part);
    ASSERT_EQ(presenter_.sealChecks.size(), 2u);
    EXPECT_EQ(presenter_.sealChecks[1].seal, seal);
    EXPECT_EQ(seals_->record().KeyName, "Official");
    EXPECT_EQ(viewer_.callsOf("RequestRepaint"), std::vector<std::string>{"RequestRepaint 1"});
    // A note opens no dialog, so the count stays at 2.
    seals_->ShowSealCheck(doc, addNote(doc));
    EXPECT_EQ(presenter_.sealChecks.size(), 2u);
}

TEST_F(DeleteSealTest, WithdrawSealAsksThroughTheSealDialog) {
    auto d = test::openEdited(test::pagesPdf(1));
    PDFDoc* doc = d->doc.get();
    Annot* seal = place(doc);
    // A note is not a seal and is refused with -1.
    EXPECT_EQ(seals_->WithdrawSeal(doc, addNote(doc)), -1);

    // Cancelled: nothing happens.
    EXPECT_EQ(seals_->WithdrawSeal(doc, seal), 0);
    ASSERT_EQ(presenter_.sealDialogs.size(), 1u);
    EXPECT_EQ(presenter_.sealDialogs[0].mode, 1);
    EXPECT_EQ(presenter_.sealDialogs[0].seals,
              (std::vector<KeySealEntry>{{u"Official", std::nullopt}}));
    EXPECT_EQ(annotCount(doc, 1), 2);

    // A wrong password is shown.
    viewer_.calls.clear();
    // A wrong password also returns 0. It is shown once as the seal kit's wrong-PIN message, and
    // nothing is removed.
    presenter_.QueueSealDialog({true, u"1111"});
    EXPECT_EQ(seals_->WithdrawSeal(doc, seal), 0);
    EXPECT_EQ(viewer_.callsOf("ShowMessage " + std::to_string(kSealKitWrongPin)).size(), 1u);
    EXPECT_EQ(annotCount(doc, 1), 2);

    presenter_.QueueSealDialog({true, pin_});
    viewer_.calls.clear();
    // The right PIN removes the seal, leaving the note, and asks for one repaint with argument 0.
    EXPECT_EQ(seals_->WithdrawSeal(doc, seal), 0);
    EXPECT_EQ(annotCount(doc, 1), 1);
    EXPECT_EQ(viewer_.callsOf("RequestRepaint"), std::vector<std::string>{"RequestRepaint 0"});

    // Another key's seal is refused before any dialog.
    Annot* other = place(doc);
    // The other-key refusal comes before any dialog, so the count stays at the three dialogs
    // opened above.
    rewrite(doc, other, [](SealInfo& r) { r.SetText(SealInfo::kKeySerial, "OTHER"); });
    EXPECT_EQ(seals_->WithdrawSeal(doc, other), kTextOtherKey);
    EXPECT_EQ(presenter_.sealDialogs.size(), 3u);
}

}  // namespace
}  // namespace quillon
