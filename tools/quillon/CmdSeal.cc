// `quillon seal picture KEY_OR_FILE OUT.png [--date FORMAT_INDEX] [--size W H]
// [--gray] [--watermark TEXT]`: the picture a seal would place, from the
// first seal of a key folder, a picture file or an http(s) address: scaled,
// with its print watermark, with the date stamp in one of the date formats,
// grayed as a placed seal is grayed.

#include <charconv>
#include <cstdio>
#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include "core/settings/TResManager.h"
#include "platform/AnsiCodePage.h"
#include "platform/AtomicFile.h"
#include "platform/gfx/GuiApplication.h"
#include "platform/gfx/Picture.h"
#include "platform/sealkit/FolderKeyEngine.h"
#include "platform/sealkit/GifProbe.h"
#include "seals/Printmarkunit.h"
#include "seals/SealPicture.h"
#include "seals/TSignature.h"
#include "tools/quillon/Command.h"

namespace quillon::tool {

namespace {

constexpr int kDefaultWatermarkBrightness = 30;

bool parseInt(const std::string& text, int* value) {
    auto [end, ec] = std::from_chars(text.data(), text.data() + text.size(), *value);
    return ec == std::errc() && end == text.data() + text.size();
}

bool isWebAddress(const std::string& name) {
    return name.rfind("http://", 0) == 0 || name.rfind("https://", 0) == 0;
}

// The picture of the first seal of the key at folder; empty when there is
// none.
std::string keyPicture(const std::string& folder) {
    SealKitOptions options;
    options.keyLocation = folder;
    FolderKeyEngine engine(options);
    int count = 0;
    SealKeyItem item;
    if (engine.OpenKey(true) != 0 || !engine.ItemCount(&count) || count < 1 ||
        !engine.GetItem(0, &item))
        return {};
    return engine.Picture(item.pictureRef);
}

struct PictureRequest {
    std::string source, out;
    bool dated = false, gray = false, sized = false, watermarked = false;
    int dateFormat = 0, width = 0, height = 0;
    std::string watermark;
};

bool parse(const std::vector<std::string>& args, PictureRequest* r) {
    std::vector<std::string> names;
    for (size_t i = 0; i < args.size(); ++i) {
        const std::string& a = args[i];
        const size_t left = args.size() - i - 1;
        if (a == "--date" && left >= 1) {
            r->dated = true;
            if (!parseInt(args[++i], &r->dateFormat)) return false;
        } else if (a == "--size" && left >= 2) {
            r->sized = true;
            if (!parseInt(args[i + 1], &r->width) || !parseInt(args[i + 2], &r->height) ||
                r->width < 1 || r->height < 1 || r->width > kMaxSealPictureSide ||
                r->height > kMaxSealPictureSide)
                return false;
            i += 2;
        } else if (a == "--gray") {
            r->gray = true;
        } else if (a == "--watermark" && left >= 1) {
            r->watermarked = true;
            r->watermark = args[++i];
        } else if (!a.empty() && a[0] != '-') {
            names.push_back(a);
        } else {
            return false;
        }
    }
    if (names.size() != 2) return false;
    r->source = names[0];
    r->out = names[1];
    return true;
}

int runSealPicture(const std::vector<std::string>& args) {
    PictureRequest r;
    if (!parse(args, &r)) return usageError("seal");
    auto seal = std::make_unique<TSignature>(nullptr, nullptr, nullptr);
    const bool loaded = isWebAddress(r.source) ? seal->LoadSealImage(Utf8ToWide(r.source), true)
                        : std::filesystem::is_directory(r.source)
                            ? seal->LoadSealImageData(keyPicture(r.source))
                            : seal->LoadSealImage(Utf8ToWide(r.source), false);
    if (!loaded) {
        std::fprintf(stderr, "quillon seal picture: no usable seal picture in %s\n",
                     r.source.c_str());
        return 1;
    }
    Picture picture = *seal->FSealBitmap;
    std::printf("picture: %dx%d pixels, %.2fx%.2f points\n", picture.width(), picture.height(),
                seal->FSealInfo.Width, seal->FSealInfo.Height);
    if (r.sized) picture = picture.scaled(r.width, r.height);
    // Text needs the graphics library's application object.
    if ((r.watermarked || r.dated) && !ensureGuiApplication()) {
        std::fprintf(stderr, "quillon seal picture: cannot draw text\n");
        return 1;
    }
    if (r.watermarked) {
        const int brightness = ResGetSettingInt(u"PrnWMBright", kDefaultWatermarkBrightness);
        if (!WaterMarkBitmapByText(&picture, Utf8ToWide(r.watermark), brightness, 0)) {
            std::fprintf(stderr, "quillon seal picture: the watermark text is empty\n");
            return 2;
        }
    }
    if (r.dated) {
        seal->DateCheck = 1;
        seal->DateFmt = r.dateFormat;
        seal->FSealInfo.ratio = 1;
        std::printf("date: %s\n", WideToUtf8(StampSealDate(*seal, &picture)).c_str());
    }
    if (r.gray) GraySealPicture(&picture);

    std::string png;
    if (!picture.encodePng(&png) || !writeFileAtomically(r.out, png)) {
        std::fprintf(stderr, "quillon seal picture: cannot write %s\n", r.out.c_str());
        return 1;
    }
    std::printf("written: %dx%d pixels\n", picture.width(), picture.height());
    return std::fflush(stdout) == 0 ? 0 : 1;
}

int runSeal(const std::vector<std::string>& args) {
    if (!args.empty() && args[0] == "picture")
        return runSealPicture(std::vector<std::string>(args.begin() + 1, args.end()));
    return usageError("seal");
}

const QuillonCommand command("seal",
                             "seal picture KEY_OR_FILE OUT.png [--date FORMAT_INDEX] [--size W H] "
                             "[--gray] [--watermark TEXT]  the picture a seal would place (the "
                             "first seal of a key folder, a picture file or an http(s) address)",
                             runSeal);

}  // namespace
}  // namespace quillon::tool
