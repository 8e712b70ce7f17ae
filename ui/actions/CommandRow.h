#pragma once
// One command of the main window as one row: what Command says about it and
// the handler its action runs, on the window that holds it. The window's
// groups of commands are tables of these.

#include "ui/actions/Command.h"

class QAction;

namespace quillon {

template <class Window>
struct CommandRow : Command {
    // Runs when the action is triggered; the action is the command's own.
    // Null: the command runs nothing.
    void (*run)(Window& window, QAction& action) = nullptr;
};

}  // namespace quillon
