// The main window on the offscreen platform: its parts by object name, the
// actions as the window's state and the host's rights set them, the bars and
// panes the host shows or hides, what the status bar and the page area show
// for a real document, and the captions in each language.

#include <gtest/gtest.h>

#include <QAction>
#include <QApplication>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QScrollBar>
#include <QSplitter>
#include <QTabBar>
#include <QTest>
#include <QTimer>
#include <QToolBar>
#include <QToolButton>
#include <map>
#include <set>

#include "document/DisplayModelSplash.h"
#include "document/PDFDoc.h"
#include "core/settings/TResManager.h"
#include "document/WindowInfo.h"
#include "platform/sealkit/KeyFixture.h"
#include "seals/TSignature.h"
#include "support/DisplayFixtures.h"
#include "support/RecordingEvents.h"
#include "support/RenderedPixels.h"
#include "ui/MainWindowFixture.h"
#include "ui/UiTestSupport.h"
#include "ui/canvas/uCanvas.h"
#include "ui/seam/ScriptedUiSeam.h"
#include "ui/window/fMainWnd.h"

namespace quillon {
namespace {

class TfrmMainTest : public test::MainWindowFixture {
  protected:
    TfrmMainTest() : MainWindowFixture(1117, 690) {}

    bool open(const std::filesystem::path& path) { return openAndWait(path); }
    QAction* act(const char* name) { return window_.actions().action(name); }
    template <class T = QWidget>
    T* part(const char* name) {
        return window_.findChild<T*>(name);
    }
};

TEST_F(TfrmMainTest, ThePartsCarryTheirNames) {
    for (const char* name :
         {"barMenus",    "btnFiles",    "btnViews",   "btnSearch",      "btnTools",  "btnSigns",
          "btnAbout",    "dckTop",      "barTools",   "edtZoom1",       "barSigns",  "barCustom",
          "tabSides",    "pnlSides",    "tvBookMark", "tvDigital",      "pnlCanvas", "pnlHScroll",
          "lblPageInfo", "scrHScroll",  "scrVScroll", "pnlState",       "barZoom",   "edtZoom2",
          "pnl1",        "barPageCtrl", "edtPageNo",  "barDisplayMode", "ViewCanvas"}) {
        EXPECT_NE(part(name), nullptr) << name;
    }
    for (const char* name : {"pmFiles", "pmViews", "pmSearch", "pmTools", "pmSigns", "pmAbout",
                             "pmBookmark", "pmPage"}) {
        ASSERT_NE(window_.popupMenu(name), nullptr) << name;
        EXPECT_FALSE(window_.popupMenu(name)->actions().isEmpty()) << name;
    }
    EXPECT_NE(window_.findChild<QObject*>("tmrPaint"), nullptr);
    // The page area holds the canvas and its own scroll bars.
    QWidget* area = part("pnlCanvas");
    for (const char* name : {"ViewCanvas", "scrVScroll", "scrHScroll", "lblPageInfo"})
        EXPECT_TRUE(area->isAncestorOf(part(name))) << name;
    // The host's tool bar and the panes wait for their content.
    EXPECT_TRUE(part("barCustom")->isHidden());
    EXPECT_TRUE(part("pnlSides")->isHidden());
}

TEST_F(TfrmMainTest, AMenuBarButtonOpensItsMenuUnderIt) {
    const std::pair<const char*, const char*> rows[] = {
        {"actFiles", "pmFiles"}, {"actView", "pmViews"},  {"actSearch", "pmSearch"},
        {"actTools", "pmTools"}, {"actSigns", "pmSigns"}, {"actAbout1", "pmAbout"}};
    for (const auto& [action, menu] : rows) {
        SCOPED_TRACE(action);
        act(action)->trigger();
        QMenu* shown = window_.popupMenu(menu);
        EXPECT_TRUE(shown->isVisible());
        shown->hide();
    }
}

// Alt and the letter a menu-bar caption marks open its menu, in each language.
TEST_F(TfrmMainTest, AltAndTheMarkedLetterOpenAMenu) {
    window_.activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(&window_));
    for (const char16_t* language : {u"English", u"简体中文"}) {
        ASSERT_TRUE(ResSelectLanguage(language));
        window_.ApplyLanguage();
        // The last menu is "Help" in English.
        const bool english = std::u16string_view(language) == u"English";
        const std::pair<Qt::Key, const char*> rows[] = {
            {Qt::Key_F, "pmFiles"},  {Qt::Key_V, "pmViews"},
            {Qt::Key_E, "pmSearch"}, {Qt::Key_T, "pmTools"},
            {Qt::Key_S, "pmSigns"},  {english ? Qt::Key_H : Qt::Key_A, "pmAbout"}};
        for (const auto& [key, menu] : rows) {
            SCOPED_TRACE(menu);
            QTest::keyClick(&window_, key, Qt::AltModifier);
            QMenu* shown = window_.popupMenu(menu);
            EXPECT_TRUE(shown->isVisible());
            shown->hide();
        }
    }
}

// Chooses the item named text in the popup menu open then, once the menu's
// own loop runs.
void chooseWhenOpen(const QString& text) {
    QTimer::singleShot(0, [text] {
        auto* menu = qobject_cast<QMenu*>(QApplication::activePopupWidget());
        if (!menu) return;
        for (QAction* a : menu->actions()) {
            if (a->text() != text) continue;
            menu->setActiveAction(a);
            QTest::keyClick(menu, Qt::Key_Return);
            return;
        }
        menu->close();
    });
}

// A command chosen from a popup menu runs once the menu has closed, posted
// to the window, with the control that opened the menu as its component;
// a radio command fired from a menu-bar button leaves that button down.
TEST_F(TfrmMainTest, APopupsCommandRunsAfterTheMenuHasClosed) {
    ASSERT_TRUE(open(path_));
    QMenu* page = window_.popupMenu("pmPage");
    auto* bar = part<QToolBar>("barMenus");
    auto* button = qobject_cast<QToolButton*>(bar->widgetForAction(act("actView")));
    ASSERT_NE(button, nullptr);
    QAction* zoom = act("actZoom100");
    QWidget* component = nullptr;
    bool menuOpen = true;
    int runs = 0;
    QObject::connect(zoom, &QAction::triggered, &window_, [&] {
        ++runs;
        component = window_.actionComponent();
        menuOpen = QApplication::activePopupWidget() != nullptr;
    });
    act("actZoomWidth")->trigger();
    ASSERT_FALSE(zoom->isChecked());
    chooseWhenOpen(zoom->text());
    window_.TrackPopup(button, page, QPoint(40, 50));
    EXPECT_EQ(window_.popupPoint(), QPoint(40, 50));
    EXPECT_EQ(component, nullptr);  // not yet run
    QCoreApplication::processEvents();
    EXPECT_EQ(component, button);
    EXPECT_EQ(runs, 1);
    EXPECT_FALSE(menuOpen);
    EXPECT_TRUE(zoom->isChecked());
    EXPECT_TRUE(button->isDown());
    EXPECT_EQ(window_.actionComponent(), nullptr);

    // An item of the menu's own is clicked once the menu is gone, even when
    // the menu was made for one click; none chosen runs nothing.
    int clicked = 0;
    {
        QMenu own;
        QAction* item = own.addAction("own");
        QObject::connect(item, &QAction::triggered, [&] { ++clicked; });
        chooseWhenOpen("own");
        window_.PopupAtCursor(nullptr, &own);
        EXPECT_EQ(clicked, 0);
        QCoreApplication::processEvents();
        EXPECT_EQ(clicked, 1);
        chooseWhenOpen("own");
        window_.PopupAtCursor(nullptr, &own);
    }
    QCoreApplication::processEvents();
    EXPECT_EQ(clicked, 1);
    chooseWhenOpen("no such item");
    window_.TrackPopup(nullptr, page, QPoint(1, 1));
    QCoreApplication::processEvents();
    EXPECT_EQ(clicked, 1);
}

// A tab pressed shows its pane alone and hides the other's; released on the tab
// already shown it closes the pane, and the next click opens it again.
TEST_F(TfrmMainTest, TheSideTabsOpenSwitchAndCloseThePane) {
    auto* tabs = part<QTabBar>("tabSides");
    auto* sides = part("pnlSides");
    auto* marks = part("tvBookMark");
    auto* digits = part("tvDigital");
    auto clickTab = [&](int index) {
        QTest::mouseClick(tabs, Qt::LeftButton, {}, tabs->tabRect(index).center());
    };
    struct Step {
        int tab;
        bool open, marks, digits;
    };
    // The signature tab first: its pane alone shows.
    const Step steps[] = {{1, true, false, true},  {1, false, false, false},
                          {0, true, true, false},  {1, true, false, true},
                          {1, false, false, false}, {1, true, false, true},
                          {0, true, true, false},  {0, false, false, false}};
    // The handle that widens the pane shows its grip only while it can.
    auto gripShown = [&] {
        const QImage grab = part<QSplitter>("splSides")->handle(1)->grab().toImage();
        for (int y = 0; y < grab.height(); ++y)
            for (int x = 0; x < grab.width(); ++x)
                if (grab.pixel(x, y) != grab.pixel(0, 0)) return true;
        return false;
    };
    for (const Step& s : steps) {
        SCOPED_TRACE(testing::Message() << "tab " << s.tab << " open " << s.open);
        clickTab(s.tab);
        EXPECT_EQ(sides->isVisibleTo(&window_), s.open);
        EXPECT_EQ(gripShown(), s.open);
        EXPECT_EQ(act("actShowMarks")->isChecked(), s.marks);
        EXPECT_EQ(act("actShowDigts")->isChecked(), s.digits);
        if (s.open) {
            EXPECT_EQ(marks->isVisibleTo(&window_), s.marks);
            EXPECT_EQ(digits->isVisibleTo(&window_), s.digits);
        }
    }
    // The pane the host opened closes at the first click on its tab.
    window_.SetShowMarks(true);
    ASSERT_TRUE(sides->isVisibleTo(&window_));
    clickTab(0);
    EXPECT_FALSE(sides->isVisibleTo(&window_));
    EXPECT_FALSE(act("actShowMarks")->isChecked());
}

// The scroll bar the mouse leaves gives the keyboard back to the page.
TEST_F(TfrmMainTest, AScrollBarLeftByTheMouseGivesTheKeysBackToThePage) {
    ASSERT_TRUE(open(path_));
    window_.activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(&window_));
    for (const char* name : {"scrVScroll", "scrHScroll"}) {
        SCOPED_TRACE(name);
        auto* bar = part<QScrollBar>(name);
        bar->setFocus();
        ASSERT_TRUE(bar->hasFocus());
        QEvent leave(QEvent::Leave);
        QCoreApplication::sendEvent(bar, &leave);
        EXPECT_FALSE(bar->hasFocus());
        EXPECT_TRUE(part("ViewCanvas")->hasFocus());
    }
}

