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

#if defined(__SANITIZE_ADDRESS__)
// The graphics library keeps fontconfig patterns for its font fallbacks (text
// in Chinese) until the process ends and never frees them; a leak check of a
// program that drew such text would report them as ours.
extern "C" const char* __lsan_default_suppressions() {
    return "leak:libfontconfig.so\n";
}
#endif
