// quillon watermark IN OUT TEXT [--pages A-B] [--opacity P] [--size S]
//   [--angle D] [--back] [--at X Y] [--full]: one line of text (UTF-8, any
// character of the GBK code page, Chinese too) laid over every page of the
// range (all pages by default), or under the page contents with --back. The
// text is centred unless --at gives its start; size 0 (the default) makes it
// as wide as the page. Opacity is in percent (default 30), angle in degrees.

#include <cstdio>
#include <string>
#include <vector>

#include "core/base/GString.h"
#include "document/PDFDoc.h"
#include "platform/AnsiCodePage.h"
#include "tools/quillon/Command.h"
#include "tools/quillon/CommandSupport.h"
#include "tools/quillon/EditSupport.h"

namespace quillon::tool {
namespace {

const char kName[] = "watermark";

constexpr Option kOptions[] = {
    {"--pages", "A-B", "the pages marked (all by default)"},
    {"--opacity", "P", "in percent (30 by default)"},
    {"--size", "S", "the text's size (0, the default: as wide as the page)"},
    {"--angle", "D", "turned by D degrees"},
    {"--back", "", "under the page contents instead of over them"},
    {"--at", "X Y", "where the text starts (centred by default)"},
    kFullOption,
    kPasswordOption,
};
constexpr CommandSyntax kSyntax{kName, "IN OUT TEXT", kOptions, "text over pages"};

int runWatermark(const std::vector<std::string>& args) {
    CommandLine line;
    if (!line.parse(kSyntax, args)) return usageError(kSyntax);
    const std::vector<std::string>& words = line.words();
    const bool full = line.has("--full"), back = line.has("--back");
    int first = 1, last = -1, opacity = 30, size = 0, angle = 0, x = -1, y = -1;
    const bool ok = (!line.has("--pages") || parseRange(line.value("--pages"), &first, &last)) &&
                    (!line.has("--opacity") || (parseInt(line.value("--opacity"), &opacity) &&
                                                opacity >= 0 && opacity <= 100)) &&
                    (!line.has("--size") || (parseInt(line.value("--size"), &size) && size >= 0)) &&
                    (!line.has("--angle") || parseInt(line.value("--angle"), &angle)) &&
                    (!line.has("--at") ||
                     (parseInt(line.args("--at")[0], &x) && parseInt(line.args("--at")[1], &y)));
    if (!ok || words[2].empty()) return usageError(kSyntax);
    EditedInput input;
    input.takePassword(line);
    bool clean = true;
    const std::u16string wide = Utf8ToWide(words[2], &clean);
    const std::string encoded = WideToAnsi(wide);
    if (!clean ||
        (encoded.find('?') != std::string::npos && wide.find(u'?') == std::u16string::npos)) {
        std::fprintf(stderr, "quillon watermark: the text has characters GBK cannot hold\n");
        return 2;
    }

    if (!input.open(kName, words[0])) return 1;
    PDFDoc* doc = input.doc();
    if (last < 0) last = doc->getNumPages();
    const GString text(encoded.data(), static_cast<int>(encoded.size()), 1);
    if (!doc->addTextWatermark(first, last, &text, opacity, size, angle, back, x, y)) {
        std::fprintf(stderr,
                     "quillon watermark: pages %d-%d are not in the document (%d pages); nothing "
                     "was written\n",
                     first, last, doc->getNumPages());
        return 1;
    }
    return input.save(kName, words[1], full);
}

const QuillonCommand kWatermark(kSyntax, runWatermark);

}  // namespace
}  // namespace quillon::tool
