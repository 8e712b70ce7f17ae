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

int failed(const std::string& what, int code) {
    std::fprintf(stderr, "quillon pages: %s (error %d); nothing was written\n", what.c_str(), code);
    return 1;
}

int runPages(const std::vector<std::string>& allArgs) {
    EditedInput input;
    std::vector<std::string> args;
    if (!input.takePassword(allArgs, &args)) return usageError(kName);
    std::vector<std::string> words;
    bool full = false;
    for (const std::string& a : args) {
        if (a == "--full")
            full = true;
        else
            words.push_back(a);
    }
    if (words.size() < 4) return usageError(kName);
    const std::string& in = words[0];
    const std::string& out = words[1];
    const std::string& op = words[2];
    const std::vector<std::string> rest(words.begin() + 3, words.end());

    if (!input.open(kName, in)) return 1;
    Catalog* catalog = input.doc()->getCatalog();
    const int before = catalog->getNumPages();

    if (op == "--delete" && rest.size() == 1) {
        int first = 0, last = 0;
        if (!parseRange(rest[0], &first, &last) || first < 1 || last < first)
            return usageError(kName);
        const int n = catalog->deletePages(first, last);
        if (n == 0) return failed("no page was deleted", catalog->getLastEditError());
        std::printf("%d of %d pages deleted, %d left\n", n, last - first + 1,
                    catalog->getNumPages());
    } else if (op == "--insert-blank" && (rest.size() == 1 || rest.size() == 3)) {
        int pos = 0, w = 612, h = 792;
        if (!parseInt(rest[0], &pos) ||
            (rest.size() == 3 && (!parseInt(rest[1], &w) || !parseInt(rest[2], &h))) || w <= 0 ||
            h <= 0)
            return usageError(kName);
        if (!catalog->insertPage(0, pos, w, h))
            return failed(treeErrorText(catalog->getLastEditError()), catalog->getLastEditError());
    } else if (op == "--copy" && rest.size() == 2) {
        int source = 0, pos = 0;
        if (!parseInt(rest[0], &source) || !parseInt(rest[1], &pos)) return usageError(kName);
        if (source < 1 || source > before)
            return failed("there is no page " + rest[0] + " to copy", Catalog::editNoAnchor);
        if (!catalog->insertPage(source, pos, 0, 0))
            return failed(treeErrorText(catalog->getLastEditError()), catalog->getLastEditError());
    } else if (op == "--import" && rest.size() == 3) {
        int first = 0, last = 0, pos = 0;
        if (!parseRange(rest[1], &first, &last) || !parseInt(rest[2], &pos) || first < 1 ||
            last < first)
            return usageError(kName);
        PDFDoc other(new GWideString(Utf8ToWide(rest[0]).c_str()), nullptr, nullptr, {},
                     startEngine());
        if (!other.isOk()) {
            std::fprintf(stderr, "quillon pages: %s %s; nothing was written\n", rest[0].c_str(),
                         documentErrorText(other.getErrorCode()));
            return 1;
        }
        const int n = catalog->importPages(other.getCatalog(), pos, first, last);
        if (n == 0) {
            const int code = catalog->getLastEditError();
            return failed(code ? treeErrorText(code)
                               : "no page was imported (none in the range, all already in the "
                                 "document, or the source carries straddle seals)",
                          code);
        }
        std::printf("%d pages imported\n", n);
    } else if (op == "--image-page" && (rest.size() == 2 || rest.size() == 3)) {
        int pos = 0;
        double scale = 1;
        if (!parseInt(rest[1], &pos) || (rest.size() == 3 && !parseDouble(rest[2], &scale)) ||
            !(scale > 0))
            return usageError(kName);
        Object* image = loadPictureImage(kName, input.doc()->getXRef(), rest[0]);
        if (!image) return 1;
        const int added = catalog->addImagePage(pos, image, scale);
        Object::dispose(&image);
        if (!added)
            return failed(treeErrorText(catalog->getLastEditError()), catalog->getLastEditError());
    } else {
        return usageError(kName);
    }
    return input.save(kName, out, full);
}

const QuillonCommand kPages(
    kName,
    "pages IN OUT [--full] [--password P] --delete FIRST[-LAST] | --insert-blank POS [WIDTH "
    "HEIGHT] | "
    "--copy SRC_PAGE POS | --import OTHER.pdf FIRST-LAST POS | --image-page PICTURE POS [SCALE]"
    "  edit the page tree",
    runPages);

}  // namespace
}  // namespace quillon::tool
