#pragma once
// The document catalog: the page tree read into a flat list of pages, the
// named destinations, the base URI and the roots other parts read (metadata,
// structure tree, outline, interactive form), and the font look-up of the
// page editors.
//
// Everything here comes from the file, so every walk is bounded: the page
// tree remembers the Pages nodes it entered (a node reached again, through a
// cycle or a repeated kid, is read once) and walks with a stack of its own,
// so a tree of any depth is read whole; the name tree remembers its nodes
// and stops at a depth limit.

#include <cstddef>
#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <tuple>
#include <unordered_map>
#include <unordered_set>
#include <utility>
#include <vector>

#include "core/pdf/Object.h"
#include "document/LinkDest.h"

namespace quillon {

class Annot;
class Form;
class GString;
class Page;
class PageParentAttrs;
class RenderingEngine;
class XRef;

class Catalog {
  public:
    // Name trees deeper than this are not followed further.
    static constexpr int kMaxTreeDepth = 64;

    // Reads the catalog; isOk tells whether it can be used. engine (may be
    // null) is the rendering engine of the document, which its pages and
    // form ask for the edits that need it.
    explicit Catalog(XRef* xref, RenderingEngine* engine = nullptr);
    ~Catalog();
    Catalog(const Catalog&) = delete;
    Catalog& operator=(const Catalog&) = delete;

    bool isOk() const { return ok_; }
    XRef* getXRef() const { return xref_; }
    RenderingEngine* getEngine() const { return engine_; }
    // The catalog dictionary (the document root).
    Object* getDict() const { return dict_.get(); }
    // The interactive form (made for every usable catalog; without an
    // AcroForm it has no fields).
    Form* getForm() const { return form_.get(); }
    // Counts the changes to the pages' annotation lists (an annotation
    // removed or adopted, a page deleted with its annotations): whoever
    // keeps an Annot pointer across edits looks it up again when the count
    // changed.
    uint64_t getAnnotGeneration() const { return annotGeneration_; }
    void noteAnnotsChanged() { ++annotGeneration_; }

    // ---- Pages (1-based) -------------------------------------------------
    int getNumPages() const { return static_cast<int>(pages_.size()); }
    // Null outside 1..count.
    Page* getPage(int pageNum) const;
    // The root's "Count" as read (a differing count is no error).
    int getCountRead() const { return countRead_; }
    // The root Pages dictionary.
    Object* getPagesDict() const { return pagesDict_.get(); }
    // The page whose dictionary is that very object (or the dictionary of
    // that stream), the last such page of the list; null when none.
    Page* findPage(Object* pageDict) const;
    // The annotation whose dictionary is that very object, searched over
    // the pages' annotation lists from the first page; null when none.
    Annot* findAnnot(Object* annotDict) const;
    // The list index (from 0) of the page with that dictionary, or -1.
    int pageIndexOfDict(Object* pageDict) const;
    // A page dictionary as the page list holds it: the dictionary of a
    // stream (some writers store pages so), else the object itself.
    static Object* pageDictOf(Object* obj);

    // ---- Destinations ----------------------------------------------------
    // The destination named so: from the "Dests" dictionary, else from the
    // Names/Dests tree; a dictionary's "D" array counts. Its page number is
    // resolved. None when there is no such name or it is no usable
    // destination.
    std::optional<LinkDest> findDest(const GString* name) const;
    // A destination as links and bookmarks give it, resolved: an array, a
    // name or a string (a named destination), or a dictionary whose "D" is
    // one of those. None when it leads nowhere usable.
    std::optional<LinkDest> makeDest(Object* dest) const;
    struct NamedDest {
        std::string name;
        LinkDest dest;  // resolved
    };
    // Every usable named destination of both sources, the "Dests"
    // dictionary's first, at most limit of them.
    std::vector<NamedDest> listNamedDests(size_t limit) const;
    Object* getDests() const { return dests_.get(); }
    Object* getDestNameTree() const { return nameTree_.get(); }

    // ---- Other roots ---------------------------------------------------
    // URI/Base; null when there is none.
    const GString* getBaseURI() const { return baseURI_.get(); }
    Object* getMetadata() const { return metadata_.get(); }
    Object* getStructTreeRoot() const { return structTreeRoot_.get(); }
    Object* getOutlines() const { return outlines_.get(); }

