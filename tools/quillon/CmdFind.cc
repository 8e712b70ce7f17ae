// quillon find FILE TEXT [--backward] [--from PAGE] [--password P]: finds
// the text as the viewer's search does (letter case ignored), from the top
// of page PAGE (the first page, or the last one with --backward) on through
// the document, and prints every hit in the order found with its page and
// rectangle (points, bottom-up, as the view marks it: 1.5 points around the
// words).
//
// Nothing is drawn: each page is read once for its text and let go, so a
// long document costs the time of reading its text and the memory of one
// page.

#include <climits>
#include <cstdio>
#include <memory>
#include <string>

#include "core/base/GString.h"
#include "document/PDFDoc.h"
#include "document/PdfDocEngine.h"
#include "document/TextSearch.h"
#include "document/poppler/PageBudget.h"
#include "platform/AnsiCodePage.h"
#include "tools/quillon/Command.h"
#include "tools/quillon/CommandSupport.h"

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

    std::unique_ptr<PdfDocEngine> engine = openEngine("find", pos[0], password.get());
    if (!engine) return 1;
    PDFDoc* doc = engine->getDoc();
    const int count = doc->getNumPages();
    if (count <= 0) {
        std::fprintf(stderr, "quillon find: %s has no pages\n", pos[0].c_str());
        return 1;
    }
    if (from > count) {
        std::fprintf(stderr, "quillon find: %s has no page %ld\n", pos[0].c_str(), from);
        return 1;
    }
    const int start = from > 0 ? static_cast<int>(from) : (backward ? count : 1);
    TextSearch search(doc, text, false, !backward, start);
    const int hits = search.run([](const TextSearchHit& hit) {
        const DoubleRect& r = hit.rect;
        std::printf("page %d: %.2f %.2f %.2f %.2f\n", hit.page, r.x, r.y, r.w, r.h);
        return true;
    });
    if (hits == 0) std::printf("not found\n");
    // A page over its work bounds was searched as far as it was read; the
    // hits of the other pages stand, and the reason is said.
    if (!lastPageRefusal().empty()) {
        std::fprintf(stderr, "quillon find: a page of %s was stopped: %s\n", pos[0].c_str(),
                     lastPageRefusal().c_str());
        return 1;
    }
    return finishCommand(0);
}

const QuillonCommand kFind(kSyntax, runFind);

}  // namespace
}  // namespace quillon::tool
