#include "document/poppler/PageBridge.h"

// clang-format off
#include <OutputDev.h>
#include <TextOutputDev.h>
// clang-format on

#include <cstdio>
#include <list>
#include <mutex>
#include <utility>
#include <vector>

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

struct PageBridgeData;

// The text layouts the pages of one document keep: the most recently used
// ones only, so that searching or reading through a long document holds a
// window of it rather than every page it went over. A layout handed out
// stays alive with its holder after it leaves the cache.
class TextPageCache {
  public:
    std::shared_ptr<TextPage> find(const PageBridgeData* owner) {
        std::lock_guard<std::mutex> hold(mutex_);
        for (auto it = order_.begin(); it != order_.end(); ++it)
            if (it->first == owner) {
                order_.splice(order_.begin(), order_, it);
                return it->second;
            }
        return nullptr;
    }
    void put(const PageBridgeData* owner, std::shared_ptr<TextPage> text) {
        std::vector<std::shared_ptr<TextPage>> leaving;
        {
            std::lock_guard<std::mutex> hold(mutex_);
            order_.emplace_front(owner, std::move(text));
            while (order_.size() > kKeptTextPages) {
                leaving.push_back(std::move(order_.back().second));
                order_.pop_back();
            }
        }
        // The layouts that left are freed outside the lock.
    }
    void drop(const PageBridgeData* owner) {
        std::shared_ptr<TextPage> leaving;
        std::lock_guard<std::mutex> hold(mutex_);
        for (auto it = order_.begin(); it != order_.end(); ++it)
            if (it->first == owner) {
                leaving = std::move(it->second);
                order_.erase(it);
                return;
            }
    }
    size_t size() {
        std::lock_guard<std::mutex> hold(mutex_);
        return order_.size();
    }

  private:
    std::mutex mutex_;
    // Most recently used first.
    std::list<std::pair<const PageBridgeData*, std::shared_ptr<TextPage>>> order_;
};

struct PageBridgeData final : PageLibraryData {
    ~PageBridgeData() override {
        if (texts) texts->drop(this);
    }
    std::shared_ptr<PopplerDocument> doc;
    // Shared by the pages of the document.
    std::shared_ptr<TextPageCache> texts;
    // The page's layout while anyone holds it (a selection), in the cache
    // or not: the page goes on answering with it.
    std::weak_ptr<TextPage> text;
    std::unique_ptr<PageLinks> links;
};

PageBridgeData* dataOf(Page* page) {
    return page ? dynamic_cast<PageBridgeData*>(page->getLibraryData()) : nullptr;
}

PageBridgeData* ensureData(Page* page, const std::shared_ptr<PopplerDocument>& doc,
                           const std::shared_ptr<TextPageCache>& texts) {
    PageBridgeData* d = dataOf(page);
    if (d) return d;
    auto fresh = std::make_unique<PageBridgeData>();
    fresh->doc = doc;
    fresh->texts = texts;
    d = fresh.get();
    page->setLibraryData(std::move(fresh));
    return d;
}

// The bridge data of a page of the catalog: made for every page, with their
// bridged document and text cache, when no page has any yet.
PageBridgeData* catalogData(Catalog* catalog) {
    if (!catalog) return nullptr;
    const int n = catalog->getNumPages();
    for (int i = 1; i <= n; ++i)
        if (PageBridgeData* d = dataOf(catalog->getPage(i))) return d;
    if (n <= 0) return nullptr;
    auto doc = std::make_shared<PopplerDocument>(catalog->getXRef());
    auto texts = std::make_shared<TextPageCache>();
    PageBridgeData* first = nullptr;
    for (int i = 1; i <= n; ++i)
        if (Page* p = catalog->getPage(i)) {
            PageBridgeData* d = ensureData(p, doc, texts);
            if (!first) first = d;
        }
    return first;
}

// The page's bridge data, made with its bridged document on first use. The
// caller holds the page's lock.
PageBridgeData* bridgeDataOf(Page* page) {
    if (!page) return nullptr;
    if (PageBridgeData* d = dataOf(page)) return d;
    if (page->getCatalog()) {
        PageBridgeData* shared = catalogData(page->getCatalog());
        if (PageBridgeData* d = dataOf(page)) return d;
        if (shared) return ensureData(page, shared->doc, shared->texts);
    }
    return ensureData(page, std::make_shared<PopplerDocument>(page->getXRef()),
                      std::make_shared<TextPageCache>());
}

}  // namespace

std::shared_ptr<PopplerDocument> bridgeForCatalog(Catalog* catalog) {
    if (!catalog) return nullptr;
    // A catalog without pages has nobody to keep its bridged document.
    if (PageBridgeData* d = catalogData(catalog)) return d->doc;
    return std::make_shared<PopplerDocument>(catalog->getXRef());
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

std::shared_ptr<TextPage> textPageFor(Page* page) {
    if (!page) return nullptr;
    std::lock_guard<Page> hold(*page);
    PageBridgeData* d = bridgeDataOf(page);
    if (!d) return nullptr;
    if (std::shared_ptr<TextPage> kept = d->texts->find(d)) return kept;
    // Out of the cache but still held: the same layout comes back.
    std::shared_ptr<TextPage> made = d->text.lock();
    if (!made) made = makeTextPage(d->doc.get(), page);
    if (made) {
        d->text = made;
        d->texts->put(d, made);
    }
    return made;
}

std::unique_ptr<TextPage> readTextPage(Page* page) {
    if (!page) return nullptr;
    std::lock_guard<Page> hold(*page);
    PageBridgeData* d = bridgeDataOf(page);
    return d ? makeTextPage(d->doc.get(), page, true) : nullptr;
}

size_t keptTextPages(Catalog* catalog) {
    PageBridgeData* d =
        catalog && catalog->getNumPages() > 0 ? dataOf(catalog->getPage(1)) : nullptr;
    return d && d->texts ? d->texts->size() : 0;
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
        std::shared_ptr<TextPage> tp;
        if (page) {
            std::lock_guard<Page> hold(*page);
            if (PageBridgeData* d = bridgeDataOf(page)) {
                tp = d->text.lock();
                if (!tp) tp = makeTextPage(d->doc.get(), page, true);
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