    // ---- Fonts -----------------------------------------------------------
    // A font dictionary for the name: the form's default resources, then the
    // pages' own font resources, then the built-in font of that name, which
    // is added to the document and to the resources of page pageNum (1 when
    // out of range). Null when none is found.
    Object* findFont(const char* name, int pageNum);
    // Text advances measured with one of the document's fonts, by the
    // font's object number, its change serial and the text's code units:
    // measuring makes the PDF library's font, which costs far more than
    // what is placed with it on each page of a long document.
    bool cachedAdvance(int fontNum, uint64_t serial, const std::string& units,
                       double* advance) const;
    void rememberAdvance(int fontNum, uint64_t serial, const std::string& units, double advance);

    // ---- Page-tree edits (CatalogEdit.cc) ----------------------------------
    // Each edit works on the document's objects through the container
    // operations (so the writer saves exactly what changed), keeps the page
    // list and the Count of every Pages node above the change consistent
    // with the tree, and keeps page numbers equal to positions. A page is
    // added or removed whole or not at all.

    // Why the last edit stopped early; 0 when it did not.
    enum EditError {
        editOk = 0,
        editNoAnchor = 101,    // no page at the position
        editNoKids = 102,      // no array holds the page's reference
        editNotInKids = 103,   // the reference is not in that array
        editNoPagesNode = 105  // no usable Pages node above the page
    };
    int getLastEditError() const { return lastEditError_; }

    // Imports pages first..last of source before page `position` (after the
    // last page when position is past the end; 0 counts as 1). A page whose
    // ID this document already holds is skipped, and a source that carries
    // straddle seals gives nothing. Returns the count inserted.
    int importPages(Catalog* source, int position, int first, int last);
    // Deletes pages last down to first; a page carrying a seal is kept, and
    // the last remaining page always stays. Returns the count deleted.
    int deletePages(int first, int last);
    // Inserts a copy of page `source` (a blank width x height page when
    // source is 0) at position, as importPages places pages. The copy gets
    // this tree as its parent, a fresh page ID and none of the source's seal
    // annotations. Null when nothing was inserted.
    Page* insertPage(int source, int position, int width, int height);
    // Inserts a blank page scale times the image's size at position and
    // draws the image stream over all of it. 1 when added, else 0.
    int addImagePage(int position, Object* imageStream, double scale);

    // True for an annotation dictionary that is a seal.
    static bool isSealAnnot(Object* annot);

    // Run at the start of every page-tree edit above: the document reads
    // what it reads on first use (its outline, whose page numbers must be
    // those of the tree as opened) before the tree changes.
    void setBeforePageTreeEdit(std::function<void()> hook) {
        beforePageTreeEdit_ = std::move(hook);
    }

    // ---- Page-change notices -------------------------------------------
    // Page::notifyChanged tells each observer the number of the page whose
    // content changed (whoever shows the page draws it again). An observer
    // stays as long as the catalog: whoever adds one outlives the document
    // (a WindowInfo owns the document it watches). On the thread that edits
    // the document.
    void addPageChangeObserver(std::function<void(int pageNum)> observer);
    void pageChanged(int pageNum);

  private:
    // Where a new page goes next to an anchor page: the Kids array that
    // holds the anchor's reference, the index of that reference, and the
    // Pages node the array belongs to.
    struct TreeSlot {
        Object* kids = nullptr;
        int index = -1;
        Object* node = nullptr;
    };
    // The slot of the page; an EditError when it cannot be found.
    int findTreeSlot(Page* page, TreeSlot* slot) const;
    // Adds delta to "Count" of node and every Pages node above it.
    static void adjustCounts(Object* node, int delta);
    // The anchor page and the place before (or after) it for position;
    // *position is normalised. An EditError code.
    int findInsertPlace(int* position, TreeSlot* slot, bool* after);
    // Puts value into the slot's array at index, makes its Page with
    // number position and puts it into the list. The value's dictionary
    // gets the slot's node as "Parent". Null, with the array as it was,
    // when the inserted value is no page dictionary.
    // inheritFrom is the page dictionary whose inherited attributes the new
    // page keeps (null: none).
    Page* insertIntoTree(const TreeSlot& slot, int index, Object* value, int position,
                         Object* inheritFrom);
    bool pageHasSeal(Page* page) const;
    // A new indirect page dictionary copied from the page (see insertPage);
    // null when it cannot be registered.
    Object* copyPageDict(Page* from);
    // A new indirect blank page dictionary with an empty content stream.
    Object* makeBlankPageDict(int width, int height);
    void renumberFrom(int index);
    // Takes page n (from 1) out of the slot's array and the page list, and
    // counts it off the nodes above.
    void removeFromTree(const TreeSlot& slot, int n);

