/*
 * Sets up a WindowInfo for the view commands. openInWindow gives it the Splash view factory, a
 * started engine and a standard-input password prompt before opening. pageView then makes one view
 * that fits a chosen page.
 */
#include "tools/quillon/ViewSupport.h"

#include <cstdio>
#include <cstdlib>

#include "core/base/GString.h"
#include "document/DisplayModelSplash.h"
#include "document/PDFDoc.h"
#include "document/ViewerLog.h"
#include "document/WindowInfo.h"
#include "document/poppler/EngineStartup.h"
#include "platform/AnsiCodePage.h"
#include "platform/gfx/GuiApplication.h"
#include "tools/quillon/CommandSupport.h"

namespace quillon::tool {

bool ensureToolGuiApplication() {
    shareFontconfigWithToolkit();
    return ensureGuiApplication();
}

bool openInWindow(const char* command, const std::string& file, const GString* password,
                  WindowInfo& win, ViewerLog& log) {
    win.setViewFactory(DisplayModelSplash::factory());
    win.setRenderingEngine(startEngine());
    win.setPasswordPrompt(promptOnStdin);
    if (win.openFile(Utf8ToWide(file).c_str(), password ? password->getCString() : nullptr))
        return true;
    const auto errors = log.linesOf("ShowEngineError ");
    // "ShowEngineError " is 16 characters, so atoi reads the code after the prefix in the last
    // such log line; with none logged, errOpenFile is reported.
    const int code = errors.empty() ? PDFDoc::errOpenFile : std::atoi(errors.back().c_str() + 16);
    std::fprintf(stderr, "quillon %s: %s %s\n", command, file.c_str(), documentErrorText(code));
    return false;
}

DisplayModelSplash* pageView(const char* command, WindowInfo& win, int page) {
    PdfEngine* engine = win.getEngine();
    if (!engine || !engine->validPageNo(page)) {
        std::fprintf(stderr, "quillon %s: there is no page %d\n", command, page);
        return nullptr;
    }
    const PageSize size = engine->getPageSize(page);
    // A page turned by 90 or 270 degrees swaps width and height, and 40 is added for room around
    // it: a 612 by 792 page turned 90 gives 832 by 652.
    const bool turned = engine->getPageRotation(page) % 180 != 0;
    const double w = (turned ? size.height : size.width) + 40;
    const double h = (turned ? size.width : size.height) + 40;
    auto* view =
        static_cast<DisplayModelSplash*>(win.createView(w, h, 100, 0, DisplayModel::kSinglePage));
    if (!view) {
        std::fprintf(stderr, "quillon %s: the document has no pages to show\n", command);
        return nullptr;
    }
    view->goToPage(page, 0, 0);
    return view;
}

}  // namespace quillon::tool
