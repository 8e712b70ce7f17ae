#include "seals/key/PinCache.h"

#include "core/base/FileUtil.h"
#include "core/crypto/DES.h"
#include "platform/AnsiCodePage.h"
#include "platform/AtomicFile.h"
#include "platform/FileDescriptor.h"

namespace quillon {

namespace {

bool isCipherText(const std::string& text) {
    if (text.size() < 16 || text.size() % 16 != 0 || text.size() > PinCache::kMaxCipherText) {
        return false;
    }
    for (char c : text) {
        if (!((c >= '0' && c <= '9') || (c >= 'a' && c <= 'f'))) return false;
    }
    return true;
}

// Well-formed UTF-8 without control characters: what a PIN box gives.
bool isTypedText(const std::string& text) {
    if (text.empty()) return false;
    for (unsigned char c : text) {
        if (c < 0x20 || c == 0x7F) return false;
    }
    bool clean = false;
    Utf8ToWide(text, &clean);
    return clean;
}

}  // namespace

PinCache::PinCache(std::string folder, std::string keyText)
    : folder_(std::move(folder)), keyText_(std::move(keyText)) {}

std::string PinCache::path() const {
    return folder_.empty() ? std::string() : folder_ + "/" + kFileName;
}

bool PinCache::Save(const std::string& pin) const {
    const std::string target = path();
    if (target.empty() || pin.empty() || pin.size() > static_cast<size_t>(DES::maxTextLength) ||
        pin.find('\0') != std::string::npos) {
        return false;
    }
    DES des;
    des.SetKey(keyText_.c_str(), 0);
    des.EncryptText(pin.c_str(), 0);
    const std::string cipher = des.GetCipherText();
    if (cipher.empty()) return false;
    AtomicFile file(target, 0600);
    if (!file.isOpen()) return false;
    // Whatever mode an older file had, the PIN's file is the user's alone.
    if (!setDescriptorMode(file.descriptor(), 0600)) return false;
    FileHandle out = adoptFileDescriptor(file.duplicateDescriptor());
    bool ok = out && writeFile(out, cipher.data(), static_cast<int64_t>(cipher.size())) ==
                         static_cast<int64_t>(cipher.size());
    if (closeFile(out)) ok = false;
    return ok && file.commit();
}

std::string PinCache::Load() const {
    const std::string source = path();
    if (source.empty()) return {};
    FileHandle in = openFileForRead(source.c_str());
    if (!in) return {};
    // One byte more than the longest cipher text tells a longer file.
    std::string text(kMaxCipherText + 1, '\0');
    int64_t n = readFile(in, text.data(), static_cast<int64_t>(text.size()));
    closeFile(in);
    if (n < 0) return {};
    text.resize(static_cast<size_t>(n));
    if (!isCipherText(text)) return {};
    DES des;
    des.SetKey(keyText_.c_str(), 0);
    des.DecryptText(text.c_str(), 0);
    std::string pin = des.GetPlainText();
    // A cipher text made with another key text (or damaged inside) deciphers
    // into bytes nobody typed: that is no remembered PIN either.
    if (!isTypedText(pin)) return {};
    return pin;
}

}  // namespace quillon
