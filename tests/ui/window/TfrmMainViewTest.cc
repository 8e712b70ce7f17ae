// The view commands of the main window on the offscreen platform: the zoom
// and page edits as typed, the view actions and keys, the tools, the search
// dialog, scrolling by screens, locking, full screen and the view-state text.

#include <gtest/gtest.h>

#include <QAction>
#include <QCheckBox>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QScrollBar>
#include <QTest>

#include "core/net/CDBpacket.h"
#include "document/DisplayModelSplash.h"
#include "server/DocServer.h"
#include "ui/MainWindowFixture.h"
#include "ui/UiTestSupport.h"
#include "ui/canvas/PaintTimer.h"
#include "ui/canvas/uCanvas.h"
#include "ui/seam/ScriptedUiSeam.h"
#include "ui/window/ScreenFit.h"
#include "ui/window/fMainWnd.h"
#include "ui/window/fSearchWnd.h"

namespace quillon {
namespace {

using test::u8;

class TfrmMainViewTest : public test::MainWindowFixture {
  protected:
    TfrmMainViewTest() : MainWindowFixture(800, 600) {}

    bool open() { return openAndWait(path_); }
    QAction* act(const char* name) { return window_.actions().action(name); }
    template <class T = QWidget>
    T* part(const char* name) {
        return window_.findChild<T*>(name);
    }
    DisplayModelSplash* view() { return window_.FirstCanvas()->sdm(); }
    void type(QLineEdit* edit, const char* typed) {
        edit->setText(QString::fromUtf8(typed));
        QTest::keyClick(edit, Qt::Key_Return);
    }
};

TEST_F(TfrmMainViewTest, TheZoomEditsTakeAPercentAndShowTheZoom) {
    ASSERT_TRUE(open());
    struct Row {
        const char* typed;
        double zoom;  // the zoom afterwards, from 130 (100 %)
        const char* shown;
        bool refused;
    };
    const Row rows[] = {
        {"150%", 180, "150.00%", false},    {"150", 180, "150.00%", false},
        {"75.5%", 105.5, "75.50%", false},  {"5", 35, "5.00%", false},
        {"1570", 1600, "1570.00%", false},  {"100", 130, "100.00%", false},
        {"-10", 130, "100.00%", true},      {"1571", 130, "100.00%", true},
        {"letters", 130, "100.00%", false}, {"", 130, "100.00%", false},
        {"%", 130, "100.00%", false},       {"12%%", 130, "100.00%", false},
        {"inf", 130, "100.00%", false},     {"nan", 130, "100.00%", false},
    };
    for (const char* name : {"edtZoom1", "edtZoom2"}) {
        for (const Row& row : rows) {
            SCOPED_TRACE(testing::Message() << name << " '" << row.typed << "'");
            window_.SetZoom(130);
            seam_.clear();
            type(part<QLineEdit>(name), row.typed);
            EXPECT_DOUBLE_EQ(window_.GetZoom(), row.zoom);
            EXPECT_EQ(part<QLineEdit>("edtZoom1")->text().toStdString(), row.shown);
            EXPECT_EQ(part<QLineEdit>("edtZoom2")->text().toStdString(), row.shown);
            EXPECT_EQ(boxes(), row.refused ? std::vector<std::string>{text(195)}
                                           : std::vector<std::string>{});
        }
    }
}

TEST_F(TfrmMainViewTest, ThePageEditTakesTheLeadingNumber) {
    ASSERT_TRUE(open());
    window_.SetDisplayMode(DisplayModel::kSinglePage);
    struct Row {
        const char* typed;
        int page;  // the page afterwards, from page 1
    };
    const Row rows[] = {
        {"2", 2}, {"3/10", 3}, {"2abc", 2}, {"0", 1},  {"1", 1},           {"abc", 1},
        {"", 1},  {"99", 1},   {"-2", 1},   {" 2", 1}, {"99999999999", 1}, {"4294967298", 1},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.typed);
        window_.GotoPage(1);
        type(part<QLineEdit>("edtPageNo"), row.typed);
        EXPECT_EQ(window_.GetCurPage(), row.page);
        // The edit shows the page, whatever was typed.
        EXPECT_EQ(window_.pageText(), std::to_string(row.page) + "/3");
    }
}

TEST_F(TfrmMainViewTest, TheViewActionsAndKeysMoveTheView) {
    ASSERT_TRUE(open());
    // Triggered in turn; what the view is afterwards.
    struct Row {
        const char* action;
        double requestedZoom;
        int mode, page, rotation;
    };
    const Row rows[] = {
        {"actZoomIn", 150, 3, 1, 0},       {"actZoomIn", 170, 3, 1, 0},
        {"actZoomOut", 150, 3, 1, 0},      {"actZoomPage", -1, 3, 1, 0},
        {"actZoomWidth", -2, 3, 1, 0},     {"actZoom100", 130, 3, 1, 0},
        {"actDisplayMode2", 130, 2, 1, 0}, {"actDisplayMode4", 130, 4, 1, 0},
        {"actDisplayMode1", 130, 1, 1, 0}, {"actPageNext", 130, 1, 2, 0},
        {"actPageLast", 130, 1, 3, 0},     {"actPageBack", 130, 1, 2, 0},
        {"actPageFirst", 130, 1, 1, 0},    {"actRotateLeft", 130, 1, 1, 270},
        {"actRotateRight", 130, 1, 1, 0},  {"actRotateRight", 130, 1, 1, 90},
        {"actRotateLeft", 130, 1, 1, 0},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.action);
        act(row.action)->trigger();
        EXPECT_DOUBLE_EQ(window_.GetRequestedZoom(), row.requestedZoom);
        EXPECT_EQ(window_.GetDisplayMode(), row.mode);
        EXPECT_EQ(window_.GetCurPage(), row.page);
        EXPECT_EQ(window_.GetRotation(), row.rotation);
    }
    EXPECT_TRUE(act("actZoom100")->isChecked());
    EXPECT_TRUE(act("actDisplayMode1")->isChecked());

