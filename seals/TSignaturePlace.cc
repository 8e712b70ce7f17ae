// Turning a chosen seal into PDF objects: preparing the record and picture,
// placing the seal annotation with its appearance and print watermark,
// writing the record, re-creating a seal from server data, and the
// document's seal counters.
//
// The annotation layout written here is a stored format: readers of sealed
// documents find the record, the picture and the parts of a seal by these
// keys, so they are written exactly as listed.

#include <charconv>
#include <cstdio>
#include <ctime>
#include <memory>
#include <string>

#include "core/base/GString.h"
#include "core/pdf/Object.h"
#include "core/pdf/Stream.h"
#include "core/pdf/TPDFViewer.h"
#include "core/pdf/XRef.h"
#include "core/pdf/edit/XObject.h"
#include "core/settings/TResManager.h"
#include "document/Annot.h"
#include "document/Annots.h"
#include "document/Catalog.h"
#include "document/PDFDoc.h"
#include "document/Page.h"
#include "platform/AnsiCodePage.h"
#include "platform/gfx/Picture.h"
#include "seals/Printmarkunit.h"
#include "seals/SealPicture.h"
#include "seals/SealPlacing.h"
#include "seals/TSignature.h"
#include "seals/record/SealTexts.h"

namespace quillon {

namespace {

constexpr int kProtectionVersion = 10;
// A key item's size is in centimetres: to inches, at 96 dots per inch, and
// the seal is drawn at 0.8 of that.
constexpr double kKeyItemScale = 0.3937007874015748 * 96 * 0.8;
constexpr double kSpecialSealScale = 0.8;
constexpr const char16_t* kDefaultWatermarkText = u" 塔威科技 ";
constexpr int kDefaultWatermarkBright = 30;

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

// The lower-left corner of a single seal of size w x h whose anchor sits at
// (x, y).
void anchorCorner(int anchor, double x, double y, double w, double h, double* x1, double* y1) {
    switch (anchor) {
        case 1:
            *x1 = x, *y1 = y - h;
            break;
        case 2:
            *x1 = x, *y1 = y - h / 2;
            break;
        case 3:
            *x1 = x, *y1 = y;
            break;
        case 4:
            *x1 = x - w / 2, *y1 = y;
            break;
        case 5:
            *x1 = x - w, *y1 = y - h;
            break;
        case 6:
            *x1 = x - w, *y1 = y - h / 2;
            break;
        case 7:
            *x1 = x - w, *y1 = y;
            break;
        case 8:
            *x1 = x - w / 2, *y1 = y - h;
            break;
        default:
            *x1 = x - w / 2, *y1 = y - h / 2;
            break;
    }
}

}  // namespace

int TSignature::LoadDocSealState(PDFDoc* document) {
    sealNum = 0;
    lockedIndex = -1;
    PrintKeySN.clear();
    Straddle = 0;
    Object* root = document && document->getCatalog() ? document->getCatalog()->getDict() : nullptr;
    if (!root || !root->isDict()) return -1;
    auto number = [root](const char* key, const char* alias, std::int32_t* out) {
        ObjSlot v;
        root->dictGet(key, v.out());
        if (!v->isNum() && alias) root->dictGet(alias, v.out());
        if (!v->isNum()) return;
        const double d = v->getNum();
        // Counters are small; a value out of range is no counter.
        if (d > -1e9 && d < 1e9) *out = static_cast<std::int32_t>(d);
    };
    number("sealNum", "PEX_sealNum", &sealNum);
    number("lockedIndex", "PEX_lockedIndex", &lockedIndex);
    number("Straddle", nullptr, &Straddle);
    ObjSlot sn;
    root->dictGet("PrintKeySN", sn.out());
    if (sn->isString() && sn->getString())
        PrintKeySN = AnsiToWide(std::string_view(
            sn->getString()->getCString(), static_cast<size_t>(sn->getString()->getLength())));
    return 0;
}

int TSignature::SaveDocSealState(PDFDoc* document) {
    const int modCount = document ? document->getModCount() : 0;
    Object* root = document && document->getCatalog() ? document->getCatalog()->getDict() : nullptr;
    if (!root || !root->isDict()) return -1;
    XRef* xref = document->getXRef();
    root->dictSet("sealNum", Object::makeInt(nullptr, sealNum, false, xref));
    root->dictSet("lockedIndex", Object::makeInt(nullptr, lockedIndex, false, xref));
    const std::string sn = WideToAnsi(PrintKeySN);
    root->dictSet("PrintKeySN", Object::makeString(
                                    nullptr, new GString(sn.data(), static_cast<int>(sn.size()), 0),
                                    false, xref));
    root->dictSet("Straddle", Object::makeInt(nullptr, Straddle, false, xref));
    RekeyFingerprintCache(document, modCount);
    return 0;
}

bool TSignature::WriteSealInfo(PDFDoc* document, Annot* annotation) {
    if (!document || !annotation || !annotation->isSubtype(kSealAnnotSubtype)) return false;
    Object* dict = annotation->getDict();
    if (!dict || !dict->isDict()) return false;
    XRef* xref = document->getXRef();
    const int modCount = document->getModCount();
    // The slot lets go before Info is replaced: the old value goes with it.
    Object* info = nullptr;
    {
        ObjSlot found;
        dict->dictGet("Info", found.out());
        if (found->isDict()) info = found.get();
    }
    if (!info) {
        // Registered first, so the annotation holds it by reference.
        info = Object::makeDict(nullptr, true, xref);
        if (!info || !dict->dictSet("Info", info)) return false;
    }
    info->dictSet("proVersion", Object::makeInt(nullptr, FSealInfo.proVersion, false, xref));
    Object* baseInfo = SealTextStream(xref, FSealInfo.ComposeBaseInfo());
    if (baseInfo) info->dictSet("BaseInfo", baseInfo);
    RekeyFingerprintCache(document, modCount);
    return baseInfo != nullptr;
}

int TSignature::WriteSealAnnot(PDFDoc* document, int pageNum, int proVersion,
                               const std::string& baseInfo, std::string_view certContext,
                               std::string_view certSignMsg, std::string_view picture,
                               int pictureHeight, int pictureWidth, double left, double top,
                               double right, double bottom) {
    Catalog* catalog = document ? document->getCatalog() : nullptr;
    Page* page = catalog ? catalog->getPage(pageNum) : nullptr;
    if (!page || !page->getAnnots()) return -1;
    XRef* xref = document->getXRef();
    Annot* annot = page->getAnnots()->createAnnot(kSealAnnotSubtype, left, top, right, bottom);
    if (!annot) return -1;
    if (Object* form = SealPictureForm(xref, picture, pictureWidth, pictureHeight,
                                       page->getRotate(), true, true))
        InstallSealAppearance(annot, form, WhiteBackgroup != 0);

    LoadDocSealState(document);
    // The record takes this document's next number; a text that holds no
    // record leaves the annotation without one.
    SealInfo received;
    if (!received.ParseBaseInfo(baseInfo)) {
        if (page) page->notifyChanged();
        return 0;
    }
    received.sealIndex = sealNum;
    const std::string renumbered = received.ComposeBaseInfo();
    Object* info = annot->getDict()->dictSet("Info", Object::makeDict(nullptr, false, xref));
    info->dictSet("proVersion", Object::makeInt(nullptr, proVersion, false, xref));
    if (Object* stream = SealTextStream(xref, renumbered)) info->dictSet("BaseInfo", stream);

    FSealInfo.Clear();
    FSealInfo.ParseBaseInfo(renumbered);
    FSealInfo.ApplyProVersion(proVersion);
    if (FSealInfo.typeSign == kSealKindBarcode || FSealInfo.typeSign == kSealKindRaycode) {
        Object* appearance = annot->getAppearance();
        if (appearance && appearance->isStream()) {
            ObjSlot icon;
            SealFormIcon(appearance)->fetch(xref, icon.out());
            if (icon->isStream()) icon->streamGetDict()->dictRemove("Mask");
        }
    }
    WriteSealInfo(document, annot);
    sealNum += 1;
    SaveDocSealState(document);
    FSealList.push_back({SealListText(FSealInfo.sealIndex, FSealInfo.KeyName), annot->getDict()});

    if (!certSignMsg.empty())
        if (Object* s = SealTextStream(xref, certSignMsg))
            annot->getDict()->dictSet("certSignMsg", s);
    if (!certContext.empty())
        if (Object* s = SealTextStream(xref, certContext))
            annot->getDict()->dictSet("certContext", s);
    if (page) page->notifyChanged();
    return 0;
}

int TSignature::PrepareSeal(PDFDoc* document, int choice, int straddle, const std::string& ids,
                            int fingerprintVerified, const std::u16string& password) {
    if (!keys_.ready() || !keys_.engine()) return kTextNoSealModule;
    if (choice != kSealChoiceHandwriting && choice != kSealChoicePostil && choice != -19) {
        if (int result = VerifyPin(password, true, fingerprintVerified != 0)) return result;
    }
    std::string createTime;
    if (!ThirdTime.empty()) {
        createTime = WideToAnsi(ThirdTime);
    } else {
        const std::time_t now = std::time(nullptr);
        std::tm local{};
        localtime_r(&now, &local);
        char text[32];
        std::strftime(text, sizeof text, "%Y-%m-%d %H:%M:%S", &local);
        createTime = text;
    }
    FSealInfo.SetText(SealInfo::kCreateTime, createTime);
    FSealInfo.bEffect = 1;
    FSealInfo.bCertSign = 0;
    FSealInfo.bProtectDoc = ProtectedDoc;
    FSealInfo.proVersion = kProtectionVersion;
    FSealInfo.doffSign = 0;
    FSealInfo.DateCheck = 0;
    FSealInfo.SetText(SealInfo::kAppName, WideToAnsi(ResGetVersionText(kProtectionVersion)));
    FSealInfo.SetText(SealInfo::kStrMd5, Fingerprint(document, kProtectionVersion, ids, nullptr));
    FSealInfo.SetText(SealInfo::kIDS, ids);
    FSealInfo.SetText(SealInfo::kStrMd6, FingerprintV6(document));
    FSealInfo.sealIndex = -1;

    // The seals drawn with the pen need the pen window, which this system
    // does not have yet.
    const bool allowed = choice >= 0 || (choice == kSealChoiceBarcode && FImageReady);
    if (!allowed) return kTextSelectSeal;
    // The key is opened before its seals are counted: a count taken from a
    // key not opened yet describes whatever key was open before.
    if (int result = OpenKey(choice >= 0 ? 1 : 0, -1)) return result;
    int count = 0;
    if (!keys_.engine()->ItemCount(&count)) return kTextSealModuleFailed;
    if (choice >= count) return kTextSelectSeal;

    SealKeyItem item;
    if (!keys_.engine()->GetItem(choice >= 0 ? choice : 0, &item)) return kTextSealModuleFailed;
    std::string keySerial;
    if (keys_.engine()->KeySerial(&keySerial))
        FSealInfo.SetText(SealInfo::kKeySerial, toAnsi(keySerial));
    FSealInfo.typeSign = choice == kSealChoiceBarcode ? kSealKindBarcode
                         : straddle                   ? kSealKindStraddle
                                                      : kSealKindKey;
    FSealInfo.SetText(SealInfo::kSealSerial, toAnsi(item.sealSerial));

    const std::string bytes = choice == kSealChoiceBarcode
                                  ? FImageComponent->Picture(0)
                                  : keys_.engine()->Picture(item.pictureRef);
    if (!LoadSealImageData(bytes) || FSealBitmap->isNull()) return kTextSealPictureFailed;
    FSealInfo.actWidth = FSealBitmap->width();
    FSealInfo.actHeight = FSealBitmap->height();
    if (choice >= 0) {
        FSealInfo.Width = static_cast<float>(sizeText(item.width) * kKeyItemScale);
        FSealInfo.Height = static_cast<float>(sizeText(item.height) * kKeyItemScale);
        // A key item without a usable size keeps the picture's own.
        if (!(FSealInfo.Width > 0) || !(FSealInfo.Height > 0)) {
            FSealInfo.Width = static_cast<float>(FSealInfo.actWidth * kSpecialSealScale);
            FSealInfo.Height = static_cast<float>(FSealInfo.actHeight * kSpecialSealScale);
        }
    } else {
        FSealInfo.Width = static_cast<float>(FSealInfo.actWidth * kSpecialSealScale);
        FSealInfo.Height = static_cast<float>(FSealInfo.actHeight * kSpecialSealScale);
    }
    FSealInfo.SetText(SealInfo::kCompName, toAnsi(item.unit));
    FSealInfo.SetText(SealInfo::kKeyName, choice == kSealChoiceBarcode
                                              ? WideToAnsi(ResGetText(kTextBarcode))
                                              : toAnsi(item.name));
    FSealInfo.SetText(SealInfo::kUserName, toAnsi(item.user));
    FSealInfo.ratio = static_cast<float>(FSealInfo.actWidth / FSealInfo.Width);
    FSealInfo.keyItemIndex = choice;
    return 0;
}

int TSignature::PlaceSeal(PDFDoc* document, int pageNum, int anchor, int sign, double x, double y) {
    if (!FEngineReady) return kTextNoSealModule;
    const bool straddle = FSealInfo.typeSign == kSealKindStraddle;
    Catalog* catalog = document ? document->getCatalog() : nullptr;
    Page* page = catalog && !straddle ? catalog->getPage(pageNum) : nullptr;
    if (!catalog || (!straddle && (!page || !page->getAnnots())) || !FSealBitmap ||
        FSealBitmap->isNull() || !(FSealInfo.Width > 0) || !(FSealInfo.Height > 0))
        return -1;

    const SealInfo before = FSealInfo;
    const size_t sealCount = FSealList.size();

    // The print watermark: its text drawn into a white picture of the seal's
    // size in points.
    Picture watermark;
    if (ResGetSettingBool(u"PrnWMCheck", false)) {
        const std::u16string text = ResGetSetting(u"PrnWMText", kDefaultWatermarkText);
        const int bright = ResGetSettingInt(u"PrnWMBright", kDefaultWatermarkBright);
        FSealInfo.SetText(SealInfo::kPrnWMText, WideToAnsi(text));
        watermark = Picture(static_cast<int>(FSealInfo.Width), static_cast<int>(FSealInfo.Height));
        watermark.fill(0xFFFFFFFFu);
        if (!WaterMarkBitmapByText(&watermark, text, bright, 0)) watermark = Picture();
    }

    std::vector<SealPart> parts;
    if (straddle) {
        parts = StraddleSealParts(*this, catalog, x, y);
        if (parts.empty()) {
            FSealInfo = before;
            return kTextSealPictureFailed;
        }
    } else {
        SealPart part;
        part.page = page;
        part.turn = AutoRotate ? page->getRotate() : 0;
        const bool across = part.turn == 90 || part.turn == 270;
        part.from = 0;
        part.to = FSealInfo.actWidth;
        part.w = across ? FSealInfo.Height : FSealInfo.Width;
        part.h = across ? FSealInfo.Width : FSealInfo.Height;
        part.pixelW = across ? FSealInfo.actHeight : FSealInfo.actWidth;
        part.pixelH = across ? FSealInfo.actWidth : FSealInfo.actHeight;
        anchorCorner(anchor, x, y, part.w, part.h, &part.x1, &part.y1);
        parts.push_back(part);
    }
    const int result = PlaceSealParts(*this, document, parts, watermark, sign);
    // A seal that was not placed leaves the record as it was prepared.
    if (FSealList.size() == sealCount) FSealInfo = before;
    return result;
}

}  // namespace quillon
