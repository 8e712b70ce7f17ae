#include "seals/verify/SealHistory.h"

#include <algorithm>
#include <charconv>
#include <climits>
#include <cstring>
#include <string_view>

#include "core/base/CharClass.h"
#include "core/base/CheckedInt.h"
#include "core/base/GString.h"
#include "core/crypto/Sha1.h"
#include "core/pdf/Lexer.h"
#include "core/pdf/MemStream.h"
#include "core/pdf/Stream.h"
#include "core/pdf/VirtualMemStream.h"
#include "core/pdf/XRef.h"
#include "document/Annot.h"
#include "document/PDFDoc.h"
#include "seals/SealDrawing.h"
#include "seals/StrictObject.h"
#include "seals/TSignature.h"
#include "seals/FileRevisions.h"
#include "seals/RevisionBytes.h"
#include "seals/verify/PageInk.h"

namespace quillon {

namespace {

// Chains of references deeper than this are not followed: what lies below
// counts as changed (see unchangedSince) and digests by its place in the
// file, so a change there is never hidden.
constexpr int kMaxDepth = 200;
// A page tree deeper than this, or with more nodes, is not walked further.
constexpr int kMaxTreeDepth = 64;
constexpr size_t kMaxTreeNodes = 4'000'000;
// A seal's picture form draws a few dozen bytes; one much longer is read
// as it is.
constexpr size_t kMaxPictureFormBytes = 4096;
// An older revision's page is told apart from its tokens (see plainLeaf)
// only when it is about as short and shallow as pages are.
constexpr int kMaxPlainTokens = 4096;
constexpr size_t kMaxPlainDepth = 32;

class Digest {
  public:
    void add(std::string_view bytes) {
        sha_.Update(reinterpret_cast<const unsigned char*>(bytes.data()), bytes.size());
    }
    void addNumber(double value) {
        char text[40];
        const auto r = std::to_chars(text, text + sizeof text, value);
        add("n");
        add(std::string_view(text, static_cast<size_t>(r.ptr - text)));
        add(";");
    }
    void addSized(std::string_view bytes) {
        addNumber(static_cast<double>(bytes.size()));
        add(bytes);
    }
    std::string finish() {
        sha_.Final();
        unsigned char out[20] = {};
        sha_.GetHash(out, sizeof out, false);
        return std::string(reinterpret_cast<const char*>(out), sizeof out);
    }

