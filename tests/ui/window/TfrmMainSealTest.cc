// The main window's seal commands on the offscreen platform, with a real seal
// key in the window's data folder and a presenter that prepares the chosen
// seal as the seal dialog does: arming and placing a seal with the mouse, the
// seal context menu, placing at a screen point, the wheel over a waiting
// seal, and the seal operations the host calls.

#include <gtest/gtest.h>

#include <QAction>
#include <QApplication>
#include <QMenu>
#include <QTest>
#include <QTimer>
#include <QWheelEvent>
#include <cmath>
#include <optional>
#include <string>
#include <vector>

#include "core/settings/TResManager.h"
#include "document/Annot.h"
#include "document/Annots.h"
#include "document/DisplayModelSplash.h"
#include "document/PDFDoc.h"
#include "document/Page.h"
#include "platform/AnsiCodePage.h"
#include "platform/Folders.h"
#include "platform/sealkit/KeyFixture.h"
#include "platform/sealkit/SealImageComponent.h"
#include "seals/SealKeyFixture.h"
#include "seals/SealPresenter.h"
#include "seals/TSignature.h"
#include "seals/record/SealTexts.h"
#include "support/RecordingEvents.h"
#include "ui/MainWindowFixture.h"
#include "ui/canvas/uCanvas.h"
#include "ui/seam/ScriptedUiSeam.h"
#include "ui/window/fMainWnd.h"

namespace quillon {
namespace {

using test::kSealPin;
using test::makeTestKey;
using test::u8;

// Answers the seal dialog as the real one does on OK: it prepares the first
// seal of the list (or the barcode seal) with the PIN.
class PreparingPresenter final : public SealPresenter {
  public:
    SealDialogAnswer RunSealDialog(const SealDialogRequest& request) override {
        ++dialogs;
        SealDialogAnswer answer;
        if (cancel || request.seals.empty()) return answer;
        const int choice = request.mode == 2 ? kSealChoiceBarcode : request.seals[0].item.value();
        answer.password = Utf8ToWide(kSealPin);
        answer.ok = request.sealObject->PrepareSeal(request.document, choice, request.straddle, {},
                                                    0, answer.password) == 0;
        return answer;
    }
    bool RunSealParamDialog(TSignature&) override { return false; }

    bool cancel = false;
    int dialogs = 0;
};

class TfrmMainSealTest : public test::MainWindowFixture {
  protected:
    TfrmMainSealTest() : MainWindowFixture(900, 1000) {}

    void SetUp() override {
        MainWindowFixture::SetUp();
        // Where the window's seal object looks for its key.
        makeTestKey(std::filesystem::path(dataFolder()) / "SealKey", kSealPin,
                    {"Official", "Contract"});
        seals()->SetPresenter(&presenter_);
        std::vector<KeySealEntry> list;
        ASSERT_EQ(seals()->ListKeySeals(list, 0), 0);
        ASSERT_EQ(list.size(), 2u);
        window_.UpdateActions();
        window_.SetEvents(&events_);
        ASSERT_TRUE(openAndWait(path_));
        window_.SetDisplayMode(DisplayModel::kSinglePage);
        ASSERT_TRUE(canvas()->waitRefreshen());
    }
    void TearDown() override {
        window_.SetEvents(nullptr);
        seals()->SetPresenter(nullptr);
    }

