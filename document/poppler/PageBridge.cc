#include "document/poppler/PageBridge.h"

// clang-format off
#include <PDFDoc.h>
#include <Page.h>
#include <Link.h>
#include <OutputDev.h>
#include <TextOutputDev.h>
// clang-format on

#include "document/Catalog.h"
#include "document/Page.h"
#include "document/PrintOptions.h"
#include "document/poppler/PopplerDocument.h"
#include "document/poppler/TextPage.h"

namespace quillon {

namespace {

struct PageBridgeData final : PageLibraryData {
    std::shared_ptr<PopplerDocument> doc;
    std::unique_ptr<TextPage> text;
    std::unique_ptr<::Links> links;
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

}  // namespace

std::shared_ptr<PopplerDocument> bridgeForCatalog(Catalog* catalog, const GString* password) {
    if (!catalog) return nullptr;
    const int n = catalog->getNumPages();
    for (int i = 1; i <= n; ++i)
        if (PageBridgeData* d = dataOf(catalog->getPage(i))) return d->doc;
    auto doc = std::make_shared<PopplerDocument>(catalog->getXRef(), password);
    for (int i = 1; i <= n; ++i)
        if (Page* p = catalog->getPage(i)) ensureData(p, doc);
    return doc;
}

std::shared_ptr<PopplerDocument> bridgeForPage(Page* page) {
    if (!page) return nullptr;
    if (PageBridgeData* d = dataOf(page)) return d->doc;
    if (page->getCatalog()) {
        auto doc = bridgeForCatalog(page->getCatalog(), nullptr);
        ensureData(page, doc);
        return doc;
    }
    auto doc = std::make_shared<PopplerDocument>(page->getXRef(), nullptr);
    ensureData(page, doc);
    return doc;
}

TextPage* textPageFor(Page* page) {
    std::shared_ptr<PopplerDocument> doc = bridgeForPage(page);
    PageBridgeData* d = dataOf(page);
    if (!doc || !d) return nullptr;
    if (!d->text) d->text = makeTextPage(doc.get(), page->getNum());
    return d->text.get();
}

// ---- The library-facing members of Page ---------------------------------

::TextPage* Page::getTextPage() {
    TextPage* t = textPageFor(this);
    return t ? t->getLibraryPage() : nullptr;
}

::Links* Page::getLinks() {
    std::shared_ptr<PopplerDocument> doc = bridgeForPage(this);
    PageBridgeData* d = dataOf(this);
    if (!doc || !d) return nullptr;
    if (!d->links) {
        std::lock_guard<PopplerDocument> g(*doc);
        if (!doc->refresh() || getNum() < 1 || getNum() > doc->doc()->getNumPages()) return nullptr;
        if (::Page* p = doc->doc()->getPage(getNum())) d->links = p->getLinks();
    }
    return d->links.get();
}

void Page::display(::OutputDev* out, double hDPI, double vDPI, int rotate, bool useMediaBox,
                   bool crop, bool (*abortCheck)(void* data), void* abortData,
                   const PrintOptions* printOptions) {
    displaySlice(out, hDPI, vDPI, rotate, useMediaBox, crop, -1, -1, -1, -1, abortCheck, abortData,
                 printOptions);
}

void Page::displaySlice(::OutputDev* out, double hDPI, double vDPI, int rotate, bool useMediaBox,
                        bool crop, int sliceX, int sliceY, int sliceW, int sliceH,
                        bool (*abortCheck)(void* data), void* abortData,
                        const PrintOptions* printOptions) {
    std::shared_ptr<PopplerDocument> doc = bridgeForPage(this);
    if (!doc || !out) return;
    const bool printing =
        printOptions && printOptions->printing == 1 && printOptions->annotFilter != 0;
    lock();
    doc->displayPageSlice(out, getNum(), hDPI, vDPI, rotate, useMediaBox, crop, printing, sliceX,
                          sliceY, sliceW, sliceH, abortCheck, abortData);
    unlock();
}

}  // namespace quillon
