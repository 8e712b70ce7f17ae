#include "seals/place/PreparedSeal.h"

#include <charconv>
#include <cmath>
#include <ctime>

#include "core/base/GString.h"
#include "core/crypto/Base64.h"
#include "core/settings/TResManager.h"
#include "document/Catalog.h"
#include "document/PDFDoc.h"
#include "document/Page.h"
#include "platform/AnsiCodePage.h"
#include "platform/gfx/Picture.h"
#include "platform/sealkit/GifProbe.h"
#include "platform/sealkit/HandwritingComponent.h"
#include "platform/sealkit/SealImageComponent.h"
#include "seals/fingerprint/Fingerprint.h"
#include "seals/fingerprint/FingerprintCache.h"
#include "seals/key/SealKeySession.h"
#include "seals/place/SealPictureBytes.h"
#include "seals/record/SealTexts.h"

namespace quillon {

namespace {

constexpr int kProtectionVersion = 10;
// A key item's size is in centimetres: to inches, at 96 dots per inch, and
// the seal is drawn at 0.8 of that.
constexpr double kKeyItemScale = 0.3937007874015748 * 96 * 0.8;
constexpr double kSpecialSealScale = 0.8;
// A raycode picture that names no resolution is taken at the screen's.
constexpr int kScreenDpi = 96;

std::string toAnsi(const std::string& utf8) {
    return WideToAnsi(Utf8ToWide(utf8));
}

// A size text of a key item ("4.2") read in the C locale; 0 when it is no
// finite number.
double sizeText(const std::string& text) {
    double value = 0;
    auto [end, ec] = std::from_chars(text.data(), text.data() + text.size(), value);
    if (ec != std::errc() || end != text.data() + text.size() || !(value > 0 && value < 1e6))
        return 0;
    return value;
}

std::string creationTime(const std::u16string& given) {
    if (!given.empty()) return WideToAnsi(given);
    const std::time_t now = std::time(nullptr);
    std::tm local{};
    localtime_r(&now, &local);
    char text[32];
    std::strftime(text, sizeof text, "%Y-%m-%d %H:%M:%S", &local);
    return text;
}

// Whether the special kind `choice` can be drawn by the components at hand.
bool specialAllowed(int choice, const SealSources& sources) {
    switch (choice) {
        case kSealChoiceBarcode:
            return sources.barcodes != nullptr;
        case kSealChoiceHandwriting:
            return sources.pen != nullptr;
        case kSealChoicePostil:
            return sources.pen && sources.penPostil;
        case kSealChoiceRaycode:
            return sources.pen && sources.penRaycode;
        default:
            return false;
    }
}

int kindOf(int choice, bool straddle) {
    switch (choice) {
        case kSealChoiceBarcode:
            return kSealKindBarcode;
        case kSealChoiceHandwriting:
            return kSealKindHandwriting;
        case kSealChoicePostil:
            return kSealKindPostil;
        case kSealChoiceRaycode:
            return kSealKindRaycode;
        default:
            return straddle ? kSealKindStraddle : kSealKindKey;
    }
}

// The pen hands what was written over as a GIF in standard Base64; anything
// else is no picture (empty).
std::string penPicture(HandwritingComponent* pen) {
    const std::string text = pen->GetParameter("SignatureValue");
    // Four characters carry three bytes: a longer text holds a picture
    // beyond the bound, which is not decoded at all.
    if (text.size() / 4 > kMaxSealPictureBytes / 3 + 1) return {};
    const std::string bytes = DecodeBase64(text, standardBase64Alphabet);
    GifInfo info;
    if (!probeGif(bytes, &info)) return {};
    return bytes;
}

// Points from pixels at the picture's own resolution, in whole numbers.
float pointsAtResolution(int pixels, double dotsPerInch) {
    const long dpi = dotsPerInch > 0 ? std::lround(dotsPerInch) : 0;
    return static_cast<float>(static_cast<long>(pixels) * 72 / (dpi > 0 ? dpi : kScreenDpi));
}

}  // namespace

std::string HandwritingPicture(HandwritingComponent* pen) {
    return pen ? penPicture(pen) : std::string();
}

int PrepareSeal(PDFDoc* document, const SealRequest& request, const SealInfo& current,
                SealKeySession& keys, const SealSources& sources, FingerprintCache& fingerprints,
                PreparedSeal* prepared) {
    const int choice = request.choice;
    // Nothing to seal: refused before the key is asked for its PIN.
    if (!document || !document->isOk()) return -1;
    if (!keys.ready() || !keys.engine()) return kTextNoSealModule;
    if (choice != kSealChoiceHandwriting && choice != kSealChoicePostil && choice != -19) {
        if (int result = keys.VerifyPin(request.keyLocation, current.KeySerial, request.password,
                                        true, request.pinChecked))
            return result;
    }
    SealInfo record = current;
    record.SetText(SealInfo::kCreateTime, creationTime(request.creationTime));
    record.bEffect = 1;
    record.bCertSign = 0;
    record.bProtectDoc = request.protect;
    record.proVersion = kProtectionVersion;
    record.doffSign = 0;
    record.DateCheck = 0;
    record.SetText(SealInfo::kAppName, WideToAnsi(ResGetVersionText(kProtectionVersion)));
    record.sealIndex = -1;
    Catalog* catalog = document->getCatalog();
    for (int page : request.pages)
        if (!catalog || page < 1 || page > catalog->getNumPages()) return -1;

    if (choice < 0 && !specialAllowed(choice, sources)) return kTextSelectSeal;
    // The key is opened before its seals are counted: a count taken from a
    // key not opened yet describes whatever key was open before.
    if (int result = keys.OpenKey(request.keyLocation, choice >= 0 ? 1 : 0, -1)) return result;
    SealKeyEngine* engine = keys.engine();
    int count = 0;
    if (!engine->ItemCount(&count)) return kTextSealModuleFailed;
    if (choice >= count) return kTextSelectSeal;

    SealKeyItem item;
    if (!engine->GetItem(choice >= 0 ? choice : 0, &item)) return kTextSealModuleFailed;
    std::string keySerial;
    if (keys.KeySerial(&keySerial)) record.SetText(SealInfo::kKeySerial, keySerial);
    const bool straddle = request.straddle && choice >= 0;
    record.typeSign = kindOf(choice, straddle);
    record.SetText(SealInfo::kSealSerial, toAnsi(item.sealSerial));

    std::string bytes;
    switch (choice) {
        case kSealChoiceBarcode:
            bytes = sources.barcodes->Picture(0);
            break;
        case kSealChoiceHandwriting:
        case kSealChoicePostil:
            bytes = penPicture(sources.pen);
            break;
        case kSealChoiceRaycode:
            bytes = sources.pen->RaycodePicture({}, {});
            break;
        default:
            bytes = engine->Picture(item.pictureRef);
            break;
    }
    auto picture = std::make_shared<Picture>();
    if (!LoadSealPicture(bytes, picture.get(), &record) || picture->isNull())
        return kTextSealPictureFailed;
    record.actWidth = picture->width();
    record.actHeight = picture->height();
    if (choice == kSealChoiceRaycode) {
        record.Width = pointsAtResolution(record.actWidth, picture->dotsPerInchX());
        record.Height = pointsAtResolution(record.actHeight, picture->dotsPerInchY());
        // A picture too small to measure a point either way cannot be placed.
        if (!(record.Width > 0) || !(record.Height > 0)) return kTextSealPictureFailed;
    } else if (choice >= 0) {
        record.Width = static_cast<float>(sizeText(item.width) * kKeyItemScale);
        record.Height = static_cast<float>(sizeText(item.height) * kKeyItemScale);
        // A key item without a usable size keeps the picture's own.
        if (!(record.Width > 0) || !(record.Height > 0)) {
            record.Width = static_cast<float>(record.actWidth * kSpecialSealScale);
            record.Height = static_cast<float>(record.actHeight * kSpecialSealScale);
        }
    } else {
        record.Width = static_cast<float>(record.actWidth * kSpecialSealScale);
        record.Height = static_cast<float>(record.actHeight * kSpecialSealScale);
    }
    record.SetText(SealInfo::kCompName, toAnsi(item.unit));
    // The names written into the record follow the user's language setting,
    // whatever language a program speaks its messages in.
    switch (choice) {
        case kSealChoiceBarcode:
            record.SetText(SealInfo::kKeyName, WideToAnsi(ResGetSettingsText(kTextBarcode)));
            break;
        case kSealChoiceHandwriting:
            record.SetText(SealInfo::kKeyName, WideToAnsi(ResGetSettingsText(kTextHandwriting)));
            break;
        case kSealChoicePostil:
            record.SetText(SealInfo::kKeyName, WideToAnsi(ResGetSettingsText(kTextFullTextPostil)));
            break;
        case kSealChoiceRaycode:
            record.SetText(SealInfo::kKeyName, WideToAnsi(ResGetSettingsText(kTextRaycode)));
            break;
        default:
            record.SetText(SealInfo::kKeyName, toAnsi(item.name));
            break;
    }
    record.SetText(SealInfo::kUserName, toAnsi(item.user));
    record.ratio = static_cast<float>(record.actWidth / record.Width);
    record.keyItemIndex = choice;

    // Last, once the seal can no longer be refused: the pages get the IDs
    // the record names them by, which the page digests name too. Checking a
    // seal reads the IDs as they stand, so only a seal being made gives any.
    NamePages(document);
    std::string ids = request.ids;
    if (!request.pages.empty()) {
        ids.clear();
        for (int page : request.pages) {
            Page* named = catalog->getPage(page);
            const GString* id = named ? named->peekPageID() : nullptr;
            if (!id) return -1;
            ids.append(id->getCString(), static_cast<size_t>(id->getLength()));
            ids += '$';
            if (ids.size() > SealInfo::kMaxIdsText) return -1;
        }
    }
    const std::string pages = fingerprints.Fingerprint(document, kProtectionVersion, ids, nullptr);
    record.SetText(SealInfo::kStrMd5, pages);
    record.SetText(SealInfo::kIDS, ids);
    const std::string whole = FingerprintV6(document);
    record.SetText(SealInfo::kStrMd6, whole);

    prepared->record = std::move(record);
    prepared->picture = std::move(picture);
    prepared->pagesFingerprint = pages;
    prepared->documentFingerprint = whole;
    prepared->straddle = straddle;
    return 0;
}

}  // namespace quillon