  private:
    CSHA1 sha_;
};

// The refusing password prompt of a revision: it never asks anyone.
StandardAuthData* refuse(const char*) {
    return nullptr;
}

std::unique_ptr<GString> copyOf(const GString* text) {
    if (!text) return nullptr;
    return std::make_unique<GString>(text->getCString(), text->getLength(), 0);
}

// The indirect object a value read from a file lies in: its topmost holder.
int holderOf(Object* value) {
    Object* top = value;
    for (int depth = 0; top->getParent() && depth < 1024; ++depth) top = top->getParent();
    return top->getObjNum();
}

}  // namespace

struct SealHistory::Revision {
    int64_t end = 0;
    // Where its "startxref" stands.
    int64_t marker = 0;
    // Where its own cross-reference section starts.
    int64_t section = -1;
    bool tried = false;
    std::unique_ptr<XRef> ownXRef;
    XRef* xref = nullptr;
    bool docTried = false;
    std::unique_ptr<PDFDoc> ownDoc;
    PDFDoc* doc = nullptr;
    bool v6Taken = false;
    std::string v6;
    // Digests of objects by number, plain and with picture forms read as
    // their pictures; decoded data of streams by number.
    std::unordered_map<int, std::string> digests[2];
    std::unordered_map<int, std::string> data;
    std::unordered_set<int> digesting[2];
    bool pagesRead = false;
    std::vector<int> pages;
    bool numbersMade = false;
    std::unordered_map<int, int> numbers;
    // The page tree's root first, then the nodes above the pages and the
    // kids lists held apart, as the walk met them.
    std::vector<int> treeNodes;
    // The node the walk came down from, for every page and node met.
    std::unordered_map<int, int> walkParent;
    // The map read: this revision's own, or the newest revision's when the
    // tree is the same (not copied for each of many revisions).
    const std::unordered_map<int, int>* parents = &walkParent;
    bool ambiguous = false;
    // plainLeaf by object number: -1 not looked at yet, else 0 or 1.
    std::vector<signed char> plain;
    int needAppearances = -1;
    // How its own bytes read (SealHistoryBytes.cc).
    bool judged = false;
    std::vector<std::string> problems;
    bool ownRead = false;
    std::unordered_map<int, OwnEntry> own;
    bool sectionTried = false;
    std::unique_ptr<XRef> ownSection;
    // What ownSection gives: the section read alone, or the revision's own
    // table when it was made from that same reading (its trailer is the
    // section's; its entries were taken into own before older ones joined).
    XRef* sectionRead = nullptr;
};

SealHistory::SealHistory(PDFDoc* document, const GString* password)
    : document_(document), password_(copyOf(password)) {
    XRef* xref = document && document->isOk() ? document->getXRef() : nullptr;
    BaseStream* base = xref ? xref->getBaseStream() : nullptr;
    const unsigned char* data = base ? base->getStartPointer() : nullptr;
    if (!data) return;
    base_ = Retained<BaseStream>(base);
    if (xref->getStartXRefOffset() < 0) return;
    std::vector<FileRevisions::Marker> markers = FileRevisions::find(bytes());
    // A linearized file's first-page section lies at its start, with a
    // "startxref" of its own, and belongs to the revision its main section
    // ends: its link goes forward, past its own end.
    Object* lin = xref->getLinearizationDict();
    const bool linearized = lin && lin->isDict();
    if (linearized && markers.size() > 1) {
        auto* window = new RevisionBytes(data, 0, base->getLength());
        XRef one(nullptr, window, window->getStart());
        if (one.readOneSection(markers[0].section)) {
            Object* prev = one.getTrailerDict()->dictGetNF("Prev");
            if (prev->isNum() && prev->getNum() >= static_cast<double>(markers[0].end))
                markers.erase(markers.begin());
        }
    }
    // An encrypted file's revisions need its security handler, and a
    // linearized one's first revision two sections: those read each
    // revision's tables whole.
    incremental_ = xref->getEncryptDict()->isNone() && !linearized;
    for (const FileRevisions::Marker& m : markers) {
        auto r = std::make_unique<Revision>();
        r->end = m.end;
        r->marker = m.at;
        r->section = m.section;
        revisions_.push_back(std::move(r));
    }
}

SealHistory::~SealHistory() = default;

std::string_view SealHistory::bytes() const {
    if (!base_) return {};
    return std::string_view(reinterpret_cast<const char*>(base_->getStartPointer()),
                            static_cast<size_t>(std::max<int64_t>(base_->getLength(), 0)));
}

int64_t SealHistory::revisionEnd(int k) const {
    return k >= 0 && k < revisionCount() ? revisions_[static_cast<size_t>(k)]->end : 0;
}

SealHistory::Revision* SealHistory::revision(int k) {
    return k >= 0 && k < revisionCount() ? revisions_[static_cast<size_t>(k)].get() : nullptr;
}

XRef* SealHistory::revisionXRef(int k) {
    Revision* r = revision(k);
    if (!r) return nullptr;
    if (r->tried) return r->xref;
    r->tried = true;
    XRef* opened = document_->getXRef();
    if (k == newest() && document_->getModCount() == 0 &&
        opened->getStartXRefOffset() == r->section) {
        r->xref = opened;
        return r->xref;
    }
    // An unencrypted file's tables are made oldest first, each from the one
    // before it and its own section, so fifty revisions read fifty sections
    // rather than every section before each of them again; a section that
    // does not link to the one before it is read as a reader reads it.
    if (incremental_) {
        for (int j = 0; j < k; ++j) revisionXRef(j);
        if (Revision* older = k > 0 ? revision(k - 1) : nullptr; k == 0 || older->xref) {
            auto* window = new RevisionBytes(base_->getStartPointer(), 0, r->end);
            auto xref = std::make_unique<XRef>(nullptr, window, window->getStart());
            if (xref->readOneSection(r->section)) {
                Object* prev = xref->getTrailerDict()->dictGetNF("Prev");
                const bool linked =
                    k == 0 ? prev->isNull()
                           : prev->isNum() && prev->getNum() == static_cast<double>(older->section);
                if (linked && xref->getTrailerDict()->dictGetNF("XRefStm")->isNull()) {
                    // This is the reading of the section alone that judging
                    // the revision's bytes asks for: kept, not read again.
                    if (!r->sectionTried && !r->ownRead) {
                        r->sectionTried = true;
                        r->sectionRead = xref.get();
                        r->ownRead = true;
                        takeOwnEntries(*xref, &r->own);
                    }
                    if (k > 0) xref->takeEntriesOf(*older->xref);
                    r->ownXRef = std::move(xref);
                    r->xref = r->ownXRef.get();
                    return r->xref;
                }
            }
        }
    }
    // getStartPointer is the header's byte: the window's offsets count from
    // there, as the document's do.
    auto* window = new RevisionBytes(base_->getStartPointer(), 0, r->end);
    auto xref = std::make_unique<XRef>(window, nullptr, password_.get(), AuthPrompt(refuse));
    if (!xref->isOk() || xref->getErrorCode() != 0) return nullptr;
    r->ownXRef = std::move(xref);
    r->xref = r->ownXRef.get();
    return r->xref;
}

PDFDoc* SealHistory::revisionDocument(int k) {
    Revision* r = revision(k);
    if (!r) return nullptr;
    if (r->docTried) return r->doc;
    r->docTried = true;
    if (k == newest() && document_->getModCount() == 0) {
        r->doc = document_;
        return r->doc;
    }
    auto* bytes = new VirtualMemStream(base_->getStartPointer(), r->end, nullptr);
    auto doc = std::make_unique<PDFDoc>(bytes, nullptr, password_.get(), AuthPrompt(refuse));
    if (!doc->isOk()) return nullptr;
    r->ownDoc = std::move(doc);
    r->doc = r->ownDoc.get();
    return r->doc;
}

const std::string& SealHistory::revisionFingerprintV6(int k) {
    static const std::string kNone;
    Revision* r = revision(k);
    if (!r) return kNone;
    if (!r->v6Taken) {
        r->v6Taken = true;
        if (PDFDoc* doc = revisionDocument(k)) {
            if (!fingerprints_) fingerprints_ = std::make_unique<TSignature>(nullptr, nullptr);
            r->v6 = fingerprints_->Fingerprint(doc, 6, {}, nullptr);
        }
    }
    return r->v6;
}

XRefEntry* SealHistory::entryOf(int k, int num) {
    XRef* xref = revisionXRef(k);
    return xref && num > 0 ? xref->findEntry(num) : nullptr;
}

bool SealHistory::inUse(int k, int num) {
    const XRefEntry* e = entryOf(k, num);
    return e && e->offset >= 0 && (e->type == 1 || e->type == 2);
}

int SealHistory::generation(int k, int num) {
    const XRefEntry* e = entryOf(k, num);
    if (!e || e->offset < 0 || (e->type != 1 && e->type != 2)) return -1;
    return e->type == 2 ? 0 : e->gen;
}

Object* SealHistory::fetch(int k, int num) {
    XRef* xref = revisionXRef(k);
    if (!xref || !inUse(k, num)) return Object::setNull(nullptr);
    const int top = newest();
    if (k != top && sameParse(k, num)) return fetch(top, num);
    return xref->fetch(num);
}

const std::vector<std::pair<int, int>>& SealHistory::writtenReferences(int k, int holder) {
    static const std::vector<std::pair<int, int>> kNone;
    const XRefEntry* e = entryOf(k, holder);
    if (!e || e->offset < 0 || (e->type != 1 && e->type != 2)) return kNone;
    const auto key = std::make_tuple(e->type, e->offset, e->gen);
    auto found = written_.find(key);
    if (found != written_.end()) return found->second;
    std::vector<std::pair<int, int>> refs;
    if (e->type == 1) {
        refs = StrictObject::read(bytes(), e->offset, holder, e->gen, nullptr).references();
    } else if (e->offset <= INT32_MAX) {
        const std::string_view member =
            objStmMember(k, static_cast<int>(e->offset), e->gen, holder);
        if (!member.empty())
            refs = StrictObject::readValue(member, 0, static_cast<int64_t>(member.size()))
                       .references();
    }
    // Sorted by target, so that a reference is looked up, not searched for:
    // a page tree node lists thousands of kids, each resolved through it.
    std::sort(refs.begin(), refs.end());
    refs.erase(std::unique(refs.begin(), refs.end()), refs.end());
    return written_.emplace(key, std::move(refs)).first->second;
}

bool SealHistory::refResolves(int k, Object* ref) {
    if (!ref || !ref->isRef()) return true;
    const int num = ref->getRefNum();
    const int expected = generation(k, num);
    if (expected < 0) return false;
    const int holder = holderOf(ref);
    if (holder <= 0) return true;
    const auto& refs = writtenReferences(k, holder);
    // Every written reference to num must name the generation num has.
    auto at = std::lower_bound(refs.begin(), refs.end(), std::make_pair(num, INT_MIN));
    for (; at != refs.end() && at->first == num; ++at)
        if (at->second != expected) return false;
    return true;
}

Object* SealHistory::resolve(int k, Object* value) {
    if (!value || !value->isRef()) return value ? value : Object::setNull(nullptr);
    if (!refResolves(k, value)) return Object::setNull(nullptr);
    return fetch(k, value->getRefNum());
}

bool SealHistory::sameParse(int k, int num) {
    return parseSince(k, num, 0) <= k;
}

int SealHistory::parseSince(int k, int num, int depth) {
    // The same bytes read the same way: an entry unchanged since revision
    // k, of a document that is not encrypted (a revision might encrypt
    // otherwise), and for a stream a length that did not change either.
    // Each condition holds from some revision on; their latest is kept per
    // number once known, as every revision's fetch asks it again. Until
    // then the newest object is read only where k's entry is its entry.
    const int top = newest();
    const int never = top + 1;
    XRef* newestXRef = revisionXRef(top);
    const Object* encrypt = newestXRef ? newestXRef->getEncryptDict() : nullptr;
    if (!newestXRef || (encrypt && encrypt->isDict()) || depth > kMaxDepth) return never;
    int since = entrySince(num);
    if (since > k) return since;
    const bool kept = num > 0 && static_cast<size_t>(num) < entrySince_.size();
    if (kept) {
        if (parseSince_.size() < entrySince_.size()) parseSince_.resize(entrySince_.size(), -1);
        if (parseSince_[static_cast<size_t>(num)] >= 0)
            return parseSince_[static_cast<size_t>(num)];
    }
    const XRefEntry* e = newestXRef->findEntry(num);
    if (e && e->type == 2 && e->offset <= INT32_MAX) {
        since = std::max(since, parseSince(k, static_cast<int>(e->offset), depth + 1));
        if (since > k) return since;
    }
    Object* obj = newestXRef->fetch(num);
    if (obj->isStream()) {
        Object* length = obj->streamGetDict()->dictGetNF("Length");
        if (length->isRef()) since = std::max(since, entrySince(length->getRefNum()));
    }
    // Every part was read through: the revision from which all hold.
    if (kept) parseSince_[static_cast<size_t>(num)] = since;
    return since;
}

bool SealHistory::sameEntry(int num, int a, int b) {
    XRef* xa = revisionXRef(a);
    XRef* xb = revisionXRef(b);
    return xa && xb && sameEntryIn(xa, xb, num);
}

bool SealHistory::sameEntryIn(XRef* a, XRef* b, int num) {
    auto used = [](const XRefEntry* e) {
        return e && e->offset >= 0 && (e->type == 1 || e->type == 2);
    };
    const XRefEntry* ea = num > 0 ? a->findEntry(num) : nullptr;
    const XRefEntry* eb = num > 0 ? b->findEntry(num) : nullptr;
    if (!used(ea) || !used(eb)) return used(ea) == used(eb);
    if (ea->type != eb->type || ea->offset != eb->offset || ea->gen != eb->gen) return false;
    if (ea->type == 1) return true;
    // Inside an object stream: the same stream at the same place.
    if (ea->offset > INT32_MAX) return false;
    const XRefEntry* sa = a->findEntry(static_cast<int>(ea->offset));
    const XRefEntry* sb = b->findEntry(static_cast<int>(ea->offset));
    return sa && sb && sa->type == 1 && sb->type == 1 && sa->offset >= 0 &&
           sa->offset == sb->offset && sa->gen == sb->gen;
}

int SealHistory::sealingRevision(int num) {
    const int top = newest();
    auto isSeal = [&](int k) { return DrawnRoleOf(fetch(k, num)) == DrawnRole::kSeal; };
    if (top < 0 || !isSeal(top)) return -1;
    int k = top;
    while (k > 0 && inUse(k - 1, num) && (sameEntry(num, k - 1, k) || isSeal(k - 1))) --k;
    return k;
}

int SealHistory::entrySince(int num) {
    if (num <= 0) return 0;
    if (!entrySinceRead_) readEntrySince();
    // A number no revision knows is in use in none: the same in all.
    return static_cast<size_t>(num) < entrySince_.size() ? entrySince_[static_cast<size_t>(num)]
                                                         : 0;
}

void SealHistory::readEntrySince() {
    entrySinceRead_ = true;
    const int top = newest();
    XRef* newestXRef = revisionXRef(top);
    if (!newestXRef) return;
    int count = 0;
    for (int j = 0; j <= top; ++j)
        if (XRef* xref = revisionXRef(j)) count = std::max(count, xref->getNumEntries());
    // Going down from the newest revision, the run of a number's entries
    // that are the newest's ends at the first revision that holds it
    // otherwise (or cannot be read). One pass over each revision's table.
    entrySince_.assign(static_cast<size_t>(count) + 1, 0);
    std::vector<int> open;
    open.reserve(static_cast<size_t>(count));
    for (int num = 1; num <= count; ++num) open.push_back(num);
    for (int j = top - 1; j >= 0 && !open.empty(); --j) {
        XRef* xref = revisionXRef(j);
        std::vector<int> still;
        still.reserve(open.size());
        for (int num : open) {
            if (xref && sameEntryIn(xref, newestXRef, num))
                still.push_back(num);
            else
                entrySince_[static_cast<size_t>(num)] = j + 1;
        }
        open.swap(still);
    }
}

int SealHistory::unchangedSince(int num) {
    bool tainted = false;
    return numberSince(num, 0, &tainted);
}

int SealHistory::numberSince(int num, int depth, bool* tainted) {
    const int top = newest();
    if (num <= 0) return 0;
    if (depth > kMaxDepth) return top;
    if (static_cast<size_t>(num) >= since_.size()) since_.resize(static_cast<size_t>(num) + 1, -1);
    const int known = since_[static_cast<size_t>(num)];
    if (known >= 0) return known;
    if (known == -2) {
        // A cycle: what it reaches is counted where it started.
        *tainted = true;
        return 0;
    }
    since_[static_cast<size_t>(num)] = -2;
    bool inner = false;
    int since = entrySince(num);
    if (since < top) since = std::max(since, reachSince(fetch(top, num), depth + 1, &inner));
    since_[static_cast<size_t>(num)] = inner ? -1 : since;
    if (inner) *tainted = true;
    return since;
}

int SealHistory::reachSince(Object* value, int depth, bool* tainted) {
    const int top = newest();
    if (!value || depth > kMaxDepth) return top;
    int since = 0;
    switch (value->getType()) {
        case objRef: {
            // Another page, or the tree above it, counts by its number (see
            // valueDigest), which its entry's run already accounts for.
            const DrawnRole role = DrawnRoleOf(fetch(top, value->getRefNum()));
            if (role == DrawnRole::kPage || role == DrawnRole::kTreeNode)
                return entrySince(value->getRefNum());
            return numberSince(value->getRefNum(), depth + 1, tainted);
        }
        case objArray:
            for (int i = 0; i < value->arrayLength() && since < top; ++i)
                since = std::max(since, reachSince(value->arrayGetNF(i), depth + 1, tainted));
            return since;
        case objDict: {
            // A page reached by its number is followed where it draws; the
            // tree above it is not (its kids are every other page).
            const DrawnRole role = DrawnRoleOf(value);
            if (role == DrawnRole::kTreeNode) return 0;
            for (int i = 0; i < value->dictLength() && since < top; ++i) {
                const char* key = value->dictGetKey(i);
                if (!IsDrawnKey(role, key)) continue;
                since = std::max(since, reachSince(value->dictGetValNF(i), depth + 1, tainted));
            }
            return since;
        }
        case objStream:
            return reachSince(value->streamGetDict(), depth + 1, tainted);
        default:
            return 0;
    }
}

int SealHistory::pageUnchangedSince(int num) {
    auto known = pageSince_.find(num);
    if (known != pageSince_.end()) return known->second;
    const int top = newest();
    Object* page = fetch(top, num);
    bool tainted = false;
    int since = entrySince(num);
    // The page's own entries that are drawn, and its annotations.
    for (int i = 0; page->isDict() && i < page->dictLength() && since < top; ++i) {
        const char* key = page->dictGetKey(i);
        if (IsDrawnKey(DrawnRole::kPage, key) || std::strcmp(key, "Annots") == 0 ||
            std::strcmp(key, "AA") == 0)
            since = std::max(since, reachSince(page->dictGetValNF(i), 0, &tainted));
    }
    // What it inherits: every node the walk came down through, and what the
    // inherited entries name; for a page whose Parent names another node,
    // that chain as well.
    pageList(top);
    Revision* r = revision(top);
    auto climb = [&](auto parentOf) {
        std::unordered_set<int> seen{num};
        for (int node = parentOf(num); node > 0 && since < top; node = parentOf(node)) {
            if (!seen.insert(node).second || seen.size() > kMaxTreeDepth) {
                since = top;
                break;
            }
            since = std::max(since, entrySince(node));
            Object* dict = fetch(top, node);
            for (const char* key : kInheritedPageKeys)
                if (dict->isDict())
                    since = std::max(since, reachSince(dict->dictGetNF(key), 0, &tainted));
        }
    };
    climb([&](int n) {
        if (!r) return 0;
        auto at = r->parents->find(n);
        return at == r->parents->end() ? 0 : at->second;
    });
    if (strayParent(top, num))
        climb([&](int n) {
            Object* dict = fetch(top, n);
            Object* parent = dict->isDict() ? dict->dictGetNF("Parent") : Object::setNull(nullptr);
            return parent->isRef() ? parent->getRefNum() : 0;
        });
    pageSince_.emplace(num, since);
    return since;
}

bool SealHistory::unchangedReference(int k, Object* value) {
    return value && value->isRef() && unchangedSince(value->getRefNum()) <= k;
}

std::string SealHistory::digest(int k, Object* value, bool pictureForms) {
    bool tainted = false;
    return valueDigest(k, value, pictureForms, 0, &tainted);
}

std::string SealHistory::objectDigest(int k, int num, bool pictureForms, int depth, bool* tainted) {
    const int top = newest();
    if (k != top && unchangedSince(num) <= k)
        return objectDigest(top, num, pictureForms, depth, tainted);
    Revision* r = revision(k);
    if (!r) return {};
    const int mode = pictureForms ? 1 : 0;
    auto found = r->digests[mode].find(num);
    if (found != r->digests[mode].end()) return found->second;
    if (depth > kMaxDepth || !r->digesting[mode].insert(num).second) {
        // Too deep, or a cycle: named by where the object lies in the file.
        *tainted = true;
        Digest d;
        d.add("at");
        d.addNumber(num);
        if (const XRefEntry* e = entryOf(k, num)) {
            d.addNumber(e->type);
            d.addNumber(static_cast<double>(e->offset));
            d.addNumber(e->gen);
        }
        return d.finish();
    }
    bool inner = false;
    std::string value = valueDigest(k, fetch(k, num), pictureForms, depth + 1, &inner);
    r->digesting[mode].erase(num);
    if (inner)
        *tainted = true;
    else
        r->digests[mode].emplace(num, value);
    return value;
}

std::string SealHistory::valueDigest(int k, Object* value, bool pictureForms, int depth,
                                     bool* tainted) {
    Digest d;
    if (!value) return d.finish();
    switch (value->getType()) {
        case objBool:
            d.add(value->getBool() ? "true" : "false");
            break;
        case objInt:
        case objReal:
            d.addNumber(value->getNum());
            break;
        case objString: {
            const GString* s = value->getString();
            d.add("(");
            d.addSized(s ? std::string_view(s->getCString(), static_cast<size_t>(s->getLength()))
                         : std::string_view());
            break;
        }
        case objName:
            d.add("/");
            d.addSized(value->getName());
            break;
        case objArray:
            d.add("[");
            d.addNumber(value->arrayLength());
            for (int i = 0; i < value->arrayLength(); ++i)
                d.add(valueDigest(k, value->arrayGetNF(i), pictureForms, depth + 1, tainted));
            break;
        case objDict:
        case objStream: {
            const bool stream = value->isStream();
            Object* dict = stream ? value->streamGetDict() : value;
            const DrawnRole role = DrawnRoleOf(dict);
            // A picture form rewritten with strike lines loses its filter.
            const bool picture =
                stream && pictureForms && dict->dictGetNF("Subtype")->isNameNamed("Form");
            // Widgets of a form that asks for appearances are drawn from
            // their fields, whatever appearance streams they carry.
            const bool made = role == DrawnRole::kWidget && needAppearances(k);
            std::vector<std::pair<std::string, Object*>> entries;
            for (int i = 0; dict->isDict() && i < dict->dictLength(); ++i) {
                const char* key = dict->dictGetKey(i);
                if (!key || !IsDrawnKey(role, key)) continue;
                if (made && (std::strcmp(key, "AP") == 0 || std::strcmp(key, "AS") == 0)) continue;
                if (stream && std::strcmp(key, "Length") == 0) continue;
                if (picture &&
                    (std::strcmp(key, "Filter") == 0 || std::strcmp(key, "DecodeParms") == 0))
                    continue;
                entries.emplace_back(key, dict->dictGetValNF(i));
            }
            std::sort(entries.begin(), entries.end(),
                      [](const auto& a, const auto& b) { return a.first < b.first; });
            d.add(stream ? "stream<<" : "<<");
            for (const auto& [key, entry] : entries) {
                d.addSized(key);
                d.add(valueDigest(k, entry, pictureForms, depth + 1, tainted));
            }
            d.add(">>");
            if (!stream) break;
            if (picture) {
                std::string content;
                Stream* s = value->getStream();
                if (s) {
                    s->reset();
                    char block[512];
                    int n;
                    while (content.size() <= kMaxPictureFormBytes &&
                           (n = s->readBlock(block, sizeof block)) > 0)
                        content.append(block, static_cast<size_t>(n));
                    s->reset();
                }
                const std::string drawing =
                    content.size() <= kMaxPictureFormBytes ? SealPictureDrawing(content) : "";
                if (!drawing.empty()) {
                    d.add("picture");
                    d.addSized(drawing);
                    break;
                }
            }
            d.add(dataDigest(k, value));
            break;
        }
        case objRef: {
            // As a reader resolves it: a generation the object does not have
            // names nothing.
            if (!refResolves(k, value)) {
                d.add("null");
                break;
            }
            const int num = value->getRefNum();
            const DrawnRole role = DrawnRoleOf(fetch(k, num));
            if (role == DrawnRole::kPage || role == DrawnRole::kTreeNode) {
                // A link's destination: which page, not what it draws.
                d.add(role == DrawnRole::kPage ? "page" : "tree");
                d.addNumber(num);
                break;
            }
            d.add("R");
            d.add(objectDigest(k, num, pictureForms, depth + 1, tainted));
            break;
        }
        case objNull:
        default:
            d.add("null");
            break;
    }
    return d.finish();
}

std::string SealHistory::dataDigest(int k, Object* stream) {
    if (!stream || !stream->isStream()) return {};
    const int top = newest();
    const int num = stream->getObjNum();
    if (num > 0 && k != top && unchangedSince(num) <= k) return dataDigest(top, fetch(top, num));
    Revision* r = revision(k);
    if (num > 0 && r) {
        auto found = r->data.find(num);
        if (found != r->data.end()) return found->second;
    }
    Digest d;
    Stream* s = stream->getStream();
    // Data the file layer decodes is compared decoded, so a stream written
    // anew with other filters or another compression is the same drawing.
    // Data in an image filter (which only the rendering engine decodes) is
    // compared as stored: the same stored bytes are the same picture.
    const bool decodable = Stream::canDecode(stream->streamGetDict());
    Stream* from = s ? (decodable ? s : s->getUndecodedStream()) : nullptr;
    d.add(decodable ? "decoded" : "stored");
    if (from) {
        from->reset();
        char block[8192];
        int n;
        while ((n = from->readBlock(block, sizeof block)) > 0)
            d.add(std::string_view(block, static_cast<size_t>(n)));
        from->reset();
    }
    std::string value = d.finish();
    if (num > 0 && r) r->data.emplace(num, value);
    return value;
}

const std::vector<int>& SealHistory::pageList(int k) {
    static const std::vector<int> kNone;
    Revision* r = revision(k);
    if (!r) return kNone;
    if (r->pagesRead) return r->pages;
    r->pagesRead = true;
    const int top = newest();
    if (k != top && sameTree(k)) {
        Revision* newestRevision = revision(top);
        r->pages = newestRevision->pages;
        r->parents = newestRevision->parents;
        r->ambiguous = newestRevision->ambiguous;
        return r->pages;
    }
    XRef* xref = revisionXRef(k);
    Object* trailer = xref ? xref->getTrailerDict() : nullptr;
    if (!trailer || !trailer->isDict()) return r->pages;
    Object* root = resolve(k, trailer->dictGetNF("Root"));
    Object* pagesRef = root->isDict() ? root->dictGetNF("Pages") : Object::setNull(nullptr);
    if (!pagesRef->isRef() || resolve(k, pagesRef)->isNull()) return r->pages;
    r->treeNodes.push_back(pagesRef->getRefNum());
    // Sized for every object at once: a long document's tree is mostly pages
    // (no more than a bound, whatever number a hostile file's table claims).
    const auto objects = static_cast<size_t>(std::clamp(xref->getNumEntries(), 0, 1 << 20));
    std::unordered_set<int> seen;
    seen.reserve(objects);
    r->walkParent.reserve(objects);
    size_t nodes = 0;
    // Depth first, kids in order, as readers walk it; each node by its number.
    auto walk = [&](auto& self, int num, int parent, int depth) -> void {
        if (depth > kMaxTreeDepth || ++nodes > kMaxTreeNodes || !seen.insert(num).second) return;
        // What did not change is read from the newest revision, which the
        // walks of every revision share.
        auto read = [&](int n) { return fetch(k != top && sameEntry(n, k, top) ? top : k, n); };
        Object* node = read(num);
        if (!node->isDict()) return;
        r->walkParent.emplace(num, parent);
        Object* kids = node->dictGetNF("Kids");
        if (kids->isRef()) {
            r->treeNodes.push_back(kids->getRefNum());
            kids = resolve(k, kids);
        }
        Object* type = node->dictGetNF("Type");
        if ((type->isNameNamed("Page") && kids->isArray()) ||
            (type->isNameNamed("Pages") && !kids->isArray()))
            r->ambiguous = true;
        if (!kids->isArray() || type->isNameNamed("Page")) {
            r->pages.push_back(num);
            return;
        }
        r->treeNodes.push_back(num);
        for (int i = 0; i < kids->arrayLength(); ++i) {
            Object* kid = kids->arrayGetNF(i);
            if (kid->isRef() && !resolve(k, kid)->isNull())
                self(self, kid->getRefNum(), num, depth + 1);
        }
    };
    walk(walk, pagesRef->getRefNum(), 0, 0);
    return r->pages;
}

const std::unordered_map<int, int>& SealHistory::pageNumbers(int k) {
    static const std::unordered_map<int, int> kNone;
    Revision* r = revision(k);
    if (!r) return kNone;
    if (!r->numbersMade) {
        r->numbersMade = true;
        const std::vector<int>& pages = pageList(k);
        r->numbers.reserve(pages.size());
        for (size_t i = 0; i < pages.size(); ++i)
            r->numbers.emplace(pages[i], static_cast<int>(i) + 1);
    }
    return r->numbers;
}

bool SealHistory::sameTree(int k) {
    // The newest revision's tree: revision k has the same pages in the same
    // order when the catalog, every node above the pages and every kids
    // list is the newest one's, and each page whose entry changed since is
    // a page there too.
    const int top = newest();
    pageList(top);
    Revision* newestRevision = revision(top);
    XRef* xref = revisionXRef(k);
    XRef* newestXRef = revisionXRef(top);
    if (!xref || !newestXRef || newestRevision->treeNodes.empty()) return false;
    // The catalog changes with every seal (its counters); where it keeps
    // the page tree is what counts.
    Object* rootRef = xref->getTrailerDict()->dictGetNF("Root");
    Object* root = resolve(k, rootRef);
    Object* pagesRef = root->isDict() ? root->dictGetNF("Pages") : Object::setNull(nullptr);
    if (!pagesRef->isRef() || pagesRef->getRefNum() != newestRevision->treeNodes.front() ||
        !refResolves(k, pagesRef))
        return false;
    for (int node : newestRevision->treeNodes)
        if (entrySince(node) > k) return false;
    for (int page : newestRevision->pages) {
        if (entrySince(page) <= k || plainLeaf(k, page)) continue;
        Object* node = fetch(k, page);
        if (!node->isDict()) return false;
        Object* kids = node->dictGetNF("Kids");
        if (kids->isRef()) kids = resolve(k, kids);
        Object* type = node->dictGetNF("Type");
        if (kids->isArray() || type->isNameNamed("Pages")) return false;
    }
    return true;
}

bool SealHistory::plainLeaf(int k, int num) {
    const int top = newest();
    const int reading = k == top || sameParse(k, num) ? top : k;
    Revision* r = revision(reading);
    XRef* xref = revisionXRef(reading);
    if (!r || !xref || num <= 0 || num >= xref->getNumEntries()) return false;
    if (r->plain.size() < static_cast<size_t>(xref->getNumEntries()))
        r->plain.resize(static_cast<size_t>(xref->getNumEntries()), -1);
    signed char& known = r->plain[static_cast<size_t>(num)];
    if (known >= 0) return known == 1;
    if (r == revision(top)) {
        // The newest revision's object, which every revision that reads it
        // as the newest one does shares: parsed already, looked at once for
        // all of them.
        Object* dict = fetch(top, num);
        auto absent = [&](const char* key) {
            Object* value = dict->dictGetNF(key);
            return value->isNone() || value->isNull();
        };
        known = dict->isDict() && absent("Annots") && absent("Kids") &&
                        !dict->dictGetNF("Type")->isNameNamed("Pages")
                    ? 1
                    : 0;
    } else {
        // Read otherwise than the newest revision reads it (a stream's
        // length changed since, say): fetched.
        known = entrySince(num) > k && plainTokens(xref, num) ? 1 : 0;
    }
    return known == 1;
}

bool SealHistory::plainTokens(XRef* xref, int num) {
    const Object* encrypt = xref->getEncryptDict();
    if (xref->wasRepaired() || (encrypt && !encrypt->isNone())) return false;
    const XRefEntry* e = xref->findEntry(num);
    // One loaded already costs nothing to look at.
    if (!e || e->type != 1 || e->offset < 0 || e->obj) return false;
    BaseStream* str = xref->getBaseStream();
    const unsigned char* data = str ? str->getStartPointer() : nullptr;
    int64_t pos = 0;
    if (!data || !checkedAdd(xref->getStreamStart(), e->offset, &pos)) return false;
    const int64_t dataStart = str->getStart();
    const int64_t dataEnd = dataStart + str->getLength();
    if (pos < dataStart || pos >= dataEnd) return false;
    const unsigned char* buf = data - dataStart;
    // The object's own header right at its offset, as the table reads it
    // first; one found anywhere else is left to the table's own search.
    auto number = [&](int64_t& p, long long* v) {
        const int64_t begin = p;
        *v = 0;
        while (p < dataEnd && buf[p] >= '0' && buf[p] <= '9' && p - begin < 10)
            *v = *v * 10 + (buf[p++] - '0');
        return p > begin && (p >= dataEnd || buf[p] < '0' || buf[p] > '9');
    };
    auto space = [&](int64_t& p) {
        const int64_t begin = p;
        while (p < dataEnd && Lexer::isSpace(buf[p])) ++p;
        return p > begin;
    };
    int64_t p = pos;
    long long n = 0, g = 0;
    if (!number(p, &n) || !space(p) || !number(p, &g) || !space(p) || n != num || g != e->gen ||
        dataEnd - p < 3 || strncasecmp(reinterpret_cast<const char*>(buf + p), "obj", 3) != 0)
        return false;
    // Read on from where the table's reading of the object starts, over the
    // same bytes, by the same lexer.
    int64_t body = p;
    while (body < dataEnd && body - p <= Lexer::kMaxTokenLength && specialChars[buf[body]] == 0)
        ++body;
    BaseStream* window = str->makeSubStream(body, false, 0, nullptr);
    if (!window) return false;
    Lexer lexer(nullptr, window);
    Lexer::Token tok;
    lexer.getToken(&tok);
    if (!tok.isCmd(Lexer::Keyword::kDictOpen)) return false;
    // The brackets open, innermost last; a page's dictionary is short and
    // shallow, so anything longer or deeper is parsed instead.
    std::string open = "<";
    for (int tokens = 0; !open.empty(); ++tokens) {
        lexer.getToken(&tok);
        if (tokens > kMaxPlainTokens || open.size() > kMaxPlainDepth) return false;
        switch (tok.type) {
            case objName:
                // Whatever it is a key or a value of: the parsed object
                // holds none of these names anywhere.
                if (std::strcmp(tok.text, "Annots") == 0 || std::strcmp(tok.text, "Kids") == 0 ||
                    std::strcmp(tok.text, "Pages") == 0)
                    return false;
                break;
            case objBool:
            case objInt:
            case objReal:
            case objString:
            case objNull:
                break;
            case objCmd:
                switch (tok.keyword) {
                    case Lexer::Keyword::kArrayOpen:
                        open.push_back('[');
                        break;
                    case Lexer::Keyword::kDictOpen:
                        open.push_back('<');
                        break;
                    case Lexer::Keyword::kArrayClose:
                        if (open.back() != '[') return false;
                        open.pop_back();
                        break;
                    case Lexer::Keyword::kDictClose:
                        if (open.back() != '<') return false;
                        open.pop_back();
                        break;
                    case Lexer::Keyword::kR:
                        break;
                    default:
                        return false;
                }
                break;
            default:
                // An error or the end of the bytes.
                return false;
        }
    }
    // A dictionary, not the head of a stream.
    lexer.getToken(&tok);
    return tok.isCmd(Lexer::Keyword::kEndObj);
}

Object* SealHistory::pageAttribute(int k, int num, const char* key, bool inherited) {
    pageList(k);
    Revision* r = revision(k);
    // No more nodes than the tree is deep: looked through, not hashed.
    std::vector<int> seen;
    for (int node = num, depth = 0; node > 0 && depth <= kMaxTreeDepth; ++depth) {
        if (std::find(seen.begin(), seen.end(), node) != seen.end()) break;
        seen.push_back(node);
        Object* dict = fetch(k, node);
        Object* value = dict->isDict() ? dict->dictGetNF(key) : Object::setNull(nullptr);
        if (!value->isNull() && !value->isNone()) return value;
        if (!inherited || !r) break;
        auto at = r->parents->find(node);
        node = at == r->parents->end() ? 0 : at->second;
    }
    return Object::setNull(nullptr);
}

Object* SealHistory::pageAttributeByParent(int k, int num, const char* key) {
    Object* node = fetch(k, num);
    std::unordered_set<int> seen{num};
    for (int depth = 0; node->isDict() && depth <= kMaxTreeDepth; ++depth) {
        Object* value = node->dictGetNF(key);
        if (!value->isNull() && !value->isNone()) return value;
        Object* parent = node->dictGetNF("Parent");
        if (!parent->isRef() || !seen.insert(parent->getRefNum()).second) break;
        node = resolve(k, parent);
    }
    return Object::setNull(nullptr);
}

bool SealHistory::strayParent(int k, int num) {
    pageList(k);
    Revision* r = revision(k);
    if (!r) return false;
    auto at = r->parents->find(num);
    if (at == r->parents->end()) return false;
    Object* page = fetch(k, num);
    Object* parent = page->isDict() ? page->dictGetNF("Parent") : Object::setNull(nullptr);
    return !(parent->isRef() && parent->getRefNum() == at->second && refResolves(k, parent));
}

bool SealHistory::needAppearances(int k) {
    Revision* r = revision(k);
    if (!r) return false;
    if (r->needAppearances < 0) {
        XRef* xref = revisionXRef(k);
        Object* trailer = xref ? xref->getTrailerDict() : nullptr;
        Object* root = trailer && trailer->isDict() ? resolve(k, trailer->dictGetNF("Root"))
                                                    : Object::setNull(nullptr);
        Object* form =
            root->isDict() ? resolve(k, root->dictGetNF("AcroForm")) : Object::setNull(nullptr);
        r->needAppearances =
            form->isDict() && resolve(k, form->dictGetNF("NeedAppearances"))->getBool() ? 1 : 0;
    }
    return r->needAppearances == 1;
}

const PageInk& SealHistory::pageInk(int num) {
    std::unique_ptr<PageInk>& ink = inks_[num];
    if (!ink) ink = std::make_unique<PageInk>(*this, newest(), num);
    return *ink;
}

bool SealHistory::ambiguousTree(int k) {
    pageList(k);
    Revision* r = revision(k);
    return r && r->ambiguous;
}

const IntegrityVerdict* SealHistory::knownVerdict(int num) const {
    auto found = verdicts_.find(num);
    return found == verdicts_.end() ? nullptr : &found->second;
}

void SealHistory::keepVerdict(int num, const IntegrityVerdict& verdict) {
    verdicts_[num] = verdict;
}

bool SealHistory::beginCheck(int num) {
    return checking_.insert(num).second;
}

void SealHistory::endCheck(int num) {
    checking_.erase(num);
}

// ---- How the bytes read --------------------------------------------------------

namespace {

bool isEol(char c) {
    return c == '\r' || c == '\n';
}

// A classic cross-reference table as a strict reader takes it: "xref", then
// subsections of a header line and rows of ten digits, five digits and n or
// f, then "trailer" and its dictionary. *end: just past the dictionary.
// *shiftedByOne: set when a subsection read starts at 1 with the row of
// object 0 ("0000000000 65535 f"): readers take such a subsection as
// numbered from 0, so every row of it names another object for them.
std::string strictTable(std::string_view bytes, int64_t at, int64_t limit, int64_t* end,
                        bool* shiftedByOne) {
    limit = std::min<int64_t>(limit, static_cast<int64_t>(bytes.size()));
    int64_t p = at + 4;  // "xref"
    auto c = [&](int64_t i) { return i < limit ? bytes[static_cast<size_t>(i)] : '\0'; };
    auto digits = [&](int count) {
        for (int i = 0; i < count; ++i)
            if (c(p + i) < '0' || c(p + i) > '9') return false;
        p += count;
        return true;
    };
    auto white = [&]() {
        while (p < limit && (c(p) == ' ' || c(p) == '\t' || isEol(c(p)))) ++p;
    };
    for (;;) {
        white();
        if (bytes.substr(static_cast<size_t>(std::min(p, limit)), 7) == "trailer") {
            const StrictObject dict = StrictObject::readValue(bytes, p + 7, limit, false);
            if (!dict.ok()) return "its trailer: " + dict.problem();
            *end = dict.end();
            return {};
        }
        // "first count" and the line's end.
        const int64_t first = p;
        int64_t firstNumber = 0;
        while (p < limit && c(p) >= '0' && c(p) <= '9' && p - first < 10)
            firstNumber = firstNumber * 10 + (c(p++) - '0');
        if (p == first || c(p) != ' ')
            return "a malformed subsection at byte " + std::to_string(first);
        while (c(p) == ' ') ++p;
        const int64_t countAt = p;
        int64_t count = 0;
        while (p < limit && c(p) >= '0' && c(p) <= '9' && p - countAt < 10)
            count = count * 10 + (c(p++) - '0');
        if (p == countAt) return "a malformed subsection at byte " + std::to_string(first);
        while (c(p) == ' ') ++p;
        if (!isEol(c(p))) return "a malformed subsection at byte " + std::to_string(first);
        while (isEol(c(p))) ++p;
        if (firstNumber == 1 && count > 0 &&
            bytes.substr(static_cast<size_t>(std::min(p, limit)), 18) == "0000000000 65535 f")
            *shiftedByOne = true;
        if (count > (limit - p) / 19) return "a subsection longer than the file";
        for (int64_t row = 0; row < count; ++row) {
            const int64_t start = p;
            if (!digits(10) || c(p++) != ' ' || !digits(5) || c(p++) != ' ' ||
                (c(p) != 'n' && c(p) != 'f'))
                return "a malformed row at byte " + std::to_string(start);
            ++p;
            // Two bytes end a row (" \r", " \n", "\r\n"); some writers use one.
            if (c(p) == ' ' && isEol(c(p + 1)))
                p += 2;
            else if (c(p) == '\r' && c(p + 1) == '\n')
                p += 2;
            else if (isEol(c(p)))
                ++p;
            else
                return "a malformed row at byte " + std::to_string(start);
        }
    }
}

// The numbers of an object's header at offset, read as the strict reader
// reads them; false when there is none.
bool headerAt(std::string_view bytes, int64_t at, int* num, int* gen) {
    const auto size = static_cast<int64_t>(bytes.size());
    int64_t p = at;
    auto number = [&](int64_t* v) {
        const int64_t begin = p;
        *v = 0;
        while (p < size && p - begin < 10 && bytes[static_cast<size_t>(p)] >= '0' &&
               bytes[static_cast<size_t>(p)] <= '9')
            *v = *v * 10 + (bytes[static_cast<size_t>(p++)] - '0');
        return p > begin;
    };
    int64_t n = 0, g = 0;
    if (!number(&n)) return false;
    while (p < size &&
           (bytes[static_cast<size_t>(p)] == ' ' || isEol(bytes[static_cast<size_t>(p)])))
        ++p;
    if (!number(&g) || n > INT32_MAX || g > 65535) return false;
    *num = static_cast<int>(n);
    *gen = static_cast<int>(g);
    return true;
}

// Whether c ends a token: white space, a delimiter, or the end.
bool endsToken(std::string_view bytes, int64_t at) {
    if (at >= static_cast<int64_t>(bytes.size())) return true;
    const char c = bytes[static_cast<size_t>(at)];
    return c == ' ' || c == '\t' || c == '\f' || c == '\0' || isEol(c) ||
           std::strchr("()<>[]{}/%", c) != nullptr;
}

// Where every object header ("num gen obj") in bytes [from, to) starts, as a
// reader that rebuilds a file's cross-reference data by scanning it finds
// them: anywhere, inside stream data too.
std::vector<int64_t> headersIn(std::string_view bytes, int64_t from, int64_t to) {
    std::vector<int64_t> found;
    auto at = [&](int64_t i) { return bytes[static_cast<size_t>(i)]; };
    auto digit = [&](int64_t i) { return i >= from && at(i) >= '0' && at(i) <= '9'; };
    auto blank = [&](int64_t i) {
        return i >= from && (at(i) == ' ' || at(i) == '\t' || at(i) == '\f' || isEol(at(i)));
    };
    const std::string_view window = bytes.substr(0, static_cast<size_t>(to));
    for (size_t hit = window.find("obj", static_cast<size_t>(from)); hit != std::string_view::npos;
         hit = window.find("obj", hit + 1)) {
        const auto o = static_cast<int64_t>(hit);
        if (!endsToken(bytes, o + 3)) continue;
        int64_t p = o - 1;
        if (!blank(p)) continue;
        while (blank(p)) --p;
        if (!digit(p)) continue;
        while (digit(p)) --p;
        if (!blank(p)) continue;
        while (blank(p)) --p;
        if (!digit(p)) continue;
        while (digit(p)) --p;
        if (p >= 0 && !endsToken(bytes, p)) continue;
        found.push_back(p + 1);
    }
    return found;
}

// The first object of the file, when readers take the file for linearized
// by it: a dictionary with a positive Linearized whose L gives the file's
// length. Readers then start from the section after that object rather than
// from the last "startxref".
bool claimsLinearized(std::string_view bytes) {
    const std::string_view head = bytes.substr(0, 1024);
    const size_t obj = head.find(" obj");
    const size_t end = head.find("endobj");
    if (obj == std::string_view::npos || end == std::string_view::npos || end < obj) return false;
    const std::string_view dict = head.substr(obj, end - obj);
    const size_t lin = dict.find("/Linearized");
    if (lin == std::string_view::npos) return false;
    for (size_t l = dict.find("/L"); l != std::string_view::npos; l = dict.find("/L", l + 2)) {
        size_t p = l + 2;
        if (p < dict.size() && !endsToken(dict, static_cast<int64_t>(p))) continue;
        while (p < dict.size() && (dict[p] == ' ' || isEol(dict[p]) || dict[p] == '\t')) ++p;
        int64_t value = 0;
        const size_t start = p;
        while (p < dict.size() && dict[p] >= '0' && dict[p] <= '9' && p - start < 15)
            value = value * 10 + (dict[p++] - '0');
        if (p > start && value == static_cast<int64_t>(bytes.size())) return true;
    }
    return false;
}

}  // namespace

XRef* SealHistory::ownSection(int j) {
    Revision* r = revision(j);
    if (!r) return nullptr;
    // An unencrypted file's revision tables are made from this reading.
    if (!r->sectionTried) revisionXRef(j);
    if (!r->sectionTried) {
        r->sectionTried = true;
        auto* window = new RevisionBytes(base_->getStartPointer(), 0, r->end);
        auto one = std::make_unique<XRef>(nullptr, window, window->getStart());
        if (one->readOneSection(r->section)) r->ownSection = std::move(one);
        r->sectionRead = r->ownSection.get();
    }
    return r->sectionRead;
}

void SealHistory::takeOwnEntries(const XRef& one, std::unordered_map<int, OwnEntry>* own) {
    for (int num = 1; num < one.getNumEntries(); ++num) {
        const XRefEntry* e = one.findEntry(num);
        if (!e || e->offset < 0) continue;
        OwnEntry entry;
        entry.type = e->type;
        entry.offset = e->offset;
        entry.gen = e->gen;
        own->emplace(num, entry);
    }
}

const std::unordered_map<int, SealHistory::OwnEntry>& SealHistory::ownEntries(int j) {
    static const std::unordered_map<int, OwnEntry> kNone;
    Revision* r = revision(j);
    if (!r) return kNone;
    if (r->ownRead) return r->own;
    XRef* one = ownSection(j);
    if (r->ownRead) return r->own;
    r->ownRead = true;
    if (one) takeOwnEntries(*one, &r->own);
    return r->own;
}

std::string_view SealHistory::objStmMember(int k, int stm, int index, int num) {
    const auto key = std::make_pair(k, stm);
    auto found = objStms_.find(key);
    if (found == objStms_.end()) {
        std::string decoded;
        Object* s = fetch(k, stm);
        constexpr size_t kMaxObjStm = size_t{64} * 1024 * 1024;
        if (s->isStream() && s->getStream()) {
            Stream* str = s->getStream();
            str->reset();
            char block[8192];
            int n;
            while (decoded.size() <= kMaxObjStm && (n = str->readBlock(block, sizeof block)) > 0)
                decoded.append(block, static_cast<size_t>(n));
            str->reset();
            if (decoded.size() > kMaxObjStm) decoded.clear();
        }
        found = objStms_.emplace(key, std::move(decoded)).first;
    }
    const std::string& text = found->second;
    Object* s = fetch(k, stm);
    Object* dict = s->isStream() ? s->streamGetDict() : Object::setNull(nullptr);
    Object* firstObj = dict->dictGetNF("First");
    Object* countObj = dict->dictGetNF("N");
    if (!firstObj->isInt() || !countObj->isInt() || index < 0 || index >= countObj->getInt())
        return {};
    const int64_t first = firstObj->getInt();
    const size_t limit =
        static_cast<size_t>(std::clamp<int64_t>(first, 0, static_cast<int64_t>(text.size())));
    // The offset table before First: pairs of member number and offset.
    std::vector<int64_t> values;
    size_t p = 0;
    while (p < limit && values.size() < static_cast<size_t>(2 * index + 4)) {
        while (p < limit && (text[p] == ' ' || isEol(text[p]) || text[p] == '\t')) ++p;
        int64_t v = 0;
        const size_t start = p;
        while (p < limit && text[p] >= '0' && text[p] <= '9' && p - start < 12)
            v = v * 10 + (text[p++] - '0');
        if (p == start) break;
        values.push_back(v);
    }
    const auto at = static_cast<size_t>(2 * index);
    if (values.size() < at + 2 || values[at] != num) return {};
    // Readers differ on where members start unless the first starts at
    // First: some read each member from First on, one after the other, and
    // ignore the offsets; offsets must not go back either.
    if (values[1] != 0) return {};
    for (size_t i = 3; i < values.size(); i += 2)
        if (values[i] < values[i - 2]) return {};
    const int64_t from = first + values[at + 1];
    const int64_t to =
        values.size() >= at + 4 ? first + values[at + 3] : static_cast<int64_t>(text.size());
    if (from < first || to < from || to > static_cast<int64_t>(text.size())) return {};
    return std::string_view(text).substr(static_cast<size_t>(from), static_cast<size_t>(to - from));
}

const SealHistory::StrictRead& SealHistory::strictRead(int k, int num, const OwnEntry& entry) {
    const auto key = std::make_tuple(entry.type, entry.offset, entry.gen, num);
    auto found = strict_.find(key);
    if (found != strict_.end()) return found->second;
    StrictRead read;
    std::string& problem = read.problem;
    if (entry.type == 1) {
        const StrictObject object =
            StrictObject::read(bytes(), entry.offset, num, entry.gen, [&](int n, int g) -> int64_t {
                if (generation(k, n) != g) return -1;
                Object* length = fetch(k, n);
                return length->isInt() && length->getInt() >= 0 ? length->getInt() : -1;
            });
        problem = object.problem();
        read.revision = k;
        read.start = object.start();
        read.end = object.end();
    } else if (entry.type == 2 && entry.offset > 0 && entry.offset <= INT32_MAX) {
        const std::string_view member =
            objStmMember(k, static_cast<int>(entry.offset), entry.gen, num);
        if (member.empty()) {
            problem =
                "not in object stream " + std::to_string(entry.offset) +
                      " where its entry says, the same for every reader";
        } else {
            const StrictObject object =
                StrictObject::readValue(member, 0, static_cast<int64_t>(member.size()));
            problem = object.problem();
        }
    }
    return strict_.emplace(key, std::move(read)).first->second;
}

std::string SealHistory::objectProblem(int k, int num) {
    // The entry of the newest section up to revision k that lists it: where
    // the file says the object is, before any reader went looking for it.
    for (int j = k; j >= 0; --j) {
        const auto& own = ownEntries(j);
        auto found = own.find(num);
        if (found == own.end()) continue;
        if (found->second.type != 1 && found->second.type != 2) return {};
        return strictProblem(k, num, found->second);
    }
    return {};
}

const std::vector<std::string>& SealHistory::revisionProblems(int j) {
    static const std::vector<std::string> kNone;
    Revision* r = revision(j);
    if (!r || j == 0) return kNone;
    if (!r->judged) judge(j);
    return r->problems;
}

void SealHistory::judge(int j) {
    Revision* r = revision(j);
    r->judged = true;
    std::vector<std::string>& out = r->problems;
    const std::string_view file = bytes();
    const int64_t from = revision(j - 1)->end;
    const int64_t to = r->end;
    // What the revision's bytes are made of: its objects, its sections and
    // its "startxref"; anything else between them must be blank.
    std::vector<std::pair<int64_t, int64_t>> parts;
    parts.emplace_back(r->marker, r->end);
    if (r->section < from || r->section >= r->marker) {
        out.push_back("its cross-reference section lies outside its own bytes");
        return;
    }
    XRef* one = ownSection(j);
    if (!one) {
        out.push_back("its cross-reference section cannot be read");
        return;
    }
    Object* trailer = one->getTrailerDict();
    Object* prev = trailer->dictGetNF("Prev");
    if (!prev->isNum())
        out.push_back("its cross-reference section does not link to the revision before it");
    else if (prev->getNum() != static_cast<double>(revision(j - 1)->section))
        out.push_back("its cross-reference section links past the revision before it");
    // The section's own bytes.
    auto streamSection = [&](int64_t at, const char* what) {
        int num = 0, gen = 0;
        if (!headerAt(file, at, &num, &gen)) {
            out.push_back(std::string(what) + " cannot be read");
            return;
        }
        const StrictObject object =
            StrictObject::read(file, at, num, gen, [&](int n, int g) -> int64_t {
                if (generation(j, n) != g) return -1;
                Object* length = fetch(j, n);
                return length->isInt() ? length->getInt() : -1;
            });
        if (!object.ok())
            out.push_back(std::string(what) + ": " + object.problem());
        else
            parts.emplace_back(object.start(), object.end());
    };
    if (file.substr(static_cast<size_t>(r->section), 4) == "xref") {
        int64_t end = r->section;
        bool shifted = false;
        const std::string problem = strictTable(file, r->section, to, &end, &shifted);
        if (!problem.empty())
            out.push_back("its cross-reference table: " + problem);
        else
            parts.emplace_back(r->section, end);
        if (shifted)
            out.push_back(
                "its cross-reference table numbers from 1 a row that readers take for object 0");
        Object* stm = trailer->dictGetNF("XRefStm");
        if (stm->isInt()) {
            if (stm->getInt() < from || stm->getInt() >= to)
                out.push_back("its cross-reference stream lies outside its own bytes");
            else
                streamSection(stm->getInt(), "its cross-reference stream");
        }
    } else {
        streamSection(r->section, "its cross-reference stream");
    }
    // The objects its section lists.
    for (const auto& [num, entry] : ownEntries(j)) {
        if (entry.type != 1 && entry.type != 2) continue;
        if (entry.type == 1 && entry.offset >= to) {
            out.push_back("object " + std::to_string(num) + " lies past its end");
            continue;
        }
        const StrictRead& read = strictRead(j, num, entry);
        if (!read.problem.empty()) {
            out.push_back("object " + std::to_string(num) + ": " + read.problem);
            continue;
        }
        // Read with this revision's stream lengths already: where it lies
        // is known.
        if (entry.type == 1 && entry.offset >= from && read.revision == j) {
            parts.emplace_back(read.start, read.end);
        } else if (entry.type == 1 && entry.offset >= from) {
            const StrictObject object = StrictObject::read(
                file, entry.offset, num, entry.gen, [&](int n, int g) -> int64_t {
                    if (generation(j, n) != g) return -1;
                    Object* length = fetch(j, n);
                    return length->isInt() ? length->getInt() : -1;
                });
            parts.emplace_back(object.start(), object.end());
        }
    }
    // Every object header in the update must start an object its section
    // lists there: a reader that rebuilds the file from its bytes takes the
    // last header of a number, wherever it stands (inside stream data too).
    std::unordered_set<int64_t> listed;
    for (const auto& [num, entry] : ownEntries(j))
        if (entry.type == 1) listed.insert(entry.offset);
    listed.insert(r->section);
    if (Object* stm = trailer->dictGetNF("XRefStm"); stm->isInt()) listed.insert(stm->getInt());
    for (int64_t header : headersIn(file, from, to)) {
        if (listed.count(header)) continue;
        out.push_back("an object header at offset " + std::to_string(header) +
                      " that its section does not list (readers that rebuild the file read it)");
        break;
    }
    std::sort(parts.begin(), parts.end());
    int64_t at = from;
    for (const auto& [start, end] : parts) {
        int64_t stray = -1;
        if (start > at && !FileRevisions::onlyBlank(file, at, start, &stray)) {
            out.push_back("bytes at offset " + std::to_string(stray) +
                          " belong to no object or section");
            return;
        }
        at = std::max(at, end);
    }
    int64_t stray = -1;
    if (at < to && !FileRevisions::onlyBlank(file, at, to, &stray))
        out.push_back("bytes at offset " + std::to_string(stray) +
                      " belong to no object or section");
}

const std::vector<std::string>& SealHistory::tailProblems() {
    if (tailJudged_ || revisions_.empty()) return tailProblems_;
    tailJudged_ = true;
    const std::string_view file = bytes();
    int64_t stray = -1;
    if (!FileRevisions::onlyBlank(file, revisions_.back()->end, static_cast<int64_t>(file.size()),
                                  &stray))
        tailProblems_.push_back("bytes at offset " + std::to_string(stray) +
                                " after the last revision belong to no object or section");
    // Readers look for the last "startxref" near the end of the file only.
    constexpr int64_t kStartXRefWindow = 1024;
    if (static_cast<int64_t>(file.size()) - revisions_.back()->marker > kStartXRefWindow)
        tailProblems_.push_back(
            "the file goes on " +
            std::to_string(static_cast<int64_t>(file.size()) - revisions_.back()->end) +
            " bytes after its last revision, past where readers look for its end");
    if (revisions_.size() > 1 && claimsLinearized(file))
        tailProblems_.push_back(
            "the file's first object says the file is linearized as it now stands, so readers "
            "start from the section after it, not from the last revision");
    XRef* opened = document_->getXRef();
    if (opened->getStartXRefOffset() != revisions_.back()->section)
        tailProblems_.push_back(
            "the last cross-reference section is not the one a reader starts from");
    return tailProblems_;
}

}  // namespace quillon

