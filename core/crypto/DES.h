#pragma once
// DES over short texts, written as lower-case hexadecimal. It keeps the
// user's PIN enciphered between uses. The block cipher is DES in ECB mode
// except that the halves are not exchanged after the last round, so its cipher
// texts differ from standard DES; texts are padded with '$' to whole blocks.

#include <cstdint>

namespace quillon {

class DES {
  public:
    DES();
    ~DES();
    DES(const DES&) = delete;
    DES& operator=(const DES&) = delete;

    // The first 8 bytes of the key text are the key (a shorter text counts as
    // padded with zero bytes). Slot is 0 or 1.
    void SetKey(const char* keyText, int slot);
    // Enciphers a NUL-terminated text into GetCipherText(). Texts longer than
    // maxTextLength give an empty cipher text.
    void EncryptText(const char* text, int slot);
    // Deciphers hexadecimal text into GetPlainText(); a cipher text of the
    // wrong length or with characters other than 0-9 and a-f gives
    // wrongCipherTextMessage instead.
    void DecryptText(const char* cipherText, int slot);
    const char* GetCipherText() const { return cipherText_; }
    const char* GetPlainText() const { return plainText_; }

    // One block: returns the 16 hexadecimal digits (NUL-terminated) kept in the
    // object until the next block.
    const char* EncryptBlock(const unsigned char* block8, int slot);
    // One block of 16 hexadecimal digits: returns the 8 bytes kept in the
    // object until the next block, or null when a digit is not 0-9 or a-f.
    const unsigned char* DecryptBlock(const char* hex16, int slot);

    static constexpr int maxBlocks = 511;
    static constexpr int maxTextLength = maxBlocks * 8;  // 4088
    static constexpr const char* wrongCipherTextMessage = "Please enter your correct cipertext!";

  private:
    bool validSlot(int slot) const { return slot == 0 || slot == 1; }

    uint64_t subkeys_[2][16];      // 48-bit round keys of each slot
    char blockHex_[17];            // last enciphered block
    unsigned char blockPlain_[8];  // last deciphered block
    char cipherText_[8192];
    char plainText_[4096];
};

}  // namespace quillon
