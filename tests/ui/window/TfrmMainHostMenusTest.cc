// The host's own menus and tool buttons on the main window: the menu tree a
// sequence of AppendMenu calls builds, what a click on an item or a tool
// button tells the host, the tool pictures, enabling and disabling items,
// and full size there and back.

#include <gtest/gtest.h>

#include <QAction>
#include <QApplication>
#include <QIcon>
#include <QMenu>
#include <QPointer>
#include <QTest>
#include <QToolBar>
#include <QToolButton>
#include <string>
#include <utility>
#include <vector>

#include "support/RecordingEvents.h"
#include "ui/MainWindowFixture.h"
#include "ui/window/fMainWnd.h"

namespace quillon {
namespace {

using Calls = std::vector<std::pair<std::u16string, std::u16string>>;

// The host's items of a menu, "id=caption" each, a submenu's items in
// brackets after it.
std::string items(const QMenu* menu) {
    // Recurses into submenus and skips actions whose objectName does not start with "HostMenu".
    // mid(8) drops that 8-character prefix, so "HostMenu101" with text "a" prints "101=a".
    std::string out;
    for (const QAction* a : menu->actions()) {
        const QString name = a->objectName();
        if (!name.startsWith("HostMenu")) continue;
        if (!out.empty()) out += ",";
        out += name.mid(8).toStdString() + "=" + a->text().toStdString();
        if (a->isSeparator()) out += "(separator)";
        if (a->menu()) out += "[" + items(a->menu()) + "]";
    }
    return out;
}

// The menu bar from the File menu to the View menu: each entry's text with
// the host's items of its menu.
std::string menuBar(const TfrmMain& window) {
    std::string out;
    // Walks the barMenus toolbar in order and stops at actView. Each other action's popup is found
    // by name, e.g. "HostMenuTools" gives "HostPopupTools". Ending without View gives "no View",
    // so a lost View entry shows in the compared string.
    for (const QAction* a : window.findChild<QToolBar*>("barMenus")->actions()) {
        const QString name = a->objectName();
        if (name == "actView") return out + "View";
        if (name == "actFiles") {
            out += "Files[" + items(window.popupMenu("pmFiles")) + "] ";
            continue;
        }
        const auto* popup = window.findChild<QMenu*>("HostPopup" + name.mid(8));
        out += a->text().toStdString() + "[" + (popup ? items(popup) : "no popup") + "] ";
    }
    return out + "no View";
}

class TfrmMainHostMenusTest : public test::MainWindowFixture {
  protected:
    TfrmMainHostMenusTest() : MainWindowFixture(1000, 700) {}

    void SetUp() override {
        MainWindowFixture::SetUp();
        window_.SetEvents(&events_);
    }
    void TearDown() override { window_.SetEvents(nullptr); }

    void append(const Calls& calls) {
        for (const auto& [id, caption] : calls) window_.AppendMenu(id, caption);
    }
    QAction* action(const QString& name) { return window_.findChild<QAction*>(name); }
    template <class T = QWidget>
    T* widget(const QString& name) {
        return window_.findChild<T*>(name);
    }
    // A click on the menu item as a person makes it: the menu-bar entry
    // opens its menu, the item is clicked in it.
    void clickMenuItem(const QString& entry, const QString& item) {
        // Clicking the bar entry must show its popup, or the item has nowhere to be clicked; the
        // item is then clicked at the centre of its geometry.
        QTest::mouseClick(widget(entry), Qt::LeftButton);
        auto* popup = widget<QMenu>("HostPopup" + entry.mid(8));
        ASSERT_NE(popup, nullptr);
        ASSERT_TRUE(popup->isVisible());
        QTest::mouseClick(popup, Qt::LeftButton, {}, popup->actionGeometry(action(item)).center());
    }

