// The mouse tools of the main canvas (drag, select text, snapshot; the two
// that copy need the document's copy permission) and the watermark command.

#include <exception>

#include "document/DisplayModelSplash.h"
#include "ui/actions/ActionRules.h"
#include "ui/dialogs/fWateMarkWnd.h"
#include "ui/window/fMainWnd.h"

namespace quillon {

void TfrmMain::registerToolCommands(CommandRegistry<TfrmMain>& registry) {
    static constexpr CommandRow<TfrmMain> kRows[] = {
        {{.id = CommandId::Dragging,
          .key = u"拖放工具",
          .caption = 98,
          .hint = 99,
          .check = Check::kOn,
          .radio = Radio::kTool,
          .enable = ActionRules::open},
         [](TfrmMain& w, QAction&) {
             if (w.IsOpen()) w.setTool(DisplayModelSplash::kToolDrag, CommandId::Dragging);
         }},
        {{.id = CommandId::SelText,
          .key = u"文本选择",
          .caption = 100,
          .hint = 101,
          .radio = Radio::kTool,
          .enable = ActionRules::copyable},
         [](TfrmMain& w, QAction&) {
             if (w.IsOpen()) w.setTool(DisplayModelSplash::kToolSelectText, CommandId::SelText);
         }},
        {{.id = CommandId::SnapShot,
          .key = u"快照工具",
          .caption = 102,
          .hint = 103,
          .radio = Radio::kTool,
          .enable = ActionRules::copyable},
         [](TfrmMain& w, QAction&) {
             if (w.IsOpen()) w.setTool(DisplayModelSplash::kToolSnapshot, CommandId::SnapShot);
         }},
        {{.id = CommandId::WateMark,
          .key = u"添加水印",
          .caption = 485,
          .hint = 418,
          .enable = ActionRules::open},
         [](TfrmMain& w, QAction&) {
             if (!w.IsOpen()) return;
             bool added = false;
             try {
                 TfrmWateMark dialog(&w, w.GetWindowInfo(), w.session().viewer());
                 added = dialog.exec() == QDialog::Accepted;
             } catch (const std::exception&) {
                 // The dialog is gone with what it showed; the window goes on.
             }
             // The pages were drawn again by the edit; the commands that
             // follow an unsaved edit are enabled now.
             if (added) w.UpdateActions();
         }},
    };
    registry.add(kRows);
}

}  // namespace quillon