    TSignature* seals() { return window_.GetSignature(); }
    TViewCanvas* canvas() { return window_.FirstCanvas(); }
    DisplayModelSplash* view() { return canvas()->sdm(); }
    PDFDoc* doc() { return view()->getDoc(); }
    QAction* act(const char* name) { return window_.actions().action(name); }
    Annots* annotsOf(int page) { return doc()->getPage(page)->getAnnots(); }
    Annot* lastAnnot(int page) {
        Annots* list = annotsOf(page);
        return list->getAnnot(list->getNumAnnots() - 1);
    }
    // A point of page space on the canvas.
    QPoint onCanvas(int page, double x, double y) {
        view()->cvtUserToScreen(page, &x, &y);
        return {static_cast<int>(std::lround(x)), static_cast<int>(std::lround(y))};
    }
    QPoint centreOf(Annot* a) {
        double x1, y1, x2, y2;
        a->getRect(&x1, &y1, &x2, &y2);
        return onCanvas(a->getPageNum(), (x1 + x2) / 2, (y1 + y2) / 2);
    }
    double widthOf(Annot* a) {
        double x1, y1, x2, y2;
        a->getRect(&x1, &y1, &x2, &y2);
        return x2 - x1;
    }
    // A seal of the key (or the barcode seal) placed on page 1 at x, y.
    Annot* placeSeal(int choice, double x, double y) {
        if (choice == kSealChoiceBarcode)
            seals()->imageComponent()->SetText("https://example.org/contracts/42");
        EXPECT_EQ(seals()->PrepareSeal(doc(), choice, 0, {}, 0, Utf8ToWide(kSealPin)), 0);
        EXPECT_EQ(seals()->PlaceSeal(doc(), 1, 0, 0, x, y), 0);
        return lastAnnot(1);
    }
    // The object names of the menu a right click at `at` opens ("-" for a
    // separator); the menu is closed unchosen, or with the item named
    // `choose` chosen (by the keyboard, as a person may). menuAnnot_ is the
    // annotation the canvas held while the menu was open.
    std::vector<std::string> menuAt(QPoint at, const std::string& choose = {}) {
        std::vector<std::string> names;
        menuAnnot_ = nullptr;
        auto* timer = new QTimer(&window_);
        timer->setInterval(10);
        QObject::connect(timer, &QTimer::timeout, [this, timer, &names, choose] {
            auto* menu = qobject_cast<QMenu*>(QApplication::activePopupWidget());
            if (!menu) return;
            timer->stop();
            menuAnnot_ = canvas()->clickedAnnot();
            for (QAction* a : menu->actions()) {
                names.push_back(a->isSeparator() ? "-" : a->objectName().toStdString());
                if (!choose.empty() && a->objectName().toStdString() == choose)
                    menu->setActiveAction(a);
            }
            if (choose.empty())
                menu->close();
            else
                QTest::keyClick(menu, Qt::Key_Return);
        });
        timer->start();
        QTest::mouseMove(canvas(), at);
        QTest::mouseClick(canvas(), Qt::RightButton, Qt::NoModifier, at);
        delete timer;
        // What was chosen runs once the menu has gone.
        QCoreApplication::processEvents();
        return names;
    }
    void wheel(int delta, Qt::KeyboardModifiers modifiers) {
        const QPointF at(200, 200);
        QWheelEvent e(at, canvas()->mapToGlobal(at), QPoint(), QPoint(0, delta), Qt::NoButton,
                      modifiers, Qt::NoScrollPhase, false);
        QApplication::sendEvent(canvas(), &e);
    }

