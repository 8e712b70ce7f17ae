#pragma once
// One page of an open document: its attributes (boxes, rotation, resources,
// contents) with the inheritance and clipping rules of PDF, its lock, and its
// stable identity, the page ID kept in the page dictionary.
//
// The catalog makes the pages while it reads the page tree and keeps each
// page's number equal to its position in the page list. A page holds on to
// objects of its document, so it is deleted before the document's XRef.

#include <atomic>
#include <memory>
#include <string>
#include <vector>

#include "core/base/BlockPool.h"
#include "core/base/GString.h"
#include "core/base/Mutex.h"
#include "core/pdf/Object.h"

namespace quillon {

class Annots;
class Catalog;
class XRef;
struct PrintOptions;

// A page rectangle in PDF user space, x1 <= x2 and y1 <= y2 once read.
struct PDFRectangle {
    double x1 = 0;
    double y1 = 0;
    double x2 = 0;
    double y2 = 0;

    bool operator==(const PDFRectangle&) const = default;
};

// What the rendering engine makes for a page (its text layout, its links).
// The engine derives its holder from this, so the page owns and deletes it
// without knowing the engine's types.
class PageLibraryData {
  public:
    virtual ~PageLibraryData() = default;
};

// What the parent of the page made last, and that parent's ancestors, give
// a page to inherit. The catalog hands one to the pages it makes while it
// reads the page tree, so that the nodes above a run of pages with the same
// parent are read once, not once a page. It holds on to the parent alone:
// it serves pages made one after the other, with nothing edited in between.
class PageParentAttrs {
  private:
    friend class Page;
    static constexpr int kKeys = 16;
    Retained<Object> parent_;
    Object* found_[kKeys] = {};
};

// Pages come from a pool of their own, like the objects they are read from
// (see Object): a document makes one for every page as it opens.
class Page final : public PooledStorage<Page> {
  public:
    // When pageDict is null the dictionary is fetched through pageRef. pageRef
    // is the Kids element as stored (a reference, or the dictionary itself).
    // parentAttrs, when given, is shared with the pages made just before.
    Page(XRef* xref, int num, Object* pageRef, Object* pageDict, Catalog* catalog,
         PageParentAttrs* parentAttrs = nullptr);
    ~Page();
    Page(const Page&) = delete;
    Page& operator=(const Page&) = delete;

    // ---- Identity and place -----------------------------------------------
    int getNum() const { return num_; }
    void setNum(int num) { num_ = num; }
    XRef* getXRef() const { return xref_; }
    Catalog* getCatalog() const { return catalog_; }
    // The page dictionary (the shared null when the page has none).
    Object* getDict() const { return pageDict_.get(); }
    // The Kids element through which the page was reached.
    Object* getRef() const { return pageRef_.get(); }

    // ---- Attributes -----------------------------------------------------
    const PDFRectangle* getMediaBox() const { return &mediaBox_; }
    const PDFRectangle* getCropBox() const { return &cropBox_; }
    // True when the page or one of its ancestors has a CropBox array.
    bool isCropped() const { return haveCropBox_; }
    const PDFRectangle* getBleedBox() const { return rare_ ? &rare_->bleedBox : &cropBox_; }
    const PDFRectangle* getTrimBox() const { return rare_ ? &rare_->trimBox : &cropBox_; }
    const PDFRectangle* getArtBox() const { return rare_ ? &rare_->artBox : &cropBox_; }
    double getMediaWidth() const { return mediaBox_.x2 - mediaBox_.x1; }
    double getMediaHeight() const { return mediaBox_.y2 - mediaBox_.y1; }
    double getCropWidth() const { return cropBox_.x2 - cropBox_.x1; }
    double getCropHeight() const { return cropBox_.y2 - cropBox_.y1; }
    // 0..359 (0, 90, 180 or 270 in any sane file).
    int getRotate() const { return rotate_; }
    // The page dictionary's own entries, the shared null when absent.
    Object* getLastModified() const { return rareEntry(&RareAttrs::lastModified); }
    Object* getBoxColorInfo() const { return rareEntry(&RareAttrs::boxColorInfo); }
    Object* getGroup() const { return rareEntry(&RareAttrs::group); }
    Object* getMetadata() const { return rareEntry(&RareAttrs::metadata); }
    Object* getPieceInfo() const { return rareEntry(&RareAttrs::pieceInfo); }
    Object* getSeparationInfo() const { return rareEntry(&RareAttrs::separationInfo); }
    // Resources (inherited): a dictionary, or the shared null.
    Object* getResourceDict() const;
    // Contents: a stream, an array of streams, or the shared null.
    Object* getContents() const;

