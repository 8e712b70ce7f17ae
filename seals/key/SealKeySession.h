#pragma once
// The work with the user's seal key, through the key engine the seal
// components make: opening the key (again, a moment later, while a key just
// plugged in lists no seals yet), its serial and its seals, the PIN check,
// the mark that a PIN was entered and the remembered PIN (kept by the engine
// when it can, else the global atom and the PIN cache file).
//
// Operations that can fail return 0 or the number of a language text.

#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "platform/sealkit/SealKeyEngine.h"

namespace quillon {

// One entry of a list of the key's seals: the seal's name and, for a seal of
// the key, its item index (none for the single barcode or raycode entry).
struct KeySealEntry {
    std::u16string name;
    std::optional<int> item;

    bool operator==(const KeySealEntry&) const = default;
};

class SealKeySession {
  public:
    // The PIN-entered mark when the engine keeps none (a global atom).
    static constexpr const char* kPinTagAtom = "{6C1E4B2A-7F0D-4E8B-9A53-2D1C0F9E7B64}";
    // The PIN cache's key text unless the setting "PinCacheKey" names one.
    static constexpr const char* kDefaultPinCacheKey = "QuillonPinCache-18";
    static constexpr int kOpenKeyTries = 3;
    static constexpr int kOpenKeyPauseMs = 400;

    SealKeySession();
    ~SealKeySession();
    SealKeySession(const SealKeySession&) = delete;
    SealKeySession& operator=(const SealKeySession&) = delete;

    // Takes the key engine the seal components made (null when they made
    // none; the one before goes) and gives it the document server's address.
    // The session is ready when the engine's status is 1.
    void Start(std::unique_ptr<SealKeyEngine> engine, const std::string& serverUrl);
    // Lets the engine go (before the components that made it).
    void Stop();

    SealKeyEngine* engine() const { return engine_.get(); }
    bool ready() const { return ready_; }
    // Whether the engine opens with an extra integer ("LoadSignatureEx").
    bool opensWithExtra() const { return opensWithExtra_; }
    // Whether the engine keeps the entered PIN and its mark itself
    // ("WebExistsGlobalPinTag").
    bool keepsPinTag() const { return keepsPinTag_; }

    // The pause between tries to open a key.
    void SetPause(std::function<void(int milliseconds)> pause) { pause_ = std::move(pause); }
    // The folder of the PIN cache (the private temporary folder when empty).
    void SetPinCacheFolder(std::string folder) { pinCacheFolder_ = std::move(folder); }

    // Opens the key at location; with openItems, tries again while it lists
    // no seal, and answers 21 when it never does. 16 when not ready.
    int OpenKey(const std::string& location, int openItems, int extra);
    // The serial of the key opened last, in the 8-bit code page; false when
    // the engine cannot tell it.
    bool KeySerial(std::string* serial);
    // The seals listed for the seal mode (after OpenKey): mode 1 appends the
    // barcode entry, mode 6 the raycode entry; any other mode lists the key's
    // GIF seals instead, with their item indices. 24 when the engine fails.
    int ListSeals(int sealMode, std::vector<KeySealEntry>& list);
    // Whether the key at location has the serial recordSerial (8-bit);
    // false for an empty serial or without an engine.
    bool IsSameKey(const std::string& location, const std::string& recordSerial);
    // The PIN check of the key at location: with sameKey, 18 unless it is
    // the key of recordSerial (8-bit); with skip, nothing more; else the
    // engine's check of the PIN, 0 for the right one or its text number (24
    // when the check itself fails). 16 when not ready.
    int VerifyPin(const std::string& location, const std::string& recordSerial,
                  const std::u16string& pin, bool sameKey, bool skip);
    // The PIN-entered mark: set (1 when newly set), asked, cleared.
    int SetPinTag();
    bool HasPinTag();
    int ClearPinTag();
    // The remembered PIN: kept (1 when kept), read back (empty for none).
    int SavePin(const std::u16string& pin);
    std::u16string LoadPin();
    // How many keys are present at location; 0 when not ready.
    int KeyCount(const std::string& location);

  private:
    std::unique_ptr<SealKeyEngine> engine_;
    bool ready_ = false;
    bool opensWithExtra_ = false;
    bool keepsPinTag_ = false;
    std::function<void(int milliseconds)> pause_;
    std::string pinCacheFolder_;
};

}  // namespace quillon