    PreparingPresenter presenter_;
    test::RecordingEvents events_;
    Annot* menuAnnot_ = nullptr;
};

TEST_F(TfrmMainSealTest, TheSealCommandArmsPlacementAndAClickOnThePagePlacesTheSeal) {
    // Cancelled in the dialog: nothing waits.
    presenter_.cancel = true;
    act("actSignature")->trigger();
    EXPECT_EQ(presenter_.dialogs, 1);
    EXPECT_EQ(canvas()->pendingPlacement(), TViewCanvas::kPlaceNone);
    EXPECT_FALSE(act("actSignature")->isChecked());

    presenter_.cancel = false;
    act("actSignature")->trigger();
    EXPECT_EQ(canvas()->pendingPlacement(), TViewCanvas::kPlaceSeal);
    EXPECT_TRUE(act("actSignature")->isChecked());
    // The seal cursor is the seal's picture.
    EXPECT_EQ(canvas()->cursorId(), TViewCanvas::kCursorSeal);
    EXPECT_GT(canvas()->cursor().pixmap().width(), 0);

    const PdfPageInfo* info = view()->getPageInfo(1);
    const QPoint at = onCanvas(1, info->pageWidth / 2, info->pageHeight / 2);
    const QRgb before = canvas()->grab().toImage().pixel(at);
    const int annots = annotsOf(1)->getNumAnnots();
    QTest::mouseClick(canvas(), Qt::LeftButton, Qt::NoModifier, at);
    EXPECT_EQ(canvas()->pendingPlacement(), TViewCanvas::kPlaceNone);
    EXPECT_FALSE(act("actSignature")->isChecked());
    EXPECT_EQ(annotsOf(1)->getNumAnnots(), annots + 1);
    EXPECT_EQ(events_.callsOf("OnAddSignature"), std::vector<std::string>{"OnAddSignature 0"});
    EXPECT_EQ(window_.GetSignatureCount(), 1);
    ASSERT_TRUE(canvas()->waitRefreshen());
    // The page was white where the seal now shows.
    EXPECT_EQ(before, qRgb(255, 255, 255));
    EXPECT_NE(canvas()->grab().toImage().pixel(at), before);
}

TEST_F(TfrmMainSealTest, TheSealMenuOffersWhatAppliesToTheSealClicked) {
    const PdfPageInfo* info = view()->getPageInfo(1);
    const double w = info->pageWidth, h = info->pageHeight;
    Annot* older = placeSeal(0, w / 4, h * 3 / 4);
    Annot* barcode = placeSeal(kSealChoiceBarcode, w * 3 / 4, h * 3 / 4);
    Annot* signedSeal = placeSeal(0, w / 4, h / 2);
    const std::u16string pin = Utf8ToWide(kSealPin);
    ASSERT_EQ(seals()->DigitalSign(doc(), signedSeal, &pin), 0);
    Annot* newest = placeSeal(1, w * 3 / 4, h / 2);
    ASSERT_TRUE(canvas()->waitRefreshen());

    using Names = std::vector<std::string>;
    const struct {
        const char* what;
        Annot* annot;
        Names menu;
    } rows[] = {
        {"older", older, {"actSignCheck", "actSignDoff", "-", "actSignCert"}},
        {"barcode", barcode, {"actSignCheck", "-", "actSignCert"}},
        {"signed", signedSeal, {"actSignCheck", "actSignDoff", "-", "actCertCheck", "actCertView"}},
        {"newest", newest, {"actSignCheck", "actSignDelete", "actSignDoff", "-", "actSignCert"}},
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(row.what);
        EXPECT_EQ(menuAt(centreOf(row.annot)), row.menu);
        // Held while the menu is open, forgotten once it closed.
        EXPECT_EQ(menuAnnot_, row.annot);
        EXPECT_EQ(canvas()->clickedAnnot(), nullptr);
    }
    // A postil offers its removal alone.
    ASSERT_EQ(seals()->PlacePostil(doc(), 1, w / 2, h / 4), 0);
    Annot* postil = lastAnnot(1);
    ASSERT_TRUE(canvas()->waitRefreshen());
    EXPECT_EQ(menuAt(centreOf(postil)), Names{"actDelPostil"});
    // Beside every annotation: the page menu.
    const Names page = menuAt(onCanvas(1, 5, 5));
    EXPECT_FALSE(page.empty());
    EXPECT_EQ(std::count(page.begin(), page.end(), "actSignCheck"), 0);
    // A hidden command is left out.
    act("actSignDoff")->setVisible(false);
    EXPECT_EQ(menuAt(centreOf(newest)), (Names{"actSignCheck", "actSignDelete"}));
}

// Signing a seal from its menu asks for the key's PIN through the seam: the
// right PIN signs it (the seal check finds its signature good), a wrong or
// cancelled one changes nothing and says why. The menu's annotation is
// forgotten once the command has run.
TEST_F(TfrmMainSealTest, TheSignCommandAsksForThePinAndSigns) {
    const struct {
        const char* what;
        std::optional<std::string> pin;
        int message;  // the text of the box shown
        bool signs;
    } cases[] = {
        {"cancelled", std::nullopt, 488, false},
        {"wrong", std::string("000000"), 2, false},
        {"right", std::string(kSealPin), kTextSigned, true},
    };
    const PdfPageInfo* info = view()->getPageInfo(1);
    Annot* seal = placeSeal(0, info->pageWidth / 2, info->pageHeight / 2);
    ASSERT_TRUE(canvas()->waitRefreshen());
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        seam_.clear();
        seam_.queuePasswordAnswer(c.pin);
        const int changes = doc()->getModCount();
        const std::vector<std::string> menu = menuAt(centreOf(seal), "actSignCert");
        ASSERT_NE(std::find(menu.begin(), menu.end(), "actSignCert"), menu.end());
        EXPECT_EQ(seam_.questionsOf(ScriptedUiSeam::Kind::Password).size(), 1u);
        EXPECT_EQ(boxes(), std::vector<std::string>{text(c.message)});
        EXPECT_EQ(seals()->CheckDigitalSign(doc(), seal, nullptr),
                  c.signs ? TSignature::kDigitalSignGood : TSignature::kDigitalSignNone);
        if (!c.signs) {
            EXPECT_EQ(doc()->getModCount(), changes);
        }
        EXPECT_EQ(canvas()->clickedAnnot(), nullptr);
    }
}

// The PIN is asked in the window's own box, not in the process's: a
// control inside a host asks in its own window, where the host answers.
TEST_F(TfrmMainSealTest, TheSignCommandAsksInTheWindowsOwnBoxes) {
    const PdfPageInfo* info = view()->getPageInfo(1);
    Annot* seal = placeSeal(0, info->pageWidth / 2, info->pageHeight / 2);
    ASSERT_TRUE(canvas()->waitRefreshen());
    ScriptedUiSeam own;
    setUiSeamOf(&window_, &own);
    own.queuePasswordAnswer(std::string(kSealPin));
    menuAt(centreOf(seal), "actSignCert");
    setUiSeamOf(&window_, nullptr);
    EXPECT_EQ(own.questionsOf(ScriptedUiSeam::Kind::Password).size(), 1u);
    const auto shown = own.questionsOf(ScriptedUiSeam::Kind::MessageBox);
    ASSERT_EQ(shown.size(), 1u);
    EXPECT_EQ(u8(shown[0].text), text(kTextSigned));
    EXPECT_TRUE(seam_.questions().empty());
    EXPECT_EQ(seals()->CheckDigitalSign(doc(), seal, nullptr), TSignature::kDigitalSignGood);
}

TEST_F(TfrmMainSealTest, ARightClickOnAPageCancelsAWaitingSeal) {
    act("actSignature")->trigger();
    ASSERT_EQ(canvas()->pendingPlacement(), TViewCanvas::kPlaceSeal);
    const QPoint at = onCanvas(1, 100, 100);
    QTest::mouseClick(canvas(), Qt::RightButton, Qt::NoModifier, at);
    EXPECT_EQ(canvas()->pendingPlacement(), TViewCanvas::kPlaceNone);
    EXPECT_FALSE(act("actSignature")->isChecked());
    EXPECT_NE(canvas()->cursorId(), TViewCanvas::kCursorSeal);
    QTest::mouseClick(canvas(), Qt::LeftButton, Qt::NoModifier, at);
    EXPECT_TRUE(events_.callsOf("OnAddSignature").empty());
}

TEST_F(TfrmMainSealTest, PlacingAtAScreenPointKeepsTheSealsSizeOnScreenAboveActualSize) {
    ASSERT_EQ(seals()->PrepareSeal(doc(), 0, 0, {}, 0, Utf8ToWide(kSealPin)), 0);
    const int pixels = seals()->sealPicture()->width();
    auto placeAt = [&](double zoom) {
        window_.SetZoom(zoom);
        EXPECT_TRUE(canvas()->waitRefreshen());
        const QPoint global = canvas()->mapToGlobal(onCanvas(1, 150, 150));
        EXPECT_EQ(window_.PlaceSealAt(global.x(), global.y(), true), 0);
        return widthOf(lastAnnot(1));
    };
    EXPECT_NEAR(placeAt(80), pixels, 1);         // 50 %: full size
    EXPECT_NEAR(placeAt(230), pixels / 2.0, 1);  // 200 %: half
    // Beside every page nothing is placed.
    const int annots = annotsOf(1)->getNumAnnots();
    const QPoint beside = canvas()->mapToGlobal(QPoint(1, 1));
    window_.SetZoom(40);
    ASSERT_EQ(view()->getPageNoByPoint(1, 1), 0);
    EXPECT_EQ(window_.PlaceSealAt(beside.x(), beside.y(), true), 0);
    EXPECT_EQ(annotsOf(1)->getNumAnnots(), annots);
}

TEST_F(TfrmMainSealTest, CtrlWheelScalesAWaitingSealAndOtherwiseScrolls) {
    window_.SetZoom(300);
    ASSERT_TRUE(canvas()->waitRefreshen());
    window_.activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(&window_));
    const int step = 120 / QApplication::wheelScrollLines();
    const int steps = -(120 / step * 16) / 10;  // what a notch up asks

