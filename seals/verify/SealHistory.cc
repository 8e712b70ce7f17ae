#include "seals/verify/SealHistory.h"

#include <algorithm>
#include <charconv>
#include <cstring>
#include <string_view>

#include "core/base/GString.h"
#include "core/crypto/Sha1.h"
#include "core/pdf/MemStream.h"
#include "core/pdf/Stream.h"
#include "core/pdf/VirtualMemStream.h"
#include "core/pdf/XRef.h"
#include "document/Annot.h"
#include "document/PDFDoc.h"
#include "seals/TSignature.h"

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

// Links that lead back up or sideways, not into what draws: the page tree's
// Parent, a page's annotations (compared one by one), an annotation's page,
// parent, popup, actions and destinations, the parts of a straddle seal.
bool isLinkKey(const char* key) {
    static constexpr const char* kLinks[] = {"Parent", "P",  "Annots", "Popup", "IRT",
                                             "A",      "AA", "Dest",   "B",     "ChildList"};
    for (const char* link : kLinks)
        if (std::strcmp(key, link) == 0) return true;
    return false;
}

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

bool sameNoCase(std::string_view a, std::string_view b) {
    auto lower = [](char c) { return c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c; };
    if (a.size() != b.size()) return false;
    for (size_t i = 0; i < a.size(); ++i)
        if (lower(a[i]) != lower(b[i])) return false;
    return true;
}

// A revision's bytes: a window on the document's own buffer (which the
// history holds) that, like the document's stream, reads a window of its own
// made without a length up to its end.
class RevisionBytes final : public MemStream {
  public:
    RevisionBytes(const unsigned char* buffer, int64_t start, int64_t length)
        // The buffer is only ever read.
        : MemStream(const_cast<unsigned char*>(buffer), start, length, nullptr) {}
    BaseStream* makeSubStream(int64_t start, bool, int64_t length, Object* dict) override {
        return makeWholeDataSubStream(start, length, dict);
    }
};

// The refusing password prompt of a revision: it never asks anyone.
StandardAuthData* refuse(const char*) {
    return nullptr;
}

std::unique_ptr<GString> copyOf(const GString* text) {
    if (!text) return nullptr;
    return std::make_unique<GString>(text->getCString(), text->getLength(), 0);
}

// Where the update whose cross-reference section starts at offset ends: past
// the first "%%EOF" after it and one line end; the end of the data without.
int64_t updateEnd(const unsigned char* data, int64_t length, int64_t offset) {
    static constexpr std::string_view kEof = "%%EOF";
    const std::string_view text(reinterpret_cast<const char*>(data), static_cast<size_t>(length));
    const size_t at = text.find(kEof, static_cast<size_t>(std::clamp<int64_t>(offset, 0, length)));
    if (at == std::string_view::npos) return length;
    size_t end = at + kEof.size();
    if (end < text.size() && text[end] == '\r') ++end;
    if (end < text.size() && text[end] == '\n') ++end;
    return static_cast<int64_t>(end);
}

// The content tokens of a seal's picture form (see
// TSignature::RewriteSealAppearance): "q W 0 0 H 0 0 cm /Name Do Q", with or
// without the two strike lines after it. Empty for any other drawing.
std::string pictureDrawing(std::string_view content) {
    auto blank = [](char c) {
        return c == ' ' || c == '\t' || c == '\r' || c == '\n' || c == '\f' || c == '\0';
    };
    std::vector<std::string_view> tokens;
    size_t i = 0;
    while (i < content.size()) {
        while (i < content.size() && blank(content[i])) ++i;
        const size_t start = i;
        while (i < content.size() && !blank(content[i])) ++i;
        if (i > start) tokens.push_back(content.substr(start, i - start));
    }
    auto number = [](std::string_view t) {
        if (!t.empty() && t[0] == '-') t.remove_prefix(1);
        return !t.empty() && t.find_first_not_of("0123456789") == std::string_view::npos;
    };
    auto matches = [&](size_t from, std::string_view pattern) {
        // pattern: words between blanks, N standing for any integer.
        size_t t = from;
        size_t p = 0;
        while (p < pattern.size()) {
            const size_t space = pattern.find(' ', p);
            const std::string_view word =
                pattern.substr(p, space == std::string_view::npos ? pattern.size() - p : space - p);
            p = space == std::string_view::npos ? pattern.size() : space + 1;
            if (t >= tokens.size()) return false;
            if (word == "N" ? !number(tokens[t]) : tokens[t] != word) return false;
            ++t;
        }
        return true;
    };
    static constexpr std::string_view kStrike = "q N w N N m N N l S Q q N w N N m N N l S Q";
    constexpr size_t kStrikeTokens = 22;
    size_t count = tokens.size();
    if (count == 11 + kStrikeTokens && matches(11, kStrike)) count = 11;
    if (count != 11 || !matches(0, "q N 0 0 N 0 0 cm") || tokens[8].size() < 2 ||
        tokens[8][0] != '/' || tokens[9] != "Do" || tokens[10] != "Q")
        return {};
    std::string out;
    for (size_t t = 0; t < count; ++t) {
        out.append(tokens[t]);
        out += ' ';
    }
    return out;
}

}  // namespace