TEST_F(TfrmMainTest, ActionsFollowTheDocumentAndTheHost) {
    // enabled, visible of each action in each state.
    struct Row {
        const char* action;
        bool closed, open, noSaveRight;
    };
    const Row rows[] = {
        {"actOpenLocal", true, true, true},    {"actSetup", true, true, true},
        {"actSaveLocal", false, false, false}, {"actSaveAs", false, true, false},
        {"actPrintPDF", false, true, true},    {"actClosePDF", false, true, true},
        {"actZoomIn", false, true, true},      {"actSelText", false, true, true},
        {"actFindNext", false, false, false},  {"actPageFirst", false, false, false},
        {"actPageNext", false, true, true},    {"actSignCheck", true, true, true},
    };
    auto check = [&](const char* state, bool Row::*column) {
        SCOPED_TRACE(state);
        for (const Row& row : rows)
            EXPECT_EQ(act(row.action)->isEnabled(), row.*column) << row.action;
    };
    check("no document", &Row::closed);
    ASSERT_TRUE(open(path_));
    check("document", &Row::open);
    window_.SetSaveRight(false);
    check("no save right", &Row::noSaveRight);
    window_.SetSaveRight(true);
    EXPECT_TRUE(act("actSaveAs")->isEnabled());
    window_.SetPrintRight(false);
    EXPECT_FALSE(act("actPrintPDF")->isEnabled());
    window_.SetPrintRight(true);
    EXPECT_FALSE(window_.HasUnsavedEdits());

    // The host names actions by their design captions.
    EXPECT_EQ(window_.EnableTools(u"打开文档;另存为...", 2), 1);
    EXPECT_FALSE(act("actOpenLocal")->isVisible());
    EXPECT_FALSE(act("actSaveAs")->isVisible());
    EXPECT_EQ(window_.EnableTools(u"打开文档;另存为...", 0), 1);
    EXPECT_TRUE(act("actOpenLocal")->isVisible());
    EXPECT_FALSE(act("actOpenLocal")->isEnabled());
    EXPECT_FALSE(act("actSaveAs")->isEnabled());
    EXPECT_EQ(window_.EnableTools(u"打开文档;另存为...", 1), 1);
    EXPECT_TRUE(act("actOpenLocal")->isEnabled());
    EXPECT_TRUE(act("actSaveAs")->isEnabled());
    EXPECT_EQ(window_.EnableTools(u"打开文档", 3), 0);

    // A search gives "find next" something to go on.
    EXPECT_GT(window_.FirstCanvas()->SearchText(u"beta", false, true, true), 0);
    window_.UpdateActions();
    EXPECT_TRUE(act("actFindNext")->isEnabled());

    window_.CloseDocument();
    check("closed again", &Row::closed);
}