    // Nothing waits: Ctrl with the wheel scrolls.
    double scroll = view()->getScrollY();
    wheel(-120, Qt::ControlModifier);
    EXPECT_GT(view()->getScrollY(), scroll);

    act("actSignature")->trigger();
    ASSERT_EQ(canvas()->pendingPlacement(), TViewCanvas::kPlaceSeal);
    seals()->SetSealZoom(0.5);
    scroll = view()->getScrollY();
    wheel(120, Qt::ControlModifier);
    EXPECT_NEAR(seals()->GetSealZoom(), 0.5 + steps * 0.01, 1e-3);
    EXPECT_EQ(view()->getScrollY(), scroll);
    // Without Ctrl the wheel scrolls while the seal waits.
    wheel(-120, Qt::NoModifier);
    EXPECT_GT(view()->getScrollY(), scroll);
    EXPECT_NEAR(seals()->GetSealZoom(), 0.5 + steps * 0.01, 1e-3);
}

TEST_F(TfrmMainSealTest, GoingToASealMovesTheViewToIt) {
    EXPECT_EQ(window_.GotoSignature(0), 0);
    // A seal low on the last page.
    ASSERT_EQ(seals()->PrepareSeal(doc(), 0, 0, {}, 0, Utf8ToWide(kSealPin)), 0);
    ASSERT_EQ(seals()->PlaceSeal(doc(), 3, 0, 0, 100, 60), 0);
    window_.SetDisplayMode(DisplayModel::kContinuous);
    window_.SetZoom(400);
    ASSERT_TRUE(canvas()->waitRefreshen());
    const double before = view()->getScrollY();
    EXPECT_EQ(window_.GotoSignature(0), 1);
    EXPECT_GT(view()->getScrollY(), before);
    // The seal is in the drawing area now.
    Annot* seal = lastAnnot(3);
    const QPoint at = centreOf(seal);
    EXPECT_TRUE(QRect(0, 0, static_cast<int>(view()->getDrawArea().width),
                      static_cast<int>(view()->getDrawArea().height))
                    .contains(at))
        << at.x() << "," << at.y();
    EXPECT_EQ(window_.GotoSignature(1), 0);
    EXPECT_EQ(window_.GotoSignature(-1), 0);
}

