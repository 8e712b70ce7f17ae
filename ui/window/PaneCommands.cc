// The commands of the navigation panes: the bookmark menu's expand, collapse
// and copy, the signature tab's action (which follows its pane and runs
// nothing) and adding a bookmark, which runs nothing.

#include "ui/window/fMainWnd.h"

namespace quillon {

void TfrmMain::registerPaneCommands(CommandRegistry<TfrmMain>& registry) {
    static constexpr CommandRow<TfrmMain> kRows[] = {
        {{.id = CommandId::Expand, .key = u"展开全部", .caption = 106, .hint = 107},
         [](TfrmMain& w, QAction&) { w.actExpandExecute(true); }},
        {{.id = CommandId::Collaps, .key = u"收缩全部", .caption = 108, .hint = 109},
         [](TfrmMain& w, QAction&) { w.actExpandExecute(false); }},
        {{.id = CommandId::Copytxt, .key = u"复制文本", .caption = 104, .hint = 105},
         [](TfrmMain& w, QAction&) { w.actCopytxtExecute(); }},
        // Its design caption is actSignCert's as well, and the host's name
        // reaches that one.
        {{.id = CommandId::ShowDigts,
          .key = u"数字签名",
          .hostKey = false,
          .caption = kTextTabDigital,
          .check = Check::kOff}},
        {{.id = CommandId::AddBookmark,
          .key = u"添加书签",
          .shortcut = "Ctrl+B",
          .caption = 142,
          .hint = 143}},
    };
    registry.add(kRows);
}

}  // namespace quillon
