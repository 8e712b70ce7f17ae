// The file commands: open, save, save as, close and the document's
// properties. Opening and closing first ask about unsaved edits.

#include "ui/actions/ActionRules.h"
#include "ui/window/fMainWnd.h"

namespace quillon {

void TfrmMain::registerFileCommands(CommandRegistry<TfrmMain>& registry) {
    static constexpr CommandRow<TfrmMain> kRows[] = {
        {{.id = CommandId::OpenLocal,
          .key = u"打开文档",
          .shortcut = "Ctrl+O",
          .caption = 54,
          .hint = 55,
          .enable = ActionRules::always},
         [](TfrmMain& w, QAction&) {
             if (w.QuerySaveEdits()) w.OpenLocalDialog();
         }},
        {{.id = CommandId::SaveLocal,
          .key = u"保存文档",
          .shortcut = "Ctrl+S",
          .caption = 56,
          .hint = 57,
          .enable = ActionRules::edited},
         [](TfrmMain& w, QAction&) { w.SaveLocal(); }},
        // The host also names it by the caption of its menu item.
        {{.id = CommandId::SaveAs,
          .key = u"另存为",
          .alias = u"另存为...",
          .caption = 136,
          .hint = 137,
          .enable = ActionRules::savable},
         [](TfrmMain& w, QAction&) { w.SaveAsDialog(); }},
        {{.id = CommandId::ClosePDF,
          .key = u"关闭文档",
          .caption = 58,
          .hint = 59,
          .enable = ActionRules::open},
         [](TfrmMain& w, QAction&) {
             if (w.QuerySaveEdits()) w.CloseDocument();
         }},
        {{.id = CommandId::DocInfo,
          .key = u"文档属性",
          .caption = 64,
          .hint = 65,
          .enable = ActionRules::open},
         [](TfrmMain& w, QAction&) { w.actDocInfoExecute(); }},
    };
    registry.add(kRows);
}

}  // namespace quillon
