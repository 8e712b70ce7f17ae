#pragma once
// The revisions of an open document's file. Every save of a sealed document
// appends an incremental update, so the document as it stood when a seal was
// placed is still inside the file: revision k is the file from its header up
// to the end of the k-th update, oldest first. The revisions are what the
// bytes hold (see FileRevisions): every "startxref" that names a
// cross-reference section ends one, whatever the sections' links say, and
// each revision reads the way a reader reads that much of the file.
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
#include <map>
#include <memory>
#include <string>
#include <string_view>
#include <tuple>
#include <unordered_map>
#include <unordered_set>
#include <vector>

#include "core/pdf/Object.h"
#include "seals/verify/SealVerdict.h"

namespace quillon {

class BaseStream;
class GString;
class PageInk;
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
    // not open, or its bytes hold no "startxref" that names a section (a
    // reader got to its objects only by repair).
    bool isUsable() const { return !revisions_.empty(); }
    // Whether the file's bytes could be looked at at all (a document read
    // from a stream that keeps no bytes in memory cannot be).
    bool hasBytes() const { return static_cast<bool>(base_); }
    int revisionCount() const { return static_cast<int>(revisions_.size()); }
    int newest() const { return revisionCount() - 1; }
    // Where revision k ends: the bytes from the header up to here.
    int64_t revisionEnd(int k) const;
    // The file's bytes from its header on.
    std::string_view bytes() const;

    // Revision k's cross-reference data with its objects, read on first use;
    // null when it cannot be read. The newest revision is the open
    // document's own data while the document holds no unsaved edit.
    XRef* revisionXRef(int k);
    // Revision k as a read-only document of its own (pages, catalog), opened
    // on first use over a copy of its bytes; null when it cannot be opened.
    PDFDoc* revisionDocument(int k);
    // The version 6 fingerprint of revision k's document, taken once.
    const std::string& revisionFingerprintV6(int k);

    // ---- How the bytes read --------------------------------------------------
    // What a strict reader finds wrong with revision j's own bytes (the
    // update after revision j - 1): its section cannot be read or does not
    // lie in its bytes, it does not link to the section of the revision
    // before it, an object it lists does not read strictly where its entry
    // points, bytes in it belong to no object or section. Empty when it is
    // sound; always empty for the first revision, which is the document as
    // some program wrote it. Read once.
    const std::vector<std::string>& revisionProblems(int j);
    // The same for what follows the last revision: bytes after it, or a last
    // section that is not the one a reader starts from.
    const std::vector<std::string>& tailProblems();
    // Whether object num, as revision k holds it, reads strictly where the
    // section that lists it says: empty when it does, else why not.
    std::string objectProblem(int k, int num);
    // References that objects written after revision k (as the newest
    // revision holds them) and the newest trailer make to objects the newest
    // revision does not hold, or holds under another generation, and that
    // revision k did not already make from the same object: a reader that
    // meets one rebuilds its cross-reference data from the bytes, which can
    // read another document than the sections say. One text each.
    std::vector<std::string> danglingSince(int k);
    // Objects written again, anywhere in the file, after the place the
    // newest revision reads them from (an update pointing an object back at
    // older bytes leaves a later definition behind; bytes edited in place
    // can hide one in a revision before the seal, in data no page draws): a
    // reader that rebuilds the file takes the last definition of a number,
    // so it reads another object than the sections name. Scanned once for
    // every seal. One text each.
    const std::vector<std::string>& laterDefinitions();

    // ---- What readers show ---------------------------------------------------
    // How many pages of revision k a reader shows: readers take the count
    // the page tree's root gives (none when it gives none), and no more
    // pages than the tree holds.
    int shownPageCount(int k);

    // ---- Objects -------------------------------------------------------------
    // The object of number num in revision k; the shared null when the
    // revision cannot be read or the object is not in use there. An object
    // that revision k holds as the newest one does (same entry, same
    // length) is the newest revision's, parsed once for all revisions.
    Object* fetch(int k, int num);
    // What a reference read from revision k names for a reader: the object,
    // or the shared null when it is not in use or the reference is written
    // with another generation than the object has. Any other value as it is.
    Object* resolve(int k, Object* value);
    // Whether a reference of revision k is written with the generation of
    // the object it names (see resolve).
    bool refResolves(int k, Object* ref);
    // Whether num is in use (in the file or an object stream) in revision k.
    bool inUse(int k, int num);
    // Whether revisions a and b hold num at the same place: same entry type,
    // offset (or containing stream and index) and generation, and for an
    // object inside an object stream, that stream at the same place too.
    // Such an object is the same in both without being read.
    bool sameEntry(int num, int a, int b);
    // The generation of num's entry in revision k (0 in an object stream);
    // -1 when it is not in use.
    int generation(int k, int num);

