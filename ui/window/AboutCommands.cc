// The about and settings commands. The settings dialog may switch the
// language; the window's captions follow when it closes with OK.

#include "ui/actions/ActionRules.h"
#include "ui/window/fMainWnd.h"

namespace quillon {

void TfrmMain::registerAboutCommands(CommandRegistry<TfrmMain>& registry) {
    static constexpr CommandRow<TfrmMain> kRows[] = {
        {{.id = CommandId::Setup,
          .key = u"软件配置",
          .caption = 126,
          .hint = 127,
          .enable = ActionRules::always},
         [](TfrmMain& w, QAction&) { w.actSetupExecute(); }},
        // The host cannot name the about commands. actAbout runs nothing, as
        // a click on the zoom edit does.
        {{.id = CommandId::About, .caption = 120, .hint = 121, .enable = ActionRules::always}},
        {{.id = CommandId::AboutSoft, .caption = 138, .hint = 139},
         [](TfrmMain& w, QAction&) { w.actAboutSoftExecute(); }},
    };
    registry.add(kRows);
}

}  // namespace quillon
