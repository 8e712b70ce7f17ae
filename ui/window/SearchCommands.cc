// The search commands on the main canvas: the search dialog, and the next
// match of the last search in its direction.

#include "ui/actions/ActionRules.h"
#include "ui/window/fMainWnd.h"
#include "ui/window/fSearchWnd.h"

namespace quillon {

void TfrmMain::registerSearchCommands(CommandRegistry<TfrmMain>& registry) {
    static constexpr CommandRow<TfrmMain> kRows[] = {
        {{.id = CommandId::FindFirst,
          .key = u"搜索文本",
          .shortcut = "Ctrl+F",
          .caption = 110,
          .hint = 111,
          .enable = ActionRules::open},
         [](TfrmMain& w, QAction&) {
             if (w.IsOpen()) TfrmSearch::showFor(w.FirstCanvas(), w.session().viewer());
         }},
        {{.id = CommandId::FindNext,
          .key = u"继续查找",
          .shortcut = "F3",
          .caption = 112,
          .hint = 113,
          .enable = ActionRules::searched},
         [](TfrmMain& w, QAction&) {
             if (w.IsOpen()) w.findNext();
         }},
    };
    registry.add(kRows);
}

}  // namespace quillon