TEST_F(TfrmMainTest, TheHostShowsAndHidesBarsAndPanes) {
    struct Row {
        void (TfrmMain::*set)(bool);
        bool (TfrmMain::*get)() const;
        const char* action;
        const char* widget;
    };
    const Row rows[] = {
        {&TfrmMain::SetShowTools, &TfrmMain::ShowTools, "actShowTools", "barTools"},
        {&TfrmMain::SetShowMenus, &TfrmMain::ShowMenus, "actShowMenus", "barMenus"},
        {&TfrmMain::SetShowState, &TfrmMain::ShowState, "actShowState", "pnlState"},
        {&TfrmMain::SetShowSides, &TfrmMain::ShowSides, "actShowSides", "tabSides"},
        {&TfrmMain::SetShowSigns, &TfrmMain::ShowSigns, "actShowSigns", "barSigns"},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.action);
        EXPECT_TRUE((window_.*row.get)());
        (window_.*row.set)(false);
        EXPECT_FALSE((window_.*row.get)());
        EXPECT_FALSE(act(row.action)->isChecked());
        EXPECT_TRUE(part(row.widget)->isHidden());
        // The action flips it back, as a click does.
        act(row.action)->trigger();
        EXPECT_TRUE((window_.*row.get)());
        EXPECT_TRUE(act(row.action)->isChecked());
    }
    EXPECT_FALSE(window_.ShowMarks());
    window_.SetShowSides(false);
    window_.SetShowMarks(true);
    EXPECT_TRUE(window_.ShowSides());
    EXPECT_TRUE(window_.ShowMarks());
    EXPECT_TRUE(act("actShowMarks")->isChecked());
    EXPECT_EQ(part<QTabBar>("tabSides")->currentIndex(), 0);
    window_.SetShowMarks(false);
    EXPECT_FALSE(window_.ShowMarks());

    for (auto [asked, got] : {std::pair{5, 20}, {9, 20}, {200, 200}, {100000, 1117 / 2}}) {
        window_.SetSideWidth(asked);
        EXPECT_EQ(window_.SideWidth(), got) << asked;
    }
}