    // The sealing revision of a seal annotation of number num: the oldest
    // revision of the newest run of revisions that hold num in use as a
    // seal annotation; -1 when the newest revision does not.
    int sealingRevision(int num);

    // The oldest revision from which num and everything it reaches stand as
    // they do in the newest revision, every entry met being the same (see
    // sameEntry). Only what is drawn is followed (see IsDrawnKey): what it
    // leaves aside is compared on its own. The newest revision's number when
    // something reached changed in the newest update; 0 for what never
    // changed.
    int unchangedSince(int num);
    // Whether value (of revision k) and everything it reaches are the same
    // in revision k and the newest one without reading revision k: true
    // only for a reference that unchangedSince vouches for.
    bool unchangedReference(int k, Object* value);

    // Digest of what a value of revision k says, references replaced by the
    // digest of the object they name as a reader resolves them (so an
    // object renumbered into an identical copy digests the same, and a
    // reference whose generation no longer matches digests as null), the
    // entries that are not drawn left out (see IsDrawnKey), another page
    // reached by a link's destination by its number, streams by their
    // dictionary without Length and their decoded bytes. Digests of objects
    // are kept per revision; an object unchanged since a revision shares the
    // newest revision's digest. pictureForms: the drawing of a seal's
    // picture form is read as the picture it draws, whether or not strike
    // lines are drawn over it (see TSignature::RewriteSealAppearance).
    std::string digest(int k, Object* value, bool pictureForms = false);
    // The digest of a stream's decoded bytes (raw bytes where no decoder is
    // registered for its filters), kept per revision for indirect streams.
    std::string dataDigest(int k, Object* stream);

    // The same for a page of the newest revision with what it inherits down
    // the page tree and its annotations: from this revision on, nothing the
    // page draws changed. Kept for every page asked about.
    int pageUnchangedSince(int num);

    // ---- The page tree ---------------------------------------------------------
    // The page dictionaries' numbers of revision k in the order a reader
    // walks the tree down from the catalog's Pages, read once.
    const std::vector<int>& pageList(int k);
    // Whether object num of revision k, a page, reads as a dictionary that
    // holds no annotation list and is no node of the tree (no Annots or
    // Kids, not typed Pages), told once per object: an object revision k
    // reads as the newest revision does is the newest one's, looked at once
    // for every revision. Another is told from its tokens without making it
    // an object: no name in it is Annots, Kids or Pages. A long document's
    // update that writes every page anew (each given an ID) would otherwise
    // have each page of the revision before it parsed to learn that it
    // holds nothing. False when that cannot be told so simply (the object
    // is then fetched): not in the file where its entry says, in an object
    // stream, in an encrypted or repaired revision, or read any other way
    // than plain tokens and brackets that close up to an "endobj".
    bool plainLeaf(int k, int num);
    // The number (from 1) of each page of that list by its object's number,
    // made once: every seal looks up each page it protects.
    const std::unordered_map<int, int>& pageNumbers(int k);
    // A page attribute of revision k's page (num): the page's own value, or
    // with inherited set the nearest one up the nodes the walk came down
    // through. The shared null when there is none.
    Object* pageAttribute(int k, int num, const char* key, bool inherited);
    // The same up the page's Parent chain, as a reader that follows it does.
    Object* pageAttributeByParent(int k, int num, const char* key);
    // Whether the page's Parent names another node than the one the walk
    // came down from (readers then disagree about what it inherits).
    bool strayParent(int k, int num);
    // Whether some node of revision k's tree is read as a page by some
    // readers and as a node by others.
    bool ambiguousTree(int k);
    // Where page num of the newest revision puts ink (see PageInk), read
    // once: every seal protecting the page asks about each later seal on it.
    const PageInk& pageInk(int num);
    // Whether revision k's form asks readers to make its widgets'
    // appearances (NeedAppearances): they then draw the fields' values, not
    // the appearance streams the file holds, which every save may make anew.
    bool needAppearances(int k);

