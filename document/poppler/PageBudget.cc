#include "document/poppler/PageBudget.h"

#include <algorithm>
#include <cstring>
#include <string>
#include <unordered_map>
#include <unordered_set>
#include <vector>

#include "core/base/CheckedInt.h"
#include "core/pdf/DecodeLimits.h"
#include "core/pdf/Object.h"
#include "core/pdf/Stream.h"
#include "core/pdf/XRef.h"
#include "core/settings/TResManager.h"
#include "document/poppler/Jbig2Segments.h"
#include "document/poppler/PopplerStreams.h"

namespace quillon {

namespace {

// Bounds on one walk over what a page reaches: nested resources go a few
// levels deep, and a hostile graph must not turn the check into the work it
// guards against.
constexpr int kMaxDepth = 64;
constexpr int64_t kMaxVisits = 200000;
// Decoding reads in blocks of this size and polls the caller's abort check
// after each.
constexpr int kReadBlock = 1 << 16;
// The interpreter calls the abort check about every this many operations.
constexpr int64_t kOperationsPerCheck = 10;

// Keys that lead away from what a page draws: into the page tree, the
// outline, actions and structure.
bool leadsAway(const char* key) {
    static const char* const kKeys[] = {
        "Parent", "P",    "Annots", "Kids",  "Dest",         "A",     "AA",  "Next",  "Prev",
        "First",  "Last", "Root",   "Pages", "StructParent", "Popup", "IRT", "Names", "Outlines"};
    for (const char* k : kKeys)
        if (std::strcmp(key, k) == 0) return true;
    return false;
}

// Images are decoded row by row to the size their dictionary declares, so
// their decoded size is bounded without measuring it.
bool isImage(Object* dict) {
    return dict->isDict() && dict->dictGetNF("Subtype")->isNameNamed("Image");
}

// How many bytes one decoder of the library can make of one stored byte, or
// 0 when that is not bounded well enough to go unmeasured. Flate cannot
// exceed about 1032 to 1 (its predictors only shrink a row); a run-length
// pair gives 128 bytes of 2; an ASCII85 "z" gives 4 of 1; hex halves.
int64_t expansionOf(Object* name) {
    static const struct {
        const char* name;
        int64_t ratio;
    } kFilters[] = {{"FlateDecode", 1032},
                    {"RunLengthDecode", 64},
                    {"ASCII85Decode", 4},
                    {"ASCIIHexDecode", 1}};
    if (!name->isName()) return 0;
    for (const auto& f : kFilters)
        if (name->isNameNamed(f.name)) return f.ratio;
    return 0;
}

// The most a stream can decode to, known without reading it: its stored
// length times the expansion of each stage of its filter chain, taken as at
// least 1 so that it bounds every stage on the way. -1 when the chain is
// not one of those or the product could pass the stream's own bound, which
// only reading can tell.
int64_t unreadDecodedBound(Object* streamObj) {
    Stream* s = streamObj->getStream();
    Object* dict = streamObj->streamGetDict();
    if (!s || !dict->isDict()) return -1;
    // The chain as Stream::addFilters builds it.
    Object* filter = dict->dictGet("Filter");
    if (filter->isNull()) filter = dict->dictGet("F");
    constexpr int kMaxStages = 4;
    int64_t ratio = 1;
    if (filter->isName()) {
        ratio = expansionOf(filter);
    } else if (filter->isArray()) {
        const int n = filter->arrayLength();
        if (n > kMaxStages) return -1;
        for (int i = 0; i < n && ratio > 0; ++i) {
            const int64_t stage = expansionOf(filter->arrayGet(i));
            if (!checkedMul(ratio, stage, &ratio)) return -1;
        }
    } else if (!filter->isNull()) {
        return -1;
    }
    const int64_t stored = s->getLength();
    int64_t most = 0;
    if (ratio <= 0 || stored < 0 || !checkedMul(stored, ratio, &most)) return -1;
    return most <= streamDecodeBound(stored) ? most : -1;
}

// The bytes a stream's JBIG2 stage declares for its bitmaps, with those of
// its global segments; -1 when the stream has no JBIG2 stage.
int64_t jbig2Declared(Object* streamObj) {
    Object* filter = streamObj->streamGetDict()->dictGet("Filter");
    bool named = filter->isNameNamed("JBIG2Decode");
    for (int i = 0; filter->isArray() && !named && i < filter->arrayLength(); ++i)
        named = filter->arrayGet(i)->isNameNamed("JBIG2Decode");
    if (!named) return -1;
    // The chain as the engine reads it: the file layer alone has no JBIG2
    // stage and reads it as ended.
    Retained<Stream> chain(decodeWithImageFilters(streamObj->getStream()));
    Stream* stage = chain.get();
    for (; stage && stage->getKind() != streamJBIG2; stage = stage->getNextStream()) {
    }
    if (!stage) return -1;
    Object* parms = streamObj->streamGetDict()->dictGet("DecodeParms");
    if (parms->isArray()) {
        // The parameters of the JBIG2 stage, whichever of the chain it is.
        Object* found = Object::setNull(nullptr);
        for (int i = 0; i < parms->arrayLength(); ++i)
            if (parms->arrayGet(i)->dictGet("JBIG2Globals")->isStream()) found = parms->arrayGet(i);
        parms = found;
    }
    return jbig2DeclaredBytes(stage->getNextStream(), parms);
}

std::string megabytes(int64_t bytes) {
    return std::to_string((bytes + (1 << 20) - 1) >> 20) + " MB";
}

thread_local std::string tLastRefusal;
thread_local int64_t tDrawnBytes = 0;
// Where the streams read on this thread stop: the bound of the page drawn.
thread_local int64_t tDrawnEnd = INT64_MAX;

}  // namespace

void loadDecodeLimits() {
    const DecodeLimits defaults;
    auto setting = [](const char16_t* name, int64_t def, int64_t unit) {
        const int value = ResGetSettingInt(name, static_cast<int>(def / unit));
        return value > 0 ? int64_t{value} * unit : def;
    };
    DecodeLimits limits;
    limits.maxStreamBytes = setting(u"MaxStreamDecodeMB", defaults.maxStreamBytes, 1 << 20);
    limits.maxStreamRatio = setting(u"MaxStreamDecodeRatio", defaults.maxStreamRatio, 1);
    limits.maxPageBytes = setting(u"MaxPageDecodeMB", defaults.maxPageBytes, 1 << 20);
    limits.maxPageOperations = setting(u"MaxPageOperations", defaults.maxPageOperations, 1);
    setDecodeLimits(limits);
}

void countDrawnBytes(int64_t bytes) {
    tDrawnBytes += bytes;
}

int64_t drawnBytesLeft() {
    return std::max<int64_t>(tDrawnEnd - tDrawnBytes, 0);
}

PageBudget::PageBudget(AbortCheckFn abortCheck, void* abortData, Reach* reach)
    : callerCheck_(abortCheck),
      callerData_(abortData),
      drawnAtStart_(tDrawnBytes),
      outerDrawnEnd_(tDrawnEnd),
      reach_(reach) {
    loadDecodeLimits();
    const DecodeLimits limits = decodeLimits();
    bytesLeft_ = limits.maxPageBytes;
    operationsLeft_ = limits.maxPageOperations;
    // The check before drawing charges each stream once; the drawing is held
    // to the same bound on its own, every read counted. One byte past it
    // tells a page that reached the bound from one that passed it.
    int64_t end = 0;
    if (!checkedAdd(drawnAtStart_, limits.maxPageBytes + 1, &end)) end = INT64_MAX;
    tDrawnEnd = std::min(end, outerDrawnEnd_);
}

PageBudget::~PageBudget() {
    tDrawnEnd = outerDrawnEnd_;
}

bool PageBudget::chargeDrawnBytes() {
    if (spent()) return false;
    const int64_t bound = decodeLimits().maxPageBytes;
    if (tDrawnBytes - drawnAtStart_ > bound)
        refusal_ = "the streams the page draws decode to more than " + megabytes(bound) +
                   ", counted each time they are drawn";
    return !spent();
}

bool PageBudget::callerAborts() {
    if (!aborted_ && callerCheck_ && callerCheck_(callerData_)) aborted_ = true;
    return aborted_;
}

bool PageBudget::chargeOperations(int64_t count) {
    if (spent()) return false;
    operationsLeft_ -= count;
    if (operationsLeft_ < 0)
        refusal_ = "the page needs more than " + std::to_string(decodeLimits().maxPageOperations) +
                   " drawing operations";
    return !spent();
}

bool PageBudget::abortCheck(void* data) {
    auto* budget = static_cast<PageBudget*>(data);
    return budget->callerAborts() || !budget->chargeOperations(kOperationsPerCheck) ||
           !budget->chargeDrawnBytes();
}

int64_t PageBudget::decodedSize(Object* streamObj, int64_t limit) {
    Stream* stored = streamObj->getStream();
    if (!stored) return 0;
    // As the library will read it: a stream that is not an image may still
    // name an image filter.
    Retained<Stream> s(decodeWithImageFilters(stored));
    if (!s) return 0;
    s->reset();
    // One buffer for every stream of the page: a page may reach thousands.
    if (buffer_.empty()) buffer_.resize(kReadBlock);
    int64_t total = 0;
    // Decoding stops once the page's budget is passed: what is left to
    // decode can only refuse it more.
    while (total <= limit) {
        if (callerAborts()) break;
        int got = 0;
        s->readBlock(buffer_.data(), kReadBlock, &got);
        if (got <= 0) break;
        total += got;
    }
    if (total > limit) return total;
    // Any stage of the chain may have stopped at the bound.
    for (Stream* stage = s.get(); stage; stage = stage->getNextStream())
        if (stage->overBound()) return -1;
    return total;
}

bool PageBudget::chargeJbig2(Object* value, int num) {
    return chargeDeclared(jbig2Declared(value), num);
}

bool PageBudget::chargeDeclared(int64_t declared, int num) {
    // A JBIG2 decoder makes its whole bitmaps before it hands out the first
    // byte, so they are charged as their headers declare them, never
    // measured by decoding (a few bytes can declare gigabytes).
    if (declared < 0) return true;
    if (callerAborts()) return false;
    bytesLeft_ -= declared;
    if (bytesLeft_ < 0)
        refusal_ = "a JBIG2 stream" + (num > 0 ? " (object " + std::to_string(num) + ")" : "") +
                   " declares bitmaps of " + megabytes(declared) +
                   ", more than the page may decode (" + megabytes(decodeLimits().maxPageBytes) +
                   ")";
    return !spent();
}

bool PageBudget::chargeStream(Object* value, int num) {
    if (num > 0 && chargedSet_.insert(num).second) chargedNums_.push_back(num);
    const int64_t declared = jbig2Declared(value);
    if (declared >= 0) return chargeDeclared(declared, num);
    const int64_t most = unreadDecodedBound(value);
    if (most >= 0) {
        if (callerAborts()) return false;
        bytesLeft_ -= most;
        unread_.push_back({value, most});
        // Only what the streams really decode to may refuse the page.
        if (bytesLeft_ < 0) settleUnread();
    } else {
        const int64_t size = decodedSize(value, std::max<int64_t>(bytesLeft_, 0));
        if (aborted_) return false;
        if (size < 0) {
            const int64_t encoded = value->getStream() ? value->getStream()->getLength() : 0;
            refusal_ = "a stream" + (num > 0 ? " (object " + std::to_string(num) + ")" : "") +
                       " decodes to more than " + megabytes(streamDecodeBound(encoded));
            return false;
        }
        bytesLeft_ -= size;
    }
    if (aborted_) return false;
    if (bytesLeft_ < 0) {
        refusal_ =
            "the streams of the page decode to more than " + megabytes(decodeLimits().maxPageBytes);
        return false;
    }
    return true;
}

void PageBudget::settleUnread() {
    // A stream charged in several places is read once.
    std::unordered_map<const Object*, int64_t> sizes;
    for (const Unread& u : unread_) {
        auto [it, fresh] = sizes.try_emplace(u.stream, 0);
        if (fresh) it->second = decodedSize(u.stream, u.charged);
        if (aborted_) return;
        // Within its bound by construction, so never -1.
        bytesLeft_ += u.charged - std::max<int64_t>(it->second, 0);
    }
    unread_.clear();
}

// One call's walk: every object met, numbered in the order it was first met
// (charging a remembered list numbers it too); the streams charged, in that
// order; and the indirect objects whose walk is under way, each with where
// its part of that trail starts. An object met again that was first met
// before such a walk started lies outside it: that walk cannot tell all its
// object reaches, so it is not remembered.
struct PageBudget::Walk {
    struct Open {
        uint64_t key;
        uint32_t first;
        size_t trailStart;
        bool whole;
    };