TEST_F(TfrmMainSealTest, SettingAttributesTakesWellFormedItemsAndIgnoresTheRest) {
    const std::u16string mark(1, char16_t{0x14});
    ASSERT_TRUE(window_.SetSignatureParam(u"ProtectedDoc", u"1", mark + u"Enabled=\"0\""));
    EXPECT_FALSE(ResGetSettingAttrBool(u"ProtectedDoc", u"Enabled", true));
    EXPECT_EQ(ResGetSetting(u"ProtectedDoc", u""), u"1");

    // Each malformed item is ignored; a good one after it still counts.
    const std::u16string malformed[] = {
        mark + u"Enabled",
        mark + u"Enabled=",
        mark + u"Enabled=\"1",
        mark + u"=\"1\"",
        mark + u"Enabled=\"",
        u"Enabled=\"1\"",
        mark + u"Enabled" + mark,
        mark,
        mark + u"Enabled=\"1" + mark,
    };
    for (const auto& text : malformed) {
        SCOPED_TRACE(u8(text));
        EXPECT_TRUE(window_.SetSignatureParam(u"ProtectedDoc", u"1", text));
        EXPECT_FALSE(ResGetSettingAttrBool(u"ProtectedDoc", u"Enabled", true));
    }
    EXPECT_TRUE(window_.SetSignatureParam(u"ProtectedDoc", u"0",
                                          mark + u"Enabled=\"1" + mark + u"Enabled=\"1\""));
    EXPECT_TRUE(ResGetSettingAttrBool(u"ProtectedDoc", u"Enabled", false));
    // The seal object reads its options again.
    EXPECT_EQ(seals()->options().ProtectedDoc, 0);
}

