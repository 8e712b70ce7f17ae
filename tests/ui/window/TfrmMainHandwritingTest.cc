// Handwriting in the window with the real pen windows, worked by the dialog
// driver: the handwritten signature placed by a click, the full-text postil
// written over the page and placed where it was written, the host's
// handwriting without the key (a postil, by a click or where written), and
// what refuses or cancels it.

#include <gtest/gtest.h>

#include <QAction>
#include <QTest>
#include <cmath>
#include <filesystem>
#include <string>
#include <vector>

#include "core/settings/TResManager.h"
#include "document/Annot.h"
#include "document/Annots.h"
#include "document/DisplayModelSplash.h"
#include "document/PDFDoc.h"
#include "document/Page.h"
#include "platform/Folders.h"
#include "platform/sealkit/KeyFixture.h"
#include "seals/SealKeyFixture.h"
#include "seals/TSignature.h"
#include "support/Oracles.h"
#include "support/RecordingEvents.h"
#include "ui/MainWindowFixture.h"
#include "ui/dialogs/DialogDriver.h"
#include "ui/window/fMainWnd.h"

namespace quillon {
namespace {

using test::kSealPin;

// A signature-like stroke in a pad's own pixels, and its middle.
const QList<QPointF> kStroke = {{40, 60}, {70, 30}, {100, 70}, {130, 35}, {160, 65}};
constexpr double kStrokeMidX = 100, kStrokeMidY = 50;

class TfrmMainHandwritingTest : public test::MainWindowFixture {
  protected:
    TfrmMainHandwritingTest() : MainWindowFixture(900, 1000) {}

