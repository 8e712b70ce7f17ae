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
#include "tools/quillon/CommandSupport.h"
#include "tools/quillon/EditSupport.h"

namespace quillon::tool {
namespace {

const char kName[] = "gray";

constexpr Option kOptions[] = {
    {"--pages", "A-B", "the pages turned gray (all by default)"},
    kFullOption,
    kPasswordOption,
};
constexpr CommandSyntax kSyntax{kName, "IN OUT", kOptions, "pages turned gray"};

int runGray(const std::vector<std::string>& args) {
    CommandLine line;
    if (!line.parse(kSyntax, args)) return usageError(kSyntax);
    const std::vector<std::string>& words = line.words();
    const bool full = line.has("--full");
    int first = 1, last = -1;
    if (line.has("--pages") && !parseRange(line.value("--pages"), &first, &last))
        return usageError(kSyntax);
    EditedInput input;
    input.takePassword(line);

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

const QuillonCommand kGray(kSyntax, runGray);

}  // namespace
}  // namespace quillon::tool
