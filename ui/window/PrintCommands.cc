// The print commands: printing through the print dialog, and the printer
// settings command, which runs nothing.

#include "ui/actions/ActionRules.h"
#include "ui/window/fMainWnd.h"

namespace quillon {

void TfrmMain::registerPrintCommands(CommandRegistry<TfrmMain>& registry) {
    static constexpr CommandRow<TfrmMain> kRows[] = {
        {{.id = CommandId::PrintPDF,
          .key = u"打印文档",
          .shortcut = "Ctrl+P",
          .caption = 60,
          .hint = 61,
          .enable = ActionRules::printable},
         [](TfrmMain& w, QAction&) { w.PrintDocument(0, std::u16string(), 0, 0, true); }},
        {{.id = CommandId::PrnMana,
          .key = u"打印设置",
          .caption = 443,
          .hint = 443,
          .enable = ActionRules::always}},
    };
    registry.add(kRows);
}

}  // namespace quillon
