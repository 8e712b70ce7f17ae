#include "document/poppler/PageBridge.h"

// clang-format off
#include <OutputDev.h>
#include <TextOutputDev.h>
// clang-format on

#include <cstdio>
#include <mutex>

#include "core/base/GString.h"
#include "document/Catalog.h"
#include "document/PDFDoc.h"
#include "document/Page.h"
#include "document/PrintOptions.h"
#include "document/poppler/GlobalParams.h"
#include "document/poppler/Links.h"
#include "document/poppler/PageDrawer.h"
#include "document/poppler/PopplerDocument.h"
#include "document/poppler/TextPage.h"

namespace quillon {

namespace {

struct PageBridgeData final : PageLibraryData {
    std::shared_ptr<PopplerDocument> doc;
    std::unique_ptr<TextPage> text;
    std::unique_ptr<PageLinks> links;
};

PageBridgeData* dataOf(Page* page) {
    return page ? dynamic_cast<PageBridgeData*>(page->getLibraryData()) : nullptr;
}

PageBridgeData* ensureData(Page* page, const std::shared_ptr<PopplerDocument>& doc) {
    PageBridgeData* d = dataOf(page);
    if (d) return d;
    auto fresh = std::make_unique<PageBridgeData>();
    fresh->doc = doc;
    d = fresh.get();
    page->setLibraryData(std::move(fresh));
    return d;
}

// The page's bridge data, made with its bridged document on first use. The
// caller holds the page's lock.
PageBridgeData* bridgeDataOf(Page* page) {
    if (!page) return nullptr;
    if (PageBridgeData* d = dataOf(page)) return d;
    std::shared_ptr<PopplerDocument> doc = page->getCatalog()
                                               ? bridgeForCatalog(page->getCatalog())
                                               : std::make_shared<PopplerDocument>(page->getXRef());
    return ensureData(page, doc);
}

}  // namespace

std::shared_ptr<PopplerDocument> bridgeForCatalog(Catalog* catalog) {
    if (!catalog) return nullptr;
    const int n = catalog->getNumPages();
    for (int i = 1; i <= n; ++i)
        if (PageBridgeData* d = dataOf(catalog->getPage(i))) return d->doc;
    auto doc = std::make_shared<PopplerDocument>(catalog->getXRef());
    for (int i = 1; i <= n; ++i)
        if (Page* p = catalog->getPage(i)) ensureData(p, doc);
    return doc;
}

std::shared_ptr<PopplerDocument> bridgeForPage(Page* page) {
    if (!page) return nullptr;
    std::lock_guard<Page> hold(*page);
    PageBridgeData* d = bridgeDataOf(page);
    return d ? d->doc : nullptr;
}

std::unique_ptr<TextPage> makeTextPage(PopplerDocument* bridge, Page* page, bool textOnly) {
    if (!bridge || !page) return nullptr;
    ::TextOutputDev dev(nullptr, nullptr, false, 0, false);
    if (!dev.isOk()) return nullptr;
    PageDrawOptions options;
    // Laid out in the page's own space: the rotation undoes the page's.
    options.rotate = (360 - page->getRotate()) % 360;
    if (!drawPage(bridge, page, &dev, options)) return nullptr;
    ::TextPage* tp = dev.takeText();
    auto result = textOnly ? std::make_unique<TextPage>(tp, TextPage::TextOnly{})
                           : std::make_unique<TextPage>(tp);
    if (tp) tp->decRefCnt();
    return result;
}

TextPage* textPageFor(Page* page) {
    if (!page) return nullptr;
    std::lock_guard<Page> hold(*page);
    PageBridgeData* d = bridgeDataOf(page);
    if (!d) return nullptr;
    if (!d->text) d->text = makeTextPage(d->doc.get(), page);
    return d->text.get();
}

bool exportDocumentText(Catalog* catalog, GString* out, const UnicodeMap* map) {
    if (!catalog || !out || !map) return false;
    const int n = catalog->getNumPages();
    for (int i = 1; i <= n; ++i) {
        // A page keeps its text once something asked for it (searches come
        // back to it); an export reads each page once, so the text of a
        // page that kept none is made, read and let go: the export holds
        // one page's text at a time, not the whole document's.
        Page* page = catalog->getPage(i);
        TextPage* tp = nullptr;
        std::unique_ptr<TextPage> passing;
        if (page) {
            std::lock_guard<Page> hold(*page);
            if (PageBridgeData* d = bridgeDataOf(page)) {
                if (!d->text) passing = makeTextPage(d->doc.get(), page, true);
                tp = d->text ? d->text.get() : passing.get();
            }
        }
        if (tp) tp->appendAllText(out, map);
        out->append('\f');
    }
    return n > 0;
}

const PageLinks* linksFor(Page* page) {
    if (!page) return nullptr;
    std::lock_guard<Page> hold(*page);
    PageBridgeData* d = bridgeDataOf(page);
    if (!d) return nullptr;
    if (!d->links) d->links = std::make_unique<PageLinks>(readPageLinks(d->doc.get(), page));
    return d->links.get();
}

void displayPage(PDFDoc* doc, ::OutputDev* out, int pageNum, double hDPI, double vDPI, int rotate,
                 bool useMediaBox, bool crop, AbortCheckFn abortCheck, void* abortData,
                 const PrintOptions* printOptions) {
    Page* page = doc ? doc->getPage(pageNum) : nullptr;
    if (!page || !out) return;
    {
        GlobalParamsRef params;
        if (params->getPrintCommands()) std::printf("***** page %d *****\n", pageNum);
    }
    std::lock_guard<Page> hold(*page);
    PageBridgeData* d = bridgeDataOf(page);
    if (!d) return;
    drawPage(d->doc.get(), page, out,
             {.hDPI = hDPI,
              .vDPI = vDPI,
              .rotate = rotate,
              .useMediaBox = useMediaBox,
              .crop = crop,
              .abortCheck = abortCheck,
              .abortData = abortData,
              .printOptions = printOptions});
}

}  // namespace quillon
