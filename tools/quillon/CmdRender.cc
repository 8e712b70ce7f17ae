// quillon render FILE PAGE|FIRST-LAST ZOOM OUT.png [--rotate R]
// [--annotations | --print] [--password P]: draws one page (from 1), or each
// page of a range into OUT-N.png, at ZOOM percent of 72 dpi, turned by R
// degrees, into PNG files, through the engine the viewer uses (one document
// opened for the whole range), with the annotations as the screen shows them
// (--annotations, the default) or as a print job prints them (--print: the
// Print flag, print watermarks). A page too large for one bitmap at ZOOM is
// drawn at the largest zoom that fits (said on standard error).

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <optional>
#include <string>

#include "core/base/GString.h"
#include "document/PdfDocEngine.h"
#include "document/PrintOptions.h"
#include "document/poppler/PageBudget.h"
#include "tools/quillon/Command.h"
#include "tools/quillon/CommandSupport.h"
#include "tools/quillon/PngFile.h"

namespace quillon::tool {
namespace {

// The file of one page of a range: OUT.png becomes OUT-07.png, the number as
// wide as the range's last one, so the files sort in page order.
std::string rangeFileName(const std::string& out, long page, long last) {
    const size_t dot = out.size() >= 4 && out.compare(out.size() - 4, 4, ".png") == 0
                           ? out.size() - 4
                           : out.size();
    const int digits = static_cast<int>(std::to_string(last).size());
    char number[32];
    std::snprintf(number, sizeof number, "-%0*ld", digits, page);
    return out.substr(0, dot) + number + out.substr(dot);
}

// Draws one page into a PNG file and says its size (after "page N: " when
// label is set); false after saying why it could not.
bool renderPage(PdfEngine& engine, const std::string& file, long page, double zoom, long rotate,
                const PrintOptions* printOptions, const std::string& out, bool label) {
    if (!engine.validPageNo(static_cast<int>(page))) {
        std::fprintf(stderr, "quillon render: %s has no page %ld\n", file.c_str(), page);
        return false;
    }
    std::unique_ptr<RenderedBitmap> bmp(engine.renderBitmap(
        static_cast<int>(page), zoom, static_cast<int>(rotate), nullptr, nullptr, printOptions));
    if (!lastPageRefusal().empty()) {
        std::fprintf(stderr, "quillon render: page %ld of %s was stopped: %s\n", page, file.c_str(),
                     lastPageRefusal().c_str());
        return false;
    }
    if (!bmp) {
        std::fprintf(stderr, "quillon render: page %ld cannot be rendered at zoom %g\n", page,
                     zoom);
        return false;
    }
    errno = 0;
    if (!writePngFile(*bmp, out)) {
        std::fprintf(stderr, "quillon render: cannot write %s%s%s\n", out.c_str(),
                     errno ? ": " : "", errno ? std::strerror(errno) : "");
        return false;
    }
    // The bitmap's width against the page's tells the zoom it was made at.
    const PageSize size = engine.getPageSize(static_cast<int>(page));
    const bool turned = normalizeRotation(engine.getPageRotation(static_cast<int>(page)) +
                                          static_cast<int>(rotate)) %
                            180 !=
                        0;
    const double across = turned ? size.height : size.width;
    if (across > 0 && bmp->getWidth() < across * zoom / 100 - 1)
        std::fprintf(stderr, "quillon render: too large for one bitmap; drawn at zoom %.1f\n",
                     bmp->getWidth() * 100.0 / across);
    if (label) std::printf("page %ld: ", page);
    std::printf("%d x %d\n", bmp->getWidth(), bmp->getHeight());
    return true;
}

constexpr Option kOptions[] = {
    {"--rotate", "R", "turns the pages by R degrees"},
    // Of the two, the one given last counts.
    {"--annotations", "", "annotations as the screen shows them (the default)", Option::kLastWins},
    {"--print", "", "annotations as a print job prints them: the Print flag, print watermarks",
     Option::kOr},
    kPasswordOption,
};
constexpr CommandSyntax kSyntax{"render", "FILE PAGE|FIRST-LAST ZOOM OUT.png", kOptions,
                                "page as PNG (zoom 100 = 72 dpi), a range as OUT-N.png; "
                                "annotations as on screen or as printed"};

int runRender(const std::vector<std::string>& args) {
    CommandLine line;
    if (!line.parse(kSyntax, args)) return usageError(kSyntax);
    const std::vector<std::string>& pos = line.words();
    long rotate = 0;
    if (line.has("--rotate") && !parseInt(line.value("--rotate"), -3600, 3600, &rotate))
        return usageError(kSyntax);
    // None draws as on screen; a print job's options apply its rules.
    std::optional<PrintOptions> printOptions;
    if (line.has("--print")) printOptions = PrintOptions();
    const std::unique_ptr<GString> password = passwordOption(line);
    // PAGE, or FIRST-LAST: each page of the range into a file of its own.
    long first = 0, last = 0;
    const size_t dash = pos[1].find('-');
    const bool range = dash != std::string::npos;
    if (!parseInt(pos[1].substr(0, dash), 1, 1000000, &first)) return usageError(kSyntax);
    if (range && !parseInt(pos[1].substr(dash + 1), first, 1000000, &last))
        return usageError(kSyntax);
    if (!range) last = first;
    char* end = nullptr;
    const double zoom = std::strtod(pos[2].c_str(), &end);
    if (pos[2].empty() || *end || !(zoom > 0)) return usageError(kSyntax);
    for (long page = first; page <= last; ++page) {
        const std::string out = range ? rangeFileName(pos[3], page, last) : pos[3];
        if (outputIsAnInput("render", out, {pos[0]})) return 1;
    }
    std::unique_ptr<PdfDocEngine> engine = openEngine("render", pos[0], password.get());
    if (!engine) return 1;
    if (range && !engine->validPageNo(static_cast<int>(last))) {
        std::fprintf(stderr, "quillon render: %s has no page %ld\n", pos[0].c_str(), last);
        return 1;
    }
    for (long page = first; page <= last; ++page) {
        const std::string out = range ? rangeFileName(pos[3], page, last) : pos[3];
        if (!renderPage(*engine, pos[0], page, zoom, rotate,
                        printOptions ? &*printOptions : nullptr, out, range))
            return 1;
    }
    // Every picture is written and closed: the document is not taken apart
    // object by object on the way out.
    return finishCommand(0);
}

const QuillonCommand kRender(kSyntax, runRender);

}  // namespace
}  // namespace quillon::tool
