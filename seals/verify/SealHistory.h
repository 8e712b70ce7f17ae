#pragma once
// The revisions of an open document's file. Every save of a sealed document
// appends an incremental update, so the document as it stood when a seal was
// placed is still inside the file: revision k is the file from its header up
// to the end of the k-th update (its "%%EOF" and line end), oldest first.
//
// Made once per open document and shared by every seal checked on it: each
// revision's cross-reference data is read once, its objects parsed once,
// and the digests taken of them kept, so checking many seals placed over
// many revisions reads what changed between them, not the whole document
// again for each seal.
//
// Nothing here writes to a document. The revisions are opened from the
// document's own bytes (no copy for the cross-reference data; a revision
// opened as a whole document reads a copy of its bytes) with the password
// the document was opened with, and never ask for another.

#include <cstdint>
#include <memory>
#include <string>
#include <unordered_map>
#include <unordered_set>
#include <vector>

#include "core/pdf/Object.h"
#include "seals/verify/SealVerdict.h"

namespace quillon {

class BaseStream;
class GString;
class PDFDoc;
class TSignature;
class XRef;

class SealHistory {
  public:
    // The revisions of the file `document` was opened from (it must stay
    // open as long as the history is used); password is the one it was
    // opened with (null: none).
    explicit SealHistory(PDFDoc* document, const GString* password = nullptr);
    ~SealHistory();
    SealHistory(const SealHistory&) = delete;
    SealHistory& operator=(const SealHistory&) = delete;

    PDFDoc* document() const { return document_; }
    // False when the file gives no revisions to compare: the document did
    // not open, or its cross-reference data has no sections to go by.
    bool isUsable() const { return !revisions_.empty(); }
    int revisionCount() const { return static_cast<int>(revisions_.size()); }
    int newest() const { return revisionCount() - 1; }
    // Where revision k ends: the bytes from the header up to here.
    int64_t revisionEnd(int k) const;

    // Revision k's cross-reference data with its objects, read on first use;
    // null when it cannot be read. The newest revision is the open
    // document's own data while the document holds no unsaved edit.
    XRef* revisionXRef(int k);
    // Revision k as a read-only document of its own (pages, catalog), opened
    // on first use over a copy of its bytes; null when it cannot be opened.
    PDFDoc* revisionDocument(int k);
    // The version 6 fingerprint of revision k's document, taken once.
    const std::string& revisionFingerprintV6(int k);

    // The object of number num in revision k; the shared null when the
    // revision cannot be read or the object is not in use there. An object
    // that revision k holds as the newest one does (same entry, same
    // length) is the newest revision's, parsed once for all revisions.
    Object* fetch(int k, int num);
    // Whether num is in use (in the file or an object stream) in revision k.
    bool inUse(int k, int num);
    // Whether revisions a and b hold num at the same place: same entry type,
    // offset (or containing stream and index) and generation, and for an
    // object inside an object stream, that stream at the same place too.
    // Such an object is the same in both without being read.
    bool sameEntry(int num, int a, int b);

    // The sealing revision of a seal annotation of number num: the oldest
    // revision of the newest run of revisions that hold num in use as a
    // seal annotation; -1 when the newest revision does not.
    int sealingRevision(int num);

    // The oldest revision from which num and everything it reaches stand as
    // they do in the newest revision, every entry met being the same (see
    // sameEntry). Links that only lead back up or sideways (a page's Parent
    // and Annots, an annotation's P, Parent, Popup, actions and
    // destinations, a seal's ChildList) are not followed: what they reach
    // is compared on its own. The newest revision's number when something
    // reached changed in the newest update; 0 for what never changed.
    int unchangedSince(int num);
    // Whether value (of revision k) and everything it reaches are the same
    // in revision k and the newest one without reading revision k: true
    // only for a reference that unchangedSince vouches for.
    bool unchangedReference(int k, Object* value);

    // Digest of what a value of revision k says, references replaced by the
    // digest of the object they name (so an object renumbered into an
    // identical copy digests the same), the links unchangedSince leaves
    // aside left out, streams by their dictionary without Length and their
    // decoded bytes. Digests of objects are kept per revision; an object
    // unchanged since a revision shares the newest revision's digest.
    // pictureForms: the drawing of a seal's picture form is read as the
    // picture it draws, whether or not strike lines are drawn over it (see
    // TSignature::RewriteSealAppearance).
    std::string digest(int k, Object* value, bool pictureForms = false);
    // The digest of a stream's decoded bytes (raw bytes where no decoder is
    // registered for its filters), kept per revision for indirect streams.
    std::string dataDigest(int k, Object* stream);

    // The same for a page of the newest revision with what it inherits up
    // its Parent chain and its annotations: from this revision on, nothing
    // the page draws changed. Kept for every page asked about.
    int pageUnchangedSince(int num);

    // The page dictionaries' numbers of revision k in page order, read once.
    const std::vector<int>& pageList(int k);
    // A page attribute of revision k's page (num): the page's own value, or
    // with inherited set the nearest one up its Parent chain. The shared
    // null when there is none.
    Object* pageAttribute(int k, int num, const char* key, bool inherited);

    // Verdicts of seals already checked on this history, by the seal
    // annotation's object number, and the seals being checked (a later
    // seal is checked while an earlier one's pages are compared).
    const IntegrityVerdict* knownVerdict(int num) const;
    void keepVerdict(int num, const IntegrityVerdict& verdict);
    bool beginCheck(int num);
    void endCheck(int num);

  private:
    struct Revision;
    Revision* revision(int k);
    XRefEntry* entryOf(int k, int num);
    static bool sameEntryIn(XRef* a, XRef* b, int num);
    bool sameParse(int k, int num);
    int entrySince(int num);
    bool sameTree(int k);
    void readEntrySince();
    int numberSince(int num, int depth, bool* tainted);
    int reachSince(Object* value, int depth, bool* tainted);
    std::string objectDigest(int k, int num, bool pictureForms, int depth, bool* tainted);
    std::string valueDigest(int k, Object* value, bool pictureForms, int depth, bool* tainted);

    PDFDoc* document_ = nullptr;
    std::unique_ptr<GString> password_;
    Retained<BaseStream> base_;
    std::vector<std::unique_ptr<Revision>> revisions_;
    // unchangedSince by object number: -1 not known yet, -2 being computed.
    std::vector<int> since_;
    // Per number, the oldest revision from which its entry is the newest
    // revision's; read for all numbers at once.
    std::vector<int> entrySince_;
    bool entrySinceRead_ = false;
    // Whether revision tables are made each from the one before it.
    bool incremental_ = false;
    std::unordered_map<int, int> pageSince_;
    std::unique_ptr<TSignature> fingerprints_;
    std::unordered_map<int, IntegrityVerdict> verdicts_;
    std::unordered_set<int> checking_;
};

}  // namespace quillon
