// The view commands: the bars and panes shown, the display mode, rotation
// and full screen. Display mode and rotation need an open document; full
// screen works whenever a canvas exists.

#include <QAction>

#include "ui/actions/ActionRules.h"
#include "ui/window/fMainWnd.h"

namespace quillon {

namespace {

// A show command flips its bar or pane. A checkable action has flipped its
// state before it runs: the setter compares with the state it had.
template <void (TfrmMain::*Set)(bool)>
void flipShown(TfrmMain& w, QAction& a) {
    const bool on = a.isChecked();
    a.setChecked(!on);
    (w.*Set)(on);
}

}  // namespace

void TfrmMain::registerViewCommands(CommandRegistry<TfrmMain>& registry) {
    static constexpr CommandRow<TfrmMain> kRows[] = {
        {{.name = "actShowMenus",
          .key = u"菜单选项栏",
          .caption = 128,
          .hint = 129,
          .check = Check::kOn},
         flipShown<&TfrmMain::SetShowMenus>},
        {{.name = "actShowTools",
          .key = u"标准工具栏",
          .caption = 62,
          .hint = 63,
          .check = Check::kOn},
         flipShown<&TfrmMain::SetShowTools>},
        {{.name = "actShowSigns",
          .key = u"签章工具栏",
          .caption = 140,
          .hint = 141,
          .check = Check::kOn},
         flipShown<&TfrmMain::SetShowSigns>},
        {{.name = "actShowState",
          .key = u"状态工具栏",
          .caption = 130,
          .hint = 131,
          .check = Check::kOn},
         flipShown<&TfrmMain::SetShowState>},
        {{.name = "actShowSides",
          .key = u"侧边栏",
          .caption = 134,
          .hint = 135,
          .check = Check::kOn},
         flipShown<&TfrmMain::SetShowSides>},
        // The bookmark pane starts closed.
        {{.name = "actShowMarks",
          .key = u"书签树",
          .caption = 132,
          .hint = 133,
          .check = Check::kOff},
         flipShown<&TfrmMain::SetShowMarks>},
        {{.name = "actDisplayMode1",
          .key = u"单页显示",
          .caption = 76,
          .hint = 77,
          .radio = Radio::kDisplayMode,
          .enable = ActionRules::open},
         [](TfrmMain& w, QAction&) {
             if (w.IsOpen()) w.SetDisplayMode(1);
         }},
        {{.name = "actDisplayMode2",
          .key = u"并列双页",
          .caption = 78,
          .hint = 79,
          .radio = Radio::kDisplayMode,
          .enable = ActionRules::open},
         [](TfrmMain& w, QAction&) {
             if (w.IsOpen()) w.SetDisplayMode(2);
         }},
        {{.name = "actDisplayMode3",
          .key = u"连续单页",
          .caption = 80,
          .hint = 81,
          .check = Check::kOn,
          .radio = Radio::kDisplayMode,
          .enable = ActionRules::open},
         [](TfrmMain& w, QAction&) {
             if (w.IsOpen()) w.SetDisplayMode(3);
         }},
        {{.name = "actDisplayMode4",
          .key = u"连续双页",
          .caption = 82,
          .hint = 83,
          .radio = Radio::kDisplayMode,
          .enable = ActionRules::open},
         [](TfrmMain& w, QAction&) {
             if (w.IsOpen()) w.SetDisplayMode(4);
         }},
        {{.name = "actRotateLeft",
          .key = u"向左翻转",
          .caption = 92,
          .hint = 93,
          .enable = ActionRules::open},
         [](TfrmMain& w, QAction&) {
             if (w.IsOpen()) w.SetRotation(w.GetRotation() - 90);
         }},
        {{.name = "actRotateRight",
          .key = u"向右翻转",
          .caption = 94,
          .hint = 95,
          .enable = ActionRules::open},
         [](TfrmMain& w, QAction&) {
             if (w.IsOpen()) w.SetRotation(w.GetRotation() + 90);
         }},
        {{.name = "actFullScreen",
          .key = u"全屏显示",
          .caption = 158,
          .hint = 159,
          .check = Check::kOff,
          .enable = ActionRules::always},
         [](TfrmMain& w, QAction&) { w.ToggleFullScreen(); }},
        // Runs nothing; checked while the window is in full size.
        {{.name = "actFullSize", .key = u"全屏", .check = Check::kOff}},
    };
    registry.add(kRows);
}

}  // namespace quillon