    // The keys the window previews, pressed on the page area.
    const std::pair<Qt::Key, int> keys[] = {
        {Qt::Key_PageDown, 2}, {Qt::Key_End, 3}, {Qt::Key_PageUp, 2}, {Qt::Key_Home, 1}};
    for (const auto& [key, page] : keys) {
        QTest::keyClick(window_.FirstCanvas(), key);
        EXPECT_EQ(window_.GetCurPage(), page) << key;
    }

    // Without a document nothing moves and nothing is refused.
    window_.CloseDocument();
    seam_.clear();
    for (const char* name : {"actZoomIn", "actDisplayMode2", "actPageNext", "actRotateLeft"})
        act(name)->trigger();
    EXPECT_EQ(window_.GetDisplayMode(), 1);
    EXPECT_EQ(window_.GetRotation(), 0);
    EXPECT_EQ(window_.GetCurPage(), 0);
    EXPECT_EQ(window_.GetPageCount(), 0);
    EXPECT_TRUE(boxes().empty());
}

TEST_F(TfrmMainViewTest, TheToolsFollowTheCursorState) {
    EXPECT_EQ(window_.GetCursorState(5), 0);
    ASSERT_TRUE(open());
    const std::tuple<int, int, const char*> rows[] = {
        {1, DisplayModelSplash::kToolSelectText, "actSelText"},
        {2, DisplayModelSplash::kToolSnapshot, "actSnapShot"},
        {0, DisplayModelSplash::kToolDrag, "actDragging"},
        {2, DisplayModelSplash::kToolSnapshot, "actSnapShot"},
        {7, DisplayModelSplash::kToolDrag, "actDragging"},
    };
    for (const auto& [state, tool, action] : rows) {
        SCOPED_TRACE(state);
        window_.SetCursorState(state);
        EXPECT_EQ(view()->getToolMode(), tool);
        EXPECT_TRUE(act(action)->isChecked());
        EXPECT_EQ(window_.GetCursorState(-1), state == 7 ? 0 : state);
    }
}

