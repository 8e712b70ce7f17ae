// quillon gray IN OUT [--pages A-B] [--full]: turns the pages of the range
// (all pages by default) gray: colours of their contents, of the forms they
// draw and of their annotations' appearances (seals excepted), and colour
// images re-encoded as gray ones. Saved as an incremental update unless
// --full asks for a whole new file.

#include <cstdio>
#include <string>
#include <vector>

#include "document/PDFDoc.h"
#include "tools/quillon/Command.h"
#include "tools/quillon/EditSupport.h"

namespace quillon::tool {
namespace {

const char kName[] = "gray";

int runGray(const std::vector<std::string>& allArgs) {
    EditedInput input;
    std::vector<std::string> args;
    if (!input.takePassword(allArgs, &args)) return usageError(kName);
    std::vector<std::string> words;
    bool full = false;
    int first = 1, last = -1;
    for (size_t i = 0; i < args.size(); ++i) {
        const std::string& a = args[i];
        bool ok = true;
        if (a == "--full") {
            full = true;
        } else if (a == "--pages" && i + 1 < args.size()) {
            ok = parseRange(args[++i], &first, &last);
        } else if (a.compare(0, 2, "--") == 0) {
            ok = false;
        } else {
            words.push_back(a);
        }
        if (!ok) return usageError(kName);
    }
    if (words.size() != 2) return usageError(kName);

    if (!input.open(kName, words[0])) return 1;
    PDFDoc* doc = input.doc();
    if (last < 0) last = doc->getNumPages();
    if (!doc->convertToGray(first, last)) {
        std::fprintf(stderr,
                     "quillon gray: pages %d-%d are not in the document (%d pages); nothing was "
                     "written\n",
                     first, last, doc->getNumPages());
        return 1;
    }
    return input.save(kName, words[1], full);
}

const QuillonCommand kGray(kName,
                           "gray IN OUT [--pages A-B] [--full] [--password P]  pages turned gray",
                           runGray);

}  // namespace
}  // namespace quillon::tool