    // Verdicts of seals already checked on this history, by the seal
    // annotation's object number, and the seals being checked (a later
    // seal is checked while an earlier one's pages are compared).
    const IntegrityVerdict* knownVerdict(int num) const;
    void keepVerdict(int num, const IntegrityVerdict& verdict);
    bool beginCheck(int num);
    void endCheck(int num);

  private:
    struct Revision;
    struct OwnEntry {
        int type = 0;
        int64_t offset = -1;
        int gen = 0;
    };
    Revision* revision(int k);
    XRefEntry* entryOf(int k, int num);
    static bool sameEntryIn(XRef* a, XRef* b, int num);
    bool sameParse(int k, int num);
    // The oldest revision from which sameParse holds, when it holds for k;
    // a later one (not always the oldest) when it does not.
    int parseSince(int k, int num, int depth);
    int entrySince(int num);
    bool sameTree(int k);
    // plainLeaf's reading of an object's tokens in the table xref.
    static bool plainTokens(XRef* xref, int num);
    void readEntrySince();
    int numberSince(int num, int depth, bool* tainted);
    int reachSince(Object* value, int depth, bool* tainted);
    std::string objectDigest(int k, int num, bool pictureForms, int depth, bool* tainted);
    std::string valueDigest(int k, Object* value, bool pictureForms, int depth, bool* tainted);
    // Revision j's own section read alone, once: its trailer (the entries
    // it lists are ownEntries'). Null when it cannot be read.
    XRef* ownSection(int j);
    static void takeOwnEntries(const XRef& one, std::unordered_map<int, OwnEntry>* own);
    // The entries revision j's own section lists, read once.
    const std::unordered_map<int, OwnEntry>& ownEntries(int j);
    void judge(int j);
    // How an object reads strictly where an entry says, read once for its
    // place: why not (empty when it reads cleanly), and where its bytes lie
    // as read with the stream lengths of revision `revision`.
    struct StrictRead {
        std::string problem;
        int revision = -1;
        int64_t start = 0;
        int64_t end = 0;
    };
    const StrictRead& strictRead(int k, int num, const OwnEntry& entry);
    std::string strictProblem(int k, int num, const OwnEntry& entry) {
        return strictRead(k, num, entry).problem;
    }
    // The text of member index of object stream stm in revision k.
    std::string_view objStmMember(int k, int stm, int index, int num);
    // The references written in holder as revision k has it, sorted by
    // target and generation.
    const std::vector<std::pair<int, int>>& writtenReferences(int k, int holder);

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
    // parseSince by object number: -1 not known yet.
    std::vector<int> parseSince_;
    // Whether revision tables may be made each from the one before it.
    bool incremental_ = false;
    std::unordered_map<int, int> pageSince_;
    std::unordered_map<int, std::unique_ptr<PageInk>> inks_;
    std::unique_ptr<TSignature> fingerprints_;
    std::unordered_map<int, IntegrityVerdict> verdicts_;
    std::unordered_set<int> checking_;
    bool tailJudged_ = false;
    std::vector<std::string> tailProblems_;
    bool laterRead_ = false;
    std::vector<std::string> later_;
    // The references written in objects, by where the object lies (entry
    // type, offset or stream, generation or index): read once for all
    // revisions that hold it there.
    std::map<std::tuple<int, int64_t, int>, std::vector<std::pair<int, int>>> written_;
    // By object of the newest revision, the references it writes that the
    // newest revision does not hold (see danglingSince).
    std::unordered_map<int, std::vector<std::pair<int, int>>> danglingAtTop_;
    // Strict readings of objects by where their section says they lie (a
    // table of its own: an update of a long document lists every page).
    using Place = std::tuple<int, int64_t, int, int>;
    struct PlaceHash {
        size_t operator()(const Place& p) const {
            uint64_t h = static_cast<uint64_t>(std::get<1>(p));
            for (int v : {std::get<0>(p), std::get<2>(p), std::get<3>(p)})
                h = (h ^ static_cast<uint32_t>(v)) * 0x9E3779B97F4A7C15ull;
            return static_cast<size_t>(h ^ (h >> 29));
        }
    };
    std::unordered_map<Place, StrictRead, PlaceHash> strict_;
    // Decoded object streams by revision and number.
    std::map<std::pair<int, int>, std::string> objStms_;
};

}  // namespace quillon
