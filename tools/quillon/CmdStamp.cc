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

int runStamp(const std::vector<std::string>& allArgs) {
    EditedInput input;
    std::vector<std::string> args;
    if (!input.takePassword(allArgs, &args)) return usageError(kName);
    std::vector<std::string> words;
    bool full = false, havePage = false, haveAt = false, haveSize = false;
    int page = 0;
    double x = 0, y = 0, w = 0, h = 0;
    for (size_t i = 0; i < args.size(); ++i) {
        const std::string& a = args[i];
        bool ok = true;
        if (a == "--full") {
            full = true;
        } else if (a == "--page" && i + 1 < args.size()) {
            ok = havePage = parseInt(args[++i], &page);
        } else if (a == "--at" && i + 2 < args.size()) {
            ok = haveAt = parseDouble(args[i + 1], &x) && parseDouble(args[i + 2], &y);
            i += 2;
        } else if (a == "--size" && i + 2 < args.size()) {
            ok = haveSize = parseDouble(args[i + 1], &w) && parseDouble(args[i + 2], &h);
            i += 2;
        } else if (a.compare(0, 2, "--") == 0) {
            ok = false;
        } else {
            words.push_back(a);
        }
        if (!ok) return usageError(kName);
    }
    if (words.size() != 3 || !havePage || !haveAt || !haveSize || !(w > 0) || !(h > 0))
        return usageError(kName);

    if (!input.open(kName, words[0])) return 1;
    PDFDoc* doc = input.doc();
    if (page < 1 || page > doc->getNumPages()) {
        std::fprintf(stderr, "quillon stamp: there is no page %d (%d pages)\n", page,
                     doc->getNumPages());
        return 1;
    }
    Object* image = loadPictureImage(kName, doc->getXRef(), words[2]);
    if (!image) return 1;
    const int done = doc->addImage(page, page, image, x, y, w, h, "ImageC");
    Object::dispose(&image);
    if (!done) {
        std::fprintf(stderr, "quillon stamp: the picture could not be placed\n");
        return 1;
    }
    return input.save(kName, words[1], full);
}

const QuillonCommand kStamp(
    kName,
    "stamp IN OUT PICTURE --page N --at X Y --size W H [--full] [--password P]  a "
    "picture on a page",
    runStamp);

}  // namespace
}  // namespace quillon::tool
