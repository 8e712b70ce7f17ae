// quillon find FILE TEXT [--backward] [--from PAGE] [--password P]: finds
// the text as the viewer's search does (letter case ignored), from the top
// of page PAGE (the first page, or the last one with --backward) on through
// the document, and prints every hit in the order found with its page and
// rectangle (points, bottom-up, as the view marks it: 1.5 points around the
// words).

#include <climits>
#include <cstdio>
#include <memory>
#include <string>

#include "core/base/GString.h"
#include "document/DisplayModelSplash.h"
#include "document/ViewerLog.h"
#include "document/WindowInfo.h"
#include "document/poppler/PageBudget.h"
#include "platform/AnsiCodePage.h"
#include "tools/quillon/Command.h"
#include "tools/quillon/CommandSupport.h"
#include "tools/quillon/ViewSupport.h"

namespace quillon::tool {
namespace {

constexpr Option kOptions[] = {
    {"--backward", "", "searches backwards, from the last page unless --from says otherwise"},
    {"--from", "PAGE", "starts at the top of that page"},
    kPasswordOption,
};
constexpr CommandSyntax kSyntax{"find", "FILE TEXT", kOptions,
                                "every hit of the viewer's search (case ignored) with page and "
                                "rectangle (x y width height, points, bottom-up)"};

int runFind(const std::vector<std::string>& args) {
    CommandLine line;
    if (!line.parse(kSyntax, args)) return usageError(kSyntax);
    const std::vector<std::string>& pos = line.words();
    const bool backward = line.has("--backward");
    long from = 0;
    if (line.has("--from") && !parseInt(line.value("--from"), 1, INT_MAX, &from))
        return usageError(kSyntax);
    if (pos[1].empty()) return usageError(kSyntax);
    const std::unique_ptr<GString> password = passwordOption(line);
    const std::u16string text = Utf8ToWide(pos[1]);

    ViewerLog log;
    WindowInfo win(&log);
    if (!openInWindow("find", pos[0], password.get(), win, log)) return 1;
    const int count = win.getEngine()->getPageCount();
    if (from > count) {
        std::fprintf(stderr, "quillon find: %s has no page %ld\n", pos[0].c_str(), from);
        return 1;
    }
    auto* view = static_cast<DisplayModelSplash*>(
        win.createView(1000, 1000, 100, 0, DisplayModel::kContinuous));
    if (!view) {
        std::fprintf(stderr, "quillon find: %s has no pages\n", pos[0].c_str());
        return 1;
    }
    int page = from > 0 ? static_cast<int>(from) : (backward ? count : 1);
    int hits = 0;
    for (bool first = true;; first = false) {
        page = view->findText(text.c_str(), first, page, false, !backward);
        if (page == 0) break;
        const DoubleRect r = view->getSearchHitRect();
        std::printf("page %d: %.2f %.2f %.2f %.2f\n", page, r.x, r.y, r.w, r.h);
        ++hits;
    }
    if (hits == 0) std::printf("not found\n");
    // A page over its work bounds was searched as far as it was read; the
    // hits of the other pages stand, and the reason is said.
    if (!lastPageRefusal().empty()) {
        std::fprintf(stderr, "quillon find: a page of %s was stopped: %s\n", pos[0].c_str(),
                     lastPageRefusal().c_str());
        return 1;
    }
    return 0;
}

const QuillonCommand kFind(kSyntax, runFind);

}  // namespace
}  // namespace quillon::tool
