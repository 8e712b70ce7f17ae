#pragma once
// Ties our pages to the PDF library's view of their document: every page of
// a catalog shares one bridged document, kept in the pages' library data, so
// it lives exactly as long as the pages do.

#include <memory>

namespace quillon {

class Catalog;
class GString;
class Page;
class PopplerDocument;
class TextPage;

// The bridged document of the catalog's pages, made on first use (password:
// the one the document was opened with, for an encrypted document).
std::shared_ptr<PopplerDocument> bridgeForCatalog(Catalog* catalog, const GString* password);
// The bridged document of the page's catalog (or of the page alone).
std::shared_ptr<PopplerDocument> bridgeForPage(Page* page);
// The page's text layout with our text operations, made on first use.
TextPage* textPageFor(Page* page);

}  // namespace quillon
