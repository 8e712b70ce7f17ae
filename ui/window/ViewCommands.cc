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
        {{.id = CommandId::ShowMenus,
          .key = u"菜单选项栏",
          .caption = 128,
          .hint = 129,
          .check = Check::kOn},
         flipShown<&TfrmMain::SetShowMenus>},
        {{.id = CommandId::ShowTools,
          .key = u"标准工具栏",
          .caption = 62,
          .hint = 63,
          .check = Check::kOn},
         flipShown<&TfrmMain::SetShowTools>},
        {{.id = CommandId::ShowSigns,
          .key = u"签章工具栏",
          .caption = 140,
          .hint = 141,
          .check = Check::kOn},
         flipShown<&TfrmMain::SetShowSigns>},
        {{.id = CommandId::ShowState,
          .key = u"状态工具栏",
          .caption = 130,
          .hint = 131,
          .check = Check::kOn},
         flipShown<&TfrmMain::SetShowState>},
        {{.id = CommandId::ShowSides,
          .key = u"侧边栏",
          .caption = 134,
          .hint = 135,
          .check = Check::kOn},
         flipShown<&TfrmMain::SetShowSides>},
        // The bookmark pane starts closed.
        {{.id = CommandId::ShowMarks,
          .key = u"书签树",
          .caption = 132,
          .hint = 133,
          .check = Check::kOff},
         flipShown<&TfrmMain::SetShowMarks>},
        {{.id = CommandId::DisplayMode1,
          .key = u"单页显示",
          .caption = 76,
          .hint = 77,
          .radio = Radio::kDisplayMode,
          .enable = ActionRules::open},
         [](TfrmMain& w, QAction&) {
             if (w.IsOpen()) w.SetDisplayMode(1);
         }},
        {{.id = CommandId::DisplayMode2,
          .key = u"并列双页",
          .caption = 78,
          .hint = 79,
          .radio = Radio::kDisplayMode,
          .enable = ActionRules::open},
         [](TfrmMain& w, QAction&) {
             if (w.IsOpen()) w.SetDisplayMode(2);
         }},
        {{.id = CommandId::DisplayMode3,
          .key = u"连续单页",
          .caption = 80,
          .hint = 81,
          .check = Check::kOn,
          .radio = Radio::kDisplayMode,
          .enable = ActionRules::open},
         [](TfrmMain& w, QAction&) {
             if (w.IsOpen()) w.SetDisplayMode(3);
         }},
        {{.id = CommandId::DisplayMode4,
          .key = u"连续双页",
          .caption = 82,
          .hint = 83,
          .radio = Radio::kDisplayMode,
          .enable = ActionRules::open},
         [](TfrmMain& w, QAction&) {
             if (w.IsOpen()) w.SetDisplayMode(4);
         }},
        {{.id = CommandId::RotateLeft,
          .key = u"向左翻转",
          .caption = 92,
          .hint = 93,
          .enable = ActionRules::open},
         [](TfrmMain& w, QAction&) {
             if (w.IsOpen()) w.SetRotation(w.GetRotation() - 90);
         }},
        {{.id = CommandId::RotateRight,
          .key = u"向右翻转",
          .caption = 94,
          .hint = 95,
          .enable = ActionRules::open},
         [](TfrmMain& w, QAction&) {
             if (w.IsOpen()) w.SetRotation(w.GetRotation() + 90);
         }},
        {{.id = CommandId::FullScreen,
          .key = u"全屏显示",
          .caption = 158,
          .hint = 159,
          .check = Check::kOff,
          .enable = ActionRules::always},
         [](TfrmMain& w, QAction&) { w.ToggleFullScreen(); }},
        // Runs nothing; checked while the window is in full size.
        {{.id = CommandId::FullSize,
          .key = u"全屏",
          .caption = kTextFullSize,
          .check = Check::kOff}},
    };
    registry.add(kRows);
}

}  // namespace quillon