namespace quillon {

std::vector<std::string> SealHistory::danglingSince(int k) {
    std::vector<std::string> out;
    const int top = newest();
    if (k < 0 || k >= top) return out;
    auto missing = [&](int rev, int target, int gen) { return generation(rev, target) != gen; };
    auto say = [&](const std::string& holder, int target) {
        out.push_back(holder + " refers to object " + std::to_string(target) +
                      ", which the file does not hold (readers rebuild the file to look for it)");
    };
    std::unordered_set<int> holders;
    for (int j = k + 1; j <= top; ++j)
        for (const auto& [num, entry] : ownEntries(j))
            if (entry.type == 1 || entry.type == 2) holders.insert(num);
    std::vector<int> sorted(holders.begin(), holders.end());
    std::sort(sorted.begin(), sorted.end());
    for (int num : sorted) {
        if (!inUse(top, num)) continue;
        // What the newest revision's object names that it does not hold is
        // the same for every seal asked about: found once per object.
        auto dangling = danglingAtTop_.find(num);
        if (dangling == danglingAtTop_.end()) {
            std::vector<std::pair<int, int>> found;
            for (const auto& [target, gen] : writtenReferences(top, num))
                if (missing(top, target, gen)) found.emplace_back(target, gen);
            dangling = danglingAtTop_.emplace(num, std::move(found)).first;
        }
        if (dangling->second.empty()) continue;
        const auto& before = writtenReferences(k, num);
        for (const auto& [target, gen] : dangling->second) {
            const bool already = std::binary_search(before.begin(), before.end(),
                                                    std::make_pair(target, gen)) &&
                                 missing(k, target, gen);
            if (!already) say("object " + std::to_string(num), target);
        }
    }
    XRef* xref = revisionXRef(top);
    Object* trailer = xref ? xref->getTrailerDict() : nullptr;
    if (trailer && trailer->isDict()) {
        for (const char* key : {"Root", "Info"}) {
            Object* ref = trailer->dictGetNF(key);
            if (ref->isRef() && missing(top, ref->getRefNum(), ref->getRefGen()) &&
                !missing(k, ref->getRefNum(), ref->getRefGen()))
                say(std::string("the trailer's ") + key, ref->getRefNum());
        }
    }
    return out;
}

const std::vector<std::string>& SealHistory::laterDefinitions() {
    std::vector<std::string>& out = later_;
    if (laterRead_) return out;
    laterRead_ = true;
    const int top = newest();
    if (top < 0) return out;
    const std::string_view file = bytes();
    // Where the newest revision reads num from: its header, or the header
    // of the object stream holding it.
    auto placeOf = [&](int num) -> int64_t {
        const XRefEntry* e = entryOf(top, num);
        if (!e || e->offset < 0) return -1;
        if (e->type == 1) return e->offset;
        if (e->type != 2 || e->offset > INT32_MAX) return -1;
        const XRefEntry* s = entryOf(top, static_cast<int>(e->offset));
        return s && s->type == 1 ? s->offset : -1;
    };
    std::unordered_set<int> said;
    // The whole file: no revision's bytes are out of reach of an edit in
    // place, the ones before the seal included.
    for (int64_t header : headersIn(file, 0, static_cast<int64_t>(file.size()))) {
        int num = 0, gen = 0;
        if (!headerAt(file, header, &num, &gen) || !inUse(top, num)) continue;
        const int64_t place = placeOf(num);
        if (place < 0 || header <= place || !said.insert(num).second) continue;
        out.push_back("object " + std::to_string(num) + " is written again at offset " +
                      std::to_string(header) +
                      ", after the definition readers use (readers that rebuild the file read "
                      "that one)");
    }
    return out;
}

int SealHistory::shownPageCount(int k) {
    const std::vector<int>& pages = pageList(k);
    Revision* r = revision(k);
    if (!r || r->treeNodes.empty()) return 0;
    Object* root = fetch(k, r->treeNodes.front());
    if (!root->isDict()) return 0;
    Object* count = resolve(k, root->dictGetNF("Count"));
    const auto held = static_cast<int>(pages.size());
    if (!count->isNum()) return root->dictGetNF("Type")->isNameNamed("Page") ? std::min(held, 1) : 0;
    const double value = count->getNum();
    if (!(value > 0)) return 0;
    return value >= held ? held : static_cast<int>(value);
}

}  // namespace quillon
