/*
 * Wraps one key engine: Start records whether it is ready and two abilities it answers to, and the
 * key operations then set the key location before each engine call. OpenKey, VerifyPin and
 * KeyCount refuse work until the session is ready. The PIN-entered mark and the remembered PIN go
 * to the engine when it keeps them, else to a global atom and to a PinCache built afresh on each
 * call. Results are 0 or a language text number.
 */
#include "seals/key/SealKeySession.h"

#include <algorithm>
#include <chrono>
#include <thread>

#include "core/base/StringUtil.h"
#include "core/settings/TResManager.h"
#include "platform/AnsiCodePage.h"
#include "platform/Folders.h"
#include "platform/GlobalAtom.h"
#include "seals/key/PinCache.h"
#include "seals/record/SealTexts.h"

namespace quillon {

namespace {

// Lower-cases ASCII letters only, so ".GIF" and ".Gif" both match; the type is taken by value so
// the item's own text stays as it was.
bool isGifType(std::string type) {
    std::transform(type.begin(), type.end(), type.begin(), [](char c) {
        return (c >= 'A' && c <= 'Z') ? static_cast<char>(c - 'A' + 'a') : c;
    });
    return type == ".gif";
}

// Built per call, so the current "PinCacheKey" setting and folder apply each time; an empty folder
// means the private temporary folder.
PinCache pinCache(const std::string& folder) {
    return PinCache(
        folder.empty() ? privateTempFolder() : folder,
        WideToUtf8(ResGetSetting(u"PinCacheKey", Utf8ToWide(SealKeySession::kDefaultPinCacheKey))));
}

}  // namespace

// A pause set later by SetPause replaces this sleep; a null one makes OpenKey retry without
// waiting.
SealKeySession::SealKeySession()
    : pause_([](int ms) { std::this_thread::sleep_for(std::chrono::milliseconds(ms)); }) {}

SealKeySession::~SealKeySession() = default;

void SealKeySession::Start(std::unique_ptr<SealKeyEngine> engine, const std::string& serverUrl) {
    // Flags are cleared first, so a null engine leaves the session not ready, with no abilities.
    ready_ = opensWithExtra_ = keepsPinTag_ = false;
    engine_ = std::move(engine);
    if (!engine_) return;
    engine_->SetServerUrl(serverUrl);
    ready_ = engine_->Status() == 1;
    opensWithExtra_ = engine_->Answers("LoadSignatureEx");
    keepsPinTag_ = engine_->Answers("WebExistsGlobalPinTag");
}

void SealKeySession::Stop() {
    engine_.reset();
}

int SealKeySession::OpenKey(const std::string& location, int openItems, int extra) {
    if (!ready_) return kTextNoSealModule;
    engine_->SetKeyLocation(location);
    int count = 0;
    // At most kOpenKeyTries tries with kOpenKeyPauseMs between them: 3 tries wait 2 × 400 = 800 ms
    // in all. A nonzero engine result ends the loop at once and is returned as it is.
    for (int attempt = 1; attempt <= kOpenKeyTries; ++attempt) {
        const int result = opensWithExtra_ ? engine_->OpenKeyEx(openItems != 0, extra)
                                           : engine_->OpenKey(openItems != 0);
        if (result != 0) return result;
        if (!engine_->ItemCount(&count)) count = 0;
        // Without openItems one try is enough; an ItemCount failure counts as no seals.
        if (openItems == 0 || count > 0) break;
        // A key just plugged in may list its seals a moment later.
        if (attempt < kOpenKeyTries && pause_) pause_(kOpenKeyPauseMs);
    }
    return openItems != 0 && count == 0 ? kTextLoadSealInfoFailed : 0;
}

bool SealKeySession::KeySerial(std::string* serial) {
    std::string utf8;
    if (!engine_ || !engine_->KeySerial(&utf8)) return false;
    *serial = WideToAnsi(Utf8ToWide(utf8));
    return true;
}

int SealKeySession::ListSeals(int sealMode, std::vector<KeySealEntry>& list) {
    if (sealMode == 1) {
        // Modes 1 and 6 append to the list without clearing it; the other modes start from an
        // empty list.
        list.push_back({ResGetText(kTextBarcode), std::nullopt});
        return 0;
    }
    if (sealMode == 6) {
        list.push_back({ResGetText(kTextRaycode), std::nullopt});
        return 0;
    }
    list.clear();
    int count = 0;
    // A failing item stops the listing, leaving the entries already added in the list.
    if (!engine_ || !engine_->ItemCount(&count)) return kTextSealModuleFailed;
    for (int i = 0; i < count; ++i) {
        SealKeyItem item;
        if (!engine_->GetItem(i, &item)) return kTextSealModuleFailed;
        // Non-GIF items are skipped but keep their engine index: items png, gif give the single
        // entry with item 1.
        if (isGifType(item.fileType)) list.push_back({Utf8ToWide(item.name), i});
    }
    return 0;
}

bool SealKeySession::IsSameKey(const std::string& location, const std::string& recordSerial) {
    if (!engine_ || recordSerial.empty()) return false;
    engine_->SetKeyLocation(location);
    std::string serial;
    return KeySerial(&serial) && stringsEqual(recordSerial.c_str(), serial.c_str());
}

int SealKeySession::VerifyPin(const std::string& location, const std::string& recordSerial,
                              const std::u16string& pin, bool sameKey, bool skip) {
    if (!ready_) return kTextNoSealModule;
    // The same-key check comes before skip, so skipping the PIN still demands the recorded key.
    if (sameKey && !IsSameKey(location, recordSerial)) return kTextOtherKey;
    if (skip) return 0;
    engine_->SetKeyLocation(location);
    int result = 0;
    // The engine's result is passed on as is: 0 for the right PIN, else its text number.
    if (!engine_->CheckPin(WideToUtf8(pin), 0, &result)) return kTextSealModuleFailed;
    return result;
}

int SealKeySession::SetPinTag() {
    if (keepsPinTag_ && engine_) return engine_->SetPinTag();
    // An atom already present answers 0, as does a failed add; only a newly added atom gives 1.
    if (globalAtomExists(kPinTagAtom)) return 0;
    return addGlobalAtom(kPinTagAtom) ? 1 : 0;
}

bool SealKeySession::HasPinTag() {
    if (keepsPinTag_ && engine_) return engine_->HasPinTag();
    return globalAtomExists(kPinTagAtom);
}

int SealKeySession::ClearPinTag() {
    if (keepsPinTag_ && engine_) return engine_->ClearPinTag();
    return deleteGlobalAtom(kPinTagAtom) ? 1 : 0;
}

int SealKeySession::SavePin(const std::u16string& pin) {
    if (keepsPinTag_ && engine_) return engine_->SavePin(WideToUtf8(pin));
    return pinCache(pinCacheFolder_).Save(WideToUtf8(pin)) ? 1 : 0;
}

std::u16string SealKeySession::LoadPin() {
    if (keepsPinTag_ && engine_) return Utf8ToWide(engine_->LoadPin());
    return Utf8ToWide(pinCache(pinCacheFolder_).Load());
}

int SealKeySession::KeyCount(const std::string& location) {
    // Not ready answers 0 without calling the engine.
    if (!ready_) return 0;
    engine_->SetKeyLocation(location);
    return engine_->KeyCount();
}

}  // namespace quillon
