// quillon annots FILE [PAGE] [--password P]: the annotations of a document or
// of one page as our annotation layer reads them, one line each: page,
// subtype, rectangle, flags, which appearance it has ("AP", "KZP", with
// "+WM" for a print watermark, "-" for none) and, for a seal part, the
// page and object number of its parent.

#include <climits>
#include <cstdio>
#include <memory>
#include <string>

#include "core/base/GString.h"
#include "core/pdf/Object.h"
#include "document/Annot.h"
#include "document/Annots.h"
#include "document/Catalog.h"
#include "document/PDFDoc.h"
#include "document/Page.h"
#include "document/PdfDocEngine.h"
#include "tools/quillon/Command.h"
#include "tools/quillon/CommandSupport.h"

namespace quillon::tool {
namespace {

// Which appearance dictionary the annotation carries.
std::string appearanceName(Annot* annot) {
    Object* dict = annot->getDict();
    std::string name = dict->dictGet("AP")->isDict()    ? "AP"
                       : dict->dictGet("KZP")->isDict() ? "KZP"
                                                        : "-";
    if (annot->getWatermarkAppearance()) name += name == "-" ? "WM" : "+WM";
    return name;
}

void printPage(Page* page) {
    Annots* annots = page->getAnnots();
    const int n = annots ? annots->getNumAnnots() : 0;
    for (int i = 0; i < n; ++i) {
        Annot* a = annots->getAnnot(i);
        double x1, y1, x2, y2;
        a->getRect(&x1, &y1, &x2, &y2);
        std::printf("page %d: %s [%g %g %g %g] flags %d appearance %s", page->getNum(),
                    a->getSubtype() ? a->getSubtype() : "-", x1, y1, x2, y2, a->getFlags(),
                    appearanceName(a).c_str());
        if (Annot* parent = a->getParent())
            std::printf(" parent %d on page %d", parent->getDict()->getObjNum(),
                        parent->getPageNum());
        std::printf("\n");
    }
}

constexpr Option kOptions[] = {kPasswordOption};
constexpr CommandSyntax kSyntax{
    "annots", "FILE [PAGE]", kOptions,
    "annotations: page, subtype, rectangle, flags, appearance, seal parent"};

int runAnnots(const std::vector<std::string>& args) {
    CommandLine line;
    if (!line.parse(kSyntax, args)) return usageError(kSyntax);
    const std::vector<std::string>& pos = line.words();
    long page = 0;
    if (pos.size() == 2 && !parseInt(pos[1], 1, LONG_MAX, &page)) return usageError(kSyntax);
    const std::unique_ptr<GString> password = passwordOption(line);
    std::unique_ptr<PdfDocEngine> engine = openEngine("annots", pos[0], password.get());
    if (!engine) return 1;
    Catalog* catalog = engine->getDoc()->getCatalog();
    if (page > catalog->getNumPages()) {
        std::fprintf(stderr, "quillon annots: %s has no page %ld\n", pos[0].c_str(), page);
        return 1;
    }
    if (page > 0) {
        printPage(catalog->getPage(static_cast<int>(page)));
    } else {
        for (int p = 1; p <= catalog->getNumPages(); ++p) printPage(catalog->getPage(p));
    }
    return 0;
}

const QuillonCommand kAnnots(kSyntax, runAnnots);

}  // namespace
}  // namespace quillon::tool
