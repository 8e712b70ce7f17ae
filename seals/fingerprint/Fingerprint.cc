// Document fingerprints: SHA-1 digests over the bytes a seal protects (the
// pages' content streams, their annotations other than seals and, from
// version 7 on, their resources), in the versions stored seals carry. The
// byte streams fed to the digests decide whether a stored seal verifies, so
// each version gathers exactly its own bytes in its own order, whatever it
// may look like; seals never enter, so placing or removing one leaves every
// other seal's fingerprint as it was.

#include "seals/fingerprint/Fingerprint.h"

#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <set>
#include <string>
#include <string_view>
#include <unordered_set>
#include <vector>

#include "core/base/GString.h"
#include "core/base/Mutex.h"
#include "core/crypto/Sha1.h"
#include "core/pdf/Object.h"
#include "core/pdf/Stream.h"
#include "core/pdf/XRef.h"
#include "core/pdf/edit/CHashWriter.h"
#include "core/settings/TResManager.h"
#include "document/Annot.h"
#include "document/Annots.h"
#include "document/Catalog.h"
#include "document/PDFDoc.h"
#include "document/Page.h"
#include "seals/record/SealInfo.h"
#include "seals/record/SealTexts.h"

namespace quillon {

namespace {

// Stream data is read in blocks of this size, never whole.
constexpr int kBlock = 256;
constexpr const char* kAllSeal = "ALLSEAL";

// Each page is digested under its lock (LockIfAny<Page>): the render thread
// must not read a page while its content is digested.

// Which bytes of a content stream are read: the undecoded ones (stored data
// after decryption, before any filter) or the base ones (the stored data as
// it is in the file, still encrypted in an encrypted document).
enum class StreamBytes { Undecoded, Base };

// Feeds a stream's bytes to `take` in blocks of kBlock, read from a fresh
// copy so the stream's own position is left alone. A read that fails ends
// the stream's bytes there.
template <class Take>
void readStreamBytes(Object* obj, StreamBytes which, Take&& take) {
    if (!obj || !obj->isStream()) return;
    Stream* s = obj->getStream();
    if (!s) return;
    Stream* from = which == StreamBytes::Base ? static_cast<Stream*>(s->getBaseStream())
                                              : s->getUndecodedStream();
    if (!from) return;
    if (from->isBaseStream()) {
        // Bytes that lie in memory (the mapped file, a stream the engine
        // made) are taken from there in blocks: the window is the stream's
        // own, and nothing moves its position or copies its data.
        auto* base = static_cast<BaseStream*>(from);
        if (const unsigned char* p = base->getStartPointer()) {
            for (int64_t left = base->getLength(); left > 0; left -= kBlock, p += kBlock)
                take(reinterpret_cast<const char*>(p),
                     static_cast<int>(std::min<int64_t>(left, kBlock)));
            return;
        }
    }
    Stream* c = from->copy(nullptr);
    Retained<Stream> data(c ? c : from);
    data->reset();
    char block[kBlock];
    int n;
    while ((n = data->readBlock(block, kBlock)) > 0) take(block, n);
}

// The streams of a page's Contents in order: the one stream, or each stream
// element of an array (references resolved); anything else gives none.
// arrays: whether an array's elements count at all.
std::vector<Retained<Object>> contentStreams(Page* page, bool arrays) {
    std::vector<Retained<Object>> out;
    Object* contents = page->getContents();
    if (contents->isStream()) {
        out.emplace_back(contents);
    } else if (arrays && contents->isArray()) {
        for (int i = 0; i < contents->arrayLength(); ++i) {
            Object* e = contents->arrayGet(i);
            if (e->isStream()) out.emplace_back(e);
        }
    }
    return out;
}

// The page's annotations other than seals, in list order.
std::vector<Annot*> nonSealAnnots(Page* page) {
    std::vector<Annot*> out;
    Annots* annots = page->getAnnots();
    const int n = annots ? annots->getNumAnnots() : 0;
    for (int i = 0; i < n; ++i) {
        Annot* a = annots->getAnnot(i);
        if (a && !a->isSubtype(kSealAnnotSubtype)) out.push_back(a);
    }
    return out;
}

void updateSha(CSHA1& sha, const void* data, int n) {
    sha.Update(static_cast<const unsigned char*>(data), static_cast<size_t>(n));
}

// The digest as 40 upper-case hexadecimal digits.
std::string hexDigest(CSHA1& sha) {
    sha.Final();
    unsigned char text[41] = {};
    sha.GetHash(text, sizeof text, true);
    return reinterpret_cast<const char*>(text);
}

// The digest as 28 characters of the digest alphabet.
std::string alphabetDigest(CSHA1& sha) {
    sha.Final();
    unsigned char text[29] = {};
    sha.GetHash(text, sizeof text, true);
    return reinterpret_cast<const char*>(text);
}

// The page's resources (inherited): each dictionary value's values and each
// array value's elements, in order, references resolved one level down.
void hashResources(Page* page, CSHA1& sha, int layout, bool withRefs) {
    Object* res = page->getResourceDict();
    if (!res->isDict()) return;
    for (int i = 0; i < res->dictLength(); ++i) {
        Retained<Object> v(res->dictGetVal(i));
        if (v->isDict()) {
            for (int j = 0; j < v->dictLength(); ++j) {
                Retained<Object> e(v->dictGetVal(j));
                e->hashTo(&sha, layout, withRefs);
            }
        } else if (v->isArray()) {
            for (int j = 0; j < v->arrayLength(); ++j) {
                Retained<Object> e(v->arrayGet(j));
                e->hashTo(&sha, layout, withRefs);
            }
        }
    }
}

// Versions 3 and 5: pages last to first, content then annotations (last to
// first) written in layout 0 or 2, through one hash writer.
std::string fingerprintV3V5(PDFDoc* doc, bool arrays, int layout) {
    CHashWriter writer;
    Catalog* catalog = doc->getCatalog();
    for (int p = catalog->getNumPages(); p >= 1; --p) {
        Page* page = catalog->getPage(p);
        if (!page) continue;
        LockIfAny<Page> lock(page);
        for (const Retained<Object>& s : contentStreams(page, arrays))
            readStreamBytes(s.get(), StreamBytes::Undecoded,
                            [&](const char* b, int n) { writer.writeBytes(b, n); });
        const std::vector<Annot*> annots = nonSealAnnots(page);
        for (auto it = annots.rbegin(); it != annots.rend(); ++it)
            (*it)->getDict()->writeTo(&writer, nullptr, 0, 0, layout);
    }
    char text[41] = {};
    writer.GetDigest(text, sizeof text);
    return text;
}

// Versions 7, -7 and 8: pages last to first; a single content stream's
// undecoded bytes, an array's streams' base bytes (version 8: undecoded);
// annotations last to first, then the resources, hashed with references.
std::string fingerprintV7V8(PDFDoc* doc, int layout, StreamBytes arrayBytes) {
    CSHA1 sha;
    Catalog* catalog = doc->getCatalog();
    for (int p = catalog->getNumPages(); p >= 1; --p) {
        Page* page = catalog->getPage(p);
        if (!page) continue;
        LockIfAny<Page> lock(page);
        const bool single = page->getContents()->isStream();
        for (const Retained<Object>& s : contentStreams(page, true))
            readStreamBytes(s.get(), single ? StreamBytes::Undecoded : arrayBytes,
                            [&](const char* b, int n) { updateSha(sha, b, n); });
        const std::vector<Annot*> annots = nonSealAnnots(page);
        for (auto it = annots.rbegin(); it != annots.rend(); ++it)
            (*it)->getDict()->hashTo(&sha, layout, true);
        hashResources(page, sha, layout, true);
    }
    return hexDigest(sha);
}

// The date line of version 6 for one annotation.
std::string dateLine(Annot* annot) {
    Object* dict = annot->getDict();
    Object* parent = dict->dictGet("Parent");
    if (parent->isDict()) dict = parent;
    Object* date = dict->dictGet("M");
    if (!date->isString()) date = dict->dictGet("CreationDate");
    DateRec rec;
    if (!date->isString() || !date->getString()->parseDate(&rec)) return "Error\r\n";
    // The day is not written: the 0 stands in the line as stored seals have it.
    char line[128];
    std::snprintf(line, sizeof line, "%d-%d-0 %d:%d:%d:0\r\n", rec.year, rec.month, rec.hour,
                  rec.minute, rec.second);
    return line;
}

// Splits a host string list text at delim: blanks and control characters
// (up to and including ' ') separate pieces as well and are dropped around
// them, and a delimiter at the very end yields a last, empty piece.
std::vector<std::string> splitList(const std::string& whole, char delim) {
    // The host's lists end a text at its first NUL.
    const std::string text = whole.substr(0, whole.find('\0'));
    std::vector<std::string> out;
    const size_t n = text.size();
    auto blank = [&](size_t i) { return i < n && static_cast<unsigned char>(text[i]) <= ' '; };
    size_t p = 0;
    while (blank(p)) ++p;
    while (p < n) {
        const size_t start = p;
        while (p < n && !blank(p) && text[p] != delim) ++p;
        out.push_back(text.substr(start, p - start));
        while (blank(p)) ++p;
        if (p < n && text[p] == delim) {
            if (p + 1 == n) out.emplace_back();
            do {
                ++p;
            } while (blank(p));
        }
    }
    return out;
}

// Letter case of ASCII letters ignored, whatever the user's locale.
bool sameAsciiCase(const char* a, const char* b, size_t n) {
    for (size_t i = 0; i < n; ++i) {
        char x = a[i], y = b[i];
        if (x >= 'A' && x <= 'Z') x = static_cast<char>(x - 'A' + 'a');
        if (y >= 'A' && y <= 'Z') y = static_cast<char>(y - 'A' + 'a');
        if (x != y) return false;
    }
    return true;
}

// name begins with prefix, letter case ignored; an empty prefix never does.
bool beginsWith(const std::string& name, const std::string& prefix) {
    return !prefix.empty() && name.size() >= prefix.size() &&
           sameAsciiCase(name.data(), prefix.data(), prefix.size());
}

char lowerChar(char c) {
    return c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c;
}

std::string lowerCase(std::string text) {
    for (char& c : text) c = lowerChar(c);
    return text;
}

// The page's "ID" string as it stands; empty when it has none.
std::string storedPageID(Page* page) {
    Object* id = page->getDict()->dictGet("ID");
    if (!id->isString()) return {};
    const GString* s = id->getString();
    return std::string(s->getCString(), static_cast<size_t>(s->getLength()));
}

}  // namespace

std::string FingerprintV3(PDFDoc* document) {
    return fingerprintV3V5(document, false, 0);
}

std::string FingerprintV5(PDFDoc* document) {
    return fingerprintV3V5(document, true, 2);
}

std::string FingerprintV6(PDFDoc* document) {
    CSHA1 sha;
    Catalog* catalog = document->getCatalog();
    for (int p = 1; p <= catalog->getNumPages(); ++p) {
        Page* page = catalog->getPage(p);
        if (!page) continue;
        LockIfAny<Page> lock(page);
        for (const Retained<Object>& s : contentStreams(page, true))
            readStreamBytes(s.get(), StreamBytes::Undecoded,
                            [&](const char* b, int n) { updateSha(sha, b, n); });
        for (Annot* a : nonSealAnnots(page)) {
            const std::string line = dateLine(a);
            updateSha(sha, line.data(), static_cast<int>(line.size()));
        }
    }
    return hexDigest(sha);
}

std::string FingerprintV7(PDFDoc* document, int layout) {
    return fingerprintV7V8(document, layout, StreamBytes::Base);
}

std::string FingerprintV8(PDFDoc* document) {
    return fingerprintV7V8(document, 2, StreamBytes::Undecoded);
}

namespace {

// The name a page goes by among pages whose names so far are lowerNames (in
// lower case): its ID, with the number of earlier names beginning with it
// appended when there are any (a page copied by another program keeps the
// ID of its original). lowerNames takes the name; sorted, the names that
// begin with an ID lie together, so counting them does not walk the whole
// list for every page.
std::string uniqueName(std::string_view id, std::multiset<std::string>* lowerNames) {
    std::string name(id);
    std::string lowerId = lowerCase(name);
    int same = 0;
    for (auto it = lowerNames->lower_bound(lowerId);
         !lowerId.empty() && it != lowerNames->end() &&
         it->compare(0, lowerId.size(), lowerId) == 0;
         ++it)
        ++same;
    if (same == 0) {
        // The usual case, a name of its own: its lower case is at hand.
        lowerNames->insert(std::move(lowerId));
        return name;
    }
    name += std::to_string(same);
    lowerNames->insert(lowerCase(name));
    return name;
}

std::string_view textOf(const GString* id) {
    return id ? std::string_view(id->getCString(), static_cast<size_t>(id->getLength()))
              : std::string_view();
}

// Gives each page of list, which holds its ID as stored, the name NamePages
// would give it. When no page's ID begins with another's, letter case
// ignored (the usual case: IDs are unique), every page goes by its own ID:
// one sort of the IDs tells so, without a tree of names built page by page.
// IDs all of one length (as the seal code gives them) begin with one another
// only when equal: a table of them, letter case ignored, tells so without
// the sort or a lower-case copy of each.
void nameAsStored(std::vector<PageDigest>* list) {
    struct CaseHash {
        size_t operator()(std::string_view text) const {
            uint64_t h = 0xcbf29ce484222325ull;
            for (char c : text)
                h = (h ^ static_cast<unsigned char>(lowerChar(c))) * 0x100000001b3ull;
            return static_cast<size_t>(h);
        }
    };
    struct CaseEqual {
        bool operator()(std::string_view a, std::string_view b) const {
            if (a.size() != b.size()) return false;
            for (size_t i = 0; i < a.size(); ++i)
                if (lowerChar(a[i]) != lowerChar(b[i])) return false;
            return true;
        }
    };
    size_t length = 0;
    bool oneLength = true;
    for (const PageDigest& e : *list) {
        if (e.name.empty()) continue;
        if (length == 0) length = e.name.size();
        oneLength = oneLength && e.name.size() == length;
    }
    bool ownNames = true;
    if (oneLength) {
        std::unordered_set<std::string_view, CaseHash, CaseEqual> seen;
        seen.reserve(list->size());
        for (size_t i = 0; i < list->size() && ownNames; ++i)
            if (!(*list)[i].name.empty()) ownNames = seen.insert((*list)[i].name).second;
    } else {
        std::vector<std::string> lower;
        lower.reserve(list->size());
        for (const PageDigest& e : *list)
            if (!e.name.empty()) lower.push_back(lowerCase(e.name));
        std::sort(lower.begin(), lower.end());
        // Sorted, the IDs that begin with one follow it at once.
        for (size_t i = 1; i < lower.size() && ownNames; ++i)
            ownNames = lower[i].compare(0, lower[i - 1].size(), lower[i - 1]) != 0;
    }
    if (ownNames) return;
    std::multiset<std::string> lowerNames;
    for (PageDigest& e : *list) e.name = uniqueName(e.name, &lowerNames);
}

}  // namespace

int NamePages(PDFDoc* document) {
    Catalog* catalog = document ? document->getCatalog() : nullptr;
    if (!catalog) return 0;
    int named = 0;
    std::multiset<std::string> lowerNames;
    for (int p = 1; p <= catalog->getNumPages(); ++p) {
        Page* page = catalog->getPage(p);
        if (!page) continue;
        const GString* had = page->peekPageID();
        const GString* id = had ? had : page->getPageID();
        const std::string name = uniqueName(textOf(id), &lowerNames);
        if (!had) ++named;
        if (id && name.size() != static_cast<size_t>(id->getLength())) {
            GString renamed(name.data(), static_cast<int>(name.size()), 1);
            page->setPageID(&renamed);
            if (had) ++named;
        }
    }
    return named;
}

std::vector<PageDigest> BuildPageDigestList(PDFDoc* document) {
    std::vector<PageDigest> list;
    Catalog* catalog = document->getCatalog();
    // A page each and the whole document's line: made its size at once.
    list.reserve(static_cast<size_t>(std::max(catalog->getNumPages(), 0)) + 1);
    for (int p = 1; p <= catalog->getNumPages(); ++p) {
        Page* page = catalog->getPage(p);
        if (!page) continue;
        LockIfAny<Page> lock(page);
        CSHA1 sha;
        for (const Retained<Object>& s : contentStreams(page, true))
            readStreamBytes(s.get(), StreamBytes::Undecoded,
                            [&](const char* b, int n) { updateSha(sha, b, n); });
        const std::vector<Annot*> annots = nonSealAnnots(page);
        for (auto it = annots.rbegin(); it != annots.rend(); ++it)
            (*it)->getDict()->hashTo(&sha, 2, false);
        hashResources(page, sha, 2, false);
        PageDigest entry;
        entry.digest = alphabetDigest(sha);
        // Read as stored: a page without an ID goes by none, and a second
        // page with one ID goes by the name NamePages would give it (named
        // below, once every ID is known).
        entry.name = textOf(page->peekPageID());
        list.push_back(std::move(entry));
    }
    nameAsStored(&list);
    CSHA1 whole;
    // Each page's line "name=digest" and a line break, fed in its pieces.
    for (const PageDigest& e : list) {
        updateSha(whole, e.name.data(), static_cast<int>(e.name.size()));
        updateSha(whole, "=", 1);
        updateSha(whole, e.digest.data(), static_cast<int>(e.digest.size()));
        updateSha(whole, "\r\n", 2);
    }
    list.push_back({kAllSeal, alphabetDigest(whole)});
    return list;
}

std::string PageFingerprints(const std::vector<PageDigest>& list, int start,
                             const std::string& ids) {
    if (ids.empty()) return list.empty() ? std::string() : list.back().digest;
    const int count = static_cast<int>(list.size());
    int i = start;
    std::string out;
    for (const std::string& piece : splitList(ids, '$')) {
        const PageDigest* found = nullptr;
        for (int k = i; k >= 1 && k <= count && !found; ++k)
            if (beginsWith(list[static_cast<size_t>(k - 1)].name, piece))
                found = &list[static_cast<size_t>(k - 1)];
        if (!found) {
            for (int k = std::min(i - 1, count); k >= 1 && !found; --k)
                if (beginsWith(list[static_cast<size_t>(k - 1)].name, piece))
                    found = &list[static_cast<size_t>(k - 1)];
            if (found && i < count) ++i;
        }
        if (found) out += found->digest;
        out += '$';
    }
    return out;
}

std::u16string ProtectAreaText(PDFDoc* document, const SealInfo& record) {
    if (record.IDS.empty()) return ResGetText(kTextProtectDocument);
    std::vector<std::string> pieces = splitList(record.IDS, '$');
    if (!pieces.empty() && pieces.back().empty()) pieces.pop_back();
    std::string ranges;
    bool partial = false;
    auto close = [&](int first, int last) {
        char text[40];
        if (first == last)
            std::snprintf(text, sizeof text, ",%d", first);
        else
            std::snprintf(text, sizeof text, ",%d-%d", first, last);
        ranges += text;
    };
    Catalog* catalog = document ? document->getCatalog() : nullptr;
    const int count = catalog ? catalog->getNumPages() : 0;
    int first = 0;
    for (int p = 1; p <= count; ++p) {
        Page* page = catalog->getPage(p);
        // Read as stored: a display text gives no page a new ID.
        const std::string id = page ? storedPageID(page) : std::string();
        auto it = pieces.end();
        if (!id.empty()) {
            for (it = pieces.begin(); it != pieces.end(); ++it)
                if (it->size() == id.size() && sameAsciiCase(it->data(), id.data(), id.size()))
                    break;
        }
        if (it != pieces.end()) {
            pieces.erase(it);
            if (first == 0) first = p;
            if (p == count) close(first, p);
        } else {
            partial = true;
            if (first != 0) close(first, p - 1);
            first = 0;
        }
    }
    if (!ranges.empty()) {
        ranges[0] = '(';
        ranges += ')';
    }
    const int label = partial || !pieces.empty() ? kTextProtectSomePages : kTextProtectAllPages;
    return ResGetText(label) + std::u16string(ranges.begin(), ranges.end());
}

}  // namespace quillon
