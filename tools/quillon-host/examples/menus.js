// Gives the control a menu and a tool button of the host's own and clicks
// them as a person would: what a page does that adds its own commands to
// the reader and acts when they are chosen.
//
//   quillon-host [--offscreen] menus.js
//
// The menu "Host" comes right after the File menu, with two items and a
// submenu holding a third; that third item is also a tool button (EvevtTeam
// mirrors menu items as tool buttons while it is set), and the host's tool
// bar gets a tool of its own. The menu is opened from its entry on the menu
// bar and its middle item clicked; then both tool buttons are clicked, the
// tool is disabled and clicked again (nothing is heard), and the window goes
// to full size and back. The control's widgets are found by their object
// names: "HostMenu<id>" (a menu-bar entry or a menu item), "HostPopup<id>"
// (the menu it opens), "HostTool<id>" (a tool button). What the host heard
// is printed; the run fails when it is not what the clicks should have
// raised.

const heard = [];
control.OnMenuClick = function (index, caption) {
    heard.push("menu " + index + " " + caption);
};
control.OnToolsClick = function (index, caption) {
    heard.push("tool " + index + " " + caption);
};

control.AppendMenu("Host", "Host");
control.AppendMenu("101", "First");
control.AppendMenu("102", "Second");
control.AppendMenu("103>", "More");
control.EvevtTeam = 1;
control.AppendMenu("201", "Inside");
control.EvevtTeam = 0;
control.AppendMenu("0<", "back");
control.AppendTools("7", "Host tool", 2);

// The menu opens under its entry; a click in its middle is on "Second".
print("menu opened:", dialogs.click("HostMenuHost", 5, 5));
const menu = dialogs.active("HostPopupHost");
if (menu === null) throw new Error("the host's menu did not open");
print("item clicked:", menu.click(""));
print("mirrored item clicked:", dialogs.click("HostTool201", 5, 5));
print("tool clicked:", dialogs.click("HostTool7", 5, 5));
control.EnableUserTools("7", 0);
dialogs.click("HostTool7", 5, 5);

control.FullSize();
wait(100);
control.SmallSize();

print("heard:", heard.join("; "));
const wanted = [
    "menu 102 Second",
    "menu 201 Inside",
    "tool 7 Host tool",
    "menu -1 全屏_BEGIN",
    "menu -1 返回",
    "menu -1 返回_BEGIN",
    "menu -1 全屏",
];
if (heard.join("\n") !== wanted.join("\n")) {
    throw new Error("the host heard something else than the clicks raise");
}