TEST_F(TfrmMainViewTest, TheSearchDialogFindsDownAndUpAndCounts) {
    ASSERT_TRUE(open());
    window_.SetDisplayMode(DisplayModel::kSinglePage);
    EXPECT_FALSE(act("actFindNext")->isEnabled());
    act("actFindFirst")->trigger();
    auto* dialog = window_.FirstCanvas()->findChild<TfrmSearch*>();
    ASSERT_NE(dialog, nullptr);
    EXPECT_TRUE(dialog->isVisible());
    EXPECT_EQ(dialog->windowTitle().toStdString(), text(TfrmSearch::kTextCaption));
    EXPECT_EQ(dialog->btnNext->text().toStdString(), text(TfrmSearch::kTextFindDown));
    // Shown already: asking again does nothing.
    EXPECT_EQ(TfrmSearch::showFor(window_.FirstCanvas(), window_.session().viewer()), 0);

    // An empty text is refused with the dialog's own box.
    QTest::mouseClick(dialog->btnNext, Qt::LeftButton);
    EXPECT_EQ(boxes(), std::vector<std::string>{text(TfrmSearch::kTextEmpty)});
    EXPECT_EQ(u8(window_.Status()), text(TfrmMain::kTextOpened));

    dialog->edtSearch->setText("BETA");
    dialog->chkAll->setChecked(true);
    // Button, hit page afterwards. A change of direction starts a new search
    // of the whole document, from its far end.
    const std::pair<QPushButton*, int> rows[] = {
        {dialog->btnNext, 1}, {dialog->btnNext, 2}, {dialog->btnNext, 3}, {dialog->btnPrev, 3},
        {dialog->btnPrev, 2}, {dialog->btnPrev, 1}, {dialog->btnNext, 1},
    };
    // A new search counts its hits beside the window: waited for here.
    auto counted = [dialog] { return QTest::qWaitFor([dialog] { return !dialog->searching(); }); };
    for (const auto& [button, page] : rows) {
        QTest::mouseClick(button, Qt::LeftButton);
        ASSERT_TRUE(counted());
        EXPECT_EQ(view()->getSearchHitPage(), page);
        EXPECT_EQ(window_.GetCurPage(), page);
        EXPECT_EQ(dialog->lblText4->text().toStdString(), u8(ResFormatText(276, {3})));
    }
    // Find next goes on in the last direction.
    EXPECT_TRUE(act("actFindNext")->isEnabled());
    act("actFindNext")->trigger();
    EXPECT_EQ(view()->getSearchHitPage(), 2);

    // A text that is not there: the canvas's own refusal, and no hits.
    seam_.clear();
    dialog->edtSearch->setText("omega");
    QTest::mouseClick(dialog->btnNext, Qt::LeftButton);
    ASSERT_TRUE(counted());
    EXPECT_EQ(boxes(), std::vector<std::string>{text(TViewCanvas::kTextNotFound)});
    EXPECT_EQ(dialog->lblText4->text().toStdString(), u8(ResFormatText(276, {0})));

    // Cancel hides it; opened again it holds the last search.
    QTest::mouseClick(dialog->btnCancel, Qt::LeftButton);
    EXPECT_FALSE(dialog->isVisible());
    act("actFindFirst")->trigger();
    EXPECT_TRUE(dialog->isVisible());
    EXPECT_EQ(dialog->edtSearch->text().toStdString(), "omega");
    EXPECT_TRUE(dialog->chkAll->isChecked());
    EXPECT_EQ(window_.FirstCanvas()->findChildren<TfrmSearch*>().size(), 1);
}

TEST_F(TfrmMainViewTest, ScreensScrollByTheViewLessTenPixels) {
    EXPECT_FALSE(window_.NextScreen());
    EXPECT_FALSE(window_.PreviousScreen());
    ASSERT_TRUE(open());
    window_.SetZoom(400);
    const double top = view()->getScrollY();
    const double step = static_cast<int>(view()->getDrawArea().height) - 10;
    EXPECT_TRUE(window_.NextScreen());
    EXPECT_DOUBLE_EQ(view()->getScrollY(), top + step);
    EXPECT_TRUE(window_.NextScreen());
    EXPECT_DOUBLE_EQ(view()->getScrollY(), top + 2 * step);
    EXPECT_TRUE(window_.PreviousScreen());
    EXPECT_DOUBLE_EQ(view()->getScrollY(), top + step);
}

