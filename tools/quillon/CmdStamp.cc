// quillon stamp IN OUT PICTURE --page N --at X Y --size W H [--full]: a
// picture (JPEG, PNG, GIF, BMP) drawn on page N with its lower left corner at
// (X, Y), W x H points large.

#include <cstdio>
#include <string>
#include <vector>

#include "core/pdf/Object.h"
#include "document/PDFDoc.h"
#include "tools/quillon/Command.h"
#include "tools/quillon/CommandSupport.h"
#include "tools/quillon/EditSupport.h"
#include "tools/quillon/PictureSupport.h"

namespace quillon::tool {
namespace {

const char kName[] = "stamp";

// parse refuses a line without --page, --at or --size, and it takes both words of "X Y" and "W H"
// before any later word is read, so runStamp can read at[0], at[1], size[0] and size[1] directly.
constexpr Option kOptions[] = {
    {"--page", "N", "the page", Option::kRequired},
    {"--at", "X Y", "the picture's lower left corner, in points", Option::kRequired},
    {"--size", "W H", "the picture's size, in points", Option::kRequired},
    kFullOption,
    kPasswordOption,
};
constexpr CommandSyntax kSyntax{kName, "IN OUT PICTURE", kOptions, "a picture on a page"};

int runStamp(const std::vector<std::string>& args) {
    CommandLine line;
    if (!line.parse(kSyntax, args)) return usageError(kSyntax);
    const std::vector<std::string>& words = line.words();
    const bool full = line.has("--full");
    int page = 0;
    double x = 0, y = 0, w = 0, h = 0;
    const std::vector<std::string>& at = line.args("--at");
    const std::vector<std::string>& size = line.args("--size");
    // The negated comparisons also refuse a NaN width or height, because w > 0 is false for NaN.
    // The page number is checked only after opening, once the page count is known.
    if (!parseInt(line.value("--page"), &page) || !parseDouble(at[0], &x) ||
        !parseDouble(at[1], &y) || !parseDouble(size[0], &w) || !parseDouble(size[1], &h) ||
        !(w > 0) || !(h > 0))
        return usageError(kSyntax);
    EditedInput input;
    input.takePassword(line);

    if (!input.open(kName, words[0])) return 1;
    PDFDoc* doc = input.doc();
    // Pages count from 1. In a three-page document, --page 4 or --page 0 stops here with exit code
    // 1.
    if (page < 1 || page > doc->getNumPages()) {
        std::fprintf(stderr, "quillon stamp: there is no page %d (%d pages)\n", page,
                     doc->getNumPages());
        return 1;
    }
    // The caller owns the returned object. It is disposed right after addImage, whether or not the
    // picture was placed.
    Object* image = loadPictureImage(kName, doc->getXRef(), words[2]);
    if (!image) return 1;
    // The same page is passed as both the first and the last page, so only that one page is
    // stamped.
    const int done = doc->addImage(page, page, image, x, y, w, h, "ImageC");
    Object::dispose(&image);
    if (!done) {
        std::fprintf(stderr, "quillon stamp: the picture could not be placed\n");
        return 1;
    }
    // The exit code is whatever saving to OUT returns. Nothing is written when an earlier step
    // fails.
    return input.save(kName, words[1], full);
}

const QuillonCommand kStamp(kSyntax, runStamp);

}  // namespace
}  // namespace quillon::tool