    XRef* xref = nullptr;
    std::unordered_map<const Object*, uint32_t> seen;
    // Remembered lists charged, by key, with the order they were last given
    // to the walks under way.
    std::unordered_map<uint64_t, uint32_t> applied;
    uint32_t next = 0;
    std::vector<Charged> trail;
    std::vector<Open> open;

    void metBefore(uint32_t order) {
        for (auto it = open.rbegin(); it != open.rend() && it->first > order; ++it)
            it->whole = false;
    }
    // A bound stopped the walk: nothing under way saw all it reaches.
    void cutShort() {
        for (Open& o : open) o.whole = false;
    }
    // Whether the innermost walk under way started after order.
    bool newerThan(uint32_t order) const { return !open.empty() && open.back().first > order; }
};

void PageBudget::walk(Object* value, int depth, Walk& w) {
    if (!value || spent() || aborted_) return;
    switch (value->getType()) {
        case objRef:
        case objArray:
        case objDict:
        case objStream:
            break;
        default:
            // Numbers, names and strings reach nothing.
            return;
    }
    if (depth > kMaxDepth || ++visits_ > kMaxVisits) {
        w.cutShort();
        return;
    }
    int num = 0;
    uint64_t key = 0;
    if (value->isRef()) {
        num = value->getRefNum();
        // Only objects of the table the lists belong to are remembered: a
        // reference into another table is walked every time.
        const XRefEntry* entry = value->getRefEntry();
        if (!entry || !entry->owner || entry->owner == w.xref)
            key = (uint64_t{static_cast<uint32_t>(num)} << 32) |
                  static_cast<uint32_t>(value->getRefGen());
        if (reach_ && key != 0) {
            auto known = reach_->streams_.find(key);
            if (known != reach_->streams_.end()) {
                applyReach(key, known->second, w);
                return;
            }
        }
    }
    value = value->fetch(w.xref);
    if (!value) return;
    auto [at, fresh] = w.seen.try_emplace(value, w.next);
    if (!fresh) {
        w.metBefore(at->second);
        return;
    }
    const uint32_t order = w.next++;
    const bool remember = reach_ && key != 0;
    if (remember) w.open.push_back({key, order, w.trail.size(), true});
    walkInside(value, num, depth, w);
    if (!remember) return;
    const Walk::Open done = w.open.back();
    w.open.pop_back();
    if (!done.whole || spent() || aborted_) return;
    // Each stream once, in the order the walk charged them.
    std::vector<Charged> streams;
    std::unordered_set<const Object*> listed;
    for (size_t i = done.trailStart; i < w.trail.size(); ++i)
        if (listed.insert(w.trail[i].stream).second) streams.push_back(w.trail[i]);
    reach_->streams_.emplace(key, std::move(streams));
}

void PageBudget::walkInside(Object* value, int num, int depth, Walk& w) {
    if (value->isArray()) {
        for (int i = 0; i < value->arrayLength(); ++i) walk(value->arrayGetNF(i), depth + 1, w);
        return;
    }
    Object* dict = value->isStream() ? value->streamGetDict() : value;
    if (value->isStream() && !isImage(dict)) {
        w.trail.push_back({value, num});
        if (!chargeStream(value, num)) return;
    } else if (value->isStream() && !chargeJbig2(value, num)) {
        // An image is decoded to the size its dictionary declares, except by
        // a JBIG2 decoder, which decodes the bitmaps its own data declares.
        return;
    }
    if (!dict || !dict->isDict()) return;
    for (int i = 0; i < dict->dictLength(); ++i) {
        const char* key = dict->dictGetKey(i);
        if (!key || leadsAway(key)) continue;
        walk(dict->dictGetValNF(i), depth + 1, w);
    }
}

void PageBudget::applyReach(uint64_t key, const std::vector<Charged>& streams, Walk& w) {
    auto [at, fresh] = w.applied.try_emplace(key, w.next);
    if (!fresh) {
        // Charged already by this walk; only the walks under way that
        // started since need its streams listed.
        if (!w.newerThan(at->second)) return;
        at->second = w.next;
    }
    ++w.next;
    // The list stands for the objects a walk would have met.
    visits_ += static_cast<int64_t>(streams.size());
    if (visits_ > kMaxVisits) {
        w.cutShort();
        return;
    }
    for (const Charged& c : streams) {
        auto [seen, first] = w.seen.try_emplace(c.stream, w.next);
        if (first) {
            ++w.next;
            w.trail.push_back(c);
            if (!chargeStream(c.stream, c.num)) return;
        } else if (w.newerThan(seen->second)) {
            w.trail.push_back(c);
        }
    }
}

bool PageBudget::chargeStreams(Object* value, XRef* xref) {
    if (reach_ && (reach_->xref_ != xref || reach_->serial_ != xref->getChangeSerial())) {
        // An edit may have changed what any object reaches.
        reach_->streams_.clear();
        reach_->xref_ = xref;
        reach_->serial_ = xref->getChangeSerial();
    }
    Walk w;
    w.xref = xref;
    walk(value, 0, w);
    return !spent() && !aborted_;
}

const std::string& lastPageRefusal() {
    return tLastRefusal;
}

void setLastPageRefusal(const std::string& why) {
    tLastRefusal = why;
}

}  // namespace quillon