TEST_F(TfrmMainViewTest, ALockedViewHidesTheBarsAndIgnoresTheMouse) {
    ASSERT_TRUE(open());
    window_.SetShowState(false);
    EXPECT_TRUE(window_.LockScreen());
    EXPECT_TRUE(window_.FirstCanvas()->LockScreen());
    EXPECT_EQ(window_.GetPageSize(1, 0), -1);
    for (const char* name : {"dckTop", "pnlState", "pnlHScroll", "scrVScroll", "tabSides"})
        EXPECT_FALSE(part(name)->isVisible()) << name;
    EXPECT_TRUE(part("ViewCanvas")->isVisible());

    EXPECT_TRUE(window_.UnlockScreen());
    EXPECT_FALSE(window_.FirstCanvas()->LockScreen());
    EXPECT_EQ(window_.GetPageSize(1, 0), 300);
    for (const char* name : {"dckTop", "pnlHScroll", "scrVScroll", "tabSides"})
        EXPECT_TRUE(part(name)->isVisible()) << name;
    // The status bar stays as the host left it.
    EXPECT_FALSE(part("pnlState")->isVisible());
}

TEST_F(TfrmMainViewTest, FullScreenTakesTheScreenAndEscGivesTheCanvasBack) {
    for (bool withDocument : {false, true}) {
        SCOPED_TRACE(withDocument);
        if (withDocument) {
            ASSERT_TRUE(open());
        }
        TViewCanvas* canvas = window_.FirstCanvas();
        act("actFullScreen")->trigger();
        EXPECT_TRUE(window_.GetFullScreen());
        QWidget* form = window_.fullScreenForm();
        ASSERT_NE(form, nullptr);
        EXPECT_TRUE(form->isVisible());
        EXPECT_TRUE(form->isFullScreen());
        EXPECT_EQ(form->screen(), window_.screen());
        EXPECT_EQ(canvas->window(), form);
        EXPECT_EQ(canvas->messageWindow(), form);
        EXPECT_EQ(window_.GetDisplayMode(), DisplayModel::kContinuous);
        EXPECT_EQ(canvas->sdm() != nullptr, withDocument);

        QTest::keyClick(form, Qt::Key_Escape);
        // Esc waits a moment before it leaves.
        EXPECT_TRUE(window_.GetFullScreen());
        EXPECT_TRUE(QTest::qWaitFor([&] { return !window_.GetFullScreen(); }));
        EXPECT_FALSE(form->isVisible());
        EXPECT_TRUE(part("pnlCanvas")->isAncestorOf(canvas));
        EXPECT_EQ(canvas->messageWindow(), &window_);
        EXPECT_EQ(canvas->sdm() != nullptr, withDocument);
    }
    // Esc outside full screen does nothing.
    QTest::keyClick(window_.fullScreenForm(), Qt::Key_Escape);
    QTest::qWait(200);
    EXPECT_FALSE(window_.GetFullScreen());
}

// Closed by the window manager's button, the full-screen form leaves full
// screen as Esc does: the page canvas comes back to the window and the
// state (the host's FullScreen) says so.
TEST_F(TfrmMainViewTest, ClosingTheFullScreenFormLeavesFullScreen) {
    ASSERT_TRUE(open());
    TViewCanvas* canvas = window_.FirstCanvas();
    act("actFullScreen")->trigger();
    ASSERT_TRUE(window_.GetFullScreen());
    QWidget* form = window_.fullScreenForm();
    ASSERT_EQ(canvas->window(), form);
    // As the window manager asks: the form is closed, and stays until full
    // screen has been left.
    EXPECT_FALSE(form->close());
    EXPECT_TRUE(QTest::qWaitFor([&] { return !window_.GetFullScreen(); }));
    EXPECT_FALSE(form->isVisible());
    EXPECT_TRUE(part("pnlCanvas")->isAncestorOf(canvas));
    // Shown again once its new parent's layout has taken it.
    EXPECT_TRUE(QTest::qWaitFor([&] { return canvas->isVisible(); }));
    EXPECT_EQ(canvas->messageWindow(), &window_);
    EXPECT_FALSE(act("actFullScreen")->isChecked());
    // Full screen comes again as before.
    act("actFullScreen")->trigger();
    EXPECT_TRUE(window_.GetFullScreen());
    EXPECT_EQ(canvas->window(), form);
    QTest::keyClick(form, Qt::Key_Escape);
    EXPECT_TRUE(QTest::qWaitFor([&] { return !window_.GetFullScreen(); }));
}