TEST_F(TfrmMainTest, TheSealBarFollowsTheSealOptions) {
    EXPECT_EQ(window_.GetSignature()->options().AddinCommandBar, 1);
    EXPECT_TRUE(window_.ShowSigns());
    // A window made where the seal options want no seal bar keeps it away,
    // whatever the host or a click asks.
    ASSERT_TRUE(ResSetSettingBool(u"AddinCommandBar", false));
    TfrmMain without;
    without.show();
    EXPECT_FALSE(without.ShowSigns());
    EXPECT_FALSE(without.actions().action(CommandId::ShowSigns)->isChecked());
    without.SetShowSigns(true);
    EXPECT_FALSE(without.ShowSigns());
    without.actions().action(CommandId::ShowSigns)->trigger();
    EXPECT_FALSE(without.ShowSigns());
    EXPECT_FALSE(without.actions().action(CommandId::ShowSigns)->isChecked());
}

TEST_F(TfrmMainTest, TheHostHearsWhatTheSealObjectDoesToSeals) {
    // A real key, its PIN remembered in a runtime folder of the test's own.
    const test::ScopedEnv runtime("XDG_RUNTIME_DIR", (dir_ / "run").string());
    std::filesystem::create_directories(dir_ / "run");
    std::filesystem::permissions(dir_ / "run", std::filesystem::perms::owner_all);
    test::makeTestKey(dir_ / "key", "246810", {"Official"});
    TSignature* seals = window_.GetSignature();
    seals->SetSignatureFileName(ResUtf8ToWide((dir_ / "key").string()));
    ASSERT_TRUE(open(path_));
    PDFDoc* doc = window_.GetWindowInfo()->getDoc();
    test::RecordingEvents events;
    window_.SetEvents(&events);

    std::vector<KeySealEntry> list;
    ASSERT_EQ(seals->ListKeySeals(list, 0), 0);
    ASSERT_EQ(seals->PrepareSeal(doc, 0, 0, {}, 0, u"246810"), 0);
    ASSERT_EQ(seals->PlaceSeal(doc, 1, 0, 0, 100, 100), 0);
    Annot* seal = seals->SealListAnnot(doc, 0);
    ASSERT_NE(seal, nullptr);
    ASSERT_TRUE(seals->RewriteSealAppearance(doc, seal, false));
    ASSERT_EQ(seals->DeleteLastSeal(doc, u"246810"), 0);
    EXPECT_EQ(events.calls, (std::vector<std::string>{"OnAddSignature 0", "OnModSignature 0 0",
                                                      "OnDelSignature 0"}));
    window_.SetEvents(nullptr);
}

