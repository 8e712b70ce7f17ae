#pragma once
// Seal keys made for the seal kit's tests: real keys, made the way the tool
// makes them.

#include <gtest/gtest.h>

#include <filesystem>
#include <string>

#include "platform/sealkit/GifWriter.h"
#include "platform/sealkit/SealKeyMaker.h"
#include "support/TestSupport.h"

namespace quillon::test {

// A w x h picture, red with a white border, written as GIF to path.
inline void writeSealPicture(const std::filesystem::path& path, int w, int h) {
    RgbImage image;
    image.width = w;
    image.height = h;
    image.rgb.assign(static_cast<size_t>(w) * h * 3, 255);
    for (int y = 1; y + 1 < h; ++y) {
        for (int x = 1; x + 1 < w; ++x) {
            std::uint8_t* p = &image.rgb[(static_cast<size_t>(y) * w + x) * 3];
            p[0] = 200;
            p[1] = 16;
            p[2] = 16;
        }
    }
    writeFile(path, writeGif(image));
}

// The PIN's key derivations of the keys the suites make: their PIN checks are
// the same as with a user's key, a few hundred times cheaper.
inline constexpr int kTestKeyIterations = 1000;

// A key with one seal per name in folder; its serial.
inline std::string makeTestKey(const std::filesystem::path& folder, const std::string& pin,
                               std::initializer_list<const char*> seals = {"Official"},
                               int days = 30, int startDays = 0,
                               int iterations = kTestKeyIterations) {
    SealKeyRequest request;
    request.iterations = iterations;
    request.folder = folder.string();
    request.pin = pin;
    request.unit = "Test Unit";
    request.user = "Test User";
    request.days = days;
    request.startDays = startDays;
    int i = 0;
    for (const char* name : seals) {
        auto picture =
            folder.parent_path() / (folder.filename().string() + std::to_string(i++) + ".gif");
        writeSealPicture(picture, 40 + i, 30);
        request.seals.emplace_back(name, picture.string());
    }
    std::string error;
    std::string serial = SealKeyMaker::make(request, &error);
    EXPECT_FALSE(serial.empty()) << error;
    return serial;
}

// The key that `quillon key create FOLDER --pin PIN --unit UNIT --user USER
// --seal NAME=PICTURE... [--ca CA --ca-pin CAPIN]` makes, made here with the
// suites' key derivations (the tool's own making is KeyToolTest's); the
// error, empty when the key was made.
inline std::string makeToolKey(const std::filesystem::path& folder, const std::string& pin,
                               const std::string& unit, const std::string& user,
                               const std::vector<std::pair<std::string, std::string>>& seals,
                               const std::string& caBundle = {}, const std::string& caPin = {}) {
    SealKeyRequest request;
    request.iterations = kTestKeyIterations;
    request.folder = folder.string();
    request.pin = pin;
    request.unit = unit;
    request.user = user;
    request.seals = seals;
    request.caBundle = caBundle;
    request.caPin = caPin;
    std::string error;
    return SealKeyMaker::make(request, &error).empty() ? error + " " : std::string();
}

}  // namespace quillon::test