// The page keys reach the pages from the start (the page area has the focus,
// not the zoom box, which would take Home and End as editing keys) and in
// full screen, where the page area sits in a form of its own.
TEST_F(TfrmMainViewTest, ThePageKeysTurnPagesFromTheStartAndInFullScreen) {
    ASSERT_TRUE(open());
    TViewCanvas* canvas = window_.FirstCanvas();
    EXPECT_EQ(window_.focusWidget(), canvas);
    QTest::keyClick(window_.focusWidget(), Qt::Key_End);
    EXPECT_EQ(window_.GetCurPage(), 3);

    act("actFullScreen")->trigger();
    ASSERT_TRUE(window_.GetFullScreen());
    ASSERT_EQ(canvas->window(), window_.fullScreenForm());
    const std::pair<Qt::Key, int> keys[] = {
        {Qt::Key_PageUp, 2}, {Qt::Key_Home, 1}, {Qt::Key_PageDown, 2}, {Qt::Key_End, 3}};
    for (const auto& [key, page] : keys) {
        QTest::keyClick(canvas, key);
        EXPECT_EQ(window_.GetCurPage(), page) << key;
    }
    QTest::keyClick(canvas, Qt::Key_Escape);
    EXPECT_TRUE(QTest::qWaitFor([&] { return !window_.GetFullScreen(); }));
}

// A page turn paints a page whose bitmap is cached at once, without waiting
// for the deferred repaint (held back here for a minute); an edit of a page
// shows the page drawn again as soon as its bitmap is ready.
TEST_F(TfrmMainViewTest, TurnedAndEditedPagesShowWithoutWaitingForTheTimer) {
    ASSERT_TRUE(open());
    auto* timer = window_.findChild<PaintTimer*>("tmrPaint");
    ASSERT_NE(timer, nullptr);
    TViewCanvas* canvas = window_.FirstCanvas();
    // Each page drawn once, so that its bitmap is cached.
    for (const char* turn : {"actPageNext", "actPageFirst"}) {
        act(turn)->trigger();
        canvas->repaint();
        ASSERT_TRUE(QTest::qWaitFor([&] {
            canvas->repaint();
            return !view()->isWaitingForBitmap();
        }));
        ASSERT_TRUE(QTest::qWaitFor([&] { return !timer->isArmed(); }));
    }
    timer->setInterval(60000);
    const int before = canvas->paintCount();
    act("actPageNext")->trigger();
    EXPECT_EQ(window_.GetCurPage(), 2);
    EXPECT_TRUE(QTest::qWaitFor([&] { return canvas->paintCount() > before; }, 2000));
    EXPECT_FALSE(view()->isWaitingForBitmap());

    // The edited page is drawn again; the window shows it when it is ready.
    ASSERT_EQ(window_.session().addWatermark(2, 2, "WATER", 50, 40, 0, false, 100, 100), 1);
    const int edited = canvas->paintCount();
    EXPECT_TRUE(QTest::qWaitFor(
        [&] { return canvas->paintCount() > edited && !view()->isWaitingForBitmap(); }, 5000));
}

