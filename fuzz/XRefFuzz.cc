// libFuzzer target for reading cross-reference data: any input must give a
// table (possibly empty or failed) and every object in it must load or read as
// null, within time and memory proportional to the input's size.

#include <cstddef>
#include <cstdint>
#include <string>

#include "core/pdf/Object.h"
#include "core/pdf/VirtualMemStream.h"
#include "core/pdf/XRef.h"
#include "core/pdf/edit/ObjectText.h"

namespace {
constexpr int kMaxFetches = 5000;
}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    if (size == 0 || size > (1u << 20)) return 0;
    quillon::XRef xref(new quillon::VirtualMemStream(data, static_cast<int64_t>(size), nullptr),
                       nullptr, nullptr);
    (void)xref.getRevision(static_cast<int64_t>(size) / 2);
    std::string text = quillon::objectToText(xref.getTrailerDict());
    for (int num = 1; num < xref.getNumEntries() && num <= kMaxFetches; ++num) {
        quillon::Object* obj = xref.fetch(num);
        text = quillon::objectToText(obj);
        if (obj->isStream()) {
            obj->streamReset();
            for (int k = 0; k < 100000 && obj->streamGetChar() != -1; ++k) {
            }
        }
    }
    return 0;
}
