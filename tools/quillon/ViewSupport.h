#pragma once
// Opening a document in a WindowInfo with the viewer's display models, for
// the commands that work through a view (view, find, select, print).

#include <string>

namespace quillon {
class DisplayModelSplash;
class GString;
class ViewerLog;
class WindowInfo;
}  // namespace quillon

namespace quillon::tool {

// The graphics library's application object, for the commands that draw
// with it (seal pictures, PNG views, printing). Fontconfig is then shared
// with the library, so it is not finalised under it when the tool ends.
bool ensureToolGuiApplication();

// Opens file in win (whose viewer is log) with password (may be null; a
// prompt reads standard input). False after "quillon COMMAND: FILE <why>"
// on standard error.
bool openInWindow(const char* command, const std::string& file, const GString* password,
                  WindowInfo& win, ViewerLog& log);
// A single-page view of page at 100 % in a window as large as the page with
// room around it, so every point of the page is on screen; null after
// saying why.
DisplayModelSplash* pageView(const char* command, WindowInfo& win, int page);

}  // namespace quillon::tool
