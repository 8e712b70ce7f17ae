#include "seals/place/PreparedSeal.h"

#include <charconv>
#include <ctime>

#include "core/settings/TResManager.h"
#include "platform/AnsiCodePage.h"
#include "platform/gfx/Picture.h"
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

}  // namespace

int PrepareSeal(PDFDoc* document, const SealRequest& request, const SealInfo& current,
                SealKeySession& keys, SealImageComponent* barcodes, FingerprintCache& fingerprints,
                PreparedSeal* prepared) {
    const int choice = request.choice;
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
    const std::string pages =
        fingerprints.Fingerprint(document, kProtectionVersion, request.ids, nullptr);
    record.SetText(SealInfo::kStrMd5, pages);
    record.SetText(SealInfo::kIDS, request.ids);
    const std::string whole = FingerprintV6(document);
    record.SetText(SealInfo::kStrMd6, whole);
    record.sealIndex = -1;

    // The seals drawn with the pen need the pen window, which this system
    // does not have yet.
    const bool allowed = choice >= 0 || (choice == kSealChoiceBarcode && barcodes);
    if (!allowed) return kTextSelectSeal;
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
    const bool straddle = request.straddle && choice != kSealChoiceBarcode;
    record.typeSign = choice == kSealChoiceBarcode ? kSealKindBarcode
                      : straddle                   ? kSealKindStraddle
                                                   : kSealKindKey;
    record.SetText(SealInfo::kSealSerial, toAnsi(item.sealSerial));

    const std::string bytes =
        choice == kSealChoiceBarcode ? barcodes->Picture(0) : engine->Picture(item.pictureRef);
    auto picture = std::make_shared<Picture>();
    if (!LoadSealPicture(bytes, picture.get(), &record) || picture->isNull())
        return kTextSealPictureFailed;
    record.actWidth = picture->width();
    record.actHeight = picture->height();
    if (choice >= 0) {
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
    record.SetText(SealInfo::kKeyName, choice == kSealChoiceBarcode
                                           ? WideToAnsi(ResGetText(kTextBarcode))
                                           : toAnsi(item.name));
    record.SetText(SealInfo::kUserName, toAnsi(item.user));
    record.ratio = static_cast<float>(record.actWidth / record.Width);
    record.keyItemIndex = choice;

    prepared->record = std::move(record);
    prepared->picture = std::move(picture);
    prepared->pagesFingerprint = pages;
    prepared->documentFingerprint = whole;
    prepared->straddle = straddle;
    return 0;
}

}  // namespace quillon