struct SealHistory::Revision {
    int64_t end = 0;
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
    // The page tree's root first, then the nodes above the pages and the
    // kids lists held apart, as the walk met them.
    std::vector<int> treeNodes;
};

SealHistory::SealHistory(PDFDoc* document, const GString* password)
    : document_(document), password_(copyOf(password)) {
    XRef* xref = document && document->isOk() ? document->getXRef() : nullptr;
    BaseStream* base = xref ? xref->getBaseStream() : nullptr;
    const unsigned char* data = base ? base->getStartPointer() : nullptr;
    if (!data || xref->getStartXRefOffset() < 0) return;
    base_ = Retained<BaseStream>(base);
    const int64_t length = base->getLength();
    std::vector<int64_t> sections = xref->getSectionOffsets();
    // A linearized file's first-page section lies at its start and belongs
    // to the revision its main section ends.
    Object* lin = xref->getLinearizationDict();
    if (lin && lin->isDict() && sections.size() > 1) sections.erase(sections.begin());
    // A linearized file's first revision holds two sections, and an
    // encrypted one needs its security handler: those read each revision's
    // tables whole.
    incremental_ = xref->getEncryptDict()->isNone() && !(lin && lin->isDict());
    int64_t last = 0;
    for (int64_t offset : sections) {
        const int64_t end = updateEnd(data, length, offset);
        if (end <= last) continue;
        last = end;
        auto r = std::make_unique<Revision>();
        r->end = end;
        r->section = offset;
        revisions_.push_back(std::move(r));
    }
    // Two sections in one update: that revision's table needs both.
    if (revisions_.size() != sections.size()) incremental_ = false;
}

