// quillon select FILE PAGE x0 y0 x1 y1 [--password P]: the text that a text
// selection of that rectangle of the page (points from the page's top left
// corner) copies, dragged with the mouse in the viewer's text tool, as
// UTF-8.

#include <climits>
#include <cstdio>
#include <memory>
#include <string>

#include "core/base/GString.h"
#include "document/DisplayModelSplash.h"
#include "document/ViewerLog.h"
#include "document/WindowInfo.h"
#include "tools/quillon/Command.h"
#include "tools/quillon/CommandSupport.h"
#include "tools/quillon/ViewSupport.h"

namespace quillon::tool {
namespace {

constexpr Option kOptions[] = {kPasswordOption};
constexpr CommandSyntax kSyntax{
    "select", "FILE PAGE x0 y0 x1 y1", kOptions,
    "the text a selection of that rectangle copies (points, top left origin)"};

int runSelect(const std::vector<std::string>& args) {
    CommandLine line;
    if (!line.parse(kSyntax, args)) return usageError(kSyntax);
    const std::vector<std::string>& pos = line.words();
    long page = 0;
    double c[4];
    if (!parseInt(pos[1], 1, INT_MAX, &page)) return usageError(kSyntax);
    for (int k = 0; k < 4; ++k)
        if (!parseDouble(pos[2 + k], -1e6, 1e6, &c[k])) return usageError(kSyntax);
    const std::unique_ptr<GString> password = passwordOption(line);

    ViewerLog log;
    WindowInfo win(&log);
    if (!openInWindow("select", pos[0], password.get(), win, log)) return 1;
    DisplayModelSplash* view = pageView("select", win, static_cast<int>(page));
    if (!view) return 1;
    // From the page's top-left points to its bottom-up space, then to the
    // window, where the mouse drags.
    const PdfPageInfo* r = view->getPageInfo(static_cast<int>(page));
    double x0 = c[0] + r->cropOffsetX, y0 = r->pageHeight - c[1] + r->cropOffsetY;
    double x1 = c[2] + r->cropOffsetX, y1 = r->pageHeight - c[3] + r->cropOffsetY;
    view->cvtUserToScreen(static_cast<int>(page), &x0, &y0);
    view->cvtUserToScreen(static_cast<int>(page), &x1, &y1);
    view->setToolMode(DisplayModelSplash::kToolSelectText);
    view->onLButtonDown(static_cast<int>(x0), static_cast<int>(y0));
    view->onMouseMove(static_cast<int>(x1), static_cast<int>(y1));
    view->onLButtonUp(static_cast<int>(x1), static_cast<int>(y1));
    const std::string text = view->getSelectedText();
    std::fwrite(text.data(), 1, text.size(), stdout);
    return 0;
}

const QuillonCommand kSelect(kSyntax, runSelect);

}  // namespace
}  // namespace quillon::tool
