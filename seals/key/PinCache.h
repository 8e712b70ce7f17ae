#pragma once
// The remembered PIN when the key engine does not keep it: the file
// "TempC.dat" in the user's private temporary folder, holding the PIN
// enciphered with DES over text as lower-case hexadecimal and nothing else.
// The file is the user's alone (0600 in a 0700 folder), replaced whole, and
// its content is never shown or logged.

#include <string>

namespace quillon {

class PinCache {
  public:
    static constexpr const char* kFileName = "TempC.dat";
    // The longest cipher text read: 511 blocks of 16 digits.
    static constexpr size_t kMaxCipherText = 511 * 16;

    // folder: where the file is (the private temporary folder); keyText:
    // the cipher's key text (its first 8 characters count).
    PinCache(std::string folder, std::string keyText);

    // Replaces the file by the enciphered PIN. False when there is no
    // folder, the PIN is empty or too long, or writing failed.
    bool Save(const std::string& pin) const;
    // The remembered PIN; empty when there is no file, its content is not
    // a cipher text (wrong length, other characters, too long), or it does
    // not decipher into typed text (another key text, damage inside).
    std::string Load() const;
    std::string path() const;

  private:
    std::string folder_;
    std::string keyText_;
};

}  // namespace quillon
