#include "platform/gfx/GuiApplication.h"

#include <stdlib.h>

#include <QGuiApplication>
#include <memory>

namespace quillon {

bool ensureGuiApplication() {
    if (qGuiApp) return true;
    // No display is needed to draw into pictures and files.
    setenv("QT_QPA_PLATFORM", "offscreen", 0);
    static int argc = 1;
    static char name[] = "quillon";
    static char* argv[] = {name, nullptr};
    static std::unique_ptr<QGuiApplication> app = std::make_unique<QGuiApplication>(argc, argv);
    return qGuiApp != nullptr;
}

}  // namespace quillon