    void SetUp() override {
        MainWindowFixture::SetUp();
        test::makeTestKey(std::filesystem::path(dataFolder()) / "SealKey", kSealPin, {"Official"});
        window_.UpdateActions();
        window_.SetEvents(&events_);
        ASSERT_TRUE(openAndWait(path_));
        window_.SetDisplayMode(DisplayModel::kSinglePage);
        // Actual size (the zoom value of 100 %): a postil asks nothing first.
        window_.SetZoom(130);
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
    // The annotations of page 1 of that subtype.
    std::vector<Annot*> annotsOf(const char* subtype) {
        std::vector<Annot*> out;
        Annots* annots = doc()->getPage(1)->getAnnots();
        for (int i = 0; annots && i < annots->getNumAnnots(); ++i)
            if (annots->getAnnot(i)->isSubtype(subtype)) out.push_back(annots->getAnnot(i));
        return out;
    }
    static QPointF middle(Annot* annot) {
        double x1, y1, x2, y2;
        annot->getRect(&x1, &y1, &x2, &y2);
        return {(x1 + x2) / 2, (y1 + y2) / 2};
    }
    // Where the pad laid over the visible page had the stroke's middle, as a
    // point of page 1.
    QPointF strokeMiddleOnPage(const QRect& pad) {
        const QPoint local = canvas()->mapFromGlobal(pad.topLeft());
        int page = 0;
        double x = local.x() + kStrokeMidX, y = local.y() + kStrokeMidY;
        view()->cvtScreenToUser(&page, &x, &y);
        EXPECT_EQ(page, 1);
        return {x, y};
    }
    // Writes the stroke in the next pen window and answers it with button;
    // pad receives where the window lay on the screen.
    void writeNext(const char* button, std::string* name, QRect* pad = nullptr) {
        DialogDriver::whenModal([=](DialogDriver& d) {
            *name = d.dialog()->objectName().toStdString();
            QWidget* w = d.widget("pad");
            if (pad && w) *pad = QRect(w->mapToGlobal(QPoint(0, 0)), w->size());
            EXPECT_TRUE(d.stroke("pad", kStroke, true, 0.8));
            EXPECT_TRUE(d.click(button));
        });
    }

    // The seal list the command-line tool reads from the document saved.
    std::string savedSealList() {
        const std::filesystem::path saved = dir_.path() / "signed.pdf";
        EXPECT_TRUE(window_.SaveFile(ResUtf8ToWide(saved.string()), std::u16string()));
        const test::CommandResult list =
            test::runCommand({test::toolPath(), "seal", "list", saved.string()});
        EXPECT_EQ(list.exitCode, 0) << list.err;
        return list.out;
    }

    test::RecordingEvents events_;
};

TEST_F(TfrmMainHandwritingTest, AHandwrittenSignatureIsASealOfTheKeyPlacedByAClick) {
    std::string pen;
    writeNext("btnOk", &pen);
    act("actSignWrite")->trigger();
    EXPECT_EQ(pen, "frmHandWrite");
    ASSERT_EQ(canvas()->pendingPlacement(), TViewCanvas::kPlaceSeal);
    EXPECT_TRUE(act("actSignWrite")->isChecked());

    double x = 150, y = 250;
    view()->cvtUserToScreen(1, &x, &y);
    DialogDriver::clickAt(canvas(), QPoint(std::lround(x), std::lround(y)));
    EXPECT_EQ(events_.callsOf("OnAddSignature"), std::vector<std::string>{"OnAddSignature 0"});
    const std::vector<Annot*> seals = annotsOf("Tarnwell:AddSeal");
    ASSERT_EQ(seals.size(), 1u);
    EXPECT_NEAR(middle(seals[0]).x(), 150, 1.0);
    EXPECT_NEAR(middle(seals[0]).y(), 250, 1.0);
    TSignature* s = window_.GetSignature();
    ASSERT_TRUE(s->ReadSealInfo(doc(), seals[0], false));
    EXPECT_EQ(s->record().typeSign, kSealKindHandwriting);
    EXPECT_EQ(s->record().KeyName, WideToAnsi(ResGetText(114)));
    // The picture's pixels at 0.8 of a point each.
    EXPECT_FLOAT_EQ(s->record().Width, s->record().actWidth * 0.8f);
    EXPECT_EQ(s->placedSeals().size(), 1u);
    // Saved, the tool reads it as a handwritten signature, intact.
    EXPECT_NE(savedSealList().find("\thandwriting\t"), std::string::npos);
    EXPECT_NE(savedSealList().find("\tintact\t"), std::string::npos);

    // Cancelled: nothing waits and nothing more is placed.
    writeNext("btnCancel", &pen);
    act("actSignWrite")->trigger();
    EXPECT_EQ(canvas()->pendingPlacement(), TViewCanvas::kPlaceNone);
    EXPECT_EQ(annotsOf("Tarnwell:AddSeal").size(), 1u);
}

TEST_F(TfrmMainHandwritingTest, AFullTextPostilIsPlacedWhereItWasWritten) {
    std::string pen;
    QRect pad;
    writeNext("btnOk", &pen, &pad);
    act("actSignPostil")->trigger();
    EXPECT_EQ(pen, "frmHandWriteRect");
    ASSERT_FALSE(pad.isEmpty());
    const std::vector<Annot*> seals = annotsOf("Tarnwell:AddSeal");
    ASSERT_EQ(seals.size(), 1u);
    const QPointF written = strokeMiddleOnPage(pad);
    EXPECT_NEAR(middle(seals[0]).x(), written.x(), 2.0);
    EXPECT_NEAR(middle(seals[0]).y(), written.y(), 2.0);
    TSignature* s = window_.GetSignature();
    ASSERT_TRUE(s->ReadSealInfo(doc(), seals[0], false));
    EXPECT_EQ(s->record().typeSign, kSealKindPostil);
    EXPECT_EQ(s->record().KeyName, WideToAnsi(ResGetText(160)));
    EXPECT_NE(savedSealList().find("\tpostil\t"), std::string::npos);
}

TEST_F(TfrmMainHandwritingTest, TheHostsHandwritingIsAPostilWithoutTheKey) {
    // Written over the page: placed there.
    std::string pen;
    QRect pad;
    writeNext("btnOk", &pen, &pad);
    EXPECT_TRUE(window_.HandWriter(1));
    EXPECT_EQ(pen, "frmHandWriteRect");
    std::vector<Annot*> postils = annotsOf("Postil");
    ASSERT_EQ(postils.size(), 1u);
    const QPointF written = strokeMiddleOnPage(pad);
    EXPECT_NEAR(middle(postils[0]).x(), written.x(), 2.0);
    EXPECT_NEAR(middle(postils[0]).y(), written.y(), 2.0);
    EXPECT_TRUE(annotsOf("Tarnwell:AddSeal").empty());

    // In its own window: it waits for a click, as a picture does.
    writeNext("btnOk", &pen);
    EXPECT_TRUE(window_.HandWriter(0));
    EXPECT_EQ(pen, "frmHandWrite");
    ASSERT_EQ(canvas()->pendingPlacement(), TViewCanvas::kPlacePostil);
    DialogDriver::clickAt(canvas(), QPoint(300, 400));
    EXPECT_EQ(annotsOf("Postil").size(), 2u);

    // Cancelled, or not allowed by the host: nothing.
    writeNext("btnCancel", &pen);
    EXPECT_FALSE(window_.HandWriter(0));
    EXPECT_EQ(canvas()->pendingPlacement(), TViewCanvas::kPlaceNone);
    window_.SetEnableHandWriter(false);
    writeNext("btnOk", &pen);
    pen.clear();
    EXPECT_FALSE(window_.HandWriter(1));
    EXPECT_EQ(pen, "");
    EXPECT_EQ(DialogDriver::pendingModal(), 1);
    EXPECT_EQ(annotsOf("Postil").size(), 2u);
    EXPECT_TRUE(events_.callsOf("OnAddSignature").empty());
}

}  // namespace
}  // namespace quillon
