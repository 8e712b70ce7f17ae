// quillon print FILE OUT.pdf [--pages A-B|LIST] [--copies N] [--duplex-manual]
// [--fit] [--dpi D] [--password P]: prints the pages as the viewer prints
// them (WindowInfo::print) on a printer that prints into a PDF file of A4
// pages at D dots per inch (300 unless asked). --fit scales each page to the
// paper and centres it; without it pages print at actual size. A manual-
// duplex job prints the odd pages of the list, asks for the paper to be
// turned over (answered at once here) and prints the even ones.

#include <climits>
#include <cstdio>
#include <memory>
#include <sstream>
#include <string>
#include <vector>

#include "core/base/GString.h"
#include "document/PrintOptions.h"
#include "document/ViewerLog.h"
#include "document/WindowInfo.h"
#include "platform/AtomicFile.h"
#include "platform/gfx/GuiApplication.h"
#include "platform/gfx/PdfPrinterContext.h"
#include "tools/quillon/Command.h"
#include "tools/quillon/CommandSupport.h"
#include "tools/quillon/ViewSupport.h"

namespace quillon::tool {
namespace {

// "A-B" or "A,B,C" (each A or A-B), within 1..count; false for anything
// else or a list longer than the print job takes.
bool parsePages(const std::string& text, int count, std::vector<int>* out) {
    std::stringstream in(text);
    std::string item;
    while (std::getline(in, item, ',')) {
        const size_t dash = item.find('-');
        long a = 0, b = 0;
        if (dash == std::string::npos) {
            if (!parseInt(item, 1, count, &a)) return false;
            b = a;
        } else if (!parseInt(item.substr(0, dash), 1, count, &a) ||
                   !parseInt(item.substr(dash + 1), a, count, &b)) {
            return false;
        }
        if (static_cast<long>(out->size()) + (b - a + 1) > WindowInfo::kMaxPrintListLength)
            return false;
        for (long p = a; p <= b; ++p) out->push_back(static_cast<int>(p));
    }
    return !out->empty() && text.back() != ',';
}

constexpr Option kOptions[] = {
    {"--pages", "A-B|LIST", "the pages to print (all by default): a range or a list \"1,3-5\""},
    {"--copies", "N", "how many copies (1 by default)"},
    {"--duplex-manual", "", "the fronts first, then the backs once the paper is turned over"},
    {"--fit", "", "scales each page to the paper and centres it"},
    {"--dpi", "D", "the printer's dots per inch, 72 to 1200 (300 by default)"},
    kPasswordOption,
};
constexpr CommandSyntax kSyntax{"print", "FILE OUT.pdf", kOptions,
                                "prints into a PDF file of A4 pages"};

int runPrint(const std::vector<std::string>& args) {
    CommandLine line;
    if (!line.parse(kSyntax, args)) return usageError(kSyntax);
    const std::vector<std::string>& pos = line.words();
    const std::string pages = line.value("--pages");
    long copies = 1, dpi = 300;
    if (line.has("--copies") &&
        !parseInt(line.value("--copies"), 1, WindowInfo::kMaxPrintCopies, &copies)) {
        std::fprintf(stderr, "quillon print: copies are 1 to %d\n", WindowInfo::kMaxPrintCopies);
        return 2;
    }
    if (line.has("--dpi") && !parseInt(line.value("--dpi"), 72, 1200, &dpi)) {
        std::fprintf(stderr, "quillon print: dpi is 72 to 1200\n");
        return 2;
    }
    const bool duplex = line.has("--duplex-manual");
    const bool fit = line.has("--fit");
    const std::unique_ptr<GString> password = passwordOption(line);
    if (!checkOutputTarget("print", pos[1]) || outputIsAnInput("print", pos[1], {pos[0]})) return 1;

    ViewerLog log;
    WindowInfo win(&log);
    if (!openInWindow("print", pos[0], password.get(), win, log)) return 1;
    if (!win.okToPrint()) {
        std::fprintf(stderr, "quillon print: %s does not permit printing\n", pos[0].c_str());
        return 1;
    }
    const int count = win.getEngine()->getPageCount();
    PDFPrintInfo info;
    if (pages.empty()) {
        for (int p = 1; p <= count; ++p) info.pages.push_back(p);
    } else if (!parsePages(pages, count, &info.pages)) {
        std::fprintf(stderr, "quillon print: %s is no list of pages of %s (1 to %d)\n",
                     pages.c_str(), pos[0].c_str(), count);
        return 2;
    }
    if (duplex) {
        // The fronts first, then the backs after the paper is turned over.
        std::vector<int> odd, even;
        for (size_t k = 0; k < info.pages.size(); ++k)
            (k % 2 == 0 ? odd : even).push_back(info.pages[k]);
        info.pages = odd;
        if (!even.empty()) {
            info.pages.push_back(PDFPrintInfo::kDuplexPause);
            info.pages.insert(info.pages.end(), even.begin(), even.end());
        }
        info.duplex = true;
    }
    PrintOptions options;
    options.fitToPaper = fit ? 1 : 0;

    // Unreadable pages print a text, which needs fonts.
    ensureToolGuiApplication();
    PdfPrinterContext printer(static_cast<int>(dpi));
    if (!win.print(&printer, &info, static_cast<int>(copies), &options)) {
        std::fprintf(stderr, "quillon print: nothing was printed\n");
        return 1;
    }
    const int printed = printer.pageCount();
    const std::string bytes = printer.finish();
    if (bytes.empty() || !writeFileAtomically(pos[1], bytes)) {
        std::fprintf(stderr, "quillon print: cannot write %s\n", pos[1].c_str());
        return 1;
    }
    std::printf("printed %d pages\n", printed);
    return 0;
}

const QuillonCommand kPrint(kSyntax, runPrint);

}  // namespace
}  // namespace quillon::tool
