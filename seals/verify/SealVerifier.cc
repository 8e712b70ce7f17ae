#include "seals/verify/SealVerifier.h"

#include <algorithm>
#include <charconv>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <functional>
#include <map>
#include <memory>
#include <set>
#include <string>
#include <system_error>
#include <unordered_map>
#include <vector>

#include "core/pdf/Stream.h"
#include "core/pdf/XRef.h"
#include "document/Annot.h"
#include "document/Annots.h"
#include "document/Catalog.h"
#include "document/PDFDoc.h"
#include "document/Page.h"
#include "platform/AnsiCodePage.h"
#include "seals/SealDrawing.h"
#include "seals/TSignature.h"
#include "seals/verify/SealHistory.h"
#include "seals/verify/SealIntegrityCheck.h"
#include "seals/verify/SealTrail.h"
#include "seals/verify/SignerCheck.h"

namespace quillon {

namespace {

// A seal met in page order, before its verdict.
struct FoundSeal {
    Annot* annotation = nullptr;
    int page = 0;
    // The page dictionary's object number (0: a direct one).
    int pageObject = 0;
    bool read = false;
    SealInfo record;
    // Another entry's place in the list when this one is that seal again:
    // its annotation listed once more, or its record under another one.
    int repeats = -1;
    const char* repeated = "";
};

// Adds a finding to a verdict, and its text to the reasons when it makes
// the seal changed; the state follows.
void addFinding(IntegrityVerdict* v, SealFinding::Weight weight, std::string text, int page = 0,
                int object = 0) {
    for (const SealFinding& f : v->findings)
        if (f.text == text) return;
    if (weight == SealFinding::Weight::kChange || weight == SealFinding::Weight::kDamage) {
        v->reasons.push_back(text);
        if (weight == SealFinding::Weight::kDamage)
            v->state = SealIntegrity::kUncheckable;
        else if (v->state != SealIntegrity::kUncheckable)
            v->state = SealIntegrity::kChanged;
    }
    SealFinding f;
    f.weight = weight;
    f.text = std::move(text);
    f.page = page;
    f.object = object;
    // Changes and damage before warnings and notes.
    auto at = std::find_if(v->findings.begin(), v->findings.end(),
                           [&](const SealFinding& g) { return g.weight < f.weight; });
    v->findings.insert(at, std::move(f));
}

// One seal listed twice is one seal: an annotation that more than one entry
// of the pages' lists names, or one record under two annotations. The entry
// that stands for the seal is the first whose annotation's P names the page
// that lists it, else the first; the others repeat it, and must not read as
// further seals vouching for the pages that list them.
void markRepeats(std::vector<FoundSeal>* listed) {
    auto ownPage = [](const FoundSeal& f) {
        Object* p = f.annotation->getDict() ? f.annotation->getDict()->dictGetNF("P") : nullptr;
        return p && p->isRef() && f.pageObject > 0 && p->getRefNum() == f.pageObject;
    };
    auto mark = [&](const char* what, auto keyOf) {
        std::map<decltype(keyOf(listed->front())), std::vector<size_t>> groups;
        for (size_t i = 0; i < listed->size(); ++i)
            if ((*listed)[i].repeats < 0) groups[keyOf((*listed)[i])].push_back(i);
        for (auto& [key, members] : groups) {
            if (members.size() < 2) continue;
            size_t genuine = members.front();
            for (size_t i : members)
                if (ownPage((*listed)[i])) {
                    genuine = i;
                    break;
                }
            for (size_t i : members) {
                if (i == genuine) continue;
                (*listed)[i].repeats = static_cast<int>(genuine);
                (*listed)[i].repeated = what;
            }
        }
    };
    if (listed->empty()) return;
    mark("annotation", [](const FoundSeal& f) {
        Object* dict = f.annotation->getDict();
        const int num = dict ? dict->getObjNum() : 0;
        // A direct annotation is one entry of one list.
        return num > 0 ? std::to_string(num)
                       : "direct " + std::to_string(reinterpret_cast<uintptr_t>(dict));
    });
    mark("record", [](const FoundSeal& f) { return SealRecordKey(f.record); });
}

// The seals in the order of the seal list (without renumbering anything),
// then the seal annotations whose record cannot be read.
std::vector<FoundSeal> findSeals(PDFDoc* document, TSignature& seals) {
    std::vector<FoundSeal> listed, unreadable;
    std::vector<int> numbers;
    Catalog* catalog = document ? document->getCatalog() : nullptr;
    for (int p = 1; catalog && p <= catalog->getNumPages(); ++p) {
        Page* page = catalog->getPage(p);
        Annots* annots = page ? page->getAnnots() : nullptr;
        for (int a = 0; annots && a < annots->getNumAnnots(); ++a) {
            Annot* annot = annots->getAnnot(a);
            // A straddle part is checked with the seal it belongs to.
            if (!TSignature::IsSealAnnot(annot) || TSignature::SealOf(annot) != annot) continue;
            FoundSeal found;
            found.annotation = annot;
            found.page = p;
            if (Object* ref = page->getRef(); ref && ref->isRef())
                found.pageObject = ref->getRefNum();
            found.read = seals.ReadSealRecord(document, annot) &&
                         annot->getDict()->dictGet("Info")->isDict();
            if (!found.read) {
                unreadable.push_back(found);
                continue;
            }
            found.record = seals.record();
            const size_t at = TSignature::SealListPosition(numbers, found.record.sealIndex);
            numbers.insert(numbers.begin() + static_cast<std::ptrdiff_t>(at),
                           found.record.sealIndex);
            listed.insert(listed.begin() + static_cast<std::ptrdiff_t>(at), found);
        }
    }
    markRepeats(&listed);
    listed.insert(listed.end(), unreadable.begin(), unreadable.end());
    return listed;
}

IntegrityVerdict integrityOf(PDFDoc* document, TSignature& seals, SealHistory& history,
                             const FoundSeal& seal, const std::function<std::string(int)>& nameOf,
                             bool encryptedLater) {
    IntegrityVerdict verdict;
    if (!seal.read) {
        verdict.state = SealIntegrity::kUnreadable;
        verdict.reasons.push_back(encryptedLater ? "its record cannot be read: a later revision "
                                                   "encrypted the file"
                                                 : "its record cannot be read");
        return verdict;
    }
    const SealInfo& record = seal.record;
    if (!TSignature::IsVerifiedSeal(record)) {
        // Unless its record was edited to say so since it was placed.
        if (history.isUsable()) {
            verdict = checkSealIntegrity(history, document, seal.annotation, record, nameOf);
            if (verdict.state == SealIntegrity::kChanged) return verdict;
            verdict.reasons.clear();
        }
        verdict.state = SealIntegrity::kNotProtecting;
        verdict.reasons.push_back(record.doffSign ? "grayed"
                                  : !record.bProtectDoc
                                      ? "placed without protection"
                                      : "protection version " + std::to_string(record.proVersion) +
                                            " is not checked");
        return verdict;
    }
    // What changed since the revision that placed the seal, when the file
    // still holds it.
    verdict = checkSealIntegrity(history, document, seal.annotation, record, nameOf);
    if (verdict.state != SealIntegrity::kIntact && verdict.state != SealIntegrity::kChanged &&
        verdict.state != SealIntegrity::kUncheckable) {
        // Checked without the history (the file was written whole since):
        // what the check found still stands.
        IntegrityVerdict without;
        without.state = SealIntegrity::kHistoryUnavailable;
        without.findings = std::move(verdict.findings);
        verdict = std::move(without);
    }
    // The fingerprints stored in the record, which other systems write and
    // read too: a mismatch is a change whatever the history says.
    seals.SetRecord(record);
    switch (seals.CheckStoredFingerprint(document, seal.annotation)) {
        case TSignature::SealCheck::kValid:
            break;
        case TSignature::SealCheck::kChanged:
            addFinding(&verdict, SealFinding::Weight::kChange, "stored fingerprint does not match");
            break;
        default:
            addFinding(&verdict, SealFinding::Weight::kChange,
                       "stored fingerprint cannot be computed");
            break;
    }
    verdict.checks.push_back("the stored fingerprints");
    return verdict;
}

// Whether the protected pages, each drawing what it drew, stand where the
// revision that placed the seal had them: then an update since moved them
// by adding or removing pages around them, which the history judges and
// names. Pages moved by bytes edited in place stand elsewhere in that
// revision too.
bool placesExplained(SealHistory& history, int num, const std::vector<int>& numbers,
                     const SealDrawingDigests& now, const SealDrawingDigests& vouched) {
    if (!history.isUsable()) return false;
    const int k = history.sealingRevision(num);
    if (k <= 0 || k >= history.newest()) return false;
    const std::vector<int>& then = history.pageList(k);
    std::unordered_map<int, size_t> placeThen;
    for (size_t i = 0; i < then.size(); ++i) placeThen.emplace(then[i], i);
    std::vector<size_t> places;
    for (size_t place : now.places) {
        const auto at = placeThen.find(numbers[place]);
        if (at == placeThen.end()) return false;
        places.push_back(at->second);
    }
    return SealDrawing::drawingFromPages(now.document, now.pages, places) == vouched.drawing;
}

// Whether an unsigned seal stands where it was placed, or where the moves
// recorded in it (QuillonMoves: [old new time], each from where the one
// before left it) took it. A signed seal's place is bound by its signature.
bool sealPlaceAccounted(Annot* seal, const std::string& placed, const std::string& now) {
    auto parse = [](const std::string& text, double* out) {
        const char* p = text.data();
        const char* const last = text.data() + text.size();
        for (int i = 0; i < 4; ++i) {
            while (p != last && *p == ' ') ++p;
            const auto r = std::from_chars(p, last, out[i], std::chars_format::fixed);
            if (r.ec != std::errc()) return false;
            p = r.ptr;
        }
        return true;
    };
    // Rectangles kept to a hundredth of a point.
    auto same = [](const double* a, const double* b) {
        for (int i = 0; i < 4; ++i)
            if (!(std::fabs(a[i] - b[i]) <= 0.011)) return false;
        return true;
    };
    double at[4], target[4];
    if (!parse(placed, at) || !parse(now, target)) return false;
    if (same(at, target)) return true;
    Object* dict = seal ? seal->getDict() : nullptr;
    Object* moves = dict && dict->isDict() ? dict->dictGet("QuillonMoves") : nullptr;
    if (!moves || !moves->isArray()) return false;
    auto read = [](Object* array, double* out) {
        if (!array || !array->isArray() || array->arrayLength() != 4) return false;
        for (int i = 0; i < 4; ++i) {
            Object* v = array->arrayGetNF(i);
            if (!v->isNum()) return false;
            out[i] = v->getNum();
        }
        return true;
    };
    for (int i = 0; i < moves->arrayLength(); ++i) {
        Object* move = moves->arrayGetNF(i);
        double from[4], to[4];
        if (!move->isArray() || move->arrayLength() < 2 || !read(move->arrayGetNF(0), from) ||
            !read(move->arrayGetNF(1), to) || !same(from, at))
            return false;
        std::copy(to, to + 4, at);
    }
    return same(at, target);
}

// What the seal vouched for when placed or signed, against the document as
// it is: the one check an edit in place cannot pass. drawing is made once
// for the document and shared by every seal.
void checkDrawing(PDFDoc* document, SealHistory& history, SealDrawing& drawing,
                  const FoundSeal& seal, SealVerdict* v) {
    IntegrityVerdict& integrity = v->integrity;
    if (!seal.read || !TSignature::IsVerifiedSeal(seal.record) ||
        integrity.state == SealIntegrity::kNotProtecting ||
        integrity.state == SealIntegrity::kUnreadable)
        return;
    Annot* holder = TSignature::SealOf(seal.annotation);
    const int num = holder && holder->getDict() ? holder->getDict()->getObjNum() : 0;
    // A seal placed since the document was last saved is in no byte of the
    // file, which is what the drawing is read from: its digests describe a
    // document not written yet.
    if (num > 0 && history.isUsable() && history.sealingRevision(num) < 0) {
        integrity.checks.push_back("no drawing digest (the seal is not saved yet)");
        return;
    }
    SealDrawingDigests vouched;
    const bool signedDigests = v->signature.signedDrawing.size() == 64;
    std::string by;
    if (signedDigests) {
        vouched.drawing = v->signature.signedDrawing;
        vouched.actions = v->signature.signedActions;
        // The page list kept beside the record names the pages, when it is
        // the one the signature's digest was made from.
        SealDrawingDigests stored;
        if (TSignature::StoredDrawingDigests(seal.annotation, &stored) &&
            SealDrawing::drawingFromPages(stored.document, stored.pages, stored.places) ==
                vouched.drawing) {
            vouched.document = stored.document;
            vouched.pages = stored.pages;
            vouched.places = stored.places;
        }
        by = "signed";
        integrity.checks.push_back("the signed drawing digest");
    } else if (TSignature::StoredDrawingDigests(seal.annotation, &vouched)) {
        by = "stored at sealing";
        integrity.checks.push_back(
            "the drawing digest stored at sealing (unsigned: it catches accidents, not forgers)");
    } else {
        integrity.checks.push_back("no drawing digest (the seal was placed without one)");
        return;
    }
    const SealDrawingDigests now = drawing.digests(num, seal.record);
    auto changedOn = [&](int page) {
        return std::any_of(integrity.findings.begin(), integrity.findings.end(),
                           [&](const SealFinding& f) {
                               return f.weight == SealFinding::Weight::kChange && f.page == page &&
                                      (page != 0 || f.text.rfind("document:", 0) == 0);
                           });
    };
    const bool anyChange =
        std::any_of(integrity.findings.begin(), integrity.findings.end(),
                    [](const SealFinding& f) { return f.weight == SealFinding::Weight::kChange; });
    if (!now.ok()) {
        addFinding(&integrity, SealFinding::Weight::kChange,
                   "protected pages cannot be read for their drawing");
    } else if (now.drawing != vouched.drawing && now.unplacedDrawing != vouched.drawing) {
        const bool listed =
            !vouched.pages.empty() &&
            SealDrawing::drawingFromPages(vouched.document, vouched.pages, vouched.places) ==
                vouched.drawing &&
            vouched.pages.size() == now.pages.size();
        const std::vector<int>& numbers = drawing.pageNumbers();
        bool named = false;
        // Every page draws as it did, but not every one stands where it
        // did: moved by pages added or removed around it in an update, which
        // the history names, or put elsewhere.
        const bool onlyPlaces = listed && !vouched.places.empty() &&
                                vouched.document == now.document && [&] {
                                    std::vector<std::string> a = now.pages, b = vouched.pages;
                                    std::sort(a.begin(), a.end());
                                    std::sort(b.begin(), b.end());
                                    return a == b;
                                }();
        if (onlyPlaces && placesExplained(history, num, numbers, now, vouched)) {
            named = true;
        } else if (onlyPlaces) {
            std::vector<bool> used(vouched.pages.size());
            for (size_t i = 0; i < now.pages.size(); ++i) {
                // The page's own slot first, then any with its drawing.
                size_t j = i;
                if (used[j] || vouched.pages[j] != now.pages[i])
                    for (j = 0; j < vouched.pages.size(); ++j)
                        if (!used[j] && vouched.pages[j] == now.pages[i]) break;
                used[j] = true;
                if (vouched.places[j] == now.places[i]) continue;
                const int page = static_cast<int>(now.places[i]) + 1;
                named = true;
                if (changedOn(page)) continue;
                addFinding(&integrity, SealFinding::Weight::kChange,
                           "page " + std::to_string(vouched.places[j] + 1) + ": moved to page " +
                               std::to_string(page) + " (not where it stood when " +
                               (signedDigests ? "signed" : "sealed") + ")",
                           page, numbers[now.places[i]]);
            }
        } else if (listed) {
            if (vouched.document != now.document && !changedOn(0)) {
                addFinding(&integrity, SealFinding::Weight::kChange,
                           "document: optional content or form defaults are not those " + by);
            }
            for (size_t i = 0; i < now.pages.size(); ++i) {
                if (now.pages[i] == vouched.pages[i]) continue;
                const int page = static_cast<int>(now.places[i]) + 1;
                named = true;
                if (changedOn(page)) continue;
                addFinding(&integrity, SealFinding::Weight::kChange,
                           "page " + std::to_string(page) + ": drawing is not the one " + by, page,
                           numbers[now.places[i]]);
            }
            named = named || vouched.document != now.document;
        }
        if (!named && !anyChange)
            addFinding(&integrity, SealFinding::Weight::kChange,
                       "protected pages: drawing is not the one " + by);
    }
    if (!signedDigests && !vouched.sealRect.empty() && !now.sealRect.empty() &&
        !sealPlaceAccounted(holder, vouched.sealRect, now.sealRect) &&
        std::none_of(integrity.findings.begin(), integrity.findings.end(),
                     [](const SealFinding& f) { return f.text == "seal moved"; }))
        addFinding(&integrity, SealFinding::Weight::kChange,
                   "seal moved (not where it was placed, and no recorded move takes it there)",
                   seal.page, num);
    if (now.ok() && now.actions != vouched.actions) {
        // An addition the history names already says what it is, when the
        // revision that placed the seal still did what was vouched for.
        const bool named = std::any_of(
            integrity.findings.begin(), integrity.findings.end(),
            [](const SealFinding& f) { return f.text.find(" after seal") != std::string::npos; });
        bool explained = false;
        if (named && history.isUsable()) {
            const int k = history.sealingRevision(num);
            if (XRef* xref = k > 0 ? history.revisionXRef(k) : nullptr) {
                SealDrawing then(xref, history.bytes());
                explained = then.actionsDigest(seal.record) == vouched.actions;
            }
        }
        if (!explained)
            addFinding(&integrity, SealFinding::Weight::kChange,
                       "document: actions on opening are not those " + by);
    }
    (void)document;
}

SignatureVerdict signatureOf(PDFDoc* document, TSignature& seals, const FoundSeal& seal,
                             const SealVerifyOptions& options) {
    if (!seal.read || !seal.record.bCertSign) return {};
    return checkSealSignature(document, seal.annotation, seal.record, seals, options.trustFolder);
}

void appendJsonText(std::string* out, const std::string& utf8) {
    out->push_back('"');
    for (unsigned char c : utf8) {
        switch (c) {
            case '"':
                *out += "\\\"";
                break;
            case '\\':
                *out += "\\\\";
                break;
            case '\n':
                *out += "\\n";
                break;
            case '\r':
                *out += "\\r";
                break;
            case '\t':
                *out += "\\t";
                break;
            default:
                if (c < 0x20) {
                    char escaped[8];
                    std::snprintf(escaped, sizeof escaped, "\\u%04x", c);
                    *out += escaped;
                } else {
                    out->push_back(static_cast<char>(c));
                }
        }
    }
    out->push_back('"');
}

// A text of the record (system code page) as UTF-8.
std::string recordText(const std::string& ansi) {
    return WideToUtf8(AnsiToWide(ansi));
}

void appendJsonField(std::string* out, const char* name, const std::string& utf8) {
    appendJsonText(out, name);
    out->push_back(':');
    appendJsonText(out, utf8);
}

void appendJsonReasons(std::string* out, const std::vector<std::string>& reasons) {
    *out += "\"reasons\":[";
    for (size_t i = 0; i < reasons.size(); ++i) {
        if (i > 0) out->push_back(',');
        appendJsonText(out, reasons[i]);
    }
    out->push_back(']');
}

std::string joined(const std::vector<std::string>& reasons) {
    std::string text;
    for (const std::string& r : reasons) {
        if (!text.empty()) text += "; ";
        text += r;
    }
    return text;
}

// The states as JSON names them: one word each, for programs.
const char* integrityKey(SealIntegrity state) {
    switch (state) {
        case SealIntegrity::kIntact:
            return "intact";
        case SealIntegrity::kChanged:
            return "changed";
        case SealIntegrity::kHistoryUnavailable:
            return "history-unavailable";
        case SealIntegrity::kNotProtecting:
            return "not-protecting";
        case SealIntegrity::kUncheckable:
            return "uncheckable";
        case SealIntegrity::kRemoved:
            return "removed";
        case SealIntegrity::kUnreadable:
            break;
    }
    return "unreadable";
}

const char* weightKey(SealFinding::Weight weight) {
    switch (weight) {
        case SealFinding::Weight::kNote:
            return "note";
        case SealFinding::Weight::kWarning:
            return "warning";
        case SealFinding::Weight::kDamage:
            return "damage";
        case SealFinding::Weight::kChange:
            break;
    }
    return "change";
}

const char* signerKey(SealSignerState state) {
    return state == SealSignerState::kMismatch ? "mismatch" : signerWord(state);
}

// What a reader shows or does beside the protected pages' drawing that the
// check leaves alone: none of it changes a pixel of a protected page, yet a
// reader sees it, so the verdict says so rather than vouch for it.
std::vector<std::string> uncoveredByTheCheck() {
    return {"page labels",
            "bookmarks' titles and destinations",
            "named destinations",
            "the structure tree (alternate and actual texts read aloud or copied)",
            "viewer preferences, page layout and page mode",
            "the document information",
            "actions outside the protected pages edited in place"};
}

bool signerTrusted(const SignatureVerdict& v) {
    return v.signature == SealSignatureState::kValid && v.signer == SealSignerState::kTrusted;
}

// The verdict of a seal the newest revision no longer holds: what it
// protected compared between the revision that placed it and the newest one.
// Its removal is signed by no one, so it is at least a warning; a change to
// what it protected makes it changed, as it would the seal still in place.
void judgeRemoved(SealHistory& history, const RemovedSeal& seal,
                  const std::function<std::string(int)>& nameOf, SealVerdict* v) {
    const std::string removed = "seal #" + std::to_string(v->index) + " removed after revision " +
                                std::to_string(seal.last);
    v->signature.signatureReasons.push_back("the seal is no longer in the document");
    IntegrityVerdict checked;
    if (TSignature::IsVerifiedSeal(seal.record) && seal.record.doffSign == 0)
        checked = checkRemovedSealIntegrity(history, seal.object, seal.sealing, nameOf);
    else
        checked.state = SealIntegrity::kNotProtecting;
    IntegrityVerdict& out = v->integrity;
    out.checks = checked.checks;
    out.coveredBy = checked.coveredBy;
    if (checked.state == SealIntegrity::kChanged || checked.state == SealIntegrity::kUncheckable) {
        std::vector<int> pages;
        for (const SealFinding& f : checked.findings)
            if (f.weight >= SealFinding::Weight::kChange && f.page > 0 &&
                std::find(pages.begin(), pages.end(), f.page) == pages.end())
                pages.push_back(f.page);
        std::sort(pages.begin(), pages.end());
        std::string what;
        for (size_t i = 0; i < pages.size(); ++i) {
            if (i > 0) what += i + 1 == pages.size() ? " and " : ", ";
            what += std::to_string(pages[i]);
        }
        what = pages.empty()       ? "what it protected has changed"
               : pages.size() == 1 ? "page " + what + " it protected has changed"
                                   : "pages " + what + " it protected have changed";
        out.state = checked.state;
        out.findings = checked.findings;
        out.reasons = checked.reasons;
        SealFinding f;
        f.text = removed + ", and " + what;
        f.object = seal.object;
        out.findings.insert(out.findings.begin(), f);
        out.reasons.insert(out.reasons.begin(), f.text);
        return;
    }
    out.state = SealIntegrity::kRemoved;
    for (const SealFinding& f : checked.findings)
        if (f.weight == SealFinding::Weight::kWarning || f.weight == SealFinding::Weight::kNote)
            out.findings.push_back(f);
    addFinding(&out, SealFinding::Weight::kWarning, removed, 0, seal.object);
}

}  // namespace

std::vector<SealVerdict> verifySeals(PDFDoc* document, TSignature& seals,
                                     const SealVerifyOptions& options) {
    std::vector<SealVerdict> verdicts;
    const std::vector<FoundSeal> found = findSeals(document, seals);
    // One history for every seal: revisions and digests read once.
    SealHistory history(document, options.password);
    // Seals are named as the list numbers them; an annotation listed again
    // is named by the entry that stands for it.
    std::unordered_map<int, size_t> byObject;
    int index = 0;
    for (const FoundSeal& seal : found) {
        SealVerdict verdict;
        verdict.index = seal.read ? index++ : -1;
        verdict.page = seal.page;
        verdict.record = seal.record;
        if (Object* dict = seal.annotation->getDict()) {
            verdict.object = dict->getObjNum();
            if (seal.repeats < 0) byObject.emplace(dict->getObjNum(), verdicts.size());
        }
        verdicts.push_back(std::move(verdict));
    }
    // Seals that a revision held and the newest does not: numbered on from
    // those it holds.
    std::set<int> heldNow;
    for (const SealVerdict& v : verdicts)
        if (v.object > 0) heldNow.insert(v.object);
    const std::vector<RemovedSeal> removed = RemovedSeals(history, heldNow);
    for (const RemovedSeal& r : removed) {
        SealVerdict verdict;
        verdict.index = index++;
        verdict.page = r.page;
        verdict.record = r.record;
        verdict.object = r.object;
        verdict.removedAfter = r.last;
        byObject.emplace(r.object, verdicts.size());
        verdicts.push_back(std::move(verdict));
    }
    const std::function<std::string(int)> nameOf = [&](int num) -> std::string {
        auto at = byObject.find(num);
        if (at == byObject.end() || verdicts[at->second].index < 0) return {};
        return "seal #" + std::to_string(verdicts[at->second].index);
    };
    // What the protected pages draw now, read from the file as it is (not
    // from edits the opening made, such as the appearances of a form that
    // asks for them), each object once for every seal.
    XRef* newest = history.isUsable() ? history.revisionXRef(history.newest()) : nullptr;
    if (!newest && document && document->isOk()) newest = document->getXRef();
    std::unique_ptr<SealDrawing> drawing;
    if (newest) drawing = std::make_unique<SealDrawing>(newest, history.bytes());
    const bool encryptedLater =
        std::any_of(found.begin(), found.end(), [](const FoundSeal& f) { return !f.read; }) &&
        EncryptedLater(history);
    for (size_t i = 0; i < found.size(); ++i) {
        SealVerdict& verdict = verdicts[i];
        verdict.signature = signatureOf(document, seals, found[i], options);
        verdict.integrity = integrityOf(document, seals, history, found[i], nameOf, encryptedLater);
        if (drawing) checkDrawing(document, history, *drawing, found[i], &verdict);
        if (found[i].repeats >= 0) {
            addFinding(&verdict.integrity, SealFinding::Weight::kChange,
                       "seal #" + std::to_string(verdict.index) + " repeats seal #" +
                           std::to_string(verdicts[static_cast<size_t>(found[i].repeats)].index) +
                           "'s " + found[i].repeated + " on page " + std::to_string(found[i].page),
                       found[i].page, verdict.object);
        }
        const SealIntegrity state = verdict.integrity.state;
        if (state != SealIntegrity::kNotProtecting && state != SealIntegrity::kUnreadable)
            verdict.integrity.uncovered = uncoveredByTheCheck();
    }
    for (size_t i = 0; i < removed.size(); ++i)
        judgeRemoved(history, removed[i], nameOf, &verdicts[found.size() + i]);
    // Later seals over a protected page: known to the seal's verdict, judged
    // by theirs.
    for (SealVerdict& verdict : verdicts) {
        for (const auto& [page, num] : verdict.integrity.coveredBy) {
            auto at = byObject.find(num);
            if (at == byObject.end()) continue;
            const SealVerdict& other = verdicts[at->second];
            std::string how;
            if (other.integrity.state != SealIntegrity::kIntact)
                how = integrityWord(other.integrity.state);
            else if (other.signature.signature == SealSignatureState::kNone)
                how = "unsigned";
            else if (other.signature.signature != SealSignatureState::kValid)
                how = "signature invalid";
            else if (other.signature.signer != SealSignerState::kTrusted)
                how = std::string("signer ") + signerWord(other.signature.signer);
            addFinding(&verdict.integrity,
                       how.empty() ? SealFinding::Weight::kNote : SealFinding::Weight::kWarning,
                       "page " + std::to_string(page) + ": covered by " + nameOf(num) +
                           (how.empty() ? "" : ", " + how),
                       page, num);
        }
    }
    return verdicts;
}

std::unordered_map<int, bool> sealHoldsByObject(const std::vector<SealVerdict>& verdicts,
                                                bool unsaved) {
    std::unordered_map<int, bool> holds;
    for (const SealVerdict& v : verdicts) {
        if (v.object <= 0 || v.removedAfter >= 0) continue;
        if (!unsaved && v.integrity.state == SealIntegrity::kHistoryUnavailable) continue;
        auto [at, fresh] = holds.emplace(v.object, sealHolds(v));
        if (!fresh) at->second = at->second && sealHolds(v);
    }
    return holds;
}

bool sealBroken(const SealVerdict& v) {
    const SealIntegrity integrity = v.integrity.state;
    return integrity == SealIntegrity::kChanged || integrity == SealIntegrity::kUnreadable ||
           integrity == SealIntegrity::kUncheckable ||
           v.signature.signature == SealSignatureState::kInvalid;
}

bool sealHolds(const SealVerdict& v) {
    return v.integrity.state == SealIntegrity::kIntact &&
           v.signature.signature != SealSignatureState::kInvalid;
}

int verdictStatus(const std::vector<SealVerdict>& verdicts) {
    if (verdicts.empty()) return kVerdictNoSeals;
    int status = 0;
    for (const SealVerdict& v : verdicts) {
        const SealIntegrity integrity = v.integrity.state;
        if (sealBroken(v)) return 1;
        const bool warned = std::any_of(
            v.integrity.findings.begin(), v.integrity.findings.end(),
            [](const SealFinding& f) { return f.weight == SealFinding::Weight::kWarning; });
        if (integrity != SealIntegrity::kIntact || !signerTrusted(v.signature) || warned)
            status = 2;
    }
    return status;
}

const char* integrityWord(SealIntegrity state) {
    switch (state) {
        case SealIntegrity::kIntact:
            return "intact";
        case SealIntegrity::kChanged:
            return "changed";
        case SealIntegrity::kHistoryUnavailable:
            return "history not available";
        case SealIntegrity::kNotProtecting:
            return "not protecting";
        case SealIntegrity::kUncheckable:
            return "cannot be checked";
        case SealIntegrity::kRemoved:
            return "removed";
        case SealIntegrity::kUnreadable:
            break;
    }
    return "unreadable";
}

const char* signatureWord(SealSignatureState state) {
    switch (state) {
        case SealSignatureState::kValid:
            return "valid";
        case SealSignatureState::kInvalid:
            return "invalid";
        case SealSignatureState::kNone:
            break;
    }
    return "none";
}

const char* signerWord(SealSignerState state) {
    switch (state) {
        case SealSignerState::kTrusted:
            return "trusted";
        case SealSignerState::kUntrusted:
            return "untrusted";
        case SealSignerState::kExpired:
            return "expired";
        case SealSignerState::kRevoked:
            return "revoked";
        case SealSignerState::kMismatch:
            return "does not match the record";
        case SealSignerState::kNone:
            break;
    }
    return "none";
}

std::string describeIntegrity(const IntegrityVerdict& verdict) {
    std::string text = integrityWord(verdict.state);
    if (verdict.state == SealIntegrity::kHistoryUnavailable) {
        std::vector<std::string> checks;
        for (const std::string& c : verdict.checks)
            if (c.rfind("no ", 0) != 0) checks.push_back(c);
        std::string by;
        for (size_t i = 0; i < checks.size(); ++i)
            by += (i == 0 ? "" : i + 1 == checks.size() ? " and " : ", ") + checks[i];
        text +=
            ": checked by " + (by.empty() ? std::string("the stored fingerprints") : by) + " only";
    } else if (verdict.state != SealIntegrity::kIntact && !verdict.reasons.empty()) {
        text += ": " + joined(verdict.reasons);
    }
    // What does not change the state, yet the reader should know.
    std::vector<std::string> more;
    for (const SealFinding& f : verdict.findings)
        if (f.weight == SealFinding::Weight::kWarning || f.weight == SealFinding::Weight::kNote)
            more.push_back((f.weight == SealFinding::Weight::kWarning ? "warning: " : "note: ") +
                           f.text);
    if (!more.empty()) text += " (" + joined(more) + ")";
    return text;
}

std::string describeSignature(const SignatureVerdict& verdict) {
    if (verdict.signature == SealSignatureState::kNone)
        return verdict.signatureReasons.empty()
                   ? "unsigned"
                   : "signature not checked (" + joined(verdict.signatureReasons) + ")";
    std::string text = std::string("signature ") + signatureWord(verdict.signature);
    if (!verdict.signatureReasons.empty()) text += " (" + joined(verdict.signatureReasons) + ")";
    if (verdict.signer != SealSignerState::kNone) {
        text += "; signer ";
        text += signerWord(verdict.signer);
        if (!verdict.signerName.empty()) text += " " + verdict.signerName;
        if (!verdict.signerReasons.empty()) text += " (" + joined(verdict.signerReasons) + ")";
    }
    return text;
}

std::string verdictsJson(const std::vector<SealVerdict>& verdicts) {
    std::string out = "{\"status\":" + std::to_string(verdictStatus(verdicts)) + ",\"seals\":[";
    for (size_t i = 0; i < verdicts.size(); ++i) {
        const SealVerdict& v = verdicts[i];
        if (i > 0) out.push_back(',');
        out += "{\"index\":" + std::to_string(v.index) + ",\"page\":" + std::to_string(v.page);
        if (v.removedAfter >= 0) out += ",\"removedAfter\":" + std::to_string(v.removedAfter);
        out.push_back(',');
        appendJsonField(&out, "name", recordText(v.record.KeyName));
        out.push_back(',');
        appendJsonField(&out, "unit", recordText(v.record.CompName));
        out.push_back(',');
        appendJsonField(&out, "user", recordText(v.record.UserName));
        out.push_back(',');
        appendJsonField(&out, "time", recordText(v.record.CreateTime));
        out += ",\"integrity\":{";
        appendJsonField(&out, "state", integrityKey(v.integrity.state));
        out.push_back(',');
        appendJsonReasons(&out, v.integrity.reasons);
        out += ",\"findings\":[";
        for (size_t f = 0; f < v.integrity.findings.size(); ++f) {
            const SealFinding& finding = v.integrity.findings[f];
            if (f > 0) out.push_back(',');
            out.push_back('{');
            appendJsonField(&out, "weight", weightKey(finding.weight));
            out.push_back(',');
            appendJsonField(&out, "text", finding.text);
            out += ",\"page\":" + std::to_string(finding.page) +
                   ",\"object\":" + std::to_string(finding.object) + "}";
        }
        out += "],\"checks\":[";
        for (size_t c = 0; c < v.integrity.checks.size(); ++c) {
            if (c > 0) out.push_back(',');
            appendJsonText(&out, v.integrity.checks[c]);
        }
        out += "],\"uncovered\":[";
        for (size_t c = 0; c < v.integrity.uncovered.size(); ++c) {
            if (c > 0) out.push_back(',');
            appendJsonText(&out, v.integrity.uncovered[c]);
        }
        out += "]},\"signature\":{";
        appendJsonField(&out, "state", signatureWord(v.signature.signature));
        out.push_back(',');
        appendJsonReasons(&out, v.signature.signatureReasons);
        out += "},\"signer\":{";
        appendJsonField(&out, "state", signerKey(v.signature.signer));
        out.push_back(',');
        appendJsonField(&out, "name", v.signature.signerName);
        out.push_back(',');
        appendJsonReasons(&out, v.signature.signerReasons);
        out += "}}";
    }
    out += "]}\n";
    return out;
}

}  // namespace quillon
