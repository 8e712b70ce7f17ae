#pragma once
// What the seal benchmarks run in: private configuration, data and runtime
// folders on the offscreen platform, the rendering engine and the language
// table started, and the seal key they place with: one seal, a 120 x 120
// red picture with a white border, made by the software key maker.

#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <string>

#include "core/settings/TResManager.h"
#include "document/poppler/EngineStartup.h"
#include "platform/gfx/GuiApplication.h"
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

// The folders, the engine and the key in dir / "key" under pin.
struct SealBenchSetup {
    explicit SealBenchSetup(const char* pin) {
        std::filesystem::create_directories(dir / "run");
        std::filesystem::permissions(dir / "run", std::filesystem::perms::owner_all);
        startEngine();
        ensureGuiApplication();
        ResAddRef();
        makeSealKey(dir / "key", pin);
    }

    test::TempDir dir;
    test::ScopedEnv config{"XDG_CONFIG_HOME", (dir / "config").string()};
    test::ScopedEnv data{"XDG_DATA_HOME", (dir / "data").string()};
    test::ScopedEnv runtime{"XDG_RUNTIME_DIR", (dir / "run").string()};
    test::ScopedEnv platform{"QT_QPA_PLATFORM", "offscreen"};
};

}  // namespace quillon::bench
