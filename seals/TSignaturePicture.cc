// The seal object's picture: loading it from a file or a web address, its
// zoom and the placement cursor.

#include <cmath>

#include "core/base/FileUtil.h"
#include "core/net/HttpSettings.h"
#include "core/pdf/TPDFViewer.h"
#include "platform/AnsiCodePage.h"
#include "platform/HttpClient.h"
#include "platform/sealkit/GifProbe.h"
#include "seals/SealPicture.h"
#include "seals/TSignature.h"

namespace quillon {

namespace {

// The smallest and largest seal zoom.
constexpr double kMinSealZoom = 0.05;
constexpr double kMaxSealZoom = 1.0;

// The picture's body from a web address, within the seal picture bound. The
// picture stays in memory: nothing is written to disk.
bool fetchPicture(const std::string& url, std::string* out) {
    HttpOptions options = httpOptionsFromSettings();
    options.maxResponseBytes = kMaxSealPictureBytes;
    HttpResult result = HttpClient(options).get(url);
    if (result.outcome != HttpResult::Outcome::Answered || result.status != 200) return false;
    *out = std::move(result.body);
    return true;
}

int nearest(double value) {
    return static_cast<int>(std::lround(value));
}

}  // namespace

bool TSignature::LoadSealImage(const std::u16string& name, bool fromWeb) {
    FSealBitmap = std::make_shared<Picture>();
    std::string bytes;
    const std::string utf8 = WideToUtf8(name);
    const bool read =
        fromWeb ? fetchPicture(utf8, &bytes) : readWholeFile(utf8, kMaxSealPictureBytes, &bytes);
    return read && LoadSealImageData(bytes);
}

bool TSignature::LoadSealImageData(std::string_view bytes) {
    FSealBitmap = std::make_shared<Picture>();
    return LoadSealPicture(bytes, FSealBitmap.get(), &FSealInfo);
}

Picture TSignature::MakeSealCursor() {
    if (!FSealBitmap || FSealBitmap->isNull()) return Picture();
    const int kind = FSealInfo.typeSign;
    const uint32_t transparent = kind == kSealKindBarcode || kind == kSealKindRaycode
                                     ? 0xFFFFFFu
                                     : FSealBitmap->pixel(0, 0) & 0xFFFFFFu;
    const double zoom = (FViewer ? FViewer->GetZoomFactor() : 1.0) + 0.3;
    return MakeMaskedIcon(*FSealBitmap, nearest(zoom * FSealInfo.Width),
                          nearest(zoom * FSealInfo.Height), transparent);
}

double TSignature::GetSealZoom() const {
    if (!FSealBitmap || FSealBitmap->isNull() || !(FSealInfo.ratio > 0)) return 1.0;
    return 1.0 / FSealInfo.ratio;
}

void TSignature::SetSealZoom(double factor) {
    if (!FSealBitmap || FSealBitmap->isNull()) return;
    if (!(factor <= kMaxSealZoom)) factor = kMaxSealZoom;  // NaN too
    if (factor < kMinSealZoom) factor = kMinSealZoom;
    FSealInfo.Width = static_cast<float>(nearest(FSealBitmap->width() * factor));
    FSealInfo.Height = static_cast<float>(nearest(FSealBitmap->height() * factor));
    FSealInfo.ratio = static_cast<float>(1.0 / factor);
    // The seal about to be placed is placed at the size chosen.
    if (prepared_ && prepared_->picture == FSealBitmap) {
        SealInfo& record = prepared_->record;
        record.Width = FSealInfo.Width;
        record.Height = FSealInfo.Height;
        record.ratio = FSealInfo.ratio;
    }
}

}  // namespace quillon
