// libFuzzer target for the writer: whatever a file holds, once its
// cross-reference data was read, an incremental update and a full rewrite
// must be written without a crash and within bounded work, and what a full
// rewrite writes must read back as a sound table with the same number of
// objects. The file layer decodes the object and cross-reference streams
// itself; the rendering engine has no part in it.

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>

#include "core/base/GString.h"
#include "core/pdf/Object.h"
#include "core/pdf/VirtualMemStream.h"
#include "core/pdf/XRef.h"
#include "core/pdf/edit/CMemWriter.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    if (size == 0 || size > (1u << 20)) return 0;
    quillon::XRef xref(new quillon::VirtualMemStream(data, static_cast<int64_t>(size), nullptr),
                       nullptr, nullptr);
    if (!xref.isOk() || xref.getNumEntries() > 20000) return 0;

    // One edit, so the update has something to write.
    quillon::Object* trailer = xref.getTrailerDict();
    if (trailer && trailer->isDict()) {
        quillon::Object* info = trailer->dictGet("Info");
        if (info->isDict())
            info->dictSet("Title", quillon::Object::makeString(nullptr, new quillon::GString("t")));
    }

    quillon::CMemWriter image;
    (void)xref.writeUpdateImage(&image);

    quillon::CMemWriter full;
    if (xref.writeFullRewrite(&full, 1.7) <= 0) return 0;
    const std::string bytes = full.takeData();
    quillon::XRef again(
        new quillon::VirtualMemStream(bytes.data(), static_cast<int64_t>(bytes.size()), nullptr),
        nullptr, nullptr);
    // The rewrite lists every entry of the table it was written from.
    if (!again.isOk() || again.getNumEntries() < xref.getNumEntries()) std::abort();
    return 0;
}
