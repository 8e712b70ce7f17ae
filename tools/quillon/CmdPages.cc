// quillon pages IN OUT [--full] one of
//   --delete FIRST[-LAST]            pages deleted (pages carrying a seal and
//                                    the last page stay)
//   --insert-blank POS [W H]         a blank page, 612 x 792 unless given
//   --copy SRC_PAGE POS              a copy of a page of the document
//   --import OTHER.pdf FIRST-LAST POS  pages of another document
//   --image-page PICTURE POS [SCALE] a page showing a picture (scale 1: one
//                                    point a pixel)
// A position past the last page appends. The result is saved as an
// incremental update unless --full asks for a whole new file.

#include <cstdio>
#include <string>
#include <vector>

#include "core/base/GWideString.h"
#include "core/pdf/Object.h"
#include "document/Catalog.h"
#include "document/PDFDoc.h"
#include "document/poppler/EngineStartup.h"
#include "platform/AnsiCodePage.h"
#include "tools/quillon/Command.h"
#include "tools/quillon/CommandSupport.h"
#include "tools/quillon/EditSupport.h"
#include "tools/quillon/PictureSupport.h"

namespace quillon::tool {
namespace {

const char kName[] = "pages";

// Why an insertion found no place in the page tree.
const char* treeErrorText(int code) {
    switch (code) {
        case Catalog::editNoAnchor:
            return "there is no page at that position";
        case Catalog::editNoKids:
        case Catalog::editNotInKids:
            return "the page is not held by the page tree";
        case Catalog::editNoPagesNode:
            return "the page tree has no usable node there";
        default:
            return "nothing could be added";
    }
}

int failed(const std::string& what) {
    std::fprintf(stderr, "quillon pages: %s; nothing was written\n", what.c_str());
    return 1;
}

// The edits, of which a command makes one.
constexpr const char* kEdits[] = {"--delete", "--insert-blank", "--copy", "--import",
                                  "--image-page"};

constexpr Option kOptions[] = {
    kFullOption,
    kPasswordOption,
    {"--delete", "FIRST[-LAST]", "deletes pages (never one carrying a seal, nor the last one)",
     Option::kRequired},
    {"--insert-blank", "POS [WIDTH HEIGHT]", "inserts a blank page (612 x 792 unless given)",
     Option::kOr},
    {"--copy", "SRC_PAGE POS", "inserts a copy of a page (a new ID, no seals)", Option::kOr},
    {"--import", "OTHER.pdf FIRST-LAST POS", "inserts pages of another document", Option::kOr},
    {"--image-page", "PICTURE POS [SCALE]",
     "inserts a page showing a picture (scale 1: a point a pixel)", Option::kOr},
};
constexpr CommandSyntax kSyntax{kName, "IN OUT", kOptions, "edit the page tree"};

int runPages(const std::vector<std::string>& args) {
    CommandLine line;
    if (!line.parse(kSyntax, args)) return usageError(kSyntax);
    const std::string& in = line.words()[0];
    const std::string& out = line.words()[1];
    const bool full = line.has("--full");
    std::string op;
    for (const char* edit : kEdits)
        if (line.has(edit)) op = edit;
    const std::vector<std::string>& rest = line.args(op);
    EditedInput input;
    input.takePassword(line);

    if (!input.open(kName, in)) return 1;
    Catalog* catalog = input.doc()->getCatalog();
    const int before = catalog->getNumPages();

    if (op == "--delete" && rest.size() == 1) {
        int first = 0, last = 0;
        if (!parseRange(rest[0], &first, &last) || first < 1 || last < first)
            return usageError(kSyntax);
        const int n = catalog->deletePages(first, last);
        if (n == 0) {
            const int code = catalog->getLastEditError();
            return failed(code ? treeErrorText(code)
                               : "no page was deleted (none in the range, or each one carries a "
                                 "seal, or it is the last page)");
        }
        std::printf("%d of %d pages deleted, %d left\n", n, last - first + 1,
                    catalog->getNumPages());
    } else if (op == "--insert-blank" && (rest.size() == 1 || rest.size() == 3)) {
        int pos = 0, w = 612, h = 792;
        if (!parseInt(rest[0], &pos) ||
            (rest.size() == 3 && (!parseInt(rest[1], &w) || !parseInt(rest[2], &h))) || w <= 0 ||
            h <= 0)
            return usageError(kSyntax);
        if (!catalog->insertPage(0, pos, w, h))
            return failed(treeErrorText(catalog->getLastEditError()));
    } else if (op == "--copy" && rest.size() == 2) {
        int source = 0, pos = 0;
        if (!parseInt(rest[0], &source) || !parseInt(rest[1], &pos)) return usageError(kSyntax);
        if (source < 1 || source > before)
            return failed("there is no page " + rest[0] + " to copy");
        if (!catalog->insertPage(source, pos, 0, 0))
            return failed(treeErrorText(catalog->getLastEditError()));
    } else if (op == "--import" && rest.size() == 3) {
        int first = 0, last = 0, pos = 0;
        if (!parseRange(rest[1], &first, &last) || !parseInt(rest[2], &pos) || first < 1 ||
            last < first)
            return usageError(kSyntax);
        // Its password, when it has one, is asked on standard input as the
        // edited document's is.
        PDFDoc other(new GWideString(Utf8ToWide(rest[0]).c_str()), nullptr, nullptr, promptOnStdin,
                     startEngine());
        if (!other.isOk()) {
            std::fprintf(stderr, "quillon pages: %s %s; nothing was written\n", rest[0].c_str(),
                         documentErrorText(other.getErrorCode(), other.getXRef()));
            return 1;
        }
        const int n = catalog->importPages(other.getCatalog(), pos, first, last);
        if (n == 0) {
            const int code = catalog->getLastEditError();
            return failed(code ? treeErrorText(code)
                               : "no page was imported (none in the range, all already in the "
                                 "document, or the source carries straddle seals)");
        }
        std::printf("%d pages imported\n", n);
    } else if (op == "--image-page" && (rest.size() == 2 || rest.size() == 3)) {
        int pos = 0;
        double scale = 1;
        if (!parseInt(rest[1], &pos) || (rest.size() == 3 && !parseDouble(rest[2], &scale)) ||
            !(scale > 0))
            return usageError(kSyntax);
        Object* image = loadPictureImage(kName, input.doc()->getXRef(), rest[0]);
        if (!image) return 1;
        const int added = catalog->addImagePage(pos, image, scale);
        Object::dispose(&image);
        if (!added)
            return failed(treeErrorText(catalog->getLastEditError()));
    } else {
        return usageError(kSyntax);
    }
    return input.save(kName, out, full);
}

const QuillonCommand kPages(kSyntax, runPages);

}  // namespace
}  // namespace quillon::tool