    // The six numbers of the default transformation from user space to a
    // device of hDPI x vDPI dots per inch, for the media box or the crop box,
    // turned by rotate plus the page's own rotation. upsideDown puts the
    // device's y axis downwards (as on screen).
    void getDefaultCTM(double* ctm, double hDPI, double vDPI, int rotate, bool useMediaBox,
                       bool upsideDown) const;

    // ---- Page ID ----------------------------------------------------------
    // The page's "ID" string; a page without one gets a new one (24 digest
    // characters, written as a hexadecimal string). The result belongs to the
    // page dictionary and stays valid until the ID is replaced.
    const GString* getPageID();
    // The page's "ID" string as it stands, without giving it one: null for
    // a page that has none (looking must not change the document).
    const GString* peekPageID();
    // Stores text under "ID" as a literal string.
    void setPageID(const GString* text);

    // ---- State ------------------------------------------------------------
    bool isReadable() const { return readable_; }
    // Under the page lock.
    void setReadable(bool readable);

    // The page lock: held while the page is rendered, fingerprinted or
    // edited. Page lock first, XRef lock second.
    void lock() { mutex_.lock(); }
    void unlock() { mutex_.unlock(); }

    // The dictionary under name in the page dictionary's own Resources/Font;
    // the shared null otherwise.
    Object* findFontResource(const char* name) const;

    // Tells the catalog's page-change observers (a window showing the page
    // draws it again) and the document's viewer that this page's content
    // changed.
    void notifyChanged();

    // ---- Content editing (PageEdit.cc; the watermark and graying need the
    // fonts and colour spaces of the document's rendering engine, and do
    // nothing, answering false, for a document opened without one) --------
    // Appends content (a stream object of this document) to the page's
    // contents, over what the page shows; with atFront, under it. The
    // contents become a new array of streams. When the part drawn first
    // leaves anything open (graphics state set outside "q", a restore too
    // many, a comment without end of line, an unclosed string or array; see
    // ContentBalance.h), it is wrapped in streams of their own, saves before
    // it and what closes it after it, so the part drawn after starts from
    // the default graphics state; its own streams stay as they are. False,
    // with the page as it was, when nothing could be added.
    bool addContent(Object* content, bool atFront = false);
    // Draws the image stream scaled to width x height at (x, y) under an
    // XObject name the page's resources do not hold yet; procSet ("ImageC",
    // "ImageB") is added to the page's ProcSet. False, with the page as it
    // was, when the image cannot be placed.
    bool addImage(Object* imageStream, double x, double y, double width, double height,
                  const char* procSet);
    // Lays one line of text (in the engine's text encoding) over the page,
    // or under it with back, in black at opacity percent, size points (0:
    // as wide as the page), turned by angle degrees about its start (x, y);
    // x or y -1 centres it on the page. False when nothing was added.
    bool addTextWatermark(double x, double y, const GString* text, int opacity, int size, int angle,
                          bool back);
    // Turns what the page shows gray: every colour its contents, the forms
    // they draw and the appearances of its annotations (seals excepted) set
    // becomes the gray of that colour, and colour images become 8-bit gray
    // images. Rewritten streams are new objects in place of the old ones.
    // An image that cannot be read stays as it is; content that cannot be
    // decoded leaves the page untouched. True when anything changed.
    bool convertToGray();