TEST_F(TfrmMainSealTest, ShedCryptoDocumentGraysEverySealAndSavesOnlyWhenAsked) {
    const PdfPageInfo* info = view()->getPageInfo(1);
    placeSeal(0, info->pageWidth / 4, info->pageHeight / 2);
    placeSeal(1, info->pageWidth * 3 / 4, info->pageHeight / 2);
    const auto doffed = [&] {
        int n = 0;
        for (int k = 0; k < window_.GetSignatureCount(); ++k) {
            seals()->ReadSealInfo(doc(), seals()->SealListAnnot(doc(), k), false);
            n += seals()->record().doffSign != 0;
        }
        return n;
    };
    const auto filesIn = [](const std::filesystem::path& dir) {
        return std::distance(std::filesystem::directory_iterator(dir),
                             std::filesystem::directory_iterator());
    };
    const auto files = filesIn(dir_.path());

    EXPECT_EQ(window_.ShedCryptoDocument(false), 0);
    EXPECT_EQ(doffed(), 2);
    EXPECT_EQ(filesIn(dir_.path()), files);
    EXPECT_TRUE(seam_.questionsOf(ScriptedUiSeam::Kind::SaveFile).empty());

    // Asked, the save dialog cancelled: -1, nothing more.
    EXPECT_EQ(window_.ShedCryptoDocument(true), -1);
    // Asked, and the save refused (no save right): -1, the document stays
    // open, grayed, and unsaved.
    window_.SetSaveRight(false);
    seam_.queueFileAnswer(ResUtf8ToWide((dir_ / "shed.pdf").string()));
    EXPECT_EQ(window_.ShedCryptoDocument(true), -1);
    EXPECT_TRUE(window_.IsOpen());
    EXPECT_FALSE(std::filesystem::exists(dir_ / "shed.pdf"));
    EXPECT_EQ(doffed(), 2);

    window_.CloseDocument();
    EXPECT_EQ(window_.ShedCryptoDocument(false), 33);
}

TEST_F(TfrmMainSealTest, KeySealNamesAreJoinedByTheDelimitedTextRule) {
    EXPECT_EQ(u8(window_.GetKeySealNames()), "Official;Contract");
    std::filesystem::remove_all(std::filesystem::path(dataFolder()) / "SealKey");
    makeTestKey(std::filesystem::path(dataFolder()) / "SealKey", kSealPin,
                {"Plain", "With blank", "Say \"hi\"", "a;b"});
    EXPECT_EQ(u8(window_.GetKeySealNames()), "Plain;\"With blank\";\"Say \"\"hi\"\"\";\"a;b\"");
}

}  // namespace
}  // namespace quillon
