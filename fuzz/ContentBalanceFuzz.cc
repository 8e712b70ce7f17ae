// libFuzzer target for reading what a page's content leaves open: whatever
// the old content is, the wrap put around it (savesBefore() saves before, the
// closing after) must leave nothing open, so that content added after it is
// read from the page's initial state. The check reads the wrapped streams
// again, as a reader runs them, and requires them sealed.

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>

#include "document/ContentBalance.h"

namespace {

// Longer content may nest deeper than the count tells apart.
constexpr size_t kMaxContent = quillon::ContentBalance::kMaxNesting - 24;

void feed(quillon::ContentBalance* b, const std::string& stream) {
    b->feed(stream.data(), stream.size());
    b->endStream();
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    if (size < 1 || size > kMaxContent + 1) return 0;
    // The first byte splits the rest into two streams of the content array.
    const std::string rest(reinterpret_cast<const char*>(data) + 1, size - 1);
    const size_t cut = rest.empty() ? 0 : data[0] % (rest.size() + 1);
    const std::string first = rest.substr(0, cut), second = rest.substr(cut);

    quillon::ContentBalance old;
    feed(&old, first);
    feed(&old, second);
    const int saves = old.savesBefore();
    if (saves < 1 || saves > static_cast<int>(size) + 1) std::abort();

    quillon::ContentBalance wrapped;
    std::string before;
    for (int i = 0; i < saves; ++i) before += "q\n";
    feed(&wrapped, before);
    feed(&wrapped, first);
    feed(&wrapped, second);
    feed(&wrapped, old.closing());
    if (!wrapped.isSealed()) std::abort();
    return 0;
}
