#pragma once
// The display pipeline's view of one open document (page count and sizes,
// links, printing permission, rendering a page into a bitmap) and of one
// rendered page. The PDF library stays behind PageRenderer
// (document/RenderingEngine.h): nothing here knows it.

#include <cstdint>
#include <string>
#include <vector>

#include "document/PrintOptions.h"

namespace quillon {

class GString;
class PDFDoc;
class TextSource;
class VirtualMemStream;
class WindowInfo;

struct PageSize {
    double width = 0;
    double height = 0;
};

// A rendered page: rows top-down, three bytes a pixel in the order blue,
// green, red, each row padded to a multiple of 4 bytes.
class RenderedBitmap {
  public:
    virtual ~RenderedBitmap() = default;
    virtual int getWidth() const = 0;
    virtual int getHeight() const = 0;
    virtual int getRowSize() const = 0;
    virtual const unsigned char* getData() const = 0;
};

using AbortCheckFn = bool (*)(void* data);

// One link of a page (an annotation of subtype Link) as the engine read its
// action: what a click on it does is decided by the view, never by the
// engine.
struct PageLink {
    // The kinds of action, in the order their names are listed (kindName).
    enum Kind { kGoTo, kGoToR, kLaunch, kUri, kNamed, kMovie, kUnknown };

    // The rectangle in default user space, x1 <= x2 and y1 <= y2.
    double x1 = 0, y1 = 0, x2 = 0, y2 = 0;
    Kind kind = kUnknown;

    // kGoTo: an explicit destination (hasDest), whose page is given by the
    // page object it names (pageRefNum >= 0; our object numbers are the
    // file's) or by its number (pageNum, from 1); or a named destination
    // (destName) that the catalog resolves.
    bool hasDest = false;
    int pageNum = 0;
    int pageRefNum = -1;
    int pageRefGen = 0;
    bool changeLeft = false, changeTop = false;
    double left = 0, top = 0;
    std::string destName;
    // kGoToR: the other document's file; kUri: the address; kNamed: the
    // action's name ("NextPage", ...).
    std::string target;

    // "linkActionGoTo", "linkActionGoToR", "linkActionLaunch",
    // "linkActionUri", "linkActionNamed", "linkActionMovie" or
    // "linkActionUnknown".
    static const char* kindName(Kind kind);
};
using PageLinks = std::vector<PageLink>;

class PdfEngine {
  public:
    virtual ~PdfEngine() = default;
    // Null when the document has no name.
    virtual const char16_t* getFileName() const = 0;
    virtual bool validPageNo(int page) const = 0;
    virtual int getPageCount() const = 0;
    virtual bool load(const char16_t* fileName, WindowInfo* win, const char* password) = 0;
    // The document takes a reference on the stream; a stream that nobody
    // else holds (a new one) is freed when it does not open.
    virtual bool loadStream(VirtualMemStream* stream, WindowInfo* win, const char* password) = 0;
    virtual int getPageRotation(int page) const = 0;
    // The crop box in points.
    virtual PageSize getPageSize(int page) const = 0;
    // zoom in percent of 72 dpi; rotation in degrees, added to the page's.
    // A new bitmap the caller owns, or null. An aborted render still gives
    // its bitmap. Where the whole page at zoom would pass the bitmap bound
    // below, the page is rendered at the largest zoom within it: the bitmap
    // is then smaller than asked and the caller stretches it when painting
    // (its width against the page's tells the zoom it was made at).
    virtual RenderedBitmap* renderBitmap(int page, double zoom, int rotation,
                                         AbortCheckFn abortCheck, void* abortData,
                                         const PrintOptions* printOptions) = 0;
    virtual bool okToPrint() const = 0;
    virtual int getLinkCount(int page) = 0;
    // The kind of link k's action ("linkActionGoTo", ...); null out of range.
    virtual const char* getLinkType(int page, int k) = 0;
    // The page's links, in the order of its annotations, made on first use
    // and kept with the page; null out of range.
    virtual const PageLinks* getLinks(int page) = 0;
    virtual double getPageMediaWidth(int page) const = 0;
    virtual double getPageMediaHeight(int page) const = 0;
    virtual double getPageCropWidth(int page) const = 0;
    virtual double getPageCropHeight(int page) const = 0;
    // The document the engine reads (permissions, pages, saving); null for an
    // engine without one.
    virtual PDFDoc* getDoc() const { return nullptr; }
    // Where the text of the document's pages is read (selection, copying,
    // search); null for an engine without text.
    virtual TextSource* getTextSource() const { return nullptr; }
};

// Adds 360 while negative, subtracts it while 360 or more.
int normalizeRotation(int angle);
// 0, 90, 180 or 270 after normalising.
bool isValidRotation(int angle);

// The largest bitmap a render makes; a page size times zoom beyond it (a big
// zoom, a hostile page size) is rendered at a smaller zoom instead of being
// allocated.
inline constexpr int kMaxBitmapSide = 32767;
inline constexpr int64_t kMaxBitmapBytes = int64_t{256} << 20;

}  // namespace quillon
