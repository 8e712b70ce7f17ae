// The changes the seal code itself makes to a placed seal, and how each is
// told from tampering:
//   - Signing afterwards (TSignature::DigitalSign): the signature streams
//     certSignMsg, certContext and certSignMsg6 appear where the sealing
//     revision had none of them, and the record's text differs in its
//     bCertSign line alone, 0 before and 1 after. Everything else of the
//     seal is as it was.
//   - The record's second digest added on reading (TSignature::ReadSealInfo):
//     the record differs in its strMd6 line alone, empty before, and the new
//     text is the version 6 fingerprint of the sealing revision's document
//     (taken with TSignature::Fingerprint on that revision, opened read-only).
//   - Strike lines (TSignature::RewriteSealAppearance): the picture form is
//     drawn anew, without its filter, as "q W 0 0 H 0 0 cm /Name Do Q" with
//     or without the two strike lines after it, and the record's bEffect
//     line changes. A form that draws the same picture that way reads the
//     same with or without strike lines, so marking is never itself a
//     change; it is reported only through whatever else changed.
//   - A recorded move (TSignature::MoveSeal): the annotation's QuillonMoves
//     array keeps the entries it had and gains entries [old new time] whose
//     old rectangle is the sealing revision's (or the previous entry's new
//     one) and whose last new rectangle is the seal's rectangle now. A moved
//     seal that was signed is signed again, so its signature streams may
//     differ; whether the new signature holds is the signature check's to
//     say.

#include "seals/verify/SealIntegrityCheck.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <map>
#include <memory>
#include <set>
#include <string>
#include <unordered_map>
#include <unordered_set>
#include <vector>

#include "core/base/GString.h"
#include "core/crypto/Base64.h"
#include "core/pdf/Object.h"
#include "core/pdf/Stream.h"
#include "core/pdf/XRef.h"
#include "document/Annot.h"
#include "document/PDFDoc.h"
#include "seals/SealDrawing.h"
#include "seals/SealInfo.h"
#include "seals/TSignature.h"
#include "seals/verify/ActionWeight.h"
#include "seals/verify/PageInk.h"

namespace quillon {

namespace {

constexpr const char* kSignatureKeys[] = {"certSignMsg", "certContext", "certSignMsg6"};
constexpr const char* kMovesKey = "QuillonMoves";
// Rectangles are written as reals; a move is taken to end where the seal is
// when they agree this closely.
constexpr double kRectTolerance = 0.01;
// Appearance forms nested deeper than this are not looked into for pictures.
constexpr int kMaxFormDepth = 16;
// A seal's own objects counted for their bytes: a seal has a few dozen.
constexpr size_t kMaxSealObjects = 4096;
// Name trees (scripts, embedded files) are read up to this many names and
// this depth; what lies beyond counts as one more entry that changed.
constexpr size_t kMaxNames = 100'000;
constexpr int kMaxNameDepth = 32;

using Weight = SealFinding::Weight;

struct Resource {
    const char* key;
    const char* label;
};
constexpr Resource kResources[] = {
    {"Font", "font"},
    {"XObject", "XObject"},
    {"ExtGState", "graphics state"},
    {"ColorSpace", "colour space"},
    {"Pattern", "pattern"},
    {"Shading", "shading"},
    {"Properties", "property list"},
};

struct PageAttribute {
    const char* key;
    const char* label;
    bool inherited;
};
constexpr PageAttribute kPageAttributes[] = {
    {"MediaBox", "media box", true},  {"CropBox", "crop box", true},
    {"BleedBox", "bleed box", false}, {"TrimBox", "trim box", false},
    {"ArtBox", "art box", false},     {"Rotate", "rotation", true},
    {"UserUnit", "user unit", false}, {"Group", "transparency group", false},
};

bool sameNoCase(const std::string& a, const std::string& b) {
    auto lower = [](char c) { return c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c; };
    if (a.size() != b.size()) return false;
    for (size_t i = 0; i < a.size(); ++i)
        if (lower(a[i]) != lower(b[i])) return false;
    return true;
}

bool isSealDict(Object* dict) {
    return DrawnRoleOf(dict) == DrawnRole::kSeal;
}

IntegrityVerdict verdict(SealIntegrity state, std::vector<std::string> reasons = {}) {
    IntegrityVerdict v;
    v.state = state;
    v.reasons = std::move(reasons);
    return v;
}

// A seal's record as one revision holds it: the parsed record, the lines of
// its text by name, and the numbers of its Info dictionary and BaseInfo
// stream (0 when direct).
struct StoredRecord {
    bool readable = false;
    SealInfo info;
    std::map<std::string, std::string> lines;
    double proVersion = 0;
    int infoNum = 0;
    int baseNum = 0;
};

bool sameRect(const double* a, const double* b) {
    for (int i = 0; i < 4; ++i)
        if (std::fabs(a[i] - b[i]) > kRectTolerance) return false;
    return true;
}

std::string streamText(Object* stream, size_t limit, bool* tooLong) {
    std::string text;
    *tooLong = false;
    Stream* s = stream && stream->isStream() ? stream->getStream() : nullptr;
    if (!s) return text;
    s->reset();
    for (int c; (c = s->getChar()) != -1;) {
        if (c == '\r' || c == '\n') continue;
        if (text.size() >= limit) {
            *tooLong = true;
            break;
        }
        text.push_back(static_cast<char>(c));
    }
    s->reset();
    return text;
}

class Checker {
  public:
    Checker(SealHistory& history, const std::function<std::string(int)>& nameOf)
        : h_(history), top_(history.newest()), nameOf_(nameOf) {}

    IntegrityVerdict sealVerdict(int num);
    // The state of sealVerdict, without copying a verdict already known.
    SealIntegrity sealState(int num) {
        const IntegrityVerdict* known = h_.knownVerdict(num);
        return known ? known->state : sealVerdict(num).state;
    }
    // The check of a seal the newest revision no longer holds, placed in
    // revision sealing: what it protected, without the seal itself.
    IntegrityVerdict removedVerdict(int num, int sealing) {
        removedSealing_ = sealing;
        return computeVerdict(num);
    }
    // Whether the seal's record in revision k protected the document.
    bool placedProtecting(int k, int num) {
        const StoredRecord& r = readRecord(k, num);
        return r.readable && r.info.bProtectDoc != 0 && r.info.doffSign == 0;
    }

  private:
    IntegrityVerdict computeVerdict(int num);
    void add(Weight weight, std::string text, int page = 0, int object = 0) {
        for (const SealFinding& f : findings_)
            if (f.text == text) return;
        SealFinding f;
        f.weight = weight;
        f.text = std::move(text);
        f.page = page;
        f.object = object;
        findings_.push_back(std::move(f));
    }
    Object* resolve(int k, Object* value) { return h_.resolve(k, value); }
    std::string sealName(int num);
    // A seal's record as revision k holds it, read once per checker (the
    // verdict and the comparison of the seal both read it).
    const StoredRecord& readRecord(int k, int num);
    StoredRecord parseRecord(int k, int num);
    // The pages of `pages` (revision k's list) that a record protects.
    std::vector<int> protectedOf(int k, const SealInfo& record, const std::vector<int>& pages);
    bool sameValue(int k, Object* a, Object* b);
    // Whether value va of revision a and vb of revision b digest alike
    // without digesting them: the newest revision's own value, everything
    // it names unchanged since a (a seal's appearances and drawing digests
    // are decoded otherwise, once for every seal checked).
    bool keptAlike(int a, int b, Object* va, Object* vb);
    bool sameDigest(int a, int b, Object* va, Object* vb, bool pictureForms = false) {
        return keptAlike(a, b, va, vb) ||
               h_.digest(a, va, pictureForms) == h_.digest(b, vb, pictureForms);
    }
    // Whether everything a value of the newest revision names is unchanged
    // since revision k.
    bool sharedUnchanged(int k, Object* value, int depth);
    // A page's attribute as a reader takes it: its own, else inherited down
    // the tree; a crop box defaults to the media box and a rotation to 0.
    Object* effective(int k, int num, const PageAttribute& a, bool byParent);
    bool sameAttribute(int k, int num, const PageAttribute& a, bool byParent);
    void compareCatalog(int k);
    void compareBehaviour(int k, const std::vector<int>& protectedPages);
    void comparePage(int k, int num, int self, int pageNumber);
    void compareContents(int k, Object* pageK, Object* pageTop, int pageNumber);
    void compareResources(int k, int num, int pageNumber);
    void compareAnnots(int k, Object* pageK, Object* pageTop, int self, int num, int pageNumber);
    // The frozen objects of seal num, revision a against revision b.
    void compareSeal(int a, int b, int num, std::vector<std::string>* reasons);
    bool movesAccount(int a, int b, Object* dictA, Object* dictB, const double* rectA,
                      const double* rectB);
    // Whether annotation num draws in the newest revision what it drew as a
    // seal in revision k (strike lines aside), whatever its subtype now.
    bool leftDrawingAlike(int k, int num);
    // The digests of the images a value draws; with since >= 0, an image
    // unchanged since that revision is named by its number instead, which
    // needs no decoding and matches only the same unchanged image.
    void collectImages(int k, Object* value, int depth, std::vector<std::string>* out,
                       int since = -1);
    // Objects of the seal that read only by repair.
    void checkSealBytes(int k, int num);
    // Whether a page of the newest revision's tree lists the seal (or a part
    // of it) by a reference that names it for a reader.
    bool listedOnAPage(int num);
    // The actions of a page the seal does not protect and of its
    // annotations, each handed to put with a name for people ("page 3:
    // additional action (O)", "page 3: annotation (object 61) action").
    template <typename Put>
    void outsidePage(int r, int page, int number, const Put& put);
    // The leaves of a name tree: name and value.
    void nameTree(int k, Object* node, int depth, std::vector<std::pair<std::string, Object*>>* out,
                  std::unordered_set<int>* seen);