// However a window starts (shown, then opening its document, as a host
// does; or opening it before it is shown, as the viewer does) and at a zoom
// of its own or one that fits the width, its first page is painted as soon
// as its bitmap is ready, without waiting for the deferred repaint (held
// back here for a minute), and the view has the page area's size. Opened
// before the window shows, the page renders meanwhile, at the zoom shown.
TEST_F(TfrmMainViewTest, TheFirstPageIsPaintedAsSoonAsItsBitmapIsReady) {
    struct Row {
        bool openFirst;
        double zoom;
    };
    const Row rows[] = {{false, 130},
                        {true, 130},
                        {false, DisplayModel::kZoomFitWidth},
                        {true, DisplayModel::kZoomFitWidth}};
    for (const Row& row : rows) {
        SCOPED_TRACE(testing::Message() << "opened first " << row.openFirst << ", zoom " << row.zoom);
        TfrmMain window;
        window.resize(800, 600);
        window.paintTimer()->setInterval(60000);
        window.SetZoom(row.zoom);
        TViewCanvas* canvas = window.FirstCanvas();
        auto firstPageCached = [canvas] {
            DisplayModelSplash* v = canvas->sdm();
            return v && v->getWindowInfo()->isPageCached(1, v->getZoomReal(), v->getRotation());
        };
        if (!row.openFirst) {
            window.show();
            ASSERT_TRUE(QTest::qWaitForWindowExposed(&window));
        }
        ASSERT_TRUE(window.OpenFile(ResUtf8ToWide(path_.string()), std::u16string()));
        DisplayModelSplash* view = canvas->sdm();
        ASSERT_NE(view, nullptr);
        double renderedAt = 0;
        if (row.openFirst) {
            ASSERT_TRUE(QTest::qWaitFor(firstPageCached));
            EXPECT_EQ(canvas->paintCount(), 0);
            renderedAt = view->getZoomReal();
            window.show();
            ASSERT_TRUE(QTest::qWaitForWindowExposed(&window));
        }
        EXPECT_TRUE(QTest::qWaitFor([&] {
            return canvas->paintCount() > 0 && firstPageCached() && !view->isWaitingForBitmap();
        }));
        EXPECT_EQ(static_cast<int>(view->getWindowWidth()), canvas->width());
        EXPECT_EQ(static_cast<int>(view->getWindowHeight()), canvas->height());
        if (row.openFirst) {
            EXPECT_DOUBLE_EQ(view->getZoomReal(), renderedAt);
        }
    }
}

// A window larger than the screen's free area (1117 x 900 on 1024 x 768),
// or reaching past its edge, is brought within it; one that fits stays.
TEST_F(TfrmMainViewTest, TheWindowFitsTheScreenItOpensOn) {
    const QRect area(0, 0, 1024, 768);
    // Too large: as large as the area, frame and all.
    window_.setGeometry(10, 20, 1117, 900);
    fitWithin(&window_, area);
    EXPECT_EQ(window_.frameGeometry(), area);
    // Past the bottom right corner: moved back against it, its size kept.
    window_.setGeometry(300, 200, 800, 600);
    fitWithin(&window_, area);
    EXPECT_EQ(window_.size(), QSize(800, 600));
    EXPECT_EQ(window_.frameGeometry().bottomRight(), area.bottomRight());
    // Within: left as it is.
    window_.setGeometry(10, 20, 640, 480);
    fitWithin(&window_, area);
    EXPECT_EQ(window_.geometry(), QRect(10, 20, 640, 480));
}

