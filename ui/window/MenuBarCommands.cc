// The menu-bar commands: each opens its button's popup menu under the
// button (BarLayout::menuButtons pairs them). The host's menu-bar command
// opens the host's menus, which come later.

#include <QAction>

#include "ui/window/BarLayout.h"
#include "ui/window/fMainWnd.h"

namespace quillon {

void TfrmMain::registerMenuBarCommands(CommandRegistry<TfrmMain>& registry) {
    static constexpr auto popup = [](TfrmMain& w, QAction& a) {
        for (const BarLayout::MenuButton& m : BarLayout::menuButtons())
            if (a.objectName() == QLatin1String(m.command))
                w.DoMainMenuPopup(&a, w.popupMenu(m.menu));
    };
    static constexpr CommandRow<TfrmMain> kRows[] = {
        {{.id = CommandId::Files, .key = u" 文件(&F) ", .caption = 152}, popup},
        {{.id = CommandId::View, .key = u"视图(&V)", .caption = 153}, popup},
        {{.id = CommandId::Search, .key = u"搜索(&E)", .caption = 154}, popup},
        {{.id = CommandId::Tools, .key = u"工具(&T)", .caption = 155}, popup},
        {{.id = CommandId::Signs, .key = u"签章(&S)", .caption = 156}, popup},
        {{.id = CommandId::About1, .key = u"关于(&A)", .caption = 157}, popup},
        {{.id = CommandId::Custom, .key = u"actCustom", .later = true}},
    };
    registry.add(kRows);
}

}  // namespace quillon
