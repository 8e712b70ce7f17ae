#pragma once
// The seal key engine: the user's seal key as the seal code sees it. It finds
// the key, lists the seals on it with their pictures, checks the PIN (and
// counts wrong ones), remembers an entered PIN on request, and counts the keys
// present. Every answer that is not 0 is a language-text number (see
// SealKitCodes.h). Operations that can fail as calls (the key vanished, the
// engine broke) say so by returning false; the seal code turns that into its
// own failure text.

#include <string>
#include <string_view>

namespace quillon {

// One seal on a key. The texts are UTF-8; width and height are the seal's
// size in centimetres as decimal texts.
struct SealKeyItem {
    std::string fileType;  // the picture's extension with its dot: ".gif"
    std::string name;
    std::string sealSerial;
    std::string unit;
    std::string user;
    std::string width;
    std::string height;
    std::string pictureRef;  // hands the picture to Picture()
};

class SealKeyEngine {
  public:
    virtual ~SealKeyEngine() = default;

    // Whether the engine has an optional operation: "LoadSignatureEx" (the
    // open with an extra integer) and "WebExistsGlobalPinTag" (the engine
    // keeps the entered PIN and its mark).
    virtual bool Answers(std::string_view name) const = 0;
    virtual void SetServerUrl(const std::string& url) = 0;
    // 1 when the engine is usable.
    virtual int Status() = 0;
    // Where the key is looked for: a key folder, a file in one, or a folder
    // holding key folders. Takes effect at the next open.
    virtual void SetKeyLocation(const std::string& path) = 0;

    // The serial of the key present; empty when there is none.
    virtual bool KeySerial(std::string* serial) = 0;
    // 0, or a text number (no key, damaged key).
    virtual int OpenKey(bool openItems) = 0;
    virtual int OpenKeyEx(bool openItems, int extra) = 0;
    virtual bool ItemCount(int* count) = 0;
    virtual bool GetItem(int index, SealKeyItem* item) = 0;
    // The picture's bytes; empty when the reference names no picture of the
    // key or the picture is unusable.
    virtual std::string Picture(const std::string& pictureRef) = 0;

    // *result := 0 for the right PIN, else a text number (wrong, locked).
    virtual bool CheckPin(const std::string& pin, int reserved, int* result) = 0;
    // 0 when a fingerprint matched; may wait for the user.
    virtual int CheckFingerprint() = 0;

    // The engine-kept PIN and its mark ("WebExistsGlobalPinTag").
    virtual int SavePin(const std::string& pin) = 0;
    virtual std::string LoadPin() = 0;
    virtual int SetPinTag() = 0;
    virtual bool HasPinTag() = 0;
    virtual int ClearPinTag() = 0;

    // How many keys are present at the location.
    virtual int KeyCount() = 0;
};

}  // namespace quillon