TEST_F(TfrmMainTest, OpeningShowsPageZoomAndPageSize) {
    EXPECT_EQ(window_.pageText(), "");
    EXPECT_FALSE(part("edtZoom2")->isEnabled());
    EXPECT_FALSE(part("scrVScroll")->isEnabled());
    test::RecordingEvents events;
    window_.SetEvents(&events);
    ASSERT_TRUE(open(path_));
    EXPECT_EQ(events.callsOf("OnOpen"), std::vector<std::string>{"OnOpen"});
    EXPECT_EQ(window_.pageText(), "1/3");
    EXPECT_EQ(window_.zoomText(), "100.00%");
    EXPECT_EQ(part<QLineEdit>("edtZoom1")->text().toStdString(), "100.00%");
    EXPECT_EQ(window_.pageInfoText(), "4.17 X 5.56 0'");
    EXPECT_TRUE(part("edtZoom2")->isEnabled());
    EXPECT_TRUE(part("scrVScroll")->isEnabled());
    EXPECT_TRUE(act("actZoom100")->isChecked());
    ASSERT_FALSE(events.callsOf("OnPageNoChange").empty());
    EXPECT_EQ(events.callsOf("OnPageNoChange").front(), "OnPageNoChange 1");
    EXPECT_EQ(test::u8(window_.Status()), test::u8(ResGetText(TfrmMain::kTextOpened)));

    window_.FirstCanvas()->set_ZoomValue(230);
    EXPECT_EQ(window_.zoomText(), "200.00%");
    EXPECT_FALSE(act("actZoom100")->isChecked());
    window_.FirstCanvas()->set_Rotation(90);
    EXPECT_EQ(window_.pageInfoText(), "4.17 X 5.56 90'");

    events.calls.clear();
    window_.CloseDocument();
    EXPECT_EQ(events.callsOf("OnClose"), std::vector<std::string>{"OnClose"});
    window_.SetEvents(nullptr);
    EXPECT_EQ(window_.pageText(), "");
    EXPECT_EQ(window_.pageInfoText(), "");
    EXPECT_FALSE(part("edtZoom2")->isEnabled());
}

