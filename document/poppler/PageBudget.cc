#include "document/poppler/PageBudget.h"

#include <algorithm>
#include <cstring>
#include <unordered_map>
#include <vector>

#include "core/base/CheckedInt.h"
#include "core/pdf/DecodeLimits.h"
#include "core/pdf/Object.h"
#include "core/pdf/Stream.h"
#include "core/pdf/XRef.h"
#include "core/settings/TResManager.h"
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
    // The chain as the filter factory builds it.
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

std::string megabytes(int64_t bytes) {
    return std::to_string((bytes + (1 << 20) - 1) >> 20) + " MB";
}

thread_local std::string tLastRefusal;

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

PageBudget::PageBudget(AbortCheckFn abortCheck, void* abortData)
    : callerCheck_(abortCheck), callerData_(abortData) {
    loadDecodeLimits();
    const DecodeLimits limits = decodeLimits();
    bytesLeft_ = limits.maxPageBytes;
    operationsLeft_ = limits.maxPageOperations;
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
    return budget->callerAborts() || !budget->chargeOperations(kOperationsPerCheck);
}

int64_t PageBudget::decodedSize(Object* streamObj) {
    Stream* stored = streamObj->getStream();
    if (!stored) return 0;
    Retained<Stream> s(stored->copy(nullptr));
    if (!s) return 0;
    s->reset();
    // One buffer for every stream of the page: a page may reach thousands.
    if (buffer_.empty()) buffer_.resize(kReadBlock);
    int64_t total = 0;
    for (;;) {
        if (callerAborts()) break;
        int got = 0;
        s->readBlock(buffer_.data(), kReadBlock, &got);
        if (got <= 0) break;
        total += got;
    }
    // Any stage of the chain may have stopped at the bound.
    for (Stream* stage = s.get(); stage; stage = stage->getNextStream())
        if (auto* f = dynamic_cast<PopplerFilterStream*>(stage); f && f->overBound()) return -1;
    return total;
}

bool PageBudget::chargeStream(Object* value, int num) {
    const int64_t most = unreadDecodedBound(value);
    if (most >= 0) {
        if (callerAborts()) return false;
        bytesLeft_ -= most;
        unread_.push_back({value, most});
        // Only what the streams really decode to may refuse the page.
        if (bytesLeft_ < 0) settleUnread();
    } else {
        const int64_t size = decodedSize(value);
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
        if (fresh) it->second = decodedSize(u.stream);
        if (aborted_) return;
        // Within its bound by construction, so never -1.
        bytesLeft_ += u.charged - std::max<int64_t>(it->second, 0);
    }
    unread_.clear();
}

void PageBudget::walk(Object* value, XRef* xref, int depth,
                      std::unordered_set<const Object*>& seen) {
    if (!value || spent() || aborted_ || depth > kMaxDepth || ++visits_ > kMaxVisits) return;
    const int num = value->isRef() ? value->getRefNum() : 0;
    value = value->fetch(xref);
    if (!value || !seen.insert(value).second) return;
    if (value->isArray()) {
        for (int i = 0; i < value->arrayLength(); ++i)
            walk(value->arrayGetNF(i), xref, depth + 1, seen);
        return;
    }
    Object* dict = value->isStream() ? value->streamGetDict() : value;
    if (value->isStream() && !isImage(dict) && !chargeStream(value, num)) return;
    if (!dict || !dict->isDict()) return;
    for (int i = 0; i < dict->dictLength(); ++i) {
        const char* key = dict->dictGetKey(i);
        if (!key || leadsAway(key)) continue;
        walk(dict->dictGetValNF(i), xref, depth + 1, seen);
    }
}

bool PageBudget::chargeStreams(Object* value, XRef* xref) {
    std::unordered_set<const Object*> seen;
    walk(value, xref, 0, seen);
    return !spent() && !aborted_;
}

const std::string& lastPageRefusal() {
    return tLastRefusal;
}

void setLastPageRefusal(const std::string& why) {
    tLastRefusal = why;
}

}  // namespace quillon
