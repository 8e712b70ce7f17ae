#include "seals/verify/SealTrail.h"

#include <cmath>
#include <cstdint>
#include <map>
#include <utility>

#include "core/pdf/Object.h"
#include "core/pdf/Stream.h"
#include "core/pdf/XRef.h"
#include "seals/SealDrawing.h"
#include "seals/verify/SealHistory.h"

namespace quillon {

namespace {

bool isSeal(Object* dict) {
    return DrawnRoleOf(dict) == DrawnRole::kSeal;
}

// The record of the seal annotation dict as revision k holds it, read as the
// seal object reads one: the Info dictionary's BaseInfo stream, line breaks
// left out, and its protection version.
bool readRecord(SealHistory& h, int k, Object* dict, SealInfo* out) {
    Object* info = h.resolve(k, dict->dictGetNF("Info"));
    if (!info->isDict()) return false;
    Object* base = h.resolve(k, info->dictGetNF("BaseInfo"));
    Stream* s = base->isStream() ? base->getStream() : nullptr;
    if (!s) return false;
    std::string text;
    s->reset();
    for (int c; (c = s->getChar()) != -1;) {
        if (c == '\r' || c == '\n') continue;
        if (text.size() >= SealInfo::kMaxBaseInfo) {
            s->reset();
            return false;
        }
        text.push_back(static_cast<char>(c));
    }
    s->reset();
    out->Clear();
    if (text.empty() || !out->ParseBaseInfo(text)) return false;
    Object* pro = h.resolve(k, info->dictGetNF("proVersion"));
    const double version = pro->isNum() ? pro->getNum() : 0;
    out->ApplyProVersion(std::isfinite(version) && std::fabs(version) < 1e6
                             ? static_cast<std::int32_t>(version)
                             : 0);
    return true;
}

// The seals of revision k but those of skip, whose records are not read.
std::vector<HeldSeal> sealsHeldBut(SealHistory& h, int k, const std::set<int>& skip) {
    std::vector<HeldSeal> held;
    const std::vector<int>& pages = h.pageList(k);
    for (size_t p = 0; p < pages.size(); ++p) {
        // A page that names no annotations holds no seal: not parsed.
        if (h.plainLeaf(k, pages[p])) continue;
        Object* page = h.fetch(k, pages[p]);
        if (!page->isDict()) continue;
        Object* annots = h.resolve(k, page->dictGetNF("Annots"));
        for (int i = 0; annots->isArray() && i < annots->arrayLength(); ++i) {
            Object* ref = annots->arrayGetNF(i);
            // A seal written into the list itself has no number to be known
            // by; the check of the revision holding it judges it.
            if (!ref->isRef() || skip.count(ref->getRefNum()) || !h.refResolves(k, ref)) continue;
            Object* dict = h.fetch(k, ref->getRefNum());
            if (!isSeal(dict)) continue;
            // A straddle part is its seal's.
            Object* parent = dict->dictGetNF("Parent");
            if (parent->isRef() && isSeal(h.resolve(k, parent))) continue;
            HeldSeal seal;
            seal.object = ref->getRefNum();
            seal.page = static_cast<int>(p) + 1;
            if (readRecord(h, k, dict, &seal.record)) held.push_back(std::move(seal));
        }
    }
    return held;
}

}  // namespace

std::string SealRecordKey(const SealInfo& r) {
    // Separated by a byte no record text holds.
    return std::to_string(r.sealIndex) + '\x1f' + r.KeySerial + '\x1f' + r.SealSerial + '\x1f' +
           r.CreateTime + '\x1f' + r.strMd5;
}

std::vector<HeldSeal> SealsHeld(SealHistory& h, int k) {
    return sealsHeldBut(h, k, {});
}

std::vector<RemovedSeal> RemovedSeals(SealHistory& h, const std::set<int>& heldNow) {
    std::vector<RemovedSeal> removed;
    if (!h.isUsable()) return removed;
    // A number held from one revision to the next is one seal, whatever its
    // record became; one freed and given again is the seal it named only
    // when the record is that seal's.
    std::map<int, size_t> lastNamed;
    std::set<int> heldBefore;
    for (int k = 0; k < h.newest(); ++k) {
        std::set<int> heldHere;
        for (HeldSeal& seal : sealsHeldBut(h, k, heldNow)) {
            // Listed twice in one revision: the first listing is its place.
            if (!heldHere.insert(seal.object).second) continue;
            auto named = lastNamed.find(seal.object);
            const bool same =
                named != lastNamed.end() &&
                (heldBefore.count(seal.object) ||
                 SealRecordKey(removed[named->second].record) == SealRecordKey(seal.record));
            if (!same) {
                RemovedSeal r;
                r.object = seal.object;
                r.sealing = k;
                lastNamed[seal.object] = removed.size();
                removed.push_back(std::move(r));
            }
            RemovedSeal& r = removed[lastNamed[seal.object]];
            r.last = k;
            r.page = seal.page;
            r.record = std::move(seal.record);
        }
        heldBefore = std::move(heldHere);
    }
    return removed;
}

bool EncryptedLater(SealHistory& h) {
    if (!h.isUsable()) return false;
    auto encrypted = [&](int k) {
        XRef* xref = h.revisionXRef(k);
        Object* trailer = xref ? xref->getTrailerDict() : nullptr;
        return trailer && trailer->isDict() && !trailer->dictGetNF("Encrypt")->isNull();
    };
    if (!encrypted(h.newest())) return false;
    for (int k = 0; k < h.newest(); ++k)
        if (!encrypted(k)) return true;
    return false;
}

}  // namespace quillon
