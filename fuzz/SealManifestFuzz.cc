// libFuzzer target for a seal key's manifest, which comes from a folder we do
// not trust: any input is refused or read, without a crash, and what is read
// is written back into a text that reads the same.

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string_view>

#include "platform/sealkit/SealKeyManifest.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    quillon::SealKeyManifest manifest;
    if (!manifest.parse(std::string_view(reinterpret_cast<const char*>(data), size))) return 0;
    quillon::SealKeyManifest again;
    if (!again.parse(manifest.serialise()) || again.serial != manifest.serial ||
        again.items.size() != manifest.items.size()) {
        std::abort();
    }
    for (size_t i = 0; i < manifest.items.size(); ++i) {
        const auto& a = manifest.items[i];
        const auto& b = again.items[i];
        if (a.name != b.name || a.sealSerial != b.sealSerial || a.unit != b.unit ||
            a.user != b.user || a.width != b.width || a.height != b.height ||
            a.picture != b.picture) {
            std::abort();
        }
    }
    return 0;
}