TEST_F(TfrmMainViewTest, TheViewStateTextGoesRoundInTheCLocale) {
    // Without a document: no scroll offsets, and nothing to go to.
    EXPECT_EQ(u8(window_.GetCoordinate()),
              "Rotation=0\r\nZoomValue=130.000000\r\nCurrPageNo=0\r\nShowMode=3\r\n");
    EXPECT_FALSE(window_.SetCoordinate(
        u"Rotation=0\r\nZoomValue=130.0\r\nCurrPageNo=1\r\nShowMode=3\r\nX=0\r\nY=0\r\n"));

    ASSERT_TRUE(open());
    // Another record's document comes from the document server: the same
    // pages, loaded afresh.
    test::DocServer server({"--store", "--seed", "B2=" + path_.string()});
    ASSERT_TRUE(server.running());
    window_.GetPacket().SetWebUrl(ResUtf8ToWide(server.url()));
    auto loads = [&server] { return test::parseLog(server.log()).size(); };
    window_.host().RecordID = u"A1";
    window_.SetRotation(90);
    window_.SetZoom(130);
    window_.SetDisplayMode(DisplayModel::kContinuous);
    view()->goToPage(3, 120, 0);
    const std::u16string state = window_.GetCoordinate();
    int x = 0, y = 0;
    view()->getPageScrollOffset(&x, &y);
    EXPECT_EQ(u8(state), "RecordID=A1\r\nRotation=90\r\nZoomValue=130.000000\r\nCurrPageNo=" +
                             std::to_string(window_.GetCurPage()) + "\r\nShowMode=3\r\nX=" +
                             std::to_string(x) + "\r\nY=" + std::to_string(y) + "\r\n");

    // Another view, then the text puts the first one back, without a load.
    window_.SetRotation(0);
    window_.SetZoom(230);
    window_.SetDisplayMode(DisplayModel::kSinglePage);
    window_.GotoPage(1);
    EXPECT_TRUE(window_.SetCoordinate(state));
    EXPECT_EQ(u8(window_.GetCoordinate()), u8(state));
    EXPECT_EQ(loads(), 0u);

    // Refused texts: nothing changes and nothing loads.
    const std::u16string refused[] = {
        u"RecordID=B2\r\nRotation=0\r\nZoomValue=130\r\nCurrPageNo=1\r\nShowMode=1\r\nX=0\r\n",
        u"RecordID=B2\r\nRotation=0\r\nZoomValue=abc\r\nCurrPageNo=1\r\nShowMode=1\r\nX=0\r\nY=0",
        u"Rotation=0\r\nZoomValue=130,5\r\nCurrPageNo=1\r\nShowMode=1\r\nX=0\r\nY=0",
        u"Rotation=9x\r\nZoomValue=130\r\nCurrPageNo=1\r\nShowMode=1\r\nX=0\r\nY=0",
        u"Rotation=0\r\nZoomValue=nan\r\nCurrPageNo=1\r\nShowMode=1\r\nX=0\r\nY=0",
        u"Rotation=0\r\nZoomValue=1e2\r\nCurrPageNo=1\r\nShowMode=1\r\nX=0\r\nY=0",
        u"Rotation=0\r\nZoomValue=20\r\nCurrPageNo=1\r\nShowMode=1\r\nX=0\r\nY=0",
        u"Rotation=0\r\nZoomValue=1601\r\nCurrPageNo=1\r\nShowMode=1\r\nX=0\r\nY=0",
        u"Rotation=0\r\nZoomValue=130\r\nCurrPageNo=1\r\nShowMode=5\r\nX=0\r\nY=0",
        u"Rotation=0\r\nZoomValue=130\r\nCurrPageNo=1\r\nShowMode=1\r\nX=0\r\nY=99999999999",
        u"Rotation=0\r\nZoomValue=130\r\nCurrPageNo=１\r\nShowMode=1\r\nX=0\r\nY=0",
        u"Rotation=0\r\nZoomValue=130\r\nCurrPageNo=\r\nShowMode=1\r\nX=0\r\nY=0",
        u"Rotation = 0\r\nZoomValue=130\r\nCurrPageNo=1\r\nShowMode=1\r\nX=0\r\nY=0",
        u"",
    };
    for (const std::u16string& text : refused) {
        SCOPED_TRACE(u8(text));
        EXPECT_FALSE(window_.SetCoordinate(text));
        EXPECT_EQ(u8(window_.GetCoordinate()), u8(state));
        EXPECT_EQ(u8(window_.host().RecordID), "A1");
    }
    EXPECT_EQ(loads(), 0u);

    // Another record loads first; lines may end in LF alone and come in any
    // order, and the first line of a name holds.
    EXPECT_TRUE(
        window_.SetCoordinate(u"ShowMode=1\nY=0\nX=0\nCurrPageNo=2\nZoomValue=-2\n"
                              u"Rotation=180\nRotation=90\nRecordID=B2\n"));
    EXPECT_EQ(loads(), 1u);
    EXPECT_EQ(test::parseLog(server.log())[0].fields[3],
              (std::pair<std::string, std::string>("RECORDID", "B2")));
    EXPECT_EQ(u8(window_.host().RecordID), "B2");
    EXPECT_EQ(window_.GetRotation(), 180);
    EXPECT_EQ(window_.GetDisplayMode(), 1);
    EXPECT_EQ(window_.GetCurPage(), 2);
    EXPECT_DOUBLE_EQ(window_.GetRequestedZoom(), -2);

    // A record id of any length is written whole.
    window_.host().RecordID = std::u16string(5000, u'7');
    const std::string written = u8(window_.GetCoordinate());
    EXPECT_EQ(written.substr(0, 9 + 5000 + 2), "RecordID=" + std::string(5000, '7') + "\r\n");
}

