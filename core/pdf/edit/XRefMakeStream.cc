// Turning bytes in memory into the stream of a new stream object.

#include <cstdint>
#include <memory>

#include "core/pdf/Object.h"
#include "core/pdf/Stream.h"
#include "core/pdf/VirtualMemStream.h"
#include "core/pdf/XRef.h"
#include "core/pdf/edit/TZipCompress.h"

namespace quillon {

namespace {

// The "Filter" name of each filter kind; kind 0 stores the bytes as they are.
const char* const kFilterNames[] = {
    nullptr,          "ASCIIHexDecode", "ASCII85Decode", "LZWDecode",   "RunLengthDecode",
    "CCITTFaxDecode", "DCTDecode",      "FlateDecode",   "JBIG2Decode", "JPXDecode"};
constexpr int kNumFilterKinds = static_cast<int>(sizeof(kFilterNames) / sizeof(kFilterNames[0]));

}  // namespace

Stream* XRef::makeStream(const void* bytes, int count, Object** dictSlot, int filterKind) {
    if (!bytes || count < 1) return nullptr;

    // The caller may not care about the dictionary; it then lives only as long
    // as the stream that holds it.
    Object* local = nullptr;
    Object** slot = dictSlot ? dictSlot : &local;
    if (!*slot || !(*slot)->isDict()) {
        if (*slot) Object::dispose(slot);
        Object::makeDict(slot, false, this);
    }
    Object* dict = *slot;

    const bool known = filterKind > 0 && filterKind < kNumFilterKinds;
    if (known) dict->dictSet("Filter", Object::makeName(nullptr, kFilterNames[filterKind]));

    Stream* raw = nullptr;
    if (filterKind == streamFlate) {
        TZipCompress zip;
        zip.writeBytes(bytes, count);
        raw = zip.finish(slot);
    } else {
        dict->dictSet("Length", Object::makeInt(nullptr, count));
        // Nobody shares the stream until it is handed out.
        auto mem = std::make_unique<VirtualMemStream>(bytes, count, dict);
        if (mem->isOk()) raw = mem.release();
    }
    if (!raw) {
        // Nothing holds a dictionary made here for a caller without a slot.
        if (!dictSlot) Object::dispose(&local);
        return nullptr;
    }

    // Reading the stream object then yields the decoded data, while writing it
    // copies the stored bytes.
    ObjSlot filter;
    dict->dictGet("Filter", filter.out());
    if (filter->isName() || filter->isArray()) return Stream::addFilters(raw, dict);
    return raw;
}

}  // namespace quillon
