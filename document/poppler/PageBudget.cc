#include "document/poppler/PageBudget.h"

#include <cstring>
#include <vector>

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
    if (value->isStream() && !isImage(dict)) {
        const int64_t size = decodedSize(value);
        if (aborted_) return;
        if (size < 0) {
            const int64_t encoded = value->getStream() ? value->getStream()->getLength() : 0;
            refusal_ = "a stream" + (num > 0 ? " (object " + std::to_string(num) + ")" : "") +
                       " decodes to more than " + megabytes(streamDecodeBound(encoded));
            return;
        }
        bytesLeft_ -= size;
        if (bytesLeft_ < 0) {
            refusal_ = "the streams of the page decode to more than " +
                       megabytes(decodeLimits().maxPageBytes);
            return;
        }
    }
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
