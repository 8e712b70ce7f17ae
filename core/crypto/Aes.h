#pragma once
// AES-128 in CBC mode, as the standard security handler uses it for
// AESV2 crypt filters.

#include <cstdint>

namespace quillon {

// ---- AES-128 (CBC) --------------------------------------------------------
struct AesState {
    uint32_t roundKeys[60];   // 11 round keys used, room for 240 bytes
    unsigned char chain[16];  // chaining block
    unsigned char buf[16];    // data block
    int bufIdx;               // 0..16; 16 = used up
};
void aesKeyExpansion(AesState* s, const unsigned char* key16, bool encrypt);
void aesEncryptBlock(AesState* s, const unsigned char* in16);
void aesDecryptBlock(AesState* s, const unsigned char* in16);

}  // namespace quillon
