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

int runWatermark(const std::vector<std::string>& allArgs) {
    EditedInput input;
    std::vector<std::string> args;
    if (!input.takePassword(allArgs, &args)) return usageError(kName);
    std::vector<std::string> words;
    bool full = false, back = false;
    int first = 1, last = -1, opacity = 30, size = 0, angle = 0, x = -1, y = -1;
    for (size_t i = 0; i < args.size(); ++i) {
        const std::string& a = args[i];
        const bool more = i + 1 < args.size();
        bool ok = true;
        if (a == "--full") {
            full = true;
        } else if (a == "--back") {
            back = true;
        } else if (a == "--pages" && more) {
            ok = parseRange(args[++i], &first, &last);
        } else if (a == "--opacity" && more) {
            ok = parseInt(args[++i], &opacity) && opacity >= 0 && opacity <= 100;
        } else if (a == "--size" && more) {
            ok = parseInt(args[++i], &size) && size >= 0;
        } else if (a == "--angle" && more) {
            ok = parseInt(args[++i], &angle);
        } else if (a == "--at" && i + 2 < args.size()) {
            ok = parseInt(args[i + 1], &x) && parseInt(args[i + 2], &y);
            i += 2;
        } else if (a.compare(0, 2, "--") == 0) {
            ok = false;
        } else {
            words.push_back(a);
        }
        if (!ok) return usageError(kName);
    }
    if (words.size() != 3 || words[2].empty()) return usageError(kName);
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

const QuillonCommand kWatermark(
    kName,
    "watermark IN OUT TEXT [--pages A-B] [--opacity P] [--size S] "
    "[--angle D] [--back] [--at X Y] [--full] [--password P]  text over pages",
    runWatermark);

}  // namespace
}  // namespace quillon::tool
