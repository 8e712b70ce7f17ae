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
#include "document/WindowInfo.h"
#include "platform/AnsiCodePage.h"
#include "platform/gfx/Picture.h"
#include "seals/Printmarkunit.h"
#include "seals/SealPicture.h"
#include "seals/SealTexts.h"
#include "seals/TSignature.h"

namespace quillon {

namespace {

constexpr const char* kSealSubtype = "Tarnwell:AddSeal";
constexpr int kProtectionVersion = 10;
// A key item's size is in centimetres: to inches, at 96 dots per inch, and
// the seal is drawn at 0.8 of that.
constexpr double kKeyItemScale = 0.3937007874015748 * 96 * 0.8;
constexpr double kSpecialSealScale = 0.8;
constexpr const char16_t* kDefaultWatermarkText = u" 塔威科技 ";
constexpr int kDefaultWatermarkBright = 30;
// Near-white pixels of a seal picture are transparent.
constexpr int kMaskLow = 0xC8C8C8;
constexpr int kMaskHigh = 0xFFFFFF;
constexpr int kColorRgb = 2;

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

// A new indirect stream of bytes as they are, its dictionary carrying
// strLen: the way every record and signature stream is stored.
Object* textStream(XRef* xref, std::string_view bytes) {
    Object* dict = Object::makeDict(nullptr, false, xref);
    dict->dictSet("strLen", Object::makeInt(nullptr, static_cast<int>(bytes.size()), false, xref));
    // Null for an empty text: a stream of no bytes cannot be made.
    Stream* s = xref->makeStream(bytes.data(), static_cast<int>(bytes.size()), &dict, 0);
    if (!s) {
        Object::dispose(&dict);
        return nullptr;
    }
    return Object::makeStream(nullptr, s, true, xref);
}

// The appearance form of a seal picture: BBox the picture's pixel size, its
// one XObject the image "Icon". rgb are the pixel bytes (deflated already
// when predeflated). mask: near-white pixels transparent. Null when no
// stream could be made.
Object* sealForm(XRef* xref, std::string_view rgb, int width, int height, int rotation, bool mask,
                 bool predeflated) {
    if (rgb.empty() || width < 1 || height < 1) return nullptr;
    Object* imageDict = nullptr;
    if (predeflated) {
        imageDict = Object::makeDict(nullptr, false, xref);
        imageDict->dictSet("Filter", Object::makeName(nullptr, "FlateDecode", false, xref));
    }
    XImage image(xref, rgb.data(), static_cast<int>(rgb.size()), width, height, kColorRgb, 8,
                 mask ? kMaskLow : -1, mask ? kMaskHigh : -1, 3, 0, 0, rotation, !predeflated,
                 imageDict);
    if (!image.getStreamObject()->isStream()) return nullptr;
    XForm form(xref, 1, 0, 0, width, height);
    if (!form.addXObject(&image, "Icon")) return nullptr;
    Object* stream = form.getStreamObject();
    return stream->isStream() ? stream : nullptr;
}

// Installs the picture form as the annotation's appearance: under "KZP"
// with the white-background option, else under "AP".
void installAppearance(Annot* annot, Object* form, bool whiteBackground) {
    if (whiteBackground)
        annot->setPrivateAppearance(form);
    else
        annot->setNormalAppearance(form);
}

// The image under the form's "Icon", or the shared null.
Object* formIcon(Object* form) {
    return form->streamGetDict()->dictGet("Resources")->dictGet("XObject")->dictGet("Icon");
}

void rerender(TPDFViewer* viewer, Page* page) {
    if (!page) return;
    page->notifyChanged();
    WindowInfo* window = viewer ? viewer->GetWindowInfo() : nullptr;
    if (window) window->rerenderPage(page->getNum());
}

std::u16string listText(int sealIndex, const std::string& keyName) {
    return u"#" + Utf8ToWide(std::to_string(sealIndex)) + u" " + AnsiToWide(keyName);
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
    if (!document || !annotation || !annotation->isSubtype(kSealSubtype)) return false;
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
    Object* baseInfo = textStream(xref, FSealInfo.ComposeBaseInfo());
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
    Annot* annot = page->getAnnots()->createAnnot(kSealSubtype, left, top, right, bottom);
    if (!annot) return -1;
    if (Object* form =
            sealForm(xref, picture, pictureWidth, pictureHeight, page->getRotate(), true, true))
        installAppearance(annot, form, WhiteBackgroup != 0);

    LoadDocSealState(document);
    // The record takes this document's next number; a text that holds no
    // record leaves the annotation without one.
    _SealInfo received;
    if (!received.ParseBaseInfo(baseInfo)) {
        rerender(FViewer, page);
        return 0;
    }
    received.sealIndex = sealNum;
    const std::string renumbered = received.ComposeBaseInfo();
    Object* info = annot->getDict()->dictSet("Info", Object::makeDict(nullptr, false, xref));
    info->dictSet("proVersion", Object::makeInt(nullptr, proVersion, false, xref));
    if (Object* stream = textStream(xref, renumbered)) info->dictSet("BaseInfo", stream);

    FSealInfo.Clear();
    FSealInfo.ParseBaseInfo(renumbered);
    FSealInfo.ApplyProVersion(proVersion);
    if (FSealInfo.typeSign == kSealKindBarcode || FSealInfo.typeSign == kSealKindRaycode) {
        Object* appearance = annot->getAppearance();
        if (appearance && appearance->isStream()) {
            ObjSlot icon;
            formIcon(appearance)->fetch(xref, icon.out());
            if (icon->isStream()) icon->streamGetDict()->dictRemove("Mask");
        }
    }
    WriteSealInfo(document, annot);
    sealNum += 1;
    SaveDocSealState(document);
    FSealList.push_back({listText(FSealInfo.sealIndex, FSealInfo.KeyName), annot->getDict()});

    if (!certSignMsg.empty())
        if (Object* s = textStream(xref, certSignMsg)) annot->getDict()->dictSet("certSignMsg", s);
    if (!certContext.empty())
        if (Object* s = textStream(xref, certContext)) annot->getDict()->dictSet("certContext", s);
    rerender(FViewer, page);
    return 0;
}

int TSignature::PrepareSeal(PDFDoc* document, int choice, int straddle, const std::string& ids,
                            int fingerprintVerified, const std::u16string& password) {
    if (!FEngineReady || !FKeyEngine) return kTextNoSealModule;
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
    FSealInfo.SetText(_SealInfo::kCreateTime, createTime);
    FSealInfo.bEffect = 1;
    FSealInfo.bCertSign = 0;
    FSealInfo.bProtectDoc = ProtectedDoc;
    FSealInfo.proVersion = kProtectionVersion;
    FSealInfo.doffSign = 0;
    FSealInfo.DateCheck = 0;
    FSealInfo.SetText(_SealInfo::kAppName, WideToAnsi(ResGetVersionText(kProtectionVersion)));
    FSealInfo.SetText(_SealInfo::kStrMd5, Fingerprint(document, kProtectionVersion, ids, nullptr));
    FSealInfo.SetText(_SealInfo::kIDS, ids);
    FSealInfo.SetText(_SealInfo::kStrMd6, FingerprintV6(document));
    FSealInfo.sealIndex = -1;

    // The seals drawn with the pen need the pen window, which this system
    // does not have yet.
    const bool allowed = choice >= 0 || (choice == kSealChoiceBarcode && FImageReady);
    if (!allowed) return kTextSelectSeal;
    // The key is opened before its seals are counted: a count taken from a
    // key not opened yet describes whatever key was open before.
    if (int result = OpenKey(choice >= 0 ? 1 : 0, -1)) return result;
    int count = 0;
    if (!FKeyEngine->ItemCount(&count)) return kTextSealModuleFailed;
    if (choice >= count) return kTextSelectSeal;

    SealKeyItem item;
    if (!FKeyEngine->GetItem(choice >= 0 ? choice : 0, &item)) return kTextSealModuleFailed;
    std::string keySerial;
    if (FKeyEngine->KeySerial(&keySerial))
        FSealInfo.SetText(_SealInfo::kKeySerial, toAnsi(keySerial));
    FSealInfo.typeSign = choice == kSealChoiceBarcode ? kSealKindBarcode
                         : straddle                   ? kSealKindStraddle
                                                      : kSealKindKey;
    FSealInfo.SetText(_SealInfo::kSealSerial, toAnsi(item.sealSerial));

    const std::string bytes = choice == kSealChoiceBarcode ? FImageComponent->Picture(0)
                                                           : FKeyEngine->Picture(item.pictureRef);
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
    FSealInfo.SetText(_SealInfo::kCompName, toAnsi(item.unit));
    FSealInfo.SetText(_SealInfo::kKeyName, choice == kSealChoiceBarcode
                                               ? WideToAnsi(ResGetText(kTextBarcode))
                                               : toAnsi(item.name));
    FSealInfo.SetText(_SealInfo::kUserName, toAnsi(item.user));
    FSealInfo.ratio = static_cast<float>(FSealInfo.actWidth / FSealInfo.Width);
    FSealInfo.keyItemIndex = choice;
    return 0;
}

int TSignature::PlaceSeal(PDFDoc* document, int pageNum, int anchor, int sign, double x, double y) {
    if (!FEngineReady) return kTextNoSealModule;
    if (FSealInfo.typeSign == kSealKindStraddle) return kTextSelectSeal;
    Catalog* catalog = document ? document->getCatalog() : nullptr;
    Page* page = catalog ? catalog->getPage(pageNum) : nullptr;
    if (!page || !page->getAnnots() || !FSealBitmap || FSealBitmap->isNull() ||
        !(FSealInfo.Width > 0) || !(FSealInfo.Height > 0))
        return -1;
    XRef* xref = document->getXRef();
    const _SealInfo whole = FSealInfo;

    // The print watermark: its text drawn into a white picture of the seal's
    // size in points.
    Picture watermark;
    if (ResGetSettingBool(u"PrnWMCheck", false)) {
        const std::u16string text = ResGetSetting(u"PrnWMText", kDefaultWatermarkText);
        const int bright = ResGetSettingInt(u"PrnWMBright", kDefaultWatermarkBright);
        FSealInfo.SetText(_SealInfo::kPrnWMText, WideToAnsi(text));
        watermark = Picture(static_cast<int>(FSealInfo.Width), static_cast<int>(FSealInfo.Height));
        watermark.fill(0xFFFFFFFFu);
        if (!WaterMarkBitmapByText(&watermark, text, bright, 0)) watermark = Picture();
    }

    const int pageRotation = page->getRotate();
    const int r = AutoRotate ? pageRotation : 0;
    const bool turned = r == 90 || r == 270;
    const double w = turned ? FSealInfo.Height : FSealInfo.Width;
    const double h = turned ? FSealInfo.Width : FSealInfo.Height;
    const int pixelW = turned ? FSealInfo.actHeight : FSealInfo.actWidth;
    const int pixelH = turned ? FSealInfo.actWidth : FSealInfo.actHeight;
    double x1 = 0, y1 = 0;
    anchorCorner(anchor, x, y, w, h, &x1, &y1);

    // The picture is made before anything goes into the document: a seal
    // whose picture cannot be made is not placed at all.
    std::string rgb;
    if (!DrawSealDate(*this, *FSealBitmap, r, &rgb)) {
        FSealInfo = whole;
        return kTextSealPictureFailed;
    }
    const bool opaque =
        FSealInfo.typeSign == kSealKindBarcode || FSealInfo.typeSign == kSealKindRaycode;
    Annots* annots = page->getAnnots();
    Annot* annot = annots->createAnnot(kSealSubtype, x1, y1, x1 + w, y1 + h);
    if (!annot) {
        FSealInfo = whole;
        return -1;
    }
    // An opaque barcode picture would cover the print watermark drawn
    // beneath it, so it stays keyed when there is a watermark.
    Object* form =
        sealForm(xref, rgb, pixelW, pixelH, pageRotation, !opaque || !watermark.isNull(), false);
    if (!form) {
        annots->removeAnnot(annot);
        FSealInfo = whole;
        return kTextSealPictureFailed;
    }
    installAppearance(annot, form, WhiteBackgroup != 0);
    if (!watermark.isNull()) {
        std::string wmRgb;
        Object* wmForm = nullptr;
        if (BitmapToRGB(watermark, r, &wmRgb)) {
            const bool turnedWm = r == 90 || r == 270;
            wmForm = sealForm(xref, wmRgb, turnedWm ? watermark.height() : watermark.width(),
                              turnedWm ? watermark.width() : watermark.height(), pageRotation, true,
                              false);
        }
        if (wmForm) annot->setWatermarkAppearance(wmForm);
    }

    FSealInfo.Width = static_cast<float>(w);
    FSealInfo.Height = static_cast<float>(h);
    FSealInfo.actWidth = pixelW;
    FSealInfo.actHeight = pixelH;
    LoadDocSealState(document);
    FSealInfo.sealIndex = sealNum;
    WriteSealInfo(document, annot);
    sealNum += 1;
    SaveDocSealState(document);
    annot->getDict()->dictSet("ChildList", Object::makeArray(nullptr, false, xref));
    FSealList.push_back({listText(FSealInfo.sealIndex, FSealInfo.KeyName), annot->getDict()});
    rerender(FViewer, page);

    FSealInfo.Width = whole.Width;
    FSealInfo.Height = whole.Height;
    FSealInfo.actWidth = whole.actWidth;
    FSealInfo.actHeight = whole.actHeight;
    const int signResult = sign && AutoCertificate ? SignPlacedSeal(document, annot) : 0;
    if (OnSealAdded) OnSealAdded(static_cast<int>(FSealList.size()) - 1);
    FPlacedSeals.push_back(annot->getDict());
    return signResult;
}

}  // namespace quillon
