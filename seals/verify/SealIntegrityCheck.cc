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
#include <set>
#include <string>
#include <unordered_map>
#include <vector>

#include "core/base/GString.h"
#include "core/crypto/Base64.h"
#include "core/pdf/Object.h"
#include "core/pdf/Stream.h"
#include "core/pdf/XRef.h"
#include "document/Annot.h"
#include "document/PDFDoc.h"
#include "seals/SealInfo.h"
#include "seals/TSignature.h"

namespace quillon {

namespace {

constexpr const char* kSignatureKeys[] = {"certSignMsg", "certContext", "certSignMsg6"};
constexpr const char* kMovesKey = "QuillonMoves";
// Rectangles are written as reals; a move is taken to end where the seal is
// when they agree this closely.
constexpr double kRectTolerance = 0.01;
// Appearance forms nested deeper than this are not looked into for pictures.
constexpr int kMaxFormDepth = 16;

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
    Object* subtype = dict->isDict() ? dict->dictGetNF("Subtype") : nullptr;
    return subtype && subtype->isName() && sameNoCase(subtype->getName(), kSealAnnotSubtype);
}

IntegrityVerdict verdict(SealIntegrity state, std::vector<std::string> reasons = {}) {
    IntegrityVerdict v;
    v.state = state;
    v.reasons = std::move(reasons);
    return v;
}

void addReason(std::vector<std::string>* reasons, std::string reason) {
    if (std::find(reasons->begin(), reasons->end(), reason) == reasons->end())
        reasons->push_back(std::move(reason));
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

class Checker {
  public:
    explicit Checker(SealHistory& history) : h_(history), top_(history.newest()) {}

    IntegrityVerdict sealVerdict(int num);
    // Whether the seal's record in revision k protected the document.
    bool placedProtecting(int k, int num) {
        const StoredRecord r = readRecord(k, num);
        return r.readable && r.info.bProtectDoc != 0 && r.info.doffSign == 0;
    }

  private:
    IntegrityVerdict computeVerdict(int num);
    Object* resolve(int k, Object* value) {
        return value && value->isRef() ? h_.fetch(k, value->getRefNum()) : value;
    }
    StoredRecord readRecord(int k, int num);
    bool sameValue(int k, Object* a, Object* b);
    // A page's entry in revision k and the newest one: its own, or with
    // inherited the nearest up its Parent chain. shared: both are the one
    // value of a node whose entry did not change.
    struct Found {
        Object* inK = nullptr;
        Object* inTop = nullptr;
        bool shared = false;
    };
    Found lookUp(int k, int num, const char* key, bool inherited);
    // Whether everything a value of the newest revision names is unchanged
    // since revision k.
    bool sharedUnchanged(int k, Object* value, int depth);
    bool sameAttribute(int k, int num, const char* key, bool inherited);
    void compareCatalog(int k, std::vector<std::string>* reasons);
    void comparePage(int k, int num, int self, const std::string& prefix,
                     std::vector<std::string>* reasons);
    void compareContents(int k, Object* pageK, Object* pageTop, const std::string& prefix,
                         std::vector<std::string>* reasons);
    void compareResources(int k, int num, const std::string& prefix,
                          std::vector<std::string>* reasons);
    void compareAnnots(int k, Object* pageK, Object* pageTop, int self, const std::string& prefix,
                       std::vector<std::string>* reasons);
    // The frozen objects of seal num, revision a against revision b.
    void compareSeal(int a, int b, int num, std::vector<std::string>* reasons);
    bool movesAccount(int a, int b, Object* dictA, Object* dictB, const double* rectA,
                      const double* rectB);
    void collectImages(int k, Object* value, int depth, std::vector<std::string>* out);

    SealHistory& h_;
    const int top_;
};

bool readRect(Object* value, double* r) {
    if (!value || !value->isArray() || value->arrayLength() != 4) return false;
    for (int i = 0; i < 4; ++i) {
        Object* n = value->arrayGetNF(i);
        if (!n->isNum() || !std::isfinite(n->getNum())) return false;
        r[i] = n->getNum();
    }
    if (r[0] > r[2]) std::swap(r[0], r[2]);
    if (r[1] > r[3]) std::swap(r[1], r[3]);
    return true;
}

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

StoredRecord Checker::readRecord(int k, int num) {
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

bool Checker::sameValue(int k, Object* a, Object* b) {
    if (a->isRef() && b->isRef() && a->getRefNum() == b->getRefNum() &&
        h_.unchangedSince(a->getRefNum()) <= k)
        return true;
    return h_.digest(k, a) == h_.digest(top_, b);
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

Checker::Found Checker::lookUp(int k, int num, const char* key, bool inherited) {
    // Up both Parent chains together while they name the same nodes; a node
    // whose entry did not change is read once, from the newest revision.
    Found found;
    std::set<int> seen;
    for (int node = num; seen.insert(node).second && seen.size() < 64;) {
        const bool same = h_.sameEntry(node, k, top_);
        Object* nodeTop = h_.fetch(top_, node);
        Object* nodeK = same ? nodeTop : h_.fetch(k, node);
        auto value = [key](Object* n) {
            return n->isDict() ? n->dictGetNF(key) : Object::setNull(nullptr);
        };
        found.inK = value(nodeK);
        found.inTop = value(nodeTop);
        found.shared = same;
        if (!found.inK->isNull() || !found.inTop->isNull() || !inherited) return found;
        Object* parentK = nodeK->isDict() ? nodeK->dictGetNF("Parent") : nullptr;
        Object* parentTop = nodeTop->isDict() ? nodeTop->dictGetNF("Parent") : nullptr;
        if (!parentTop || !parentK || !parentTop->isRef() || !parentK->isRef()) return found;
        if (parentTop->getRefNum() != parentK->getRefNum()) {
            // Moved under another node: what each inherits there.
            found.inK = h_.pageAttribute(k, parentK->getRefNum(), key, true);
            found.inTop = h_.pageAttribute(top_, parentTop->getRefNum(), key, true);
            found.shared = false;
            return found;
        }
        node = parentTop->getRefNum();
    }
    found.inK = found.inTop = Object::setNull(nullptr);
    found.shared = false;
    return found;
}

bool Checker::sameAttribute(int k, int num, const char* key, bool inherited) {
    const Found f = lookUp(k, num, key, inherited);
    if (f.inK->isNull() || f.inTop->isNull()) return f.inK->isNull() == f.inTop->isNull();
    if (f.shared && sharedUnchanged(k, f.inTop, 0)) return true;
    return sameValue(k, f.inK, f.inTop);
}

void Checker::compareCatalog(int k, std::vector<std::string>* reasons) {
    auto root = [&](int r) {
        XRef* xref = h_.revisionXRef(r);
        Object* trailer = xref ? xref->getTrailerDict() : nullptr;
        return trailer && trailer->isDict() ? resolve(r, trailer->dictGetNF("Root"))
                                            : Object::setNull(nullptr);
    };
    Object* rootK = root(k);
    Object* rootTop = root(top_);
    if (!rootK->isDict() || !rootTop->isDict()) {
        addReason(reasons, "document: catalog");
        return;
    }
    // What is drawn of optional content and of form fields; the field list
    // itself follows the widgets, which the pages' annotations hold.
    Object* ocK = rootK->dictGetNF("OCProperties");
    Object* ocTop = rootTop->dictGetNF("OCProperties");
    if (!sameValue(k, ocK, ocTop)) addReason(reasons, "document: optional content");
    Object* formK = rootK->dictGetNF("AcroForm");
    Object* formTop = rootTop->dictGetNF("AcroForm");
    if (formK->isRef() && formTop->isRef() && formK->getRefNum() == formTop->getRefNum() &&
        h_.unchangedSince(formK->getRefNum()) <= k)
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
            addReason(reasons, "document: form");
            return;
        }
    }
}

void Checker::compareContents(int k, Object* pageK, Object* pageTop, const std::string& prefix,
                              std::vector<std::string>* reasons) {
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
    if (listK.size() != listTop.size()) {
        addReason(reasons, prefix + "content");
        return;
    }
    for (size_t i = 0; i < listK.size(); ++i) {
        Object* a = listK[i];
        Object* b = listTop[i];
        if (a->isRef() && b->isRef() && a->getRefNum() == b->getRefNum() &&
            h_.unchangedSince(a->getRefNum()) <= k)
            continue;
        Object* sa = resolve(k, a);
        Object* sb = resolve(top_, b);
        if (!sa->isStream() || !sb->isStream()) {
            if (sa->isStream() != sb->isStream()) addReason(reasons, prefix + "content");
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
                addReason(reasons, prefix + "content stream dictionary");
                break;
            }
        }
        if (h_.dataDigest(k, sa) != h_.dataDigest(top_, sb)) addReason(reasons, prefix + "content");
    }
}

void Checker::compareResources(int k, int num, const std::string& prefix,
                               std::vector<std::string>* reasons) {
    const Found found = lookUp(k, num, "Resources", true);
    Object* rawK = found.inK;
    Object* rawTop = found.inTop;
    if (found.shared && sharedUnchanged(k, rawTop, 0)) return;
    if (rawK->isRef() && rawTop->isRef() && rawK->getRefNum() == rawTop->getRefNum() &&
        h_.unchangedSince(rawK->getRefNum()) <= k)
        return;
    Object* resK = resolve(k, rawK);
    Object* resTop = resolve(top_, rawTop);
    auto entry = [](Object* d, const char* key) {
        return d->isDict() ? d->dictGetNF(key) : Object::setNull(nullptr);
    };
    std::set<std::string> categories;
    for (const Resource& r : kResources) {
        categories.insert(r.key);
        Object* catK = entry(resK, r.key);
        Object* catTop = entry(resTop, r.key);
        if (catK->isRef() && catTop->isRef() && catK->getRefNum() == catTop->getRefNum() &&
            h_.unchangedSince(catK->getRefNum()) <= k)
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
            if (a->isNull() != b->isNull()) {
                addReason(reasons, what + (a->isNull() ? " added" : " removed"));
            } else if (a->isRef() && b->isRef() && a->getRefNum() != b->getRefNum()) {
                addReason(reasons, what + " rebound");
            } else if (!sameValue(k, a, b)) {
                addReason(reasons, what + " changed");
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
            addReason(reasons, prefix + "resources");
            break;
        }
    }
}

void Checker::compareAnnots(int k, Object* pageK, Object* pageTop, int self,
                            const std::string& prefix, std::vector<std::string>* reasons) {
    Object* rawK = pageK->dictGetNF("Annots");
    Object* rawTop = pageTop->dictGetNF("Annots");
    if (pageK == pageTop && sharedUnchanged(k, rawTop, 0)) return;
    if (rawK->isRef() && rawTop->isRef() && rawK->getRefNum() == rawTop->getRefNum() &&
        h_.unchangedSince(rawK->getRefNum()) <= k)
        return;
    Object* listK = resolve(k, rawK);
    Object* listTop = resolve(top_, rawTop);
    // Indirect annotations by number; direct ones by place among the direct.
    std::vector<Object*> directK, directTop;
    std::set<int> numsK;
    for (int i = 0; listK->isArray() && i < listK->arrayLength(); ++i) {
        Object* a = listK->arrayGetNF(i);
        if (a->isRef())
            numsK.insert(a->getRefNum());
        else
            directK.push_back(a);
    }
    std::set<int> numsTop;
    for (int i = 0; listTop->isArray() && i < listTop->arrayLength(); ++i) {
        Object* a = listTop->arrayGetNF(i);
        if (a->isRef())
            numsTop.insert(a->getRefNum());
        else
            directTop.push_back(a);
    }
    if (directK.size() != directTop.size()) addReason(reasons, prefix + "annotation added");
    for (size_t i = 0; i < std::min(directK.size(), directTop.size()); ++i)
        if (!sameValue(k, directK[i], directTop[i]))
            addReason(reasons, prefix + "annotation changed");
    for (int num : numsK)
        if (!numsTop.count(num) && num != self) addReason(reasons, prefix + "annotation removed");
    for (int num : numsTop) {
        if (num == self) continue;
        Object* dict = h_.fetch(top_, num);
        const bool seal = isSealDict(dict);
        if (!numsK.count(num)) {
            // A later seal (or a part of one) is allowed when it holds.
            int sealNum = num;
            if (seal) {
                Object* parent = dict->dictGetNF("Parent");
                if (parent->isRef() && isSealDict(h_.fetch(top_, parent->getRefNum())))
                    sealNum = parent->getRefNum();
            }
            if (!seal || sealVerdict(sealNum).state != SealIntegrity::kIntact)
                addReason(reasons, prefix + "annotation added");
            continue;
        }
        if (h_.unchangedSince(num) <= k) continue;
        if (seal && isSealDict(h_.fetch(k, num))) {
            // An earlier seal: what the seal code does to it later is allowed.
            std::vector<std::string> own;
            compareSeal(k, top_, num, &own);
            if (!own.empty()) addReason(reasons, prefix + "annotation changed");
        } else if (h_.digest(k, h_.fetch(k, num)) != h_.digest(top_, dict)) {
            addReason(reasons, prefix + "annotation changed");
        }
    }
}

void Checker::comparePage(int k, int num, int self, const std::string& prefix,
                          std::vector<std::string>* reasons) {
    // Nothing the page draws changed since the seal: the page is not read.
    if (h_.pageUnchangedSince(num) <= k) return;
    // A page whose dictionary and all it reaches stand as they did is read
    // from the newest revision alone; only what it inherits and its
    // annotations are looked at.
    const bool pageSame = h_.unchangedSince(num) <= k;
    Object* pageTop = h_.fetch(top_, num);
    Object* pageK = pageSame ? pageTop : h_.fetch(k, num);
    if (!pageK->isDict() || !pageTop->isDict()) {
        addReason(reasons, prefix + "removed");
        return;
    }
    for (const PageAttribute& a : kPageAttributes) {
        if (pageSame && (!a.inherited || !pageTop->dictGetNF(a.key)->isNull())) continue;
        if (!sameAttribute(k, num, a.key, a.inherited)) addReason(reasons, prefix + a.label);
    }
    if (!pageSame) compareContents(k, pageK, pageTop, prefix, reasons);
    if (!pageSame || pageTop->dictGetNF("Resources")->isNull())
        compareResources(k, num, prefix, reasons);
    compareAnnots(k, pageK, pageTop, self, prefix, reasons);
}

void Checker::collectImages(int k, Object* value, int depth, std::vector<std::string>* out) {
    if (depth > kMaxFormDepth) return;
    Object* v = resolve(k, value);
    if (v->isDict()) {
        for (int i = 0; i < v->dictLength(); ++i)
            collectImages(k, v->dictGetValNF(i), depth + 1, out);
        return;
    }
    if (!v->isStream()) return;
    Object* dict = v->streamGetDict();
    if (dict->dictGetNF("Subtype")->isNameNamed("Image")) {
        out->push_back(h_.digest(k, value));
        return;
    }
    Object* xobjects =
        resolve(k, resolve(k, dict->dictGetNF("Resources"))->isDict()
                       ? resolve(k, dict->dictGetNF("Resources"))->dictGetNF("XObject")
                       : Object::setNull(nullptr));
    for (int i = 0; xobjects->isDict() && i < xobjects->dictLength(); ++i)
        collectImages(k, xobjects->dictGetValNF(i), depth + 1, out);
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
    Object* dictA = h_.fetch(a, num);
    Object* dictB = h_.fetch(b, num);
    if (!dictA->isDict() || !dictB->isDict()) {
        addReason(reasons, "seal removed");
        return;
    }
    // Where it lies.
    double rectA[4] = {}, rectB[4] = {};
    const bool rectsRead = readRect(resolve(a, dictA->dictGetNF("Rect")), rectA) &&
                           readRect(resolve(b, dictB->dictGetNF("Rect")), rectB);
    bool moved = false;
    if (!rectsRead) {
        addReason(reasons, "seal moved");
    } else if (!sameRect(rectA, rectB)) {
        moved = movesAccount(a, b, dictA, dictB, rectA, rectB);
        if (!moved) addReason(reasons, "seal moved");
    }

    // How it looks: the pictures, then the rest of the appearances.
    bool picture = false, appearance = false;
    for (const char* key : {"AP", "KZP", "WM"}) {
        Object* va = dictA->dictGetNF(key);
        Object* vb = dictB->dictGetNF(key);
        std::vector<std::string> imagesA, imagesB;
        collectImages(a, va, 0, &imagesA);
        collectImages(b, vb, 0, &imagesB);
        if (imagesA != imagesB) picture = true;
        if (h_.digest(a, va, true) != h_.digest(b, vb, true)) appearance = true;
    }
    if (picture)
        addReason(reasons, "seal picture replaced");
    else if (appearance)
        addReason(reasons, "seal appearance changed");

    // The signature streams.
    bool hadAny = false, removed = false, replaced = false, added = false;
    for (const char* key : kSignatureKeys) {
        Object* va = dictA->dictGetNF(key);
        Object* vb = dictB->dictGetNF(key);
        const bool inA = !va->isNull(), inB = !vb->isNull();
        hadAny = hadAny || inA;
        if (inA && !inB) removed = true;
        if (!inA && inB) added = true;
        if (inA && inB && h_.digest(a, va) != h_.digest(b, vb)) replaced = true;
    }
    const bool signedLater = !hadAny && added;
    if (removed) {
        addReason(reasons, "signature removed");
    } else if ((replaced || (added && hadAny)) && !moved) {
        addReason(reasons, "signature replaced");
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
        if (h_.digest(a, dictA->dictGetNF(key.c_str())) ==
            h_.digest(b, dictB->dictGetNF(key.c_str())))
            continue;
        addReason(reasons, key == "F" ? "seal appearance changed" : "seal annotation changed");
    }

    // The record, line by line.
    const StoredRecord recA = readRecord(a, num);
    const StoredRecord recB = readRecord(b, num);
    if (!recA.readable || !recB.readable) {
        if (recA.readable != recB.readable) addReason(reasons, "record edited");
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
    if (edited) addReason(reasons, "record edited");
}

IntegrityVerdict Checker::computeVerdict(int num) {
    if (!h_.isUsable())
        return verdict(SealIntegrity::kHistoryUnavailable, {"the file's revisions cannot be read"});
    const int k = h_.sealingRevision(num);
    if (k < 0)
        return verdict(SealIntegrity::kHistoryUnavailable,
                       {"the seal is not in the file's cross-reference data"});
    if (k == 0)
        return verdict(SealIntegrity::kHistoryUnavailable,
                       {"the file keeps no revision from before the seal"});
    if (!h_.revisionXRef(k) || !h_.revisionXRef(k - 1))
        return verdict(SealIntegrity::kHistoryUnavailable, {"a revision cannot be opened"});
    const StoredRecord sealed = readRecord(k, num);
    if (!sealed.readable) return verdict(SealIntegrity::kUnreadable);
    const StoredRecord now = readRecord(top_, num);
    const SealInfo& gate = now.readable ? now.info : sealed.info;
    if (gate.bProtectDoc == 0 || gate.doffSign != 0 || sealed.info.bProtectDoc == 0)
        return verdict(SealIntegrity::kNotProtecting);

    std::vector<std::string> reasons;
    // A seal's record is written with the seal: one that an earlier
    // revision holds already is another seal's.
    if ((sealed.infoNum > 0 && h_.inUse(k - 1, sealed.infoNum)) ||
        (sealed.baseNum > 0 && h_.inUse(k - 1, sealed.baseNum)))
        addReason(&reasons, "record taken from another seal");
    if (k == top_)
        return verdict(reasons.empty() ? SealIntegrity::kIntact : SealIntegrity::kChanged, reasons);

    compareSeal(k, top_, num, &reasons);
    compareCatalog(k, &reasons);

    const std::vector<int>& pagesK = h_.pageList(k);
    const std::vector<int>& pagesTop = h_.pageList(top_);
    std::unordered_map<int, int> placeTop;
    for (size_t i = 0; i < pagesTop.size(); ++i)
        placeTop.emplace(pagesTop[i], static_cast<int>(i) + 1);
    std::vector<int> protectedPages;
    if (sealed.info.IDS.empty()) {
        protectedPages = pagesK;
        if (pagesK != pagesTop) addReason(&reasons, "page list changed");
    } else {
        // Each piece names a page by its ID (the fingerprint code may have
        // made a repeated ID unique by a number after it).
        std::vector<std::string> ids(pagesK.size());
        for (size_t i = 0; i < pagesK.size(); ++i) {
            Object* id = resolve(k, h_.fetch(k, pagesK[i])->isDict()
                                        ? h_.fetch(k, pagesK[i])->dictGetNF("ID")
                                        : Object::setNull(nullptr));
            if (const GString* s = id->getString())
                ids[i].assign(s->getCString(), static_cast<size_t>(s->getLength()));
        }
        size_t start = 0;
        const std::string& list = sealed.info.IDS;
        while (start < list.size()) {
            size_t end = list.find('$', start);
            if (end == std::string::npos) end = list.size();
            std::string piece = list.substr(start, end - start);
            start = end + 1;
            while (!piece.empty() && static_cast<unsigned char>(piece.back()) <= ' ')
                piece.pop_back();
            while (!piece.empty() && static_cast<unsigned char>(piece.front()) <= ' ')
                piece.erase(0, 1);
            if (piece.empty()) continue;
            int found = -1;
            for (size_t i = 0; i < ids.size() && found < 0; ++i)
                if (sameNoCase(ids[i], piece)) found = static_cast<int>(i);
            for (size_t i = 0; i < ids.size() && found < 0; ++i)
                if (ids[i].size() > piece.size() &&
                    sameNoCase(ids[i].substr(0, piece.size()), piece))
                    found = static_cast<int>(i);
            if (found >= 0 && std::find(protectedPages.begin(), protectedPages.end(),
                                        pagesK[static_cast<size_t>(found)]) == protectedPages.end())
                protectedPages.push_back(pagesK[static_cast<size_t>(found)]);
        }
    }
    for (size_t i = 0; i < protectedPages.size(); ++i) {
        const int page = protectedPages[i];
        auto at = placeTop.find(page);
        if (at == placeTop.end()) {
            const auto inK = std::find(pagesK.begin(), pagesK.end(), page) - pagesK.begin();
            addReason(&reasons, "page " + std::to_string(inK + 1) + ": removed");
            continue;
        }
        comparePage(k, page, num, "page " + std::to_string(at->second) + ": ", &reasons);
    }
    return verdict(reasons.empty() ? SealIntegrity::kIntact : SealIntegrity::kChanged, reasons);
}

IntegrityVerdict Checker::sealVerdict(int num) {
    if (const IntegrityVerdict* known = h_.knownVerdict(num)) return *known;
    // Later seals are checked while an earlier one's pages are compared; a
    // seal that comes back to itself that way was not placed by the seal
    // code, which places every seal after the ones it sees.
    if (!h_.beginCheck(num)) return verdict(SealIntegrity::kChanged, {"seal depends on itself"});
    IntegrityVerdict v = computeVerdict(num);
    h_.endCheck(num);
    h_.keepVerdict(num, v);
    return v;
}

}  // namespace

IntegrityVerdict checkSealIntegrity(SealHistory& history, PDFDoc* current, Annot* seal,
                                    const SealInfo& record) {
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
            Checker checker(history);
            if (k >= 0 && k < history.newest() && checker.placedProtecting(k, num))
                return verdict(SealIntegrity::kChanged, {"record edited: protection removed"});
        }
        return verdict(SealIntegrity::kNotProtecting);
    }
    if (num <= 0)
        return verdict(SealIntegrity::kHistoryUnavailable,
                       {"the seal is not an object of the file"});
    Checker checker(history);
    return checker.sealVerdict(num);
}

}  // namespace quillon