    // Every change of the page list after it was read goes through these
    // two, so that findPage's index stays that of the list.
    void listPage(size_t index, std::unique_ptr<Page> page);
    void unlistPage(size_t index);
    // Makes findPage's index anew from the list; pageIndexMutex_ is held.
    void indexPages() const;

    // Reads the pages below the root Pages node into the list.
    void readPageTree(Object* root);
    // True for a page-tree node that is a page: /Type /Page, or no Kids
    // array and not /Type /Pages.
    static bool isPageLeaf(Object* dict);
    // The destination of an array with its page number resolved; none when
    // the array is no usable destination.
    std::optional<LinkDest> resolveDest(Object* array) const;
    // Sets the page number of dest, read from array.
    void resolvePageNum(LinkDest* dest, Object* array) const;
    // The value the name tree holds under name (see Catalog.cc); null when
    // none.
    Object* lookupNameTree(const GString* name) const;
    // Whether the name-tree node's pairs (leaf) or kids' limits (inner
    // node) are in an order a binary search can rely on, finding what the
    // walk in order finds; worked out once a node.
    bool nameNodeOrdered(Object* node, Object* array, bool leaf) const;
    // Appends the page reached through `stored` (the Kids element as it
    // stands) and reports it; parentAttrs as Page takes it.
    void addPage(Object* stored, Object* pageDict, PageParentAttrs* parentAttrs = nullptr);
    void markUnusable();
    // The built-in font dictionary of that name, registered in the document;
    // null when there is none.
    Object* loadBuiltInFont(const char* name);

    XRef* xref_;
    RenderingEngine* engine_;
    std::vector<std::unique_ptr<Page>> pages_;
    // findPage's index: the page of each page dictionary; were two pages to
    // share one, the later in the list, as a search from the end finds it.
    // Made on the first look-up (a document that never looks pages up
    // never pays for it) and kept with the list from then on.
    mutable std::mutex pageIndexMutex_;
    mutable std::unordered_map<const Object*, Page*> pageOfDict_;
    mutable bool pageIndexMade_ = false;
    // Pages whose dictionary an earlier page of the list holds too.
    mutable size_t pagesSharingDict_ = 0;
    int countRead_ = 0;
    std::unique_ptr<Form> form_;
    uint64_t annotGeneration_ = 0;
    Retained<Object> dict_;
    Retained<Object> pagesDict_;
    Retained<Object> dests_;
    Retained<Object> nameTree_;
    std::unique_ptr<GString> baseURI_;
    Retained<Object> metadata_;
    Retained<Object> structTreeRoot_;
    Retained<Object> outlines_;
    // The name-tree nodes the look-up has met, with their order (see
    // nameNodeOrdered). The node is held so that its address names it alone
    // while remembered; all of it is forgotten when any object of the
    // document changes (the table's change serial moves). Used under the
    // table's lock.
    struct NameNodeOrder {
        Retained<Object> node;
        bool ordered = false;
    };
    // cachedAdvance's table.
    mutable std::mutex advanceMutex_;
    std::map<std::tuple<int, uint64_t, std::string>, double> advances_;
    mutable std::unordered_map<const Object*, NameNodeOrder> nameNodeOrder_;
    mutable uint64_t nameNodeSerial_ = 0;
    bool ok_ = true;
    int lastEditError_ = editOk;
    std::function<void()> beforePageTreeEdit_;
    std::vector<std::function<void(int)>> pageObservers_;
};

}  // namespace quillon
