// The window's commands: every group registers its rows, in this order,
// which is the order of the window's actions.

#include "ui/window/fMainWnd.h"

namespace quillon {

const CommandRegistry<TfrmMain>& TfrmMain::commands() {
    static const CommandRegistry<TfrmMain> registry = [] {
        CommandRegistry<TfrmMain> r;
        registerFileCommands(r);
        registerPrintCommands(r);
        registerViewCommands(r);
        registerNavigationCommands(r);
        registerSearchCommands(r);
        registerToolCommands(r);
        registerPaneCommands(r);
        registerSealCommands(r);
        registerMenuBarCommands(r);
        registerAboutCommands(r);
        return r;
    }();
    return registry;
}

}  // namespace quillon
