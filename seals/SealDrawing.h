#pragma once
// What a seal vouches for, as digests that do not depend on how the file is
// laid out: everything its protected pages draw or show, and what the
// document does when it is opened. A signed seal carries them in its signed
// attributes and an unsigned one beside its record, so that bytes edited in
// place, which leave no revision behind, cannot pass the check.
//
// The drawing digest follows every object a protected page reaches when it
// is drawn or shown: the page's boxes, rotation and resources as a reader
// inherits them down the page tree, its content (decoded), its annotations
// with their appearances, appearance states, actions and form field
// parents, and the catalog's optional content and form defaults. Every entry
// of every object reached is followed, at any depth, except the few known not
// to be drawn (see DrawnRoleOf and IsDrawnKey): the links back up (a page's
// place in the tree, an annotation's page), other pages reached through a
// link's destination, a seal's record and signatures. References count by
// what they name, as a reader resolves them (a reference whose generation
// the object does not have names nothing), never by number or place, and
// streams by their decoded bytes.
//
// Seals on a protected page: the seal's own appearance counts (as the
// picture it draws, with or without strike lines), so do earlier seals
// (placed with a lower number), never later ones, which are checked on
// their own. The actions digest covers the catalog's open action,
// additional actions, document scripts, embedded files and portfolio, and
// the protected pages' additional actions.
//
// Each object is digested once per document and its bytes are read in
// blocks, never held whole.

#include <cstdint>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

namespace quillon {

class Object;
class SealInfo;
class XRef;

// How a dictionary is read when following what a page draws.
enum class DrawnRole {
    kPlain,       // every entry followed
    kPage,        // a page reached from elsewhere (a link's destination): not followed
    kTreeNode,    // the page tree above the pages, the catalog: not followed
    kAnnotation,  // its page, popup, reply and parent links are not followed
    kWidget,      // an annotation whose field parent is followed
    kField,       // a form field: its kids (widgets of other places) are not
    kSeal,        // a seal: its record, signatures and parts are not drawn
};

// The role of a dictionary (a stream's dictionary included) by its own entries.
DrawnRole DrawnRoleOf(Object* dict);
// Whether entry key of a dictionary in that role leads to what is drawn,
// shown or run.
bool IsDrawnKey(DrawnRole role, const char* key);
// The page's entries that the page tree passes down to it.
inline constexpr const char* kInheritedPageKeys[] = {"MediaBox", "CropBox", "Rotate", "Resources"};

// The content of a seal's picture form (see TSignature::RewriteSealAppearance),
// "q W 0 0 H 0 0 cm /Name Do Q" with or without the two strike lines after
// it, as the tokens without the strike lines; empty for any other drawing.
std::string SealPictureDrawing(std::string_view content);

// The pages a seal protects among a document's pages in order, given each
// page's ID: for each piece of ids (page IDs, each ended by "$") the first
// page whose ID is the piece, letter case ignored, else the first whose ID
// begins with it (the fingerprint code makes a repeated ID unique by a
// number after it). Indexes into pageIds, each at most once, in the order
// of ids.
std::vector<size_t> ProtectedPageIndexes(const std::vector<std::string>& pageIds,
                                         const std::string& ids);

struct SealDrawingDigests {
    // 64 hexadecimal digits each; empty when not computed. The drawing binds
    // where each protected page stands in the document (see places): a page
    // moved elsewhere, by bytes edited in place too, shows the document
    // otherwise even when it draws the same.
    std::string drawing;
    std::string actions;
    // The drawing as seals made before it bound the pages' places keep it
    // (computed, never stored): what such a seal is checked against.
    std::string unplacedDrawing;
    // The catalog's part of the drawing (optional content, form defaults).
    std::string document;
    // The digest of each protected page in the order protected: every one
    // when computed, up to kMaxListedPages when stored. The drawing digest
    // is made from them, so a kept list names the pages that changed.
    std::vector<std::string> pages;
    // Where each protected page stands in the document (from 0), in the
    // order protected, beside pages: computed, or stored with the list.
    std::vector<size_t> places;
    // The seal's own rectangle ("x1 y1 x2 y2", to a hundredth): bound apart
    // from the drawing, since the seal may be moved with its key (a signed
    // seal binds it in its signature); kept in the stored text so that an
    // unsigned seal moved in place is found.
    std::string sealRect;
    bool ok() const { return drawing.size() == 64 && actions.size() == 64; }
};

class SealDrawing {
  public:
    // Stored page lists go up to this many pages; beyond, only the whole.
    static constexpr size_t kMaxListedPages = 1000;
    // Key of the stored text in the seal's Info dictionary, beside its record.
    static constexpr const char* kInfoKey = "QuillonDrawing";

    // Reads the document through xref as a reader does. bytes: the file the
    // entries of objects never edited point into (empty when there is none);
    // the generations written in their references are read from there.
    SealDrawing(XRef* xref, std::string_view bytes);
    ~SealDrawing();
    SealDrawing(const SealDrawing&) = delete;
    SealDrawing& operator=(const SealDrawing&) = delete;

    // The digests for the seal whose annotation is object sealNum (the
    // parent of a straddle seal's parts) with its record; empty digests
    // when the document has no page tree.
    SealDrawingDigests digests(int sealNum, const SealInfo& record);
    // The actions digest alone (the drawing is not computed).
    std::string actionsDigest(const SealInfo& record);
    // The page dictionaries' numbers in the order the page tree gives them.
    const std::vector<int>& pageNumbers();
    // The drawing digest made from a list of page digests and where each
    // page stands; without places, the drawing of a seal made before the
    // places were bound.
    static std::string drawingFromPages(const std::string& document,
                                        const std::vector<std::string>& pages,
                                        const std::vector<size_t>& places = {});

    // The text stored beside an unsigned seal's record, and read back:
    // false when the text is no such text.
    static std::string StoredText(const SealDrawingDigests& digests);
    static bool ParseStoredText(std::string_view text, SealDrawingDigests* digests);

  private:
    std::vector<size_t> protectedPages(const SealInfo& record);
    struct State;
    std::unique_ptr<State> s_;
};

}  // namespace quillon
