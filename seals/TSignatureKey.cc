// The seal object's work with the user's seal key: opening it, listing and
// choosing its seals, the PIN check, and remembering an entered PIN.

#include <algorithm>

#include "core/base/StringUtil.h"
#include "core/settings/TResManager.h"
#include "platform/AnsiCodePage.h"
#include "platform/Folders.h"
#include "platform/GlobalAtom.h"
#include "seals/PinCache.h"
#include "seals/TSignature.h"
#include "seals/record/SealTexts.h"

namespace quillon {

namespace {

bool isGifType(std::string type) {
    std::transform(type.begin(), type.end(), type.begin(), [](char c) {
        return (c >= 'A' && c <= 'Z') ? static_cast<char>(c - 'A' + 'a') : c;
    });
    return type == ".gif";
}

PinCache pinCache(const std::string& folder) {
    return PinCache(
        folder.empty() ? privateTempFolder() : folder,
        WideToUtf8(ResGetSetting(u"PinCacheKey", Utf8ToWide(TSignature::kDefaultPinCacheKey))));
}

}  // namespace

int TSignature::OpenKey(int openItems, int extra) {
    if (!FEngineReady) return kTextNoSealModule;
    FKeyEngine->SetKeyLocation(KeyLocation());
    int count = 0;
    for (int attempt = 1; attempt <= kOpenKeyTries; ++attempt) {
        const int result = FHasOpenEx ? FKeyEngine->OpenKeyEx(openItems != 0, extra)
                                      : FKeyEngine->OpenKey(openItems != 0);
        if (result != 0) return result;
        if (!FKeyEngine->ItemCount(&count)) count = 0;
        if (openItems == 0 || count > 0) break;
        // A key just plugged in may list its seals a moment later.
        if (attempt < kOpenKeyTries && Sleep) Sleep(kOpenKeyPauseMs);
    }
    return openItems != 0 && count == 0 ? kTextLoadSealInfoFailed : 0;
}

int TSignature::ListKeySeals(std::vector<KeySealEntry>& list, int sealMode) {
    if (!FEngineReady) return kTextNoSealModule;
    if (int result = OpenKey(0, -1)) return result;
    std::string serial;
    if (!FKeyEngine->KeySerial(&serial)) return kTextSealModuleFailed;
    const std::string serial8 = WideToAnsi(Utf8ToWide(serial));
    if (FSealInfo.KeySerial.empty() ||
        !stringsEqual(FSealInfo.KeySerial.c_str(), serial8.c_str())) {
        FSealInfo.SetText(SealInfo::kKeySerial, serial8);
        FSealInfo.keyItemIndex = -1;
    }
    if (sealMode == 1) {
        list.push_back({ResGetText(kTextBarcode), std::nullopt});
        return 0;
    }
    if (sealMode == 6) {
        list.push_back({ResGetText(kTextRaycode), std::nullopt});
        return 0;
    }
    list.clear();
    int count = 0;
    if (!FKeyEngine->ItemCount(&count)) return kTextSealModuleFailed;
    for (int i = 0; i < count; ++i) {
        SealKeyItem item;
        if (!FKeyEngine->GetItem(i, &item)) return kTextSealModuleFailed;
        if (isGifType(item.fileType)) list.push_back({Utf8ToWide(item.name), i});
    }
    return 0;
}

int TSignature::ChooseSeal(PDFDoc* document, int sealMode, int straddle) {
    if (!FEngineReady) return kTextNoSealModule;
    if (int result = OpenKey(0, -1)) return result;
    std::string serial;
    if (!FKeyEngine->KeySerial(&serial) || serial.empty()) return kTextNoKey;
    SealDialogRequest request;
    request.document = document;
    request.straddle = straddle;
    request.mode = sealMode == 1 ? 2 : sealMode == 6 ? 3 : 0;
    request.viewer = FViewer;
    request.sealObject = this;
    int result = ListKeySeals(request.seals, sealMode);
    if (result == 0) {
        SealDialogAnswer answer;
        if (Presenter) answer = Presenter->RunSealDialog(request);
        FPassword = answer.password;
        result = answer.ok ? 0 : -1;
    }
    return result;
}

bool TSignature::IsSameKey() {
    if (!FKeyEngine || FSealInfo.KeySerial.empty()) return false;
    FKeyEngine->SetKeyLocation(KeyLocation());
    std::string serial;
    if (!FKeyEngine->KeySerial(&serial)) return false;
    const std::string serial8 = WideToAnsi(Utf8ToWide(serial));
    return stringsEqual(FSealInfo.KeySerial.c_str(), serial8.c_str());
}

int TSignature::VerifyPin(const std::u16string& pin, bool sameKey, bool skip) {
    if (!FEngineReady) return kTextNoSealModule;
    if (sameKey && !IsSameKey()) return kTextOtherKey;
    if (skip) return 0;
    FKeyEngine->SetKeyLocation(KeyLocation());
    int result = 0;
    if (!FKeyEngine->CheckPin(WideToUtf8(pin), 0, &result)) return kTextSealModuleFailed;
    return result;
}

int TSignature::SetPinTag() {
    if (FHasEnginePinTag && FKeyEngine) return FKeyEngine->SetPinTag();
    if (globalAtomExists(kPinTagAtom)) return 0;
    return addGlobalAtom(kPinTagAtom) ? 1 : 0;
}

bool TSignature::HasPinTag() {
    if (FHasEnginePinTag && FKeyEngine) return FKeyEngine->HasPinTag();
    return globalAtomExists(kPinTagAtom);
}

int TSignature::ClearPinTag() {
    if (FHasEnginePinTag && FKeyEngine) return FKeyEngine->ClearPinTag();
    return deleteGlobalAtom(kPinTagAtom) ? 1 : 0;
}

int TSignature::SavePin(const std::u16string& pin) {
    if (FHasEnginePinTag && FKeyEngine) return FKeyEngine->SavePin(WideToUtf8(pin));
    return pinCache(PinCacheFolder).Save(WideToUtf8(pin)) ? 1 : 0;
}

std::u16string TSignature::LoadPin() {
    if (FHasEnginePinTag && FKeyEngine) return Utf8ToWide(FKeyEngine->LoadPin());
    return Utf8ToWide(pinCache(PinCacheFolder).Load());
}

int TSignature::GetKeyCount() {
    if (!FEngineReady) return 0;
    FKeyEngine->SetKeyLocation(KeyLocation());
    return FKeyEngine->KeyCount();
}

int TSignature::ShowSealParams() {
    if (!FEngineReady) return kTextNoSealModule;
    if (Presenter && Presenter->RunSealParamDialog(*this)) LoadOptions();
    return 0;
}

}  // namespace quillon
