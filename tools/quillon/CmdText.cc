// quillon text FILE [PAGE] [--rect x0 y0 x1 y1] [--password P]: the text of
// a document, of one page (from 1), or of a rectangle of a page (points from
// the page's top left corner), as UTF-8, taken from our pages through the
// engine the viewer uses.

#include <climits>
#include <cstdio>
#include <cstdlib>
#include <memory>
#include <string>

#include "core/base/GString.h"
#include "document/PDFDoc.h"
#include "document/Page.h"
#include "document/PdfDocEngine.h"
#include "document/poppler/GlobalParams.h"
#include "document/poppler/PageBridge.h"
#include "document/poppler/PageBudget.h"
#include "document/poppler/TextPage.h"
#include "document/poppler/UnicodeMap.h"
#include "tools/quillon/Command.h"
#include "tools/quillon/CommandSupport.h"

namespace quillon::tool {
namespace {

constexpr Option kOptions[] = {
    {"--rect", "x0 y0 x1 y1", "only the text in that rectangle of the page"},
    kPasswordOption,
};
constexpr CommandSyntax kSyntax{"text", "FILE [PAGE]", kOptions,
                                "text as UTF-8 (points, top left origin)"};

int runText(const std::vector<std::string>& args) {
    CommandLine line;
    if (!line.parse(kSyntax, args)) return usageError(kSyntax);
    const std::vector<std::string>& pos = line.words();
    double rect[4] = {0, 0, 0, 0};
    const bool haveRect = line.has("--rect");
    for (size_t k = 0; haveRect && k < 4; ++k) {
        const std::string& number = line.args("--rect")[k];
        char* end = nullptr;
        rect[k] = std::strtod(number.c_str(), &end);
        if (number.empty() || *end) return usageError(kSyntax);
    }
    long page = 0;
    if (pos.size() == 2) {
        if (!parseInt(pos[1], 1, LONG_MAX, &page)) return usageError(kSyntax);
    }
    if (haveRect && page == 0) return usageError(kSyntax);
    const std::unique_ptr<GString> password = passwordOption(line);
    std::unique_ptr<PdfDocEngine> engine = openEngine("text", pos[0], password.get());
    if (!engine) return 1;
    // Written in UTF-8 directly: the 8-bit text encoding the control hands
    // its hosts has no bytes for most scripts.
    GlobalParamsRef params;
    UnicodeMapRef map = params->unicodeMapFor("UTF-8");
    if (!map) {
        std::fprintf(stderr, "quillon text: no map for UTF-8\n");
        return 1;
    }
    PDFDoc* doc = engine->getDoc();
    GString out;
    if (page == 0) {
        exportDocumentText(doc->getCatalog(), &out, map.get());
    } else {
        Page* onPage = engine->validPageNo(static_cast<int>(page))
                           ? doc->getPage(static_cast<int>(page))
                           : nullptr;
        // A rectangle needs the columns of a full layout; the whole page
        // only its lines.
        std::shared_ptr<TextPage> tp;
        if (onPage && haveRect)
            tp = textPageFor(onPage);
        else if (onPage)
            tp = readTextPage(onPage);
        if (!tp) {
            if (lastPageRefusal().empty()) {
                std::fprintf(stderr, "quillon text: no page %ld\n", page);
                return 1;
            }
        } else if (haveRect) {
            std::unique_ptr<GString> t(tp->getText(rect[0], rect[1], rect[2], rect[3], map.get()));
            out.append(t.get());
        } else {
            tp->appendAllText(&out, map.get());
        }
    }
    if (!lastPageRefusal().empty()) {
        std::fprintf(stderr, "quillon text: a page of %s was stopped: %s\n", pos[0].c_str(),
                     lastPageRefusal().c_str());
        return 1;
    }
    std::fwrite(out.getCString(), 1, static_cast<size_t>(out.getLength()), stdout);
    return finishCommand(0);
}

const QuillonCommand kText(kSyntax, runText);

}  // namespace
}  // namespace quillon::tool
