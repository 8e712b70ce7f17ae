// libFuzzer target for what a host hands the page commands: any input, read
// as the image list of a shared-memory block, as a page list and as a JPEG
// file's headers, must read without a crash; every picture the image list
// gives lies inside the input, and a refused list gives none.

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string_view>
#include <vector>

#include "document/ImageStreams.h"
#include "session/PageEditing.h"

namespace {

void check(bool holds) {
    if (!holds) std::abort();
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    const char* begin = reinterpret_cast<const char*>(data);
    const std::string_view bytes(begin, size);

    std::vector<std::string_view> images;
    const bool read = quillon::ParseHostImageList(data, size, &images);
    check(read || images.empty());
    for (std::string_view image : images)
        check(image.data() >= begin && image.size() <= size &&
              static_cast<size_t>(image.data() - begin) <= size - image.size());

    // An item ends at every character that is no digit nor '-', and at the
    // end: never more items than characters and one.
    const std::vector<quillon::PageRange> ranges = quillon::ParsePageList(bytes);
    check(ranges.size() <= size + 1);
    for (const quillon::PageRange& r : ranges) check(r.first >= 0 && r.last >= 0);

    const int components = quillon::JpegComponents(bytes);
    check(components >= 0 && components <= 255);
    return 0;
}