SealHistory::~SealHistory() = default;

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
    if (k == newest() && document_->getModCount() == 0) {
        r->xref = document_->getXRef();
        return r->xref;
    }
    // An unencrypted file's tables are made oldest first, each from the one
    // before it and its own section, so fifty revisions read fifty sections
    // rather than every section before each of them again.
    if (incremental_) {
        for (int j = 0; j < k; ++j) revisionXRef(j);
        if (Revision* older = k > 0 ? revision(k - 1) : nullptr; k == 0 || older->xref) {
            auto* window = new RevisionBytes(base_->getStartPointer(), 0, r->end);
            auto xref = std::make_unique<XRef>(nullptr, window, window->getStart());
            if (xref->readOneSection(r->section)) {
                if (k > 0) xref->takeEntriesOf(*older->xref);
                r->ownXRef = std::move(xref);
                r->xref = r->ownXRef.get();
                return r->xref;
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

Object* SealHistory::fetch(int k, int num) {
    XRef* xref = revisionXRef(k);
    if (!xref || !inUse(k, num)) return Object::setNull(nullptr);
    const int top = newest();
    if (k != top && sameParse(k, num)) return fetch(top, num);
    return xref->fetch(num);
}

bool SealHistory::sameParse(int k, int num) {
    // The same bytes read the same way: an entry unchanged since revision
    // k, of a document that is not encrypted (a revision might encrypt
    // otherwise), and for a stream a length that did not change either.
    const int top = newest();
    XRef* newestXRef = revisionXRef(top);
    const Object* encrypt = newestXRef ? newestXRef->getEncryptDict() : nullptr;
    if (!newestXRef || (encrypt && encrypt->isDict()) || entrySince(num) > k) return false;
    const XRefEntry* e = newestXRef->findEntry(num);
    if (e && e->type == 2 && e->offset <= INT32_MAX && !sameParse(k, static_cast<int>(e->offset)))
        return false;
    Object* obj = newestXRef->fetch(num);
    if (!obj->isStream()) return true;
    Object* length = obj->streamGetDict()->dictGetNF("Length");
    return !length->isRef() || entrySince(length->getRefNum()) <= k;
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
    auto isSeal = [&](int k) {
        Object* dict = fetch(k, num);
        if (!dict->isDict()) return false;
        Object* subtype = dict->dictGetNF("Subtype");
        const char* name = subtype->isName() ? subtype->getName() : nullptr;
        return name && sameNoCase(name, kSealAnnotSubtype);
    };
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
        case objRef:
            return numberSince(value->getRefNum(), depth + 1, tainted);
        case objArray:
            for (int i = 0; i < value->arrayLength() && since < top; ++i)
                since = std::max(since, reachSince(value->arrayGetNF(i), depth + 1, tainted));
            return since;
        case objDict:
            for (int i = 0; i < value->dictLength() && since < top; ++i) {
                const char* key = value->dictGetKey(i);
                if (!key || isLinkKey(key)) continue;
                since = std::max(since, reachSince(value->dictGetValNF(i), depth + 1, tainted));
            }
            return since;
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
    int since = unchangedSince(num);
    if (page->isDict()) since = std::max(since, reachSince(page->dictGetNF("Annots"), 0, &tainted));
    // What it inherits: every node up the chain as it stands, and what the
    // inherited entries name.
    std::unordered_set<int> seen{num};
    for (Object* node = page; node->isDict() && since < top;) {
        Object* parent = node->dictGetNF("Parent");
        if (!parent->isRef() || !seen.insert(parent->getRefNum()).second ||
            seen.size() > kMaxTreeDepth) {
            if (parent->isRef()) since = top;
            break;
        }
        since = std::max(since, entrySince(parent->getRefNum()));
        node = fetch(top, parent->getRefNum());
        for (const char* key : {"MediaBox", "CropBox", "Rotate", "Resources"})
            if (node->isDict())
                since = std::max(since, reachSince(node->dictGetNF(key), 0, &tainted));
    }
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
            // A picture form rewritten with strike lines loses its filter.
            const bool picture =
                stream && pictureForms && dict->dictGetNF("Subtype")->isNameNamed("Form");
            std::vector<std::pair<std::string, Object*>> entries;
            for (int i = 0; dict->isDict() && i < dict->dictLength(); ++i) {
                const char* key = dict->dictGetKey(i);
                if (!key || isLinkKey(key)) continue;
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
                    content.size() <= kMaxPictureFormBytes ? pictureDrawing(content) : "";
                if (!drawing.empty()) {
                    d.add("picture");
                    d.addSized(drawing);
                    break;
                }
            }
            d.add(dataDigest(k, value));
            break;
        }
        case objRef:
            d.add("R");
            d.add(objectDigest(k, value->getRefNum(), pictureForms, depth + 1, tainted));
            break;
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
        r->pages = pageList(top);
        return r->pages;
    }
    XRef* xref = revisionXRef(k);
    Object* trailer = xref ? xref->getTrailerDict() : nullptr;
    if (!trailer || !trailer->isDict()) return r->pages;
    Object* rootRef = trailer->dictGetNF("Root");
    Object* root = rootRef->isRef() ? fetch(k, rootRef->getRefNum()) : rootRef;
    Object* pagesRef = root->isDict() ? root->dictGetNF("Pages") : Object::setNull(nullptr);
    if (!pagesRef->isRef()) return r->pages;
    r->treeNodes.push_back(pagesRef->getRefNum());
    std::unordered_set<int> seen;
    size_t nodes = 0;
    // Depth first, kids in order; each node by its number.
    auto walk = [&](auto& self, int num, int depth) -> void {
        if (depth > kMaxTreeDepth || ++nodes > kMaxTreeNodes || !seen.insert(num).second) return;
        // What did not change is read from the newest revision, which the
        // walks of every revision share.
        auto read = [&](int n) { return fetch(k != top && sameEntry(n, k, top) ? top : k, n); };
        Object* node = read(num);
        if (!node->isDict()) return;
        Object* kids = node->dictGetNF("Kids");
        if (kids->isRef()) {
            r->treeNodes.push_back(kids->getRefNum());
            kids = read(kids->getRefNum());
        }
        if (!kids->isArray() || node->dictGetNF("Type")->isNameNamed("Page")) {
            r->pages.push_back(num);
            return;
        }
        r->treeNodes.push_back(num);
        for (int i = 0; i < kids->arrayLength(); ++i) {
            Object* kid = kids->arrayGetNF(i);
            if (kid->isRef()) self(self, kid->getRefNum(), depth + 1);
        }
    };
    walk(walk, pagesRef->getRefNum(), 0);
    return r->pages;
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
    Object* root = rootRef->isRef() ? fetch(k, rootRef->getRefNum()) : rootRef;
    Object* pagesRef = root->isDict() ? root->dictGetNF("Pages") : Object::setNull(nullptr);
    if (!pagesRef->isRef() || pagesRef->getRefNum() != newestRevision->treeNodes.front())
        return false;
    for (int node : newestRevision->treeNodes)
        if (entrySince(node) > k) return false;
    for (int page : newestRevision->pages) {
        if (entrySince(page) <= k) continue;
        Object* node = fetch(k, page);
        if (!node->isDict()) return false;
        Object* kids = node->dictGetNF("Kids");
        if (kids->isRef()) kids = fetch(k, kids->getRefNum());
        if (kids->isArray() && !node->dictGetNF("Type")->isNameNamed("Page")) return false;
    }
    return true;
}

Object* SealHistory::pageAttribute(int k, int num, const char* key, bool inherited) {
    Object* node = fetch(k, num);
    std::unordered_set<int> seen{num};
    for (int depth = 0; node->isDict() && depth <= kMaxTreeDepth; ++depth) {
        Object* value = node->dictGetNF(key);
        if (!value->isNull() && !value->isNone()) return value;
        if (!inherited) break;
        Object* parent = node->dictGetNF("Parent");
        if (!parent->isRef() || !seen.insert(parent->getRefNum()).second) break;
        node = fetch(k, parent->getRefNum());
    }
    return Object::setNull(nullptr);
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

}  // namespace quillon
