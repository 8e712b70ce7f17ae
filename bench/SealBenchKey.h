#pragma once
// The seal key the seal benchmarks place with: one seal, a 120 x 120 red
// picture with a white border, made by the software key maker.

#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <string>

#include "platform/sealkit/GifWriter.h"
#include "platform/sealkit/RgbImage.h"
#include "platform/sealkit/SealKeyMaker.h"
#include "support/TestSupport.h"

namespace quillon::bench {

// Makes the key in folder (its picture goes beside it); aborts when it
// cannot, as a benchmark without its key measures nothing.
inline void makeSealKey(const std::filesystem::path& folder, const char* pin) {
    RgbImage image;
    image.width = image.height = 120;
    image.rgb.assign(120 * 120 * 3, 255);
    for (int y = 4; y < 116; ++y)
        for (int x = 4; x < 116; ++x) {
            std::uint8_t* p = &image.rgb[(static_cast<size_t>(y) * 120 + x) * 3];
            p[0] = 200, p[1] = 16, p[2] = 16;
        }
    const std::filesystem::path picture = folder.parent_path() / "seal.gif";
    test::writeFile(picture, writeGif(image));
    SealKeyRequest request;
    request.folder = folder.string();
    request.pin = pin;
    request.unit = "Bench Unit";
    request.user = "Bench User";
    request.seals.emplace_back("Official", picture.string());
    std::string error;
    if (SealKeyMaker::make(request, &error).empty()) std::abort();
}

}  // namespace quillon::bench
