// The window's command rows and the bars and menus that list them: every
// name a bar, a popup menu or the status bar uses is a registered command,
// every command identifier has one row and no two rows share a name, no two commands share a design
// caption the host names them by, and the window's bars and menus hold what their tables say.

#include <gtest/gtest.h>

#include <QAction>
#include <QMenu>
#include <QToolBar>
#include <QWidgetAction>
#include <map>
#include <set>
#include <string>
#include <vector>

#include "ui/UiTestSupport.h"
#include "ui/window/BarLayout.h"
#include "ui/window/fMainWnd.h"

namespace quillon {
namespace {

const CommandRegistry<TfrmMain>& commands() {
    return TfrmMain::commands();
}

// The values that more than one row holds, each with its rows' names.
std::map<std::string, std::vector<std::string>> shared(
    const std::vector<std::pair<std::string, std::string>>& valueAndName) {
    std::map<std::string, std::vector<std::string>> byValue;
    for (const auto& [value, name] : valueAndName) byValue[value].push_back(name);
    std::erase_if(byValue, [](const auto& entry) { return entry.second.size() < 2; });
    return byValue;
}

TEST(CommandTableTest, NamesAndHostKeysAreUnique) {
    std::vector<std::pair<std::string, std::string>> names, keys;
    for (const CommandRow<TfrmMain>& row : commands().rows()) {
        names.emplace_back(row.name(), row.name());
        if (row.key && row.hostKey) keys.emplace_back(test::u8(row.key), row.name());
        if (row.alias) keys.emplace_back(test::u8(row.alias), row.name());
    }
    EXPECT_EQ(shared(names), (std::map<std::string, std::vector<std::string>>{}));
    // Every identifier has its row, and only one.
    EXPECT_EQ(names.size(), kCommandNames.size());
    for (const char* name : kCommandNames) EXPECT_NE(commands().find(name), nullptr) << name;
    EXPECT_EQ(shared(keys), (std::map<std::string, std::vector<std::string>>{}));
    // A design caption that is not a key is another command's key.
    std::set<std::string> keyed;
    for (const auto& [key, name] : keys) keyed.insert(key);
    for (const CommandRow<TfrmMain>& row : commands().rows()) {
        if (row.key && !row.hostKey) {
            EXPECT_EQ(keyed.count(test::u8(row.key)), 1u) << row.name();
        }
    }
}

TEST(CommandTableTest, BarsAndMenusNameRegisteredCommands) {
    struct Table {
        const char* title;
        std::span<const BarLayout> layouts;
        bool menus;
    };
    const Table tables[] = {{"tool bars", BarLayout::toolBars(), false},
                            {"status bar", BarLayout::statusBars(), false},
                            {"popup menus", BarLayout::popupMenus(), true}};
    for (const Table& table : tables) {
        SCOPED_TRACE(table.title);
        for (const BarLayout& layout : table.layouts) {
            int edits = 0;
            for (const char* item : layout.items) {
                const std::string name = item;
                if (layout.edit && name == layout.edit)
                    ++edits;
                else if (name.empty())
                    EXPECT_TRUE(table.menus) << layout.name << ": a separator in a bar";
                else
                    EXPECT_NE(commands().find(name), nullptr) << layout.name << ": " << name;
            }
            EXPECT_EQ(edits, layout.edit ? 1 : 0) << layout.name;
            EXPECT_EQ(BarLayout::find(layout.name), &layout);
        }
    }
    for (const BarLayout::MenuButton& button : BarLayout::menuButtons()) {
        EXPECT_NE(commands().find(button.command), nullptr) << button.button;
        const BarLayout* menu = BarLayout::find(button.menu);
        ASSERT_NE(menu, nullptr) << button.button;
        bool isPopup = false;
        for (const BarLayout& popup : BarLayout::popupMenus()) isPopup |= &popup == menu;
        EXPECT_TRUE(isPopup) << button.menu;
    }
}

// What a bar or menu of the window holds: command names, "" for a
// separator, the object name of a line edit.
std::vector<std::string> itemsOf(const QWidget* widget) {
    std::vector<std::string> out;
    for (const QAction* a : widget->actions()) {
        if (a->isSeparator())
            out.emplace_back();
        else if (const auto* holder = qobject_cast<const QWidgetAction*>(a))
            out.push_back(holder->defaultWidget()->objectName().toStdString());
        else
            out.push_back(a->objectName().toStdString());
    }
    return out;
}

TEST(CommandTableTest, TheWindowsBarsAndMenusHoldWhatTheirTablesList) {
    test::ScopedStore store;
    TfrmMain window;
    for (std::span<const BarLayout> table :
         {BarLayout::toolBars(), BarLayout::statusBars(), BarLayout::popupMenus()}) {
        for (const BarLayout& layout : table) {
            const QWidget* widget = window.findChild<QWidget*>(layout.name);
            ASSERT_NE(widget, nullptr) << layout.name;
            EXPECT_EQ(itemsOf(widget),
                      std::vector<std::string>(layout.items.begin(), layout.items.end()))
                << layout.name;
        }
    }
    std::vector<std::string> buttons, expected;
    for (const QAction* a : window.findChild<QToolBar*>("barMenus")->actions())
        buttons.push_back(a->objectName().toStdString());
    for (const BarLayout::MenuButton& button : BarLayout::menuButtons())
        expected.push_back(button.command);
    EXPECT_EQ(buttons, expected);
}

}  // namespace
}  // namespace quillon
