// Sealing in the window as a person does it, with the window's own dialogs
// worked by the dialog driver: the seal dialog chooses the seal, takes the
// PIN and the pages it protects, a click on the page places the seal, the
// saved file holds a seal the tool finds intact; a wrong PIN keeps the
// dialog open; the seal check dialog reads a valid seal, and a changed one
// once the page it protects was edited.

#include <gtest/gtest.h>

#include <QAction>
#include <QApplication>
#include <QTest>
#include <cmath>
#include <filesystem>
#include <string>
#include <vector>

#include "core/base/GString.h"
#include "core/settings/TResManager.h"
#include "document/Annot.h"
#include "document/Annots.h"
#include "document/DisplayModelSplash.h"
#include "document/PDFDoc.h"
#include "document/Page.h"
#include "platform/AnsiCodePage.h"
#include "platform/Folders.h"
#include "platform/sealkit/KeyFixture.h"
#include "seals/SealKeyFixture.h"
#include "seals/TSignature.h"
#include "support/IncrementalUpdate.h"
#include "support/RecordingEvents.h"
#include "ui/MainWindowFixture.h"
#include "ui/dialogs/DialogDriver.h"
#include "ui/window/fMainWnd.h"

namespace quillon {
namespace {

using test::kSealPin;
using test::u8;

// Page 1's content stream in the words document.
constexpr int kPage1Contents = 5;

class TfrmMainSealDialogsTest : public test::MainWindowFixture {
  protected:
    TfrmMainSealDialogsTest() : MainWindowFixture(900, 1000) {}

    void SetUp() override {
        MainWindowFixture::SetUp();
        test::makeTestKey(std::filesystem::path(dataFolder()) / "SealKey", kSealPin,
                          {"Official", "Contract"});
        window_.UpdateActions();
        window_.SetEvents(&events_);
        ASSERT_TRUE(openAndWait(path_));
        window_.SetDisplayMode(DisplayModel::kSinglePage);
        ASSERT_TRUE(canvas()->waitRefreshen());
    }
    void TearDown() override {
        DialogDriver::clearModal();
        window_.SetEvents(nullptr);
    }

    TViewCanvas* canvas() { return window_.FirstCanvas(); }
    DisplayModelSplash* view() { return canvas()->sdm(); }
    PDFDoc* doc() { return view()->getDoc(); }
    QAction* act(const char* name) { return window_.actions().action(name); }
    QPoint onCanvas(int page, double x, double y) {
        view()->cvtUserToScreen(page, &x, &y);
        return {static_cast<int>(std::lround(x)), static_cast<int>(std::lround(y))};
    }
    Annot* sealOn(int page) {
        Annots* annots = doc()->getPage(page)->getAnnots();
        for (int i = 0; annots && i < annots->getNumAnnots(); ++i)
            if (TSignature::IsSealAnnot(annots->getAnnot(i))) return annots->getAnnot(i);
        return nullptr;
    }
    std::filesystem::path saved() const { return dir_.path() / "sealed.pdf"; }
    bool save() { return window_.SaveFile(ResUtf8ToWide(saved().string()), std::u16string()); }
    // The seal check dialog's totals line of that text number.
    std::string checkedCounts(int textNumber) {
        std::string shown;
        DialogDriver::whenModal([&](DialogDriver& d) {
            const char* label = textNumber == 330   ? "lblSigntxt1"
                                : textNumber == 331 ? "lblSigntxt2"
                                                    : "lblSigntxt3";
            shown = d.text(label).value_or("(none)").toStdString();
            d.close();
        });
        act("actSignLook")->trigger();
        return shown;
    }

