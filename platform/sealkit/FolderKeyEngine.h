#pragma once
// The key engine of this system: seal keys are folders (see SealKeyFolder).
// The PIN opens the key's PKCS #12 bundle; wrong PINs are counted in the key
// folder, so the count travels with the key, and after the configured number
// in a row the key refuses every PIN. A right PIN before that resets the
// count. A damaged key (a bundle changed since it was made, or one whose
// certificate is not the one the manifest describes) is reported as such and
// counts nothing. The entered PIN and its mark are kept in the process's
// memory.
//
// The count is a safeguard against guessing through this engine only:
// whoever can write the folder can reset it, and whoever can read the bundle
// can guess offline, against the cost of its key derivation.

#include <string>

#include "platform/sealkit/PinMemory.h"
#include "platform/sealkit/SealComponentFactory.h"
#include "platform/sealkit/SealKeyEngine.h"
#include "platform/sealkit/SealKeyManifest.h"

namespace quillon {

class SealKeyFolder;

class FolderKeyEngine final : public SealKeyEngine {
  public:
    // The bounds of the configured failure count.
    static constexpr int kMinPinFailures = 1;
    static constexpr int kMaxPinFailures = 99;

    explicit FolderKeyEngine(const SealKitOptions& options,
                             PinMemory& memory = PinMemory::processWide());

    bool Answers(std::string_view name) const override;
    void SetServerUrl(const std::string& url) override { serverUrl_ = url; }
    int Status() override { return 1; }
    void SetKeyLocation(const std::string& path) override { location_ = path; }

    bool KeySerial(std::string* serial) override;
    int OpenKey(bool openItems) override;
    int OpenKeyEx(bool openItems, int extra) override;
    bool ItemCount(int* count) override;
    bool GetItem(int index, SealKeyItem* item) override;
    std::string Picture(const std::string& pictureRef) override;

    bool CheckPin(const std::string& pin, int reserved, int* result) override;
    int CheckFingerprint() override;

    int SavePin(const std::string& pin) override;
    std::string LoadPin() override;
    int SetPinTag() override;
    bool HasPinTag() override;
    int ClearPinTag() override;

    int KeyCount() override;

    // Wrong PINs in a row recorded for the key at the location; -1 when no
    // key is there. Anything in the count file's place that does not read as
    // a count counts as locked.
    int PinFailures();
    int maxPinFailures() const { return maxFailures_; }

  private:
    // The key folder in use: the opened one, else the first at the location.
    std::string currentFolder() const;
    int readFailures(const SealKeyFolder& folder) const;
    void writeFailures(const SealKeyFolder& folder, int failures);
    // CheckPin's answer, with the folder locked.
    int checkPinLocked(const SealKeyFolder& folder, const std::string& pin);
    // The bundle's certificate is the one the manifest describes: each
    // item's unit and user are its subject's O and CN, and (version 2) the
    // key's serial is its serial number.
    static bool certificateMatches(const std::string& certificateDer,
                                   const SealKeyManifest& manifest);

    std::string location_;
    int maxFailures_;
    std::string serverUrl_;
    PinMemory& memory_;

    bool open_ = false;
    std::string openFolder_;
    SealKeyManifest manifest_;
    // The count of a key whose folder cannot keep it (read-only media), by
    // folder; it then holds for this engine's life.
    std::string unwritableFolder_;
    int unwritableFailures_ = 0;
};

}  // namespace quillon