    SealHistory& h_;
    const int top_;
    const std::function<std::string(int)>& nameOf_;
    std::vector<SealFinding> findings_;
    std::vector<std::pair<int, int>> coveredBy_;
    int self_ = 0;
    // The sealing revision of a seal taken off its page since; -1 for a seal
    // the newest revision holds.
    int removedSealing_ = -1;
    std::map<std::pair<int, int>, StoredRecord> records_;
};

std::string Checker::sealName(int num) {
    if (nameOf_) {
        const std::string name = nameOf_(num);
        if (!name.empty()) return name;
    }
    const StoredRecord& r = readRecord(top_, num);
    return r.readable ? "seal #" + std::to_string(r.info.sealIndex) : "seal";
}

const StoredRecord& Checker::readRecord(int k, int num) {
    auto at = records_.find({k, num});
    if (at == records_.end())
        at = records_.emplace(std::make_pair(k, num), parseRecord(k, num)).first;
    return at->second;
}

StoredRecord Checker::parseRecord(int k, int num) {
    StoredRecord r;
    Object* dict = h_.fetch(k, num);
    if (!dict->isDict()) return r;
    Object* infoValue = dict->dictGetNF("Info");
    if (infoValue->isRef()) r.infoNum = infoValue->getRefNum();
    Object* info = resolve(k, infoValue);
    if (!info->isDict()) return r;
    Object* pro = resolve(k, info->dictGetNF("proVersion"));
    if (pro->isNum()) r.proVersion = pro->getNum();
    Object* baseValue = info->dictGetNF("BaseInfo");
    if (baseValue->isRef()) r.baseNum = baseValue->getRefNum();
    Object* base = resolve(k, baseValue);
    bool tooLong = false;
    const std::string text = streamText(base, SealInfo::kMaxBaseInfo, &tooLong);
    if (tooLong || text.empty() || !r.info.ParseBaseInfo(text)) return r;
    r.info.ApplyProVersion(std::isfinite(r.proVersion) && std::fabs(r.proVersion) < 1e6
                               ? static_cast<std::int32_t>(r.proVersion)
                               : 0);
    const std::string decoded = DecodeBase64(text, sealRecordAlphabet);
    size_t pos = 0;
    while (pos < decoded.size()) {
        size_t end = decoded.find('\r', pos);
        if (end == std::string::npos) end = decoded.size();
        const std::string line = decoded.substr(pos, end - pos);
        const size_t eq = line.find('=');
        if (eq != std::string::npos) r.lines[line.substr(0, eq)] = line.substr(eq + 1);
        pos = end + 2;
    }
    r.readable = true;
    return r;
}

// Whether two values hold the same numbers, strings and names, in arrays
// alike: such values digest alike whatever revision holds them, so a page's
// boxes and names are compared without digesting them. Dictionaries (read
// by their role) and references are left to the digest.
bool plainAlike(Object* a, Object* b, int depth) {
    if (a->getType() != b->getType() || depth > kMaxFormDepth) return false;
    switch (a->getType()) {
        case objNull:
            return true;
        case objBool:
            return a->getBool() == b->getBool();
        case objInt:
        case objReal:
            return a->getNum() == b->getNum();
        case objName:
            return std::strcmp(a->getName(), b->getName()) == 0;
        case objString: {
            const GString* x = a->getString();
            const GString* y = b->getString();
            if (!x || !y) return !x && !y;
            return x->getLength() == y->getLength() &&
                   std::memcmp(x->getCString(), y->getCString(),
                               static_cast<size_t>(x->getLength())) == 0;
        }
        case objArray:
            if (a->arrayLength() != b->arrayLength()) return false;
            for (int i = 0; i < a->arrayLength(); ++i)
                if (!plainAlike(a->arrayGetNF(i), b->arrayGetNF(i), depth + 1)) return false;
            return true;
        default:
            return false;
    }
}

bool Checker::sameValue(int k, Object* a, Object* b) {
    if (plainAlike(a, b, 0)) return true;
    if (a->isRef() && b->isRef() && a->getRefNum() == b->getRefNum() &&
        h_.unchangedSince(a->getRefNum()) <= k && h_.refResolves(k, a) == h_.refResolves(top_, b))
        return true;
    return h_.digest(k, a) == h_.digest(top_, b);
}

bool Checker::keptAlike(int a, int b, Object* va, Object* vb) {
    if (b != top_) return false;
    // The same reference to an object unchanged since a: the digest of
    // revision a is the newest one's (see SealHistory::digest).
    if (va->isRef() && vb->isRef() && va->getRefNum() == vb->getRefNum() &&
        h_.unchangedSince(va->getRefNum()) <= a && h_.refResolves(a, va) == h_.refResolves(b, vb))
        return true;
    // One value read once for both (its holder is unchanged since a) whose
    // references all are; a widget inside it would draw its fields instead
    // in a revision that asks for appearances.
    return va == vb && h_.needAppearances(a) == h_.needAppearances(b) && sharedUnchanged(a, va, 0);
}

bool Checker::sharedUnchanged(int k, Object* value, int depth) {
    if (depth > kMaxFormDepth) return false;
    switch (value->getType()) {
        case objRef:
            return h_.unchangedSince(value->getRefNum()) <= k;
        case objArray:
            for (int i = 0; i < value->arrayLength(); ++i)
                if (!sharedUnchanged(k, value->arrayGetNF(i), depth + 1)) return false;
            return true;
        case objDict:
            for (int i = 0; i < value->dictLength(); ++i)
                if (!sharedUnchanged(k, value->dictGetValNF(i), depth + 1)) return false;
            return true;
        case objStream:
            return false;
        default:
            return true;
    }
}

Object* Checker::effective(int k, int num, const PageAttribute& a, bool byParent) {
    auto look = [&](const char* key) {
        if (!a.inherited) return h_.pageAttribute(k, num, key, false);
        return byParent ? h_.pageAttributeByParent(k, num, key)
                        : h_.pageAttribute(k, num, key, true);
    };
    Object* value = look(a.key);
    if (value->isNull() && std::strcmp(a.key, "CropBox") == 0) value = look("MediaBox");
    return value;
}

bool Checker::sameAttribute(int k, int num, const PageAttribute& a, bool byParent) {
    Object* inK = effective(k, num, a, byParent);
    Object* inTop = effective(top_, num, a, byParent);
    // A page without a rotation is upright.
    auto rotation = [](Object* v) { return v->isNull() ? 0.0 : v->isNum() ? v->getNum() : -1.0; };
    if (std::strcmp(a.key, "Rotate") == 0 && (inK->isNull() || inTop->isNull()))
        return rotation(inK) == rotation(inTop) && !inK->isRef() && !inTop->isRef();
    if (inK->isNull() || inTop->isNull()) return inK->isNull() == inTop->isNull();
    if (inK == inTop && sharedUnchanged(k, inTop, 0)) return true;
    return sameValue(k, inK, inTop);
}

void Checker::compareCatalog(int k) {
    auto root = [&](int r) {
        XRef* xref = h_.revisionXRef(r);
        Object* trailer = xref ? xref->getTrailerDict() : nullptr;
        return trailer && trailer->isDict() ? resolve(r, trailer->dictGetNF("Root"))
                                            : Object::setNull(nullptr);
    };
    Object* rootK = root(k);
    Object* rootTop = root(top_);
    if (!rootK->isDict() || !rootTop->isDict()) {
        add(Weight::kChange, "document: catalog");
        return;
    }
    // What is drawn of optional content and of form fields; the field list
    // itself follows the widgets, which the pages' annotations hold.
    Object* ocK = rootK->dictGetNF("OCProperties");
    Object* ocTop = rootTop->dictGetNF("OCProperties");
    if (!sameValue(k, ocK, ocTop))
        add(Weight::kChange, "document: optional content", 0,
            ocTop->isRef() ? ocTop->getRefNum() : rootTop->getObjNum());
    Object* formK = rootK->dictGetNF("AcroForm");
    Object* formTop = rootTop->dictGetNF("AcroForm");
    if (formK->isRef() && formTop->isRef() && formK->getRefNum() == formTop->getRefNum() &&
        h_.unchangedSince(formK->getRefNum()) <= k && h_.refResolves(k, formK) &&
        h_.refResolves(top_, formTop))
        return;
    Object* a = resolve(k, formK);
    Object* b = resolve(top_, formTop);
    std::set<std::string> keys;
    for (Object* d : {a, b})
        for (int i = 0; d->isDict() && i < d->dictLength(); ++i)
            if (d->dictGetKey(i) && std::strcmp(d->dictGetKey(i), "Fields") != 0)
                keys.insert(d->dictGetKey(i));
    for (const std::string& key : keys) {
        Object* va = a->isDict() ? a->dictGetNF(key.c_str()) : Object::setNull(nullptr);
        Object* vb = b->isDict() ? b->dictGetNF(key.c_str()) : Object::setNull(nullptr);
        if (!sameValue(k, va, vb)) {
            add(Weight::kChange, "document: form", 0,
                formTop->isRef() ? formTop->getRefNum() : rootTop->getObjNum());
            return;
        }
    }
}

void Checker::nameTree(int k, Object* node, int depth,
                       std::vector<std::pair<std::string, Object*>>* out,
                       std::unordered_set<int>* seen) {
    if (node->isRef() && !seen->insert(node->getRefNum()).second) return;
    node = resolve(k, node);
    if (!node->isDict() || depth > kMaxNameDepth || out->size() > kMaxNames) {
        if (!node->isNull()) out->emplace_back("\x01 unread", node);
        return;
    }
    Object* names = resolve(k, node->dictGetNF("Names"));
    for (int i = 0; names->isArray() && i + 1 < names->arrayLength(); i += 2) {
        Object* key = resolve(k, names->arrayGetNF(i));
        const GString* s = key->getString();
        out->emplace_back(s ? std::string(s->getCString(), static_cast<size_t>(s->getLength()))
                            : std::string("\x01 no name"),
                          names->arrayGetNF(i + 1));
    }
    Object* kids = resolve(k, node->dictGetNF("Kids"));
    for (int i = 0; kids->isArray() && i < kids->arrayLength(); ++i)
        nameTree(k, kids->arrayGetNF(i), depth + 1, out, seen);
}

template <typename Put>
void Checker::outsidePage(int r, int page, int number, const Put& put) {
    Object* dict = h_.fetch(r, page);
    if (!dict->isDict()) return;
    const std::string prefix = "page " + std::to_string(number) + ": ";
    auto actionsOf = [&](const std::string& name, Object* holder, int object) {
        put(name + "action", holder->dictGetNF("A"), number, object);
        Object* aa = resolve(r, holder->dictGetNF("AA"));
        for (int i = 0; aa->isDict() && i < aa->dictLength(); ++i)
            put(name + "additional action (" + aa->dictGetKey(i) + ")", aa->dictGetValNF(i),
                number, object);
    };
    Object* aa = resolve(r, dict->dictGetNF("AA"));
    for (int i = 0; aa->isDict() && i < aa->dictLength(); ++i)
        put(prefix + "additional action (" + aa->dictGetKey(i) + ")", aa->dictGetValNF(i), number,
            page);
    // Annotations by object number, so one added before another does not
    // make that one's actions look new.
    Object* annots = resolve(r, dict->dictGetNF("Annots"));
    for (int i = 0; annots->isArray() && i < annots->arrayLength(); ++i) {
        Object* a = annots->arrayGetNF(i);
        Object* annot = resolve(r, a);
        if (annot->isDict())
            actionsOf(prefix + "annotation " +
                          (a->isRef() ? "(object " + std::to_string(a->getRefNum()) + ") "
                                      : std::to_string(i + 1) + " "),
                      annot, a->isRef() ? a->getRefNum() : page);
    }
}

void Checker::compareBehaviour(int k, const std::vector<int>& protectedPages) {
    // What the reader does with the document besides drawing its pages, by
    // a name for people, in revision k and now.
    struct Item {
        Object* value[2] = {nullptr, nullptr};
        int page = 0;
        int object = 0;
        bool embedded = false;
        bool portfolio = false;
        // Run from outside the protected pages (a bookmark, another page,
        // its annotations, a field): named only when it can alter them.
        bool outside = false;
    };
    std::map<std::string, Item> items;
    // Page numbers and protection looked up, not searched for: a document
    // has thousands of pages and every seal asks about each.
    const std::vector<int>& pagesTop = h_.pageList(top_);
    const std::unordered_map<int, int>& numberTop = h_.pageNumbers(top_);
    // A seal over every page (the pages protected are distinct pages of
    // revision k's list) of a list that has not changed guards every page
    // either revision lists: no set of them is needed.
    const std::vector<int>& pagesK = h_.pageList(k);
    const bool everyPage = protectedPages.size() == pagesK.size() && pagesK == pagesTop;
    std::unordered_set<int> guardedSet;
    if (!everyPage) guardedSet.insert(protectedPages.begin(), protectedPages.end());
    auto guarded = [&](int page) { return everyPage || guardedSet.count(page) != 0; };
    for (int side = 0; side < 2; ++side) {
        const int r = side == 0 ? k : top_;
        XRef* xref = h_.revisionXRef(r);
        Object* trailer = xref ? xref->getTrailerDict() : nullptr;
        Object* root = trailer && trailer->isDict() ? resolve(r, trailer->dictGetNF("Root"))
                                                    : Object::setNull(nullptr);
        if (!root->isDict()) continue;
        const int rootNum = root->getObjNum();
        auto put = [&](const std::string& name, Object* value, int page, int object) {
            if (!value || value->isNull() || value->isNone()) return;
            Item& item = items[name];
            item.value[side] = value;
            item.page = page;
            if (side == 1) item.object = value->isRef() ? value->getRefNum() : object;
        };
        auto putOutside = [&](const std::string& name, Object* value, int page, int object) {
            put(name, value, page, object);
            if (auto it = items.find(name); it != items.end()) it->second.outside = true;
        };
        auto putActions = [&](const std::string& name, Object* dict, int page, int object) {
            if (!dict->isDict()) return;
            putOutside(name + "action", dict->dictGetNF("A"), page, object);
            Object* more = resolve(r, dict->dictGetNF("AA"));
            for (int i = 0; more->isDict() && i < more->dictLength(); ++i)
                putOutside(name + "additional action (" + more->dictGetKey(i) + ")",
                           more->dictGetValNF(i), page, object);
        };
        put("open action", root->dictGetNF("OpenAction"), 0, rootNum);
        Object* aa = resolve(r, root->dictGetNF("AA"));
        for (int i = 0; aa->isDict() && i < aa->dictLength(); ++i)
            put(std::string("document additional action (") + aa->dictGetKey(i) + ")",
                aa->dictGetValNF(i), 0, rootNum);
        Object* collection = root->dictGetNF("Collection");
        put("portfolio", collection, 0, rootNum);
        if (auto it = items.find("portfolio"); it != items.end()) it->second.portfolio = true;
        Object* names = resolve(r, root->dictGetNF("Names"));
        if (names->isDict()) {
            for (const auto& [key, label, embedded] :
                 {std::make_tuple("JavaScript", "document script", false),
                  std::make_tuple("EmbeddedFiles", "embedded file", true)}) {
                std::vector<std::pair<std::string, Object*>> leaves;
                std::unordered_set<int> seen;
                nameTree(r, names->dictGetNF(key), 0, &leaves, &seen);
                for (const auto& [name, value] : leaves) {
                    const std::string text = std::string(label) + " \"" + name + "\"";
                    put(text, value, 0, rootNum);
                    if (auto it = items.find(text); it != items.end())
                        it->second.embedded = embedded;
                }
            }
        }
        for (int page : protectedPages) {
            const auto at = numberTop.find(page);
            const int number = at == numberTop.end() ? 0 : at->second;
            Object* dict = h_.fetch(r, page);
            Object* pageAA =
                dict->isDict() ? resolve(r, dict->dictGetNF("AA")) : Object::setNull(nullptr);
            for (int i = 0; pageAA->isDict() && i < pageAA->dictLength(); ++i)
                put("page " + std::to_string(number) + ": additional action (" +
                        pageAA->dictGetKey(i) + ")",
                    pageAA->dictGetValNF(i), number, page);
        }
        // Actions run from elsewhere that can still alter a protected page:
        // a script or a form reset run by opening another page, by a click
        // on its annotations or on a bookmark, or by a field's calculation.
        for (size_t i = 0; i < pagesTop.size() && r == top_; ++i) {
            if (guarded(pagesTop[i])) continue;
            outsidePage(r, pagesTop[i], static_cast<int>(i) + 1, putOutside);
        }
        if (r == k) {
            for (int page : pagesK) {
                if (guarded(page)) continue;
                const auto at = numberTop.find(page);
                if (at != numberTop.end()) outsidePage(r, page, at->second, putOutside);
            }
        }
        // Bookmarks depth first, as a reader lists them.
        std::unordered_set<int> seen;
        std::map<std::string, int> titles;
        Object* outlines = resolve(r, root->dictGetNF("Outlines"));
        std::vector<Object*> pending;
        if (outlines->isDict()) pending.push_back(outlines->dictGetNF("First"));
        for (size_t count = 0; !pending.empty() && count < kMaxNames; ++count) {
            Object* ref = pending.back();
            pending.pop_back();
            if (ref->isRef() && !seen.insert(ref->getRefNum()).second) continue;
            Object* item = resolve(r, ref);
            if (!item->isDict()) continue;
            const GString* t = resolve(r, item->dictGetNF("Title"))->getString();
            std::string title =
                t ? std::string(t->getCString(), static_cast<size_t>(t->getLength())) : "";
            if (const int n = titles[title]++; n > 0) title += " (" + std::to_string(n + 1) + ")";
            putActions("bookmark \"" + title + "\": ", item, 0,
                       ref->isRef() ? ref->getRefNum() : rootNum);
            pending.push_back(item->dictGetNF("Next"));
            pending.push_back(item->dictGetNF("First"));
        }
        Object* form = resolve(r, root->dictGetNF("AcroForm"));
        std::vector<std::pair<Object*, std::string>> fields;
        Object* list = form->isDict() ? resolve(r, form->dictGetNF("Fields")) : form;
        for (int i = 0; list->isArray() && i < list->arrayLength(); ++i)
            fields.emplace_back(list->arrayGetNF(i), "");
        seen.clear();
        for (size_t count = 0; !fields.empty() && count < kMaxNames; ++count) {
            auto [ref, parentName] = fields.back();
            fields.pop_back();
            if (ref->isRef() && !seen.insert(ref->getRefNum()).second) continue;
            Object* field = resolve(r, ref);
            if (!field->isDict()) continue;
            const GString* t = resolve(r, field->dictGetNF("T"))->getString();
            const std::string name =
                parentName +
                (t ? (parentName.empty() ? "" : ".") +
                         std::string(t->getCString(), static_cast<size_t>(t->getLength()))
                   : std::string());
            Object* more = resolve(r, field->dictGetNF("AA"));
            for (int i = 0; more->isDict() && i < more->dictLength(); ++i)
                putOutside("field \"" + name + "\": additional action (" + more->dictGetKey(i) +
                               ")",
                           more->dictGetValNF(i), 0, field->getObjNum());
            Object* kids = resolve(r, field->dictGetNF("Kids"));
            for (int i = 0; kids->isArray() && i < kids->arrayLength(); ++i)
                fields.emplace_back(kids->arrayGetNF(i), name);
        }
    }
    const std::string after = " after " + sealName(self_);
    const ActionWeight::Resolve resolver = [&](Object* v) { return resolve(top_, v); };
    for (const auto& [name, item] : items) {
        Object* before = item.value[0];
        Object* now = item.value[1];
        if (before && now && h_.digest(k, before) == h_.digest(top_, now)) continue;
        if (item.outside) {
            if (now && ActionWeight::altersPages(now, resolver))
                add(Weight::kChange, name + (before ? " changed" : " added") + after, item.page,
                    item.object);
            continue;
        }
        if (!now) {
            add(Weight::kWarning, name + " removed" + after, item.page, item.object);
            continue;
        }
        // Embedded files are not run; a portfolio that opens on another file
        // than the document shows that file instead of the sealed pages.
        bool alters = true;
        if (item.embedded) {
            alters = false;
        } else if (item.portfolio) {
            Object* c = resolve(top_, now);
            alters = !c->isDict() || !c->dictGetNF("D")->isNull();
        } else {
            alters = ActionWeight::altersPages(now, resolver, name == "open action");
        }
        add(alters ? Weight::kChange : Weight::kWarning,
            name + (before ? " changed" : " added") + after, item.page, item.object);
    }
}

void Checker::compareContents(int k, Object* pageK, Object* pageTop, int pageNumber) {
    const std::string prefix = "page " + std::to_string(pageNumber) + ": ";
    auto streams = [&](int r, Object* page) {
        std::vector<Object*> out;
        Object* contents = resolve(r, page->dictGetNF("Contents"));
        if (contents->isArray()) {
            for (int i = 0; i < contents->arrayLength(); ++i)
                out.push_back(contents->arrayGetNF(i));
        } else if (!contents->isNull()) {
            out.push_back(page->dictGetNF("Contents"));
        }
        return out;
    };
    const std::vector<Object*> listK = streams(k, pageK);
    const std::vector<Object*> listTop = streams(top_, pageTop);
    const int pageObject = pageTop->getObjNum();
    if (listK.size() != listTop.size()) {
        add(Weight::kChange, prefix + "content", pageNumber, pageObject);
        return;
    }
    for (size_t i = 0; i < listK.size(); ++i) {
        Object* a = listK[i];
        Object* b = listTop[i];
        const int object = b->isRef() ? b->getRefNum() : pageObject;
        if (a->isRef() && b->isRef() && a->getRefNum() == b->getRefNum() &&
            h_.unchangedSince(a->getRefNum()) <= k &&
            h_.refResolves(k, a) == h_.refResolves(top_, b))
            continue;
        Object* sa = resolve(k, a);
        Object* sb = resolve(top_, b);
        if (!sa->isStream() || !sb->isStream()) {
            if (sa->isStream() != sb->isStream())
                add(Weight::kChange, prefix + "content", pageNumber, object);
            continue;
        }
        Object* da = sa->streamGetDict();
        Object* db = sb->streamGetDict();
        std::set<std::string> keys;
        for (Object* d : {da, db})
            for (int j = 0; d->isDict() && j < d->dictLength(); ++j)
                if (d->dictGetKey(j) && std::strcmp(d->dictGetKey(j), "Length") != 0)
                    keys.insert(d->dictGetKey(j));
        for (const std::string& key : keys) {
            if (!sameValue(k, da->dictGetNF(key.c_str()), db->dictGetNF(key.c_str()))) {
                add(Weight::kChange, prefix + "content stream dictionary", pageNumber, object);
                break;
            }
        }
        if (h_.dataDigest(k, sa) != h_.dataDigest(top_, sb))
            add(Weight::kChange, prefix + "content", pageNumber, object);
    }
}

void Checker::compareResources(int k, int num, int pageNumber) {
    const std::string prefix = "page " + std::to_string(pageNumber) + ": ";
    const PageAttribute resources{"Resources", "resources", true};
    Object* rawK = effective(k, num, resources, false);
    Object* rawTop = effective(top_, num, resources, false);
    if (rawK == rawTop && sharedUnchanged(k, rawTop, 0)) return;
    if (rawK->isRef() && rawTop->isRef() && rawK->getRefNum() == rawTop->getRefNum() &&
        h_.unchangedSince(rawK->getRefNum()) <= k && h_.refResolves(k, rawK) &&
        h_.refResolves(top_, rawTop))
        return;
    Object* resK = resolve(k, rawK);
    Object* resTop = resolve(top_, rawTop);
    const int resObject = rawTop->isRef() ? rawTop->getRefNum() : num;
    auto entry = [](Object* d, const char* key) {
        return d->isDict() ? d->dictGetNF(key) : Object::setNull(nullptr);
    };
    std::set<std::string> categories;
    for (const Resource& r : kResources) {
        categories.insert(r.key);
        Object* catK = entry(resK, r.key);
        Object* catTop = entry(resTop, r.key);
        if (catK->isRef() && catTop->isRef() && catK->getRefNum() == catTop->getRefNum() &&
            h_.unchangedSince(catK->getRefNum()) <= k && h_.refResolves(k, catK) &&
            h_.refResolves(top_, catTop))
            continue;
        Object* dK = resolve(k, catK);
        Object* dTop = resolve(top_, catTop);
        std::set<std::string> names;
        for (Object* d : {dK, dTop})
            for (int i = 0; d->isDict() && i < d->dictLength(); ++i)
                if (d->dictGetKey(i)) names.insert(d->dictGetKey(i));
        for (const std::string& name : names) {
            Object* a = entry(dK, name.c_str());
            Object* b = entry(dTop, name.c_str());
            const std::string what = prefix + r.label + " " + name;
            const int object = b->isRef() ? b->getRefNum() : resObject;
            if (a->isNull() != b->isNull()) {
                add(Weight::kChange, what + (a->isNull() ? " added" : " removed"), pageNumber,
                    object);
            } else if (a->isRef() && b->isRef() && a->getRefNum() != b->getRefNum()) {
                add(Weight::kChange, what + " rebound", pageNumber, object);
            } else if (!sameValue(k, a, b)) {
                add(Weight::kChange, what + " changed", pageNumber, object);
            }
        }
    }
    // The other entries (ProcSet is drawn by nobody).
    std::set<std::string> others;
    for (Object* d : {resK, resTop})
        for (int i = 0; d->isDict() && i < d->dictLength(); ++i)
            if (d->dictGetKey(i) && !categories.count(d->dictGetKey(i)) &&
                std::strcmp(d->dictGetKey(i), "ProcSet") != 0)
                others.insert(d->dictGetKey(i));
    for (const std::string& key : others) {
        if (!sameValue(k, entry(resK, key.c_str()), entry(resTop, key.c_str()))) {
            add(Weight::kChange, prefix + "resources", pageNumber, resObject);
            break;
        }
    }
}

void Checker::compareAnnots(int k, Object* pageK, Object* pageTop, int self, int num,
                            int pageNumber) {
    const std::string prefix = "page " + std::to_string(pageNumber) + ": ";
    Object* rawK = pageK->dictGetNF("Annots");
    Object* rawTop = pageTop->dictGetNF("Annots");
    if (pageK == pageTop && sharedUnchanged(k, rawTop, 0)) return;
    if (rawK->isRef() && rawTop->isRef() && rawK->getRefNum() == rawTop->getRefNum() &&
        h_.unchangedSince(rawK->getRefNum()) <= k && h_.refResolves(k, rawK) &&
        h_.refResolves(top_, rawTop))
        return;
    Object* listK = resolve(k, rawK);
    Object* listTop = resolve(top_, rawTop);
    // A list that resolves to no array (a reference to a reference, to
    // itself): some readers then show no annotation, others not the page.
    if (!listTop->isArray() && !rawTop->isNull() && (listK->isArray() || rawK->isNull()))
        add(Weight::kChange, prefix + "annotation list is no list readers read alike", pageNumber,
            pageTop->getObjNum());
    // Indirect annotations by number (those whose reference names nothing
    // for a reader count as absent); direct ones by place among the direct.
    std::vector<Object*> directK, directTop;
    std::set<int> numsK;
    for (int i = 0; listK->isArray() && i < listK->arrayLength(); ++i) {
        Object* a = listK->arrayGetNF(i);
        if (a->isRef()) {
            if (h_.refResolves(k, a)) numsK.insert(a->getRefNum());
        } else {
            directK.push_back(a);
        }
    }
    std::set<int> numsTop;
    for (int i = 0; listTop->isArray() && i < listTop->arrayLength(); ++i) {
        Object* a = listTop->arrayGetNF(i);
        if (a->isRef()) {
            if (h_.refResolves(top_, a)) numsTop.insert(a->getRefNum());
        } else {
            directTop.push_back(a);
        }
    }
    const int pageObject = pageTop->getObjNum();
    if (directK.size() != directTop.size())
        add(Weight::kChange, prefix + "annotation added", pageNumber, pageObject);
    for (size_t i = 0; i < std::min(directK.size(), directTop.size()); ++i)
        if (!sameValue(k, directK[i], directTop[i]))
            add(Weight::kChange, prefix + "annotation changed", pageNumber, pageObject);
    // Taking a seal off takes its straddle parts with it; another seal taken
    // off since has a verdict of its own that says so.
    auto partOfSelf = [&](int n) {
        if (removedSealing_ < 0) return false;
        Object* dict = h_.fetch(k, n);
        if (isSealDict(dict)) return true;
        Object* parent = dict->isDict() ? dict->dictGetNF("Parent") : Object::setNull(nullptr);
        return parent->isRef() && parent->getRefNum() == self;
    };
    for (int n : numsK)
        if (!numsTop.count(n) && n != self && !partOfSelf(n))
            add(Weight::kChange, prefix + "annotation removed", pageNumber, n);
    for (int n : numsTop) {
        if (n == self) {
            // A seal taken off as a seal but left on the page as another
            // kind of annotation must still draw what the seal drew.
            if (removedSealing_ >= 0 && numsK.count(n) && !leftDrawingAlike(k, n))
                add(Weight::kChange, prefix + "annotation changed", pageNumber, n);
            continue;
        }
        Object* dict = h_.fetch(top_, n);
        const bool seal = isSealDict(dict);
        if (!numsK.count(n)) {
            // A later seal (or a part of one) is allowed when it holds; it is
            // reported when it lies over the page.
            int sealNum = n;
            if (seal) {
                Object* parent = dict->dictGetNF("Parent");
                if (parent->isRef() && isSealDict(resolve(top_, parent)))
                    sealNum = parent->getRefNum();
            }
            if (!seal || sealNum == self || sealState(sealNum) != SealIntegrity::kIntact) {
                add(Weight::kChange, prefix + "annotation added", pageNumber, n);
                continue;
            }
            // Where the page shows something: read once for every seal
            // checked (see SealHistory::pageInk).
            double rect[4] = {};
            if (!readRect(resolve(top_, dict->dictGetNF("Rect")), rect) ||
                h_.pageInk(num).covers(rect))
                coveredBy_.emplace_back(pageNumber, sealNum);
            continue;
        }
        if (h_.unchangedSince(n) <= k) continue;
        if (seal && isSealDict(h_.fetch(k, n))) {
            // An earlier seal: what the seal code does to it later is
            // allowed, but not where it lies over this seal's page.
            std::vector<std::string> own;
            compareSeal(k, top_, n, &own);
            if (!own.empty()) add(Weight::kChange, prefix + "annotation changed", pageNumber, n);
            double before[4] = {}, after[4] = {};
            if (readRect(resolve(k, h_.fetch(k, n)->dictGetNF("Rect")), before) &&
                readRect(resolve(top_, dict->dictGetNF("Rect")), after) &&
                !sameRect(before, after)) {
                Object* parent = dict->dictGetNF("Parent");
                const int owner =
                    parent->isRef() && isSealDict(resolve(top_, parent)) ? parent->getRefNum() : n;
                add(Weight::kChange, prefix + sealName(owner) + " moved", pageNumber, n);
            }
        } else if (h_.digest(k, h_.fetch(k, n)) != h_.digest(top_, dict)) {
            add(Weight::kChange, prefix + "annotation changed", pageNumber, n);
        }
    }
}

void Checker::comparePage(int k, int num, int self, int pageNumber) {
    // Nothing the page draws changed since the seal: the page is not read.
    if (h_.pageUnchangedSince(num) <= k) return;
    const std::string prefix = "page " + std::to_string(pageNumber) + ": ";
    // A page whose dictionary and all it reaches stand as they did is read
    // from the newest revision alone; only what it inherits and its
    // annotations are looked at.
    const bool pageSame = h_.unchangedSince(num) <= k;
    Object* pageTop = h_.fetch(top_, num);
    Object* pageK = pageSame ? pageTop : h_.fetch(k, num);
    if (!pageK->isDict() || !pageTop->isDict()) {
        add(Weight::kChange, prefix + "removed", pageNumber, num);
        return;
    }
    // Readers that go up a page's Parent where it names another node than
    // the tree that reaches the page inherit from there: both readings count.
    const bool stray = h_.strayParent(k, num) || h_.strayParent(top_, num);
    for (const PageAttribute& a : kPageAttributes) {
        if (!sameAttribute(k, num, a, false))
            add(Weight::kChange, prefix + a.label, pageNumber, num);
        if (stray && a.inherited && !sameAttribute(k, num, a, true))
            add(Weight::kChange, prefix + a.label + " read up its Parent", pageNumber, num);
    }
    if (!pageSame) compareContents(k, pageK, pageTop, pageNumber);
    compareResources(k, num, pageNumber);
    if (stray) {
        const PageAttribute resources{"Resources", "resources", true};
        if (!sameAttribute(k, num, resources, true))
            add(Weight::kChange, prefix + "resources read up its Parent", pageNumber, num);
    }
    // The page's own entries that are drawn and that none of the above
    // compares (a thumbnail, a separation, viewports, ...).
    std::set<std::string> keys;
    for (Object* d : {pageK, pageTop})
        for (int i = 0; i < d->dictLength(); ++i)
            if (const char* key = d->dictGetKey(i)) keys.insert(key);
    for (const std::string& key : keys) {
        if (!IsDrawnKey(DrawnRole::kPage, key.c_str()) || key == "Contents") continue;
        if (std::any_of(std::begin(kPageAttributes), std::end(kPageAttributes),
                        [&](const PageAttribute& a) { return key == a.key; }) ||
            key == "Resources")
            continue;
        if (!sameValue(k, pageK->dictGetNF(key.c_str()), pageTop->dictGetNF(key.c_str())))
            add(Weight::kChange, prefix + "page entry " + key, pageNumber, num);
    }
    compareAnnots(k, pageK, pageTop, self, num, pageNumber);
}

void Checker::collectImages(int k, Object* value, int depth, std::vector<std::string>* out,
                            int since) {
    if (depth > kMaxFormDepth) return;
    Object* v = resolve(k, value);
    if (v->isDict()) {
        for (int i = 0; i < v->dictLength(); ++i)
            collectImages(k, v->dictGetValNF(i), depth + 1, out, since);
        return;
    }
    if (!v->isStream()) return;
    Object* dict = v->streamGetDict();
    if (dict->dictGetNF("Subtype")->isNameNamed("Image")) {
        // A reference that resolves, to an image unchanged since `since`,
        // digests as the newest revision's image in every revision from it.
        if (since >= 0 && value->isRef() && h_.unchangedSince(value->getRefNum()) <= since)
            out->push_back("=" + std::to_string(value->getRefNum()));
        else
            out->push_back(h_.digest(k, value));
        return;
    }
    Object* resources = resolve(k, dict->dictGetNF("Resources"));
    Object* xobjects = resolve(
        k, resources->isDict() ? resources->dictGetNF("XObject") : Object::setNull(nullptr));
    for (int i = 0; xobjects->isDict() && i < xobjects->dictLength(); ++i)
        collectImages(k, xobjects->dictGetValNF(i), depth + 1, out, since);
}

bool Checker::leftDrawingAlike(int k, int num) {
    Object* before = h_.fetch(k, num);
    Object* after = h_.fetch(top_, num);
    if (!before->isDict() || !after->isDict()) return false;
    std::set<std::string> keys;
    for (Object* d : {before, after})
        for (int i = 0; i < d->dictLength(); ++i)
            if (const char* key = d->dictGetKey(i))
                if (IsDrawnKey(DrawnRole::kSeal, key) && std::strcmp(key, "Subtype") != 0)
                    keys.insert(key);
    for (const std::string& key : keys)
        if (h_.digest(k, before->dictGetNF(key.c_str()), true) !=
            h_.digest(top_, after->dictGetNF(key.c_str()), true))
            return false;
    return true;
}

bool Checker::movesAccount(int a, int b, Object* dictA, Object* dictB, const double* rectA,
                           const double* rectB) {
    Object* movesA = resolve(a, dictA->dictGetNF(kMovesKey));
    Object* movesB = resolve(b, dictB->dictGetNF(kMovesKey));
    const int countA = movesA->isArray() ? movesA->arrayLength() : 0;
    const int countB = movesB->isArray() ? movesB->arrayLength() : 0;
    if (countB <= countA) return false;
    for (int i = 0; i < countA; ++i)
        if (h_.digest(a, movesA->arrayGetNF(i)) != h_.digest(b, movesB->arrayGetNF(i)))
            return false;
    double at[4] = {rectA[0], rectA[1], rectA[2], rectA[3]};
    for (int i = countA; i < countB; ++i) {
        Object* move = movesB->arrayGetNF(i);
        double from[4], to[4];
        if (!move->isArray() || move->arrayLength() < 2 || !readRect(move->arrayGetNF(0), from) ||
            !readRect(move->arrayGetNF(1), to) || !sameRect(from, at))
            return false;
        std::copy(to, to + 4, at);
    }
    return sameRect(at, rectB);
}

void Checker::compareSeal(int a, int b, int num, std::vector<std::string>* reasons) {
    auto reason = [&](std::string text) {
        if (std::find(reasons->begin(), reasons->end(), text) == reasons->end())
            reasons->push_back(std::move(text));
    };
    Object* dictA = h_.fetch(a, num);
    Object* dictB = h_.fetch(b, num);
    if (!dictA->isDict() || !dictB->isDict()) {
        reason("seal removed");
        return;
    }
    // Where it lies.
    double rectA[4] = {}, rectB[4] = {};
    const bool rectsRead = readRect(resolve(a, dictA->dictGetNF("Rect")), rectA) &&
                           readRect(resolve(b, dictB->dictGetNF("Rect")), rectB);
    bool moved = false;
    if (!rectsRead) {
        reason("seal moved");
    } else if (!sameRect(rectA, rectB)) {
        moved = movesAccount(a, b, dictA, dictB, rectA, rectB);
        if (!moved) reason("seal moved");
    }

    // How it looks: the pictures, then the rest of the appearances.
    bool picture = false, appearance = false;
    for (const char* key : {"AP", "KZP", "WM"}) {
        Object* va = dictA->dictGetNF(key);
        Object* vb = dictB->dictGetNF(key);
        std::vector<std::string> imagesA, imagesB;
        // Unchanged images by number first: lists that match that way
        // match by digest; others are digested to be told apart.
        const int since = b == top_ ? a : -1;
        collectImages(a, va, 0, &imagesA, since);
        collectImages(b, vb, 0, &imagesB, since);
        if (since >= 0 && imagesA != imagesB) {
            imagesA.clear();
            imagesB.clear();
            collectImages(a, va, 0, &imagesA);
            collectImages(b, vb, 0, &imagesB);
        }
        if (imagesA != imagesB) picture = true;
        if (!sameDigest(a, b, va, vb, true)) appearance = true;
    }
    if (picture)
        reason("seal picture replaced");
    else if (appearance)
        reason("seal appearance changed");

    // The signature streams.
    bool hadAny = false, removed = false, replaced = false, added = false;
    for (const char* key : kSignatureKeys) {
        Object* va = dictA->dictGetNF(key);
        Object* vb = dictB->dictGetNF(key);
        const bool inA = !va->isNull(), inB = !vb->isNull();
        hadAny = hadAny || inA;
        if (inA && !inB) removed = true;
        if (!inA && inB) added = true;
        if (inA && inB && !sameDigest(a, b, va, vb)) replaced = true;
    }
    const bool signedLater = !hadAny && added;
    if (removed) {
        reason("signature removed");
    } else if ((replaced || (added && hadAny)) && !moved) {
        reason("signature replaced");
    }

    // The rest of the annotation.
    static constexpr const char* kOwnKeys[] = {
        "Rect",        "AP",           "KZP",     "WM", "Info",   "certSignMsg",
        "certContext", "certSignMsg6", kMovesKey, "P",  "Parent", "ChildList"};
    std::set<std::string> keys;
    for (Object* d : {dictA, dictB})
        for (int i = 0; i < d->dictLength(); ++i)
            if (const char* key = d->dictGetKey(i))
                if (std::none_of(std::begin(kOwnKeys), std::end(kOwnKeys),
                                 [&](const char* own) { return std::strcmp(own, key) == 0; }))
                    keys.insert(key);
    for (const std::string& key : keys) {
        if (sameDigest(a, b, dictA->dictGetNF(key.c_str()), dictB->dictGetNF(key.c_str())))
            continue;
        reason(key == "F" ? "seal appearance changed" : "seal annotation changed");
    }

    // The digests kept beside the record are written with it.
    Object* infoA = resolve(a, dictA->dictGetNF("Info"));
    Object* infoB = resolve(b, dictB->dictGetNF("Info"));
    if (infoA->isDict() && infoB->isDict() &&
        !sameDigest(a, b, infoA->dictGetNF(SealDrawing::kInfoKey),
                    infoB->dictGetNF(SealDrawing::kInfoKey)))
        reason("record edited");

    // The record, line by line.
    const StoredRecord& recA = readRecord(a, num);
    const StoredRecord& recB = readRecord(b, num);
    if (!recA.readable || !recB.readable) {
        if (recA.readable != recB.readable) reason("record edited");
        return;
    }
    bool edited = recA.proVersion != recB.proVersion;
    std::set<std::string> names;
    for (const auto* lines : {&recA.lines, &recB.lines})
        for (const auto& [name, value] : *lines) names.insert(name);
    for (const std::string& name : names) {
        auto find = [&](const StoredRecord& r) {
            auto it = r.lines.find(name);
            return it == r.lines.end() ? std::string() : it->second;
        };
        const std::string va = find(recA), vb = find(recB);
        if (va == vb) continue;
        if (name == "bEffect") continue;  // marking: see the top of the file
        if (name == "bCertSign" && va == "0" && vb == "1" && signedLater) continue;
        if (name == "strMd6" && va.empty() && sameNoCase(vb, h_.revisionFingerprintV6(a))) continue;
        edited = true;
    }
    if (edited) reason("record edited");
}

void Checker::checkSealBytes(int k, int num) {
    // Everything the seal is made of: its annotation, record, appearances
    // with their pictures, signatures and parts; not the page it lies on.
    std::vector<int> todo{num};
    std::unordered_set<int> seen;
    while (!todo.empty() && seen.size() < kMaxSealObjects) {
        const int n = todo.back();
        todo.pop_back();
        if (n <= 0 || !seen.insert(n).second) continue;
        for (int r : {k, top_}) {
            if (!h_.inUse(r, n) || (r == top_ && r != k && h_.sameEntry(n, k, top_))) continue;
            const std::string problem = h_.objectProblem(r, n);
            if (!problem.empty())
                add(Weight::kDamage,
                    "seal object " + std::to_string(n) + " can only be read by repair: " + problem,
                    0, n);
        }
        Object* value = h_.fetch(top_, n);
        std::vector<Object*> values{value};
        while (!values.empty()) {
            Object* v = values.back();
            values.pop_back();
            if (v->isStream()) v = v->streamGetDict();
            if (v->isRef()) {
                const DrawnRole role = DrawnRoleOf(h_.fetch(top_, v->getRefNum()));
                if (role != DrawnRole::kPage && role != DrawnRole::kTreeNode)
                    todo.push_back(v->getRefNum());
            } else if (v->isArray()) {
                for (int i = 0; i < v->arrayLength(); ++i) values.push_back(v->arrayGetNF(i));
            } else if (v->isDict()) {
                for (int i = 0; i < v->dictLength(); ++i) {
                    const char* key = v->dictGetKey(i);
                    if (key && std::strcmp(key, "P") != 0 && std::strcmp(key, "Popup") != 0 &&
                        std::strcmp(key, "IRT") != 0)
                        values.push_back(v->dictGetValNF(i));
                }
            }
        }
    }
}

bool Checker::listedOnAPage(int num) {
    for (int page : h_.pageList(top_)) {
        Object* dict = h_.fetch(top_, page);
        Object* annots = dict->isDict() ? resolve(top_, dict->dictGetNF("Annots"))
                                        : Object::setNull(nullptr);
        for (int i = 0; annots->isArray() && i < annots->arrayLength(); ++i) {
            Object* a = annots->arrayGetNF(i);
            if (!a->isRef() || !h_.refResolves(top_, a)) continue;
            if (a->getRefNum() == num) return true;
            Object* annot = h_.fetch(top_, a->getRefNum());
            Object* parent = annot->isDict() ? annot->dictGetNF("Parent") : Object::setNull(nullptr);
            if (parent->isRef() && parent->getRefNum() == num && h_.refResolves(top_, parent))
                return true;
        }
    }
    return false;
}

std::vector<int> Checker::protectedOf(int k, const SealInfo& record, const std::vector<int>& pages) {
    if (record.IDS.empty()) return pages;
    std::vector<std::string> ids(pages.size());
    for (size_t i = 0; i < pages.size(); ++i) {
        Object* page = h_.fetch(k, pages[i]);
        Object* id = resolve(k, page->isDict() ? page->dictGetNF("ID") : Object::setNull(nullptr));
        if (const GString* s = id->getString())
            ids[i].assign(s->getCString(), static_cast<size_t>(s->getLength()));
    }
    std::vector<int> out;
    for (size_t index : ProtectedPageIndexes(ids, record.IDS)) out.push_back(pages[index]);
    return out;
}

// The pages of both lists whose predecessors, among the pages both lists
// hold, are not the same in the two: what pages added or removed cannot
// explain.
std::unordered_set<int> reorderedPages(const std::vector<int>& before,
                                       const std::vector<int>& after) {
    // The same list (every seal's, as a rule): nothing moved.
    if (before == after) return {};
    const std::unordered_set<int> inBefore(before.begin(), before.end());
    const std::unordered_set<int> inAfter(after.begin(), after.end());
    std::vector<int> a, b;
    for (int page : before)
        if (inAfter.count(page)) a.push_back(page);
    for (int page : after)
        if (inBefore.count(page)) b.push_back(page);
    std::unordered_set<int> out;
    if (a.size() != b.size()) return out;
    // Walking both in step, the prefixes hold the same pages exactly when
    // no page is left over on either side.
    std::unordered_map<int, int> balance;
    size_t open = 0;
    auto move = [&](int page, int by) {
        int& v = balance[page];
        if (v == 0) ++open;
        v += by;
        if (v == 0) --open;
    };
    for (size_t i = 0; i < a.size(); ++i) {
        const size_t openBefore = open;
        if (a[i] != b[i] || openBefore != 0) {
            out.insert(a[i]);
            out.insert(b[i]);
        }
        move(a[i], 1);
        move(b[i], -1);
    }
    return out;
}

IntegrityVerdict Checker::computeVerdict(int num) {
    self_ = num;
    if (!h_.hasBytes())
        return verdict(SealIntegrity::kHistoryUnavailable, {"the file's bytes cannot be read"});
    if (!h_.isUsable())
        return verdict(SealIntegrity::kUncheckable,
                       {"the file's cross-reference data can only be read by repair"});
    const bool removed = removedSealing_ >= 0;
    const int k = removed ? removedSealing_ : h_.sealingRevision(num);
    if (k < 0) {
        // The document holds the seal from its file, yet no revision the
        // bytes give does: the reading that found it repaired the file (a
        // "startxref" that names no section, say), and what a reader that
        // repairs it draws is not what a strict reading of the sections says.
        XRef* opened = h_.document() ? h_.document()->getXRef() : nullptr;
        const XRefEntry* own = opened ? opened->findEntry(num) : nullptr;
        if (opened && opened->wasRepaired() && own && own->changeSerial == 0 &&
            (own->type == 1 || own->type == 2)) {
            std::vector<std::string> reasons;
            for (const std::string& problem : h_.tailProblems())
                reasons.push_back("seal object " + std::to_string(num) +
                                  " can only be read by repair: " + problem);
            if (reasons.empty())
                reasons.push_back("seal object " + std::to_string(num) +
                                  " can only be read by repair: no revision of the file holds it");
            for (const std::string& text : h_.laterDefinitions()) reasons.push_back(text);
            return verdict(SealIntegrity::kUncheckable, std::move(reasons));
        }
        return verdict(SealIntegrity::kHistoryUnavailable,
                       {"the seal is not in the file's cross-reference data"});
    }
    if (!removed) {
        checkSealBytes(k, num);
        if (!listedOnAPage(num)) add(Weight::kChange, "seal is on no page a reader shows", 0, num);
    }
    for (const std::string& problem : h_.revisionProblems(k))
        add(Weight::kDamage,
            "the revision that placed the seal can only be read by repair: " + problem);
    // Every update after the seal must read as a reader reads it: linked to
    // the one before it, with nothing outside its objects and sections.
    for (int j = k + 1; j <= top_; ++j)
        for (const std::string& problem : h_.revisionProblems(j))
            add(Weight::kChange,
                "history broken after revision " + std::to_string(j) + ": " + problem);
    for (const std::string& problem : h_.tailProblems())
        add(Weight::kChange,
            "history broken after revision " + std::to_string(top_ + 1) + ": " + problem);
    auto finish = [&](SealIntegrity fallback) {
        IntegrityVerdict v;
        v.state = fallback;
        for (const SealFinding& f : findings_) {
            if (f.weight == Weight::kDamage) v.state = SealIntegrity::kUncheckable;
            if (f.weight == Weight::kChange && v.state != SealIntegrity::kUncheckable)
                v.state = SealIntegrity::kChanged;
        }
        std::stable_sort(
            findings_.begin(), findings_.end(),
            [](const SealFinding& a, const SealFinding& b) { return a.weight > b.weight; });
        for (const SealFinding& f : findings_)
            if (f.weight == Weight::kChange || f.weight == Weight::kDamage)
                v.reasons.push_back(f.text);
        v.findings = findings_;
        v.coveredBy = coveredBy_;
        v.checks.push_back("the revision that placed it");
        return v;
    };
    if (k == 0 && !removed) {
        IntegrityVerdict v = finish(SealIntegrity::kHistoryUnavailable);
        if (v.state == SealIntegrity::kHistoryUnavailable)
            v.reasons.push_back("the file keeps no revision from before the seal");
        v.checks.clear();
        return v;
    }
    if (!h_.revisionXRef(k) || (k > 0 && !h_.revisionXRef(k - 1))) {
        add(Weight::kDamage, "a revision cannot be opened");
        return finish(SealIntegrity::kUncheckable);
    }
    const StoredRecord& sealed = readRecord(k, num);
    if (!sealed.readable) return verdict(SealIntegrity::kUnreadable);
    const StoredRecord& now = readRecord(top_, num);
    const SealInfo& gate = now.readable && !removed ? now.info : sealed.info;
    if (gate.bProtectDoc == 0 || gate.doffSign != 0 || sealed.info.bProtectDoc == 0)
        return verdict(SealIntegrity::kNotProtecting);

    // A seal's record is written with the seal: one that an earlier
    // revision holds already is another seal's.
    if (k > 0 && ((sealed.infoNum > 0 && h_.inUse(k - 1, sealed.infoNum)) ||
                  (sealed.baseNum > 0 && h_.inUse(k - 1, sealed.baseNum))))
        add(Weight::kChange, "record taken from another seal", 0, sealed.baseNum);
    if (k == top_) {
        // Nothing came after the seal, but the bytes it was placed in may
        // have been edited where they stand: every protected page must still
        // be one that readers show.
        // A definition hidden after the one the sections name is what a
        // reader that rebuilds the file draws, whichever revision's bytes
        // hide it.
        for (const std::string& text : h_.laterDefinitions()) add(Weight::kChange, text);
        const std::vector<int>& pages = h_.pageList(k);
        const int shown = h_.shownPageCount(k);
        if (static_cast<size_t>(shown) >= pages.size()) return finish(SealIntegrity::kIntact);
        const std::vector<int> guarded = protectedOf(k, sealed.info, pages);
        for (size_t i = 0; i < pages.size(); ++i)
            if (static_cast<int>(i) >= shown &&
                std::find(guarded.begin(), guarded.end(), pages[i]) != guarded.end())
                add(Weight::kChange,
                    "page " + std::to_string(i + 1) + ": hidden (the page tree counts " +
                        std::to_string(shown) + " pages)",
                    static_cast<int>(i) + 1, pages[i]);
        return finish(SealIntegrity::kIntact);
    }

    if (!removed) {
        std::vector<std::string> own;
        compareSeal(k, top_, num, &own);
        for (std::string& text : own) add(Weight::kChange, std::move(text), 0, num);
    }
    compareCatalog(k);
    for (std::string& text : h_.danglingSince(k)) add(Weight::kChange, std::move(text));
    for (const std::string& text : h_.laterDefinitions()) add(Weight::kChange, text);
    if (h_.ambiguousTree(top_) && !h_.ambiguousTree(k))
        add(Weight::kChange, "page tree read two ways");

    const std::vector<int>& pagesK = h_.pageList(k);
    const std::vector<int>& pagesTop = h_.pageList(top_);
    const std::unordered_map<int, int>& placeTop = h_.pageNumbers(top_);
    const std::vector<int> protectedPages = protectedOf(k, sealed.info, pagesK);
    const bool samePages = pagesK == pagesTop;
    // A page's number when sealed: its number now while the list is the
    // same, else looked up (a tree lists a page once).
    std::unordered_map<int, int> placeK;
    if (!samePages)
        for (size_t i = 0; i < pagesK.size(); ++i)
            placeK.emplace(pagesK[i], static_cast<int>(i) + 1);
    if (sealed.info.IDS.empty() && !samePages) add(Weight::kChange, "page list changed");
    // Readers show no more pages than the tree's root counts: a protected
    // page left past that count is as good as removed. One that another
    // page's arrival moved is still shown, under another number.
    const int shownTop = h_.shownPageCount(top_);
    const std::unordered_set<int> reordered = reorderedPages(pagesK, pagesTop);
    for (int page : protectedPages) {
        auto at = placeTop.find(page);
        int inK = static_cast<int>(pagesK.size()) + 1;
        if (samePages && at != placeTop.end()) {
            inK = at->second;
        } else if (auto was = placeK.find(page); was != placeK.end()) {
            inK = was->second;
        }
        if (at == placeTop.end()) {
            add(Weight::kChange, "page " + std::to_string(inK) + ": removed", 0, page);
            continue;
        }
        // Not "shown when sealed" as well: bytes edited where they stand
        // change every revision that reads them.
        if (at->second > shownTop) {
            add(Weight::kChange,
                "page " + std::to_string(inK) + ": hidden (the page tree now counts " +
                    std::to_string(shownTop) + " pages)",
                at->second, page);
            continue;
        }
        if (reordered.count(page)) {
            // The pages before it are not the ones that were: the document
            // was put in another order, not only grown or cut around it.
            add(Weight::kChange,
                "page " + std::to_string(inK) + ": moved to page " + std::to_string(at->second) +
                    " (the pages are in another order)",
                at->second, page);
        } else if (at->second != inK)
            add(Weight::kWarning,
                "page " + std::to_string(inK) + ": now page " + std::to_string(at->second), at->second,
                page);
        comparePage(k, page, num, at->second);
    }
    // A seal over every page the document then had vouches for the document
    // as it stood: a page added since is no part of what it vouched for, yet
    // reads as if it were. A seal over chosen pages vouches for those alone.
    if (!sealed.info.IDS.empty() && !pagesK.empty() && protectedPages.size() == pagesK.size()) {
        const std::unordered_set<int> before(pagesK.begin(), pagesK.end());
        for (size_t i = 0; i < pagesTop.size(); ++i)
            if (!before.count(pagesTop[i]))
                add(Weight::kWarning,
                    "page " + std::to_string(i + 1) + ": added after " + sealName(num),
                    static_cast<int>(i) + 1, pagesTop[i]);
    }
    compareBehaviour(k, protectedPages);
    return finish(SealIntegrity::kIntact);
}

IntegrityVerdict Checker::sealVerdict(int num) {
    if (const IntegrityVerdict* known = h_.knownVerdict(num)) return *known;
    // Later seals are checked while an earlier one's pages are compared; a
    // seal that comes back to itself that way was not placed by the seal
    // code, which places every seal after the ones it sees.
    if (!h_.beginCheck(num)) return verdict(SealIntegrity::kChanged, {"seal depends on itself"});
    Checker inner(h_, nameOf_);
    IntegrityVerdict v = inner.computeVerdict(num);
    h_.endCheck(num);
    h_.keepVerdict(num, v);
    return v;
}

}  // namespace

IntegrityVerdict checkSealIntegrity(SealHistory& history, PDFDoc* current, Annot* seal,
                                    const SealInfo& record,
                                    const std::function<std::string(int)>& nameOf) {
    Annot* own = TSignature::SealOf(seal);
    if (!own || !own->getDict() || !own->getDict()->isDict())
        return verdict(SealIntegrity::kUnreadable);
    const bool protecting = record.bProtectDoc != 0 && record.doffSign == 0;
    if (!current || current != history.document())
        return verdict(protecting ? SealIntegrity::kHistoryUnavailable
                                  : SealIntegrity::kNotProtecting,
                       {"the history was made for another document"});
    const int num = own->getDict()->getObjNum();
    if (!protecting) {
        // Graying lifts the protection on purpose. A record that says it
        // protects nothing, though it did when it was placed, and was not
        // grayed, was edited to stop the check.
        if (record.doffSign == 0 && num > 0 && history.isUsable()) {
            const int k = history.sealingRevision(num);
            Checker checker(history, nameOf);
            if (k >= 0 && k < history.newest() && checker.placedProtecting(k, num))
                return verdict(SealIntegrity::kChanged, {"record edited: protection removed"});
        }
        return verdict(SealIntegrity::kNotProtecting);
    }
    if (num <= 0)
        return verdict(SealIntegrity::kHistoryUnavailable,
                       {"the seal is not an object of the file"});
    Checker checker(history, nameOf);
    return checker.sealVerdict(num);
}

IntegrityVerdict checkRemovedSealIntegrity(SealHistory& history, int num, int sealing,
                                           const std::function<std::string(int)>& nameOf) {
    if (num <= 0 || sealing < 0 || sealing >= history.newest())
        return verdict(SealIntegrity::kHistoryUnavailable,
                       {"the seal is not in the file's cross-reference data"});
    Checker checker(history, nameOf);
    return checker.removedVerdict(num, sealing);
}

}  // namespace quillon