TEST_F(TfrmMainViewTest, ASealPlacementWaitsForAClickOnAPage) {
    ASSERT_TRUE(open());
    window_.SetDisplayMode(DisplayModel::kSinglePage);
    ASSERT_TRUE(window_.FirstCanvas()->waitRefreshen());
    TViewCanvas* canvas = window_.FirstCanvas();
    struct Placed {
        int kind, page;
        double x, y;
    };
    std::vector<Placed> placed;
    window_.PlaceSealSeam = [&placed](int kind, int page, double x, double y) {
        placed.push_back({kind, page, x, y});
        return 200;
    };
    for (const char* name : {"actSignature", "actSignRaycode"}) {
        act(name)->setCheckable(true);
        act(name)->setChecked(true);
    }
    double x = 100, y = 150;
    view()->cvtUserToScreen(1, &x, &y);
    const QPoint onPage(static_cast<int>(x), static_cast<int>(y));
    const QPoint beside(2, canvas->height() / 2);
    ASSERT_EQ(view()->getPageNoByPoint(beside.x(), beside.y()), 0);

    canvas->setPendingPlacement(TViewCanvas::kPlaceSeal);
    EXPECT_EQ(canvas->cursorId(), TViewCanvas::kCursorSeal);
    // Beside the pages, either button: the placement keeps waiting.
    QTest::mouseClick(canvas, Qt::LeftButton, Qt::NoModifier, beside);
    QTest::mouseClick(canvas, Qt::RightButton, Qt::NoModifier, beside);
    EXPECT_EQ(canvas->pendingPlacement(), TViewCanvas::kPlaceSeal);
    EXPECT_TRUE(placed.empty());
    // On the page: placed at the point clicked, in page space.
    seam_.clear();
    QTest::mouseClick(canvas, Qt::LeftButton, Qt::NoModifier, onPage);
    EXPECT_EQ(canvas->pendingPlacement(), TViewCanvas::kPlaceNone);
    ASSERT_EQ(placed.size(), 1u);
    EXPECT_EQ(placed[0].kind, TViewCanvas::kPlaceSeal);
    EXPECT_EQ(placed[0].page, 1);
    EXPECT_NEAR(placed[0].x, 100, 1.5);
    EXPECT_NEAR(placed[0].y, 150, 1.5);
    EXPECT_EQ(boxes(), std::vector<std::string>{text(200)});
    EXPECT_FALSE(act("actSignature")->isChecked());
    EXPECT_FALSE(act("actSignRaycode")->isChecked());
    EXPECT_NE(canvas->cursorId(), TViewCanvas::kCursorSeal);

    // A right click on the page cancels a waiting postil.
    act("actSignature")->setChecked(true);
    act("actSignRaycode")->setChecked(true);
    canvas->setPendingPlacement(TViewCanvas::kPlacePostil);
    QTest::mouseClick(canvas, Qt::RightButton, Qt::NoModifier, onPage);
    EXPECT_EQ(canvas->pendingPlacement(), TViewCanvas::kPlaceNone);
    EXPECT_EQ(placed.size(), 1u);
    EXPECT_FALSE(act("actSignature")->isChecked());
    EXPECT_TRUE(act("actSignRaycode")->isChecked());

    // Until the seal commands set the seam, a click places nothing.
    window_.PlaceSealSeam = nullptr;
    seam_.clear();
    canvas->setPendingPlacement(TViewCanvas::kPlaceSeal);
    QTest::mouseClick(canvas, Qt::LeftButton, Qt::NoModifier, onPage);
    EXPECT_EQ(canvas->pendingPlacement(), TViewCanvas::kPlaceNone);
    EXPECT_TRUE(boxes().empty());
}

}  // namespace
}  // namespace quillon
