#pragma once
// Ties our pages to the PDF library's view of their document: every page of
// a catalog shares one bridged document, kept in the pages' library data, so
// it lives exactly as long as the pages do. Also what the library makes for
// one of our pages: its text layout and its links, kept with the page.

#include <cstddef>
#include <memory>

#include "document/PdfEngine.h"

class OutputDev;  // the library's

namespace quillon {

class Catalog;
class GString;
class PDFDoc;
class Page;
class PopplerDocument;
class TextPage;
class UnicodeMap;

// The bridged document of the catalog's pages, made on first use.
std::shared_ptr<PopplerDocument> bridgeForCatalog(Catalog* catalog);
// The bridged document of the page's catalog (or of the page alone).
std::shared_ptr<PopplerDocument> bridgeForPage(Page* page);

// The text layout of page: laid out at 72 dpi in the page's unrotated space,
// through the crop box. Null when the library cannot read the document. The
// caller holds the page's lock. textOnly: read once for its text, without
// columns (TextPage::TextOnly).
std::unique_ptr<TextPage> makeTextPage(PopplerDocument* bridge, Page* page, bool textOnly = false);
// The page's text layout with our text operations, made on first use and
// kept while it is among the kKeptTextPages layouts of its document used
// last; a holder of the pointer keeps it alive past that, and the page
// answers with it again as long as someone does.
constexpr size_t kKeptTextPages = 32;
std::shared_ptr<TextPage> textPageFor(Page* page);
// The page's text read for one use (a search going through the document)
// and kept by nobody else: what the library laid out, without columns or
// character positions (TextPage::TextOnly). Null when it cannot be made.
// Takes the page's lock.
std::unique_ptr<TextPage> readTextPage(Page* page);
// How many text layouts the catalog's pages keep now.
size_t keptTextPages(Catalog* catalog);
// The page's links, made on first use; null without a page.
const PageLinks* linksFor(Page* page);

// Every page of the catalog, in its order: the page's text (appendAllText)
// through map, a form feed after each page. False without pages or a map.
bool exportDocumentText(Catalog* catalog, GString* out, const UnicodeMap* map);

// Draws page pageNum (from 1) of doc onto out, under the page's lock, at
// hDPI x vDPI, turned by rotate (added to the page's own), its media box or
// crop box, clipped to the crop box or not; nothing for a page that is not
// there. When the engine settings ask for the drawing commands, "***** page
// N *****" is printed first.
void displayPage(PDFDoc* doc, ::OutputDev* out, int pageNum, double hDPI, double vDPI, int rotate,
                 bool useMediaBox, bool crop, AbortCheckFn abortCheck, void* abortData,
                 const PrintOptions* printOptions);

}  // namespace quillon
