#pragma once
// The bars and menus of the main window as data: each tool bar, status-bar
// bar and popup menu by object name, with the commands it lists by name, in
// order; and the menu-bar buttons with their commands and the popup menus
// they open. The window builds them from these tables, and a name that no
// command row registered shows in the tests, not as a missing action at run
// time.

#include <span>
#include <string_view>

namespace quillon {

struct BarLayout {
    // Divides a popup menu.
    static constexpr const char* kSeparator = "";

    const char* name;                    // object name ("barTools", "pmFiles")
    std::span<const char* const> items;  // command names, kSeparator or edit
    // The object name of the line edit a bar holds where this name stands
    // among its items; null for none.
    const char* edit = nullptr;

    // A button of the menu bar: its command opens its popup menu under it.
    struct MenuButton {
        const char* button;
        const char* command;
        const char* menu;
    };

    // The standard, seal and host tool bars.
    static std::span<const BarLayout> toolBars();
    // The zoom, page and display-mode bars of the status bar.
    static std::span<const BarLayout> statusBars();
    static std::span<const BarLayout> popupMenus();
    static std::span<const MenuButton> menuButtons();
    // The bar or menu of that name in any of the tables above; null when none.
    static const BarLayout* find(std::string_view name);
};

}  // namespace quillon