    test::RecordingEvents events_;
};

// The cases show the rules. An id of digits, optionally followed by ">" or "<", is an item or a
// submenu if it fits an int. Any other id names a bar entry whose text is the id: "2147483648"
// becomes a menu, and the overflowing "99999...>" loses its ">".
TEST_F(TfrmMainHostMenusTest, AppendMenuBuildsTheMenuTree) {
    const struct {
        const char* what;
        Calls calls;
        std::string bar;
    } cases[] = {
        {"items, a submenu and back",
         {{u"Tools", u"T"},
          {u"101", u"a"},
          {u"102>", u"b"},
          {u"201", u"c"},
          {u"0<", u"x"},
          {u"103", u"d"}},
         "Files[] Tools[101=a,102=b[201=c],103=d] View"},
        {"menus follow the File menu in the order they came",
         {{u"One", u"x"}, {u"1", u"a"}, {u"Two", u"x"}, {u"2", u"b"}},
         "Files[] One[1=a] Two[2=b] View"},
        {"items before any menu go into the File menu; \"-\" is a separator",
         {{u"7", u"seven"}, {u"8", u"-"}},
         "Files[7=seven,8=-(separator)] View"},
        {"an id that is there adds nothing",
         {{u"Tools", u"T"}, {u"101", u"a"}, {u"101", u"again"}, {u"101>", u"opens"}},
         "Files[] Tools[101=a] View"},
        {"digits and more than one other character make a menu",
         {{u"12a>", u"x"}, {u"5", u"five"}, {u"1<2", u"x"}},
         "Files[] 12a>[5=five] 1<2[] View"},
        {"a number no int holds is no number",
         {{u"Tools", u"T"},
          {u"2147483647", u"max"},
          {u"2147483648", u"x"},
          {u"99999999999999999999>", u"x"}},
         "Files[] Tools[2147483647=max] 2147483648[] 99999999999999999999[] View"},
        {"\"<\" at a menu's top does nothing",
         {{u"<", u"x"}, {u"1", u"a"}, {u"Tools", u"T"}, {u"9<", u"x"}, {u"2", u"b"}},
         "Files[1=a] Tools[2=b] View"},
        {"submenus in submenus, and up again",
         {{u"1>", u"a"},
          {u"2>", u"b"},
          {u"3", u"c"},
          {u"<", u"x"},
          {u"4", u"d"},
          {u"<", u"x"},
          {u"<", u"x"},
          {u"5", u"e"}},
         "Files[1=a[2=b[3=c],4=d],5=e] View"},
        {"an empty id or caption, and \">\" alone, add nothing",
         {{u"", u"x"}, {u"Tools", u""}, {u">", u"x"}, {u"3", u"three"}},
         "Files[3=three] View"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        // A fresh window per case, so menus from one case do not carry into the next; window_ is
        // not used here.
        TfrmMain window;
        for (const auto& [id, caption] : c.calls) window.AppendMenu(id, caption);
        EXPECT_EQ(menuBar(window), c.bar);
    }
}

TEST_F(TfrmMainHostMenusTest, AClickTellsTheHostTheIdAndCaption) {
    append({{u"Host", u"x"}, {u"101", u"Open"}, {u"102>", u"More"}, {u"201", u"Deep"}});
    window_.AppendTools(u"7", u"Seven", false, 0);
    window_.AppendTools(u"name", u"Named", false, 0);
    // Ids that are not numbers, or do not fit an int, are reported with -1, as the expected calls
    // show for "name" and "4294967297".
    window_.AppendTools(u"4294967297", u"Huge", false, 0);
    EXPECT_FALSE(widget("barCustom")->isHidden());

    clickMenuItem("HostMenuHost", "HostMenu101");
    action("HostMenu201")->trigger();
    // The item that opens a submenu is no item to click.
    action("HostMenu102")->trigger();
    for (const char* tool : {"HostTool7", "HostToolname", "HostTool4294967297"})
        QTest::mouseClick(widget(tool), Qt::LeftButton);
    EXPECT_EQ(events_.calls,
              (std::vector<std::string>{"OnMenuClick 101 Open", "OnMenuClick 201 Deep",
                                        "OnToolsClick 7 Seven", "OnToolsClick -1 Named",
                                        "OnToolsClick -1 Huge"}));

    // Without a listener nothing is told, and nothing breaks.
    window_.SetEvents(nullptr);
    // After SetEvents(nullptr) clicks still run but add nothing, so the count stays at 5.
    action("HostMenu101")->trigger();
    QTest::mouseClick(widget("HostTool7"), Qt::LeftButton);
    EXPECT_EQ(events_.calls.size(), 5u);
}

TEST_F(TfrmMainHostMenusTest, WithEvevtTeamAMenuItemsToolButtonClicksAsTheItem) {
    // With EvevtTeam set to 1, each plain menu item gets a HostTool button of the same id that
    // reports as the menu item. Tool 9, added directly, still reports as a tool.
    window_.host().EvevtTeam = 1;
    append({{u"Host", u"x"},
            {u"3", u"Three"},
            {u"4", u"-"},
            {u"5>", u"Sub"},
            {u"6", u"Six"},
            {u"<", u"x"}});
    window_.AppendTools(u"9", u"Nine", false, 0);
    // Separators and submenus have no button; the button's picture is the
    // one the id names.
    EXPECT_EQ(widget("HostTool4"), nullptr);
    EXPECT_EQ(widget("HostTool5"), nullptr);
    for (const char* tool : {"HostTool3", "HostTool6", "HostTool9"})
        QTest::mouseClick(widget(tool), Qt::LeftButton);
    EXPECT_EQ(events_.calls, (std::vector<std::string>{"OnMenuClick 3 Three", "OnMenuClick 6 Six",
                                                       "OnToolsClick 9 Nine"}));
    EXPECT_EQ(widget<QToolButton>("HostTool3")->icon().pixmap(16).toImage(),
              TfrmMain::hostToolImage(3).pixmap(16).toImage());
    // A tool id that is there already adds no other button.
    window_.AppendTools(u"3", u"Again", false, 0);
    // The first button with id 3, the mirror of item "Three", keeps its text.
    EXPECT_EQ(action("HostTool3")->text(), "Three");
}

// Any index outside 0 to kHostToolImages-1, including -1 and 1000, falls back to picture 0.
TEST_F(TfrmMainHostMenusTest, AToolShowsThePictureItsIndexNamesOrTheFirst) {
    const struct {
        int index, shown;
    } cases[] = {{0, 0},
                 {3, 3},
                 {TfrmMain::kHostToolImages - 1, TfrmMain::kHostToolImages - 1},
                 {TfrmMain::kHostToolImages, 0},
                 {-1, 0},
                 {1000, 0}};
    // Pictures 0 and 3 must differ, or the fallback cases could pass even if every index showed
    // the same picture.
    ASSERT_NE(TfrmMain::hostToolImage(0).pixmap(16).toImage(),
              TfrmMain::hostToolImage(3).pixmap(16).toImage());
    int n = 0;
    for (const auto& c : cases) {
        SCOPED_TRACE(c.index);
        // Each case uses a new id, 1 to 6, so no case meets the duplicate-id rule.
        const std::u16string id = ResUtf8ToWide(std::to_string(++n));
        window_.AppendTools(id, u"Tool", false, c.index);
        auto* button = widget<QToolButton>("HostTool" + QString::number(n));
        ASSERT_NE(button, nullptr);
        EXPECT_EQ(button->icon().pixmap(16).toImage(),
                  TfrmMain::hostToolImage(c.shown).pixmap(16).toImage());
    }
}

TEST_F(TfrmMainHostMenusTest, ItemsAreEnabledAndDisabledByTheirIds) {
    // EvevtTeam is 1 only while the menu is built, so items 1 and 2 get mirror buttons. Tool 7,
    // added after it is back to 0, mirrors nothing.
    window_.host().EvevtTeam = 1;
    append({{u"Host", u"x"}, {u"1", u"One"}, {u"2", u"Two"}});
    window_.host().EvevtTeam = 0;
    window_.AppendTools(u"7", u"Seven", false, 0);
    auto enabled = [this] {
        std::string out;
        for (const char* name : {"HostMenu1", "HostTool1", "HostMenu2", "HostTool2", "HostTool7"})
            out += action(name)->isEnabled() ? "1" : "0";
        return out;
    };
    ASSERT_EQ(enabled(), "11111");
    // A menu item takes its mirror with it, not a tool of the same id
    // that mirrors nothing; unknown ids are skipped.
    window_.EnableUserMenus(u"1;7;nothing", false);
    EXPECT_EQ(enabled(), "00111");
    window_.EnableUserTools(u"2 7", false);
    EXPECT_EQ(enabled(), "00100");
    window_.EnableUserTools(u"1;7", true);
    EXPECT_EQ(enabled(), "01101");
    window_.EnableUserMenus(u"\"1\";2", true);
    EXPECT_EQ(enabled(), "11111");
    // A menu's entry on the menu bar goes too.
    window_.EnableUserMenus(u"Host", false);
    EXPECT_FALSE(widget("HostMenuHost")->isEnabled());
    // Enabling and disabling report nothing to the host.
    EXPECT_TRUE(events_.calls.empty());
}

TEST_F(TfrmMainHostMenusTest, FullSizeMovesTheWindowIntoAMaximisedWindowAndBack) {
    QAction* fullSize = window_.actions().action(CommandId::FullSize);
    // Round 0 leaves full size with SetFullSize(false); round 1 leaves by closing the maximised
    // form. Both must end in the same state.
    for (int round = 0; round < 2; ++round) {
        SCOPED_TRACE(round);
        events_.calls.clear();
        window_.SetFullSize(true);
        QWidget* form = window_.fullSizeForm();
        ASSERT_NE(form, nullptr);
        EXPECT_EQ(window_.parentWidget(), form);
        EXPECT_TRUE(form->isVisible());
        EXPECT_TRUE(form->windowState() & Qt::WindowMaximized);
        EXPECT_EQ(form->windowTitle(), window_.windowTitle());
        EXPECT_TRUE(fullSize->isChecked());
        EXPECT_EQ(fullSize->text(), "返回");
        // Asked again, nothing happens.
        window_.SetFullSize(true);
        EXPECT_EQ(window_.fullSizeForm(), form);

        // The QPointer turns null once the form object is destroyed, which shows that leaving full
        // size deletes the form.
        const QPointer<QWidget> gone(form);
        if (round == 0) {
            window_.SetFullSize(false);
        } else {
            // Closing that window is leaving full size.
            form->close();
            QTest::qWait(0);
            QApplication::processEvents();
        }
        // Runs pending deferred deletions so a form deleted later by the event loop is really gone
        // before the check.
        QApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        EXPECT_EQ(gone, nullptr);
        EXPECT_EQ(window_.fullSizeForm(), nullptr);
        EXPECT_EQ(window_.parentWidget(), nullptr);
        EXPECT_TRUE(window_.isWindow());
        EXPECT_TRUE(window_.isVisible());
        EXPECT_FALSE(fullSize->isChecked());
        EXPECT_EQ(fullSize->text(), "全屏");
        // A second SetFullSize(false) adds no calls. Each switch reports the action's new caption,
        // first with _BEGIN appended and then alone, always with id -1.
        window_.SetFullSize(false);
        EXPECT_EQ(events_.calls,
                  (std::vector<std::string>{"OnMenuClick -1 全屏_BEGIN", "OnMenuClick -1 返回",
                                            "OnMenuClick -1 返回_BEGIN", "OnMenuClick -1 全屏"}));
    }
    // The window still works where it is back.
    ASSERT_TRUE(openAndWait(path_));
    // Opening a document after being reparented back shows the window still works, with all 3
    // pages.
    EXPECT_EQ(window_.GetPageCount(), 3);
}

}  // namespace
}  // namespace quillon