TEST_F(TfrmMainTest, AOnePageDocumentShowsOnePageAlone) {
    test::WordsPage page({"alpha beta"}, 300, 200);
    page.rotate = 90;
    const auto one = dir_ / "one.pdf";
    test::writeFile(one, test::wordsPdf({page}));
    ASSERT_TRUE(open(one));
    EXPECT_EQ(window_.pageText(), "1/1");
    EXPECT_EQ(window_.FirstCanvas()->get_DisplayMode(), DisplayModel::kSinglePage);
    EXPECT_TRUE(act("actDisplayMode1")->isChecked());
    for (const char* name : {"actPageFirst", "actPageBack", "actPageNext", "actPageLast",
                             "actDisplayMode2", "actDisplayMode3", "actDisplayMode4"}) {
        EXPECT_EQ(MainActions::hostState(act(name)), MainActions::kHostDisabled) << name;
        EXPECT_FALSE(act(name)->isEnabled()) << name;
    }
    EXPECT_EQ(window_.pageInfoText(), "4.17 X 2.78 90'");
}

TEST_F(TfrmMainTest, TheWindowShowsThePagesAsPdftoppmRendersThem) {
    // Zoom 100 renders at 72 dots per inch, as pdftoppm is asked to.
    window_.FirstCanvas()->set_ZoomValue(100);
    ASSERT_TRUE(open(path_));
    EXPECT_EQ(window_.zoomText(), "70.00%");
    // The whole window, so that what the page area shows is what is seen.
    const QImage grabbed = window_.grab().toImage();
    const QPoint origin = window_.FirstCanvas()->mapTo(&window_, QPoint(0, 0));
    DisplayModelSplash* view = window_.FirstCanvas()->sdm();
    ASSERT_NE(view, nullptr);
    int checked = 0;
    for (int p = 1; p <= 3; ++p) {
        const PdfPageInfo* r = view->getPageInfo(p);
        if (!r->shown || !r->visible) continue;
        const test::Rgb oracle = test::oracleRgb(path_, p, 72);
        ASSERT_GT(oracle.width, 0);
        const test::ShownPageCompare c = test::compareShownPage(oracle, *r, [&](int x, int y) {
            return grabbed.pixel(origin.x() + x, origin.y() + y) & 0xFFFFFFu;
        });
        EXPECT_GT(c.total, 1000) << "page " << p;
        EXPECT_EQ(c.differ, 0) << "page " << p;
        ++checked;
    }
    EXPECT_GE(checked, 1);
}

// Every caption of the window: the actions' captions and hints, the bars'
// titles and the side tabs.
std::map<std::string, QString> captions(TfrmMain& window) {
    std::map<std::string, QString> out;
    for (QAction* a : window.actions().actions()) {
        out[a->objectName().toStdString()] = a->text();
        out[a->objectName().toStdString() + ".hint"] = a->toolTip();
    }
    for (const char* bar : {"barTools", "barSigns", "barCustom"})
        out[bar] = window.findChild<QToolBar*>(bar)->windowTitle();
    auto* tabs = window.findChild<QTabBar*>("tabSides");
    out["tab0"] = tabs->tabText(0);
    out["tab1"] = tabs->tabText(1);
    return out;
}

TEST_F(TfrmMainTest, EveryCaptionFollowsTheLanguage) {
    ASSERT_TRUE(ResSelectLanguage(u"简体中文"));
    window_.ApplyLanguage();
    const auto chinese = captions(window_);
    ASSERT_TRUE(ResSelectLanguage(u"English"));
    window_.ApplyLanguage();
    const auto english = captions(window_);
    // The one action without a language text (it never shows) keeps its
    // design caption.
    const std::set<std::string> fixed = {"actCustom"};
    std::set<std::string> unchanged;
    for (const auto& [name, text] : chinese) {
        ASSERT_TRUE(english.count(name)) << name;
        if (english.at(name) == text) unchanged.insert(name);
    }
    std::set<std::string> expected;
    for (const auto& name : unchanged) {
        const std::string base = name.substr(0, name.find('.'));
        if (fixed.count(base) == 0) expected.insert(name);
    }
    EXPECT_EQ(expected, std::set<std::string>{});
    EXPECT_EQ(english.at("tab0"), english.at("actShowMarks"));
    // The host still names the actions by their design captions.
    EXPECT_EQ(window_.EnableTools(u"打开文档", 2), 1);
    EXPECT_FALSE(act("actOpenLocal")->isVisible());
}

}  // namespace
}  // namespace quillon