    // ---- The content editors' helpers (PageEdit.cc) ------------------------
    // What the editors here and the rendering engine's (the watermark, the
    // gray rewrite) share. Called with the page lock held.
    // The page's (inherited) Resources, a new dictionary of the page's own
    // when it has none; null when the page has no dictionary.
    Object* editableResources();
    // The dictionary under key in dict, made when it is not one.
    static Object* subDict(Object* dict, const char* key);
    // prefix plus the first number from `from` on that is no key of dict.
    static std::string freeName(Object* dict, const char* prefix, int from);
    // A new indirect FlateDecode stream object of the bytes; null on failure.
    Object* newContentStream(const std::string& bytes);
    // addContent without taking the page lock.
    bool addContentLocked(Object* content, bool atFront);
    // Sets the page dictionary's Contents to content (a stream or an array of
    // streams); what getContents gives follows. False when it was not set.
    bool replaceContentsLocked(Object* content);

    // ---- Annotations --------------------------------------------------------
    // The page's annotation list, read from its "Annots" array on first use
    // (under the XRef lock, so the render thread and an editor can both ask).
    Annots* getAnnots();

    // ---- What the rendering engine made for the page ------------------------
    // The holder in which the engine keeps what it made for this page; null
    // until set. The page owns it.
    PageLibraryData* getLibraryData() const { return libraryData_.get(); }
    void setLibraryData(std::unique_ptr<PageLibraryData> data);

  private:
    // What few pages have: boxes of their own besides the crop box, and the
    // entries kept for the page's own use. A page holds them only when it has
    // any (the other boxes are then the crop box, the entries the shared
    // null), which keeps the page small: a document holds one per page.
    struct RareAttrs {
        PDFRectangle bleedBox;
        PDFRectangle trimBox;
        PDFRectangle artBox;
        Retained<Object> lastModified;
        Retained<Object> boxColorInfo;
        Retained<Object> group;
        Retained<Object> metadata;
        Retained<Object> pieceInfo;
        Retained<Object> separationInfo;
    };
    Object* rareEntry(Retained<Object> RareAttrs::*entry) const {
        return rare_ ? (rare_.get()->*entry).get() : Object::setNull(nullptr);
    }

    void initAttrs(PageParentAttrs* parentAttrs);
    // Reads Contents and the inherited Resources the first time either is
    // asked for: a document opens without fetching every page's content
    // stream (and the object streams that hold them). Code that replaces
    // them calls this first, so what was read stays what the getters give.
    void readContentsAndResources() const;
    // The value of key on the page or the nearest ancestor (through "Parent")
    // where it has the wanted kind; null when there is none.
    Object* lookupInherited(const char* key, ObjType wanted) const;
    // Reads an array of exactly four numbers into box, normalised; false
    // (box untouched) otherwise.
    static bool readBox(Object* array, PDFRectangle* box);
    void clipBox(PDFRectangle* box) const;

    bool readable_ = true;
    XRef* xref_;
    int num_;
    // Made by getAnnots on first use.
    std::unique_ptr<Annots> annots_;
    // Set once readContentsAndResources has filled contents_ and resources_;
    // after that only the page's editors replace them (under the page lock).
    mutable std::atomic<bool> contentsRead_{false};
    mutable Retained<Object> contents_;
    Retained<Object> pageDict_;
    Retained<Object> pageRef_;
    Catalog* catalog_;
    std::unique_ptr<PageLibraryData> libraryData_;
    PDFRectangle mediaBox_;
    PDFRectangle cropBox_;
    bool haveCropBox_ = false;
    int rotate_ = 0;
    std::unique_ptr<RareAttrs> rare_;
    mutable Retained<Object> resources_;
    // The ID of a page that has no dictionary to keep it in.
    std::unique_ptr<GString> detachedId_;
    // Also guards the first read of contents and resources of a page whose
    // document has no table.
    mutable Mutex mutex_;
};

}  // namespace quillon