    test::RecordingEvents events_;
};

TEST_F(TfrmMainSealDialogsTest, TheSealChosenInTheDialogIsPlacedWhereClickedAndFoundIntact) {
    std::string dialogName, areaName;
    // The seal dialog: the second seal, the PIN, and through the protection
    // button the chosen pages 1 and 2.
    DialogDriver::whenModal([&](DialogDriver& d) {
        dialogName = d.dialog()->objectName().toStdString();
        EXPECT_TRUE(d.select("cbbSignname", 1));
        EXPECT_TRUE(d.setText("edtPassword", QString::fromUtf8(kSealPin)));
        EXPECT_TRUE(d.click("btnProtectType"));
        EXPECT_TRUE(d.click("btnOk"));
    });
    DialogDriver::whenModal([&](DialogDriver& d) {
        areaName = d.dialog()->objectName().toStdString();
        EXPECT_TRUE(d.check("grpProtectTypeItem2"));
        EXPECT_TRUE(d.checkRow("lvProtectArea", 2, false));
        EXPECT_TRUE(d.click("btnOk"));
    });
    // The document's pages have no IDs: choosing pages gives them none, the
    // seal confirmed does (its record names the chosen pages by them).
    for (int p = 1; p <= 3; ++p) ASSERT_EQ(doc()->getPage(p)->peekPageID(), nullptr);
    act("actSignature")->trigger();
    EXPECT_EQ(dialogName, "frmSignature");
    EXPECT_EQ(areaName, "frmArea");
    EXPECT_EQ(DialogDriver::pendingModal(), 0);
    std::vector<std::string> ids;
    for (int p = 1; p <= 3; ++p) {
        const GString* id = doc()->getPage(p)->peekPageID();
        ASSERT_NE(id, nullptr) << "page " << p;
        ids.push_back(id->getCString());
    }
    EXPECT_EQ(window_.GetSignature()->record().IDS, ids[0] + "$" + ids[1] + "$");
    ASSERT_EQ(canvas()->pendingPlacement(), TViewCanvas::kPlaceSeal);
    EXPECT_EQ(canvas()->cursorId(), TViewCanvas::kCursorSeal);

    // The click on page 1 places the chosen seal centred there.
    const double x = 150, y = 250;
    const QPoint at = onCanvas(1, x, y);
    const QRgb before = canvas()->grab().toImage().pixel(at);
    DialogDriver::clickAt(canvas(), at);
    EXPECT_EQ(canvas()->pendingPlacement(), TViewCanvas::kPlaceNone);
    EXPECT_EQ(events_.callsOf("OnAddSignature"), std::vector<std::string>{"OnAddSignature 0"});
    Annot* seal = sealOn(1);
    ASSERT_NE(seal, nullptr);
    double x1, y1, x2, y2;
    seal->getRect(&x1, &y1, &x2, &y2);
    EXPECT_NEAR((x1 + x2) / 2, x, 1.0);
    EXPECT_NEAR((y1 + y2) / 2, y, 1.0);
    // At zoom 100 the seal covers its size on screen: the page shows it at
    // the point clicked.
    ASSERT_TRUE(canvas()->waitRefreshen());
    EXPECT_NE(canvas()->grab().toImage().pixel(at), before);

    // Saved, the tool reads the seal and its pages, and finds it intact.
    ASSERT_TRUE(save());
    const test::CommandResult list =
        test::runCommand({test::toolPath(), "seal", "list", saved().string()});
    ASSERT_EQ(list.exitCode, 0) << list.err;
    EXPECT_NE(list.out.find("Contract"), std::string::npos) << list.out;
    EXPECT_NE(list.out.find("1-2"), std::string::npos) << list.out;
    const test::CommandResult verify =
        test::runCommand({test::toolPath(), "seal", "verify", saved().string()});
    // Intact; signed by nobody the trust store knows yet (2), or not signed.
    EXPECT_TRUE(verify.exitCode == 0 || verify.exitCode == 2) << verify.out << verify.err;
    EXPECT_NE(verify.out.find("intact"), std::string::npos) << verify.out;
    EXPECT_EQ(test::runCommand({"qpdf", "--check", saved().string()}).exitCode, 0);
}

TEST_F(TfrmMainSealDialogsTest, AWrongPinShowsTheFailureAndKeepsTheDialogOpen) {
    bool stillOpen = false;
    size_t boxesAfter = 0;
    DialogDriver::whenModal([&](DialogDriver& d) {
        const size_t boxesBefore = boxes().size();
        EXPECT_TRUE(d.setText("edtPassword", "000000"));
        EXPECT_TRUE(d.click("btnOk"));
        stillOpen = d.valid() && d.dialog()->isVisible();
        boxesAfter = boxes().size() - boxesBefore;
        d.close();
    });
    act("actSignature")->trigger();
    EXPECT_TRUE(stillOpen);
    ASSERT_EQ(boxesAfter, 1u);
    // The key's refusal names the wrong PIN.
    EXPECT_FALSE(boxes().back().empty());
    // Closed without a seal: nothing waits, nothing was placed.
    EXPECT_EQ(canvas()->pendingPlacement(), TViewCanvas::kPlaceNone);
    EXPECT_FALSE(act("actSignature")->isChecked());
    EXPECT_EQ(sealOn(1), nullptr);
}

TEST_F(TfrmMainSealDialogsTest, TheCheckDialogReadsAValidSealAndAChangedOneAfterAnEdit) {
    // A seal protecting the whole document, saved.
    TSignature* seals = window_.GetSignature();
    std::vector<KeySealEntry> list;
    ASSERT_EQ(seals->ListKeySeals(list, 0), 0);
    ASSERT_EQ(seals->PrepareSeal(doc(), 0, 0, {}, 0, ResUtf8ToWide(kSealPin)), 0);
    ASSERT_EQ(seals->PlaceSeal(doc(), 1, 0, 0, 150, 250), 0);
    ASSERT_TRUE(save());
    // Opened, its seal is checked before its pages are drawn: intact, but
    // unsigned, so not counted valid.
    ASSERT_TRUE(openAndWait(saved()));
    EXPECT_EQ(checkedCounts(330), u8(ResFormatText(330, {0})));
    EXPECT_EQ(checkedCounts(332), u8(ResFormatText(332, {1})));

    // Another program changes page 1's text in an update of its own.
    window_.CloseDocument();
    const std::string forged = "BT /F1 18 Tf 20 300 Td (Forged) Tj ET\n";
    test::writeFile(saved(), test::appendUpdate(
                                 test::readFile(saved()),
                                 {{kPage1Contents, "<< /Length " + std::to_string(forged.size()) +
                                                       " >>\nstream\n" + forged + "\nendstream"}}));
    ASSERT_TRUE(openAndWait(saved()));
    EXPECT_EQ(checkedCounts(331), u8(ResFormatText(331, {1})));
}

}  // namespace
}  // namespace quillon
