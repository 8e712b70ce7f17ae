// DES over text. Bits are numbered from 1 at the most significant end, as in
// the tables below; blocks and keys are held in 64-bit integers.

#include "core/crypto/DES.h"

#include <cstring>

namespace quillon {

namespace {

// Applied to the whole block before the sixteen rounds; kFP is applied after them, and
// DecryptBlock uses the same pair in the same order.
constexpr uint8_t kIP[64] = {58, 50, 42, 34, 26, 18, 10, 2, 60, 52, 44, 36, 28, 20, 12, 4,
                             62, 54, 46, 38, 30, 22, 14, 6, 64, 56, 48, 40, 32, 24, 16, 8,
                             57, 49, 41, 33, 25, 17, 9,  1, 59, 51, 43, 35, 27, 19, 11, 3,
                             61, 53, 45, 37, 29, 21, 13, 5, 63, 55, 47, 39, 31, 23, 15, 7};

constexpr uint8_t kFP[64] = {40, 8, 48, 16, 56, 24, 64, 32, 39, 7, 47, 15, 55, 23, 63, 31,
                             38, 6, 46, 14, 54, 22, 62, 30, 37, 5, 45, 13, 53, 21, 61, 29,
                             36, 4, 44, 12, 52, 20, 60, 28, 35, 3, 43, 11, 51, 19, 59, 27,
                             34, 2, 42, 10, 50, 18, 58, 26, 33, 1, 41, 9,  49, 17, 57, 25};

// Widens a 32-bit half to 48 bits in feistel, so that it can be XORed with a 48-bit round key.
constexpr uint8_t kE[48] = {32, 1,  2,  3,  4,  5,  4,  5,  6,  7,  8,  9,  8,  9,  10, 11,
                            12, 13, 12, 13, 14, 15, 16, 17, 16, 17, 18, 19, 20, 21, 20, 21,
                            22, 23, 24, 25, 24, 25, 26, 27, 28, 29, 28, 29, 30, 31, 32, 1};

constexpr uint8_t kP[32] = {16, 7, 20, 21, 29, 12, 28, 17, 1,  15, 23, 26, 5,  18, 31, 10,
                            2,  8, 24, 14, 32, 27, 3,  9,  19, 13, 30, 6,  22, 11, 4,  25};

// Picks 56 of the key's 64 bits in SetKey, which then splits them into two 28-bit halves.
constexpr uint8_t kPC1[56] = {57, 49, 41, 33, 25, 17, 9,  1,  58, 50, 42, 34, 26, 18,
                              10, 2,  59, 51, 43, 35, 27, 19, 11, 3,  60, 52, 44, 36,
                              63, 55, 47, 39, 31, 23, 15, 7,  62, 54, 46, 38, 30, 22,
                              14, 6,  61, 53, 45, 37, 29, 21, 13, 5,  28, 20, 12, 4};

// Picks the 48 round-key bits from the 56 bits of the two rotated halves.
constexpr uint8_t kPC2[48] = {14, 17, 11, 24, 1,  5,  3,  28, 15, 6,  21, 10, 23, 19, 12, 4,
                              26, 8,  16, 7,  27, 20, 13, 2,  41, 52, 31, 37, 47, 55, 30, 40,
                              51, 45, 33, 48, 44, 49, 39, 56, 34, 53, 46, 42, 50, 36, 29, 32};

// Left rotation of each 28-bit half before round r's key is taken. The rotations add up across
// rounds because c and d are kept between iterations; they sum to 28.
constexpr uint8_t kShifts[16] = {1, 1, 2, 2, 2, 2, 2, 2, 1, 2, 2, 2, 2, 2, 2, 1};

// Eight substitution tables of 64 entries each, read by feistel as 4 rows of 16; every entry is a
// 4-bit value.
constexpr uint8_t kSBox[8][64] = {
    {14, 4,  13, 1, 2,  15, 11, 8, 3, 10, 6, 12, 5,  9,  0,  7,  0,  15, 7,  4,  14, 2,
     13, 1,  10, 6, 12, 11, 9,  5, 3, 8,  4, 1,  14, 8,  13, 6,  2,  11, 15, 12, 9,  7,
     3,  10, 5,  0, 15, 12, 8,  2, 4, 9,  1, 7,  5,  11, 3,  14, 10, 0,  6,  13},
    {15, 1,  8,  14, 6,  11, 3,  4, 9,  7,  2, 13, 12, 0,  5,  10, 3,  13, 4,  7, 15, 2,
     8,  14, 12, 0,  1,  10, 6,  9, 11, 5,  0, 14, 7,  11, 10, 4,  13, 1,  5,  8, 12, 6,
     9,  3,  2,  15, 13, 8,  10, 1, 3,  15, 4, 2,  11, 6,  7,  12, 0,  5,  14, 9},
    {10, 0,  9,  14, 6, 3,  15, 5,  1,  13, 12, 7, 11, 4,  2,  8,  13, 7, 0,  9, 3, 4,
     6,  10, 2,  8,  5, 14, 12, 11, 15, 1,  13, 6, 4,  9,  8,  15, 3,  0, 11, 1, 2, 12,
     5,  10, 14, 7,  1, 10, 13, 0,  6,  9,  8,  7, 4,  15, 14, 3,  11, 5, 2,  12},
    {7, 13, 14, 3, 0, 6,  9, 10, 1,  2, 8,  5, 11, 12, 4,  15, 13, 8,  11, 5, 6, 15,
     0, 3,  4,  7, 2, 12, 1, 10, 14, 9, 10, 6, 9,  0,  12, 11, 7,  13, 15, 1, 3, 14,
     5, 2,  8,  4, 3, 15, 0, 6,  10, 1, 13, 8, 9,  4,  5,  11, 12, 7,  2,  14},
    {2,  12, 4, 1,  7,  10, 11, 6, 8, 5,  3, 15, 13, 0,  14, 9,  14, 11, 2,  12, 4,  7,
     13, 1,  5, 0,  15, 10, 3,  9, 8, 6,  4, 2,  1,  11, 10, 13, 7,  8,  15, 9,  12, 5,
     6,  3,  0, 14, 11, 8,  12, 7, 1, 14, 2, 13, 6,  15, 0,  9,  10, 4,  5,  3},
    {12, 1,  10, 15, 9,  2,  6, 8,  0, 13, 3,  4,  14, 7,  5, 11, 10, 15, 4, 2, 7, 12,
     9,  5,  6,  1,  13, 14, 0, 11, 3, 8,  9,  14, 15, 5,  2, 8,  12, 3,  7, 0, 4, 10,
     1,  13, 11, 6,  4,  3,  2, 12, 9, 5,  15, 10, 11, 14, 1, 7,  6,  0,  8, 13},
    {4, 11, 2,  14, 15, 0,  8,  13, 3, 12, 9,  7, 5,  10, 6,  1,  13, 0,  11, 7,  4, 9,
     1, 10, 14, 3,  5,  12, 2,  15, 8, 6,  1,  4, 11, 13, 12, 3,  7,  14, 10, 15, 6, 8,
     0, 5,  9,  2,  6,  11, 13, 8,  1, 4,  10, 7, 9,  5,  0,  15, 14, 2,  3,  12},
    {13, 2, 8,  4, 6, 15, 11, 1,  10, 9,  3, 14, 5,  0,  12, 7,  1,  15, 13, 8, 10, 3,
     7,  4, 12, 5, 6, 11, 0,  14, 9,  2,  7, 11, 4,  1,  9,  12, 14, 2,  0,  6, 10, 13,
     15, 3, 5,  8, 2, 1,  14, 7,  4,  10, 8, 13, 15, 12, 9,  0,  3,  5,  6,  11}};

// Output bit i (1 = most significant of outBits) is input bit table[i] of an
// inBits-wide value.
uint64_t permute(uint64_t in, int inBits, const uint8_t* table, int outBits) {
    uint64_t out = 0;
    // Worked example: with inBits 64 and table[i] = 58, the shift is 6, so bit 58 counted from the
    // top becomes the next output bit. Table entries must lie in 1..inBits.
    for (int i = 0; i < outBits; ++i) out = (out << 1) | ((in >> (inBits - table[i])) & 1);
    return out;
}

// Expands the right half, mixes in the round key, runs six bits through each S-box and permutes
// the 32-bit result; subkey must hold only 48 bits.
uint32_t feistel(uint32_t r, uint64_t subkey) {
    const uint64_t x = permute(r, 32, kE, 48) ^ subkey;
    uint32_t s = 0;
    for (int box = 0; box < 8; ++box) {
        // Box 0 takes bits 47..42 of x and box 7 takes bits 5..0: the shift falls from 42 to 0.
        const unsigned six = unsigned(x >> (42 - 6 * box)) & 0x3f;
        // The row is the outer two of the six bits and the column the middle four. For six =
        // 0b100011, row is 3 and column is 1, giving entry 49.
        const unsigned row = ((six >> 4) & 2) | (six & 1);
        const unsigned col = (six >> 1) & 0xf;
        s = (s << 4) | kSBox[box][row * 16 + col];
    }
    return uint32_t(permute(s, 32, kP, 32));
}

// Big-endian: p[0] becomes the top eight bits, matching the bit numbering of the tables.
uint64_t loadBlock(const unsigned char* p) {
    uint64_t v = 0;
    for (int i = 0; i < 8; ++i) v = (v << 8) | p[i];
    return v;
}

// Upper-case digits are refused, so cipher texts must be lower case, as EncryptBlock writes them.
int hexValue(char c) {
    if (c >= '0' && c <= '9') return c - '0';
    if (c >= 'a' && c <= 'f') return c - 'a' + 10;
    return -1;
}

}  // namespace

DES::DES() {
    std::memset(subkeys_, 0, sizeof subkeys_);
    std::memset(blockHex_, 0, sizeof blockHex_);
    std::memset(blockPlain_, 0, sizeof blockPlain_);
    // The getters return empty texts before any call.
    cipherText_[0] = 0;
    plainText_[0] = 0;
}

DES::~DES() = default;

void DES::SetKey(const char* keyText, int slot) {
    // An invalid slot leaves both slots' round keys untouched.
    if (!validSlot(slot)) return;
    unsigned char key[8] = {};
    // Copying stops at the first NUL, so a 3-character key text leaves bytes 3..7 zero.
    for (int i = 0; keyText && i < 8 && keyText[i]; ++i)
        key[i] = static_cast<unsigned char>(keyText[i]);
    const uint64_t cd = permute(loadBlock(key), 64, kPC1, 56);
    // C is the upper 28 of the 56 bits, D the lower 28.
    uint32_t c = uint32_t(cd >> 28) & 0xfffffff;
    uint32_t d = uint32_t(cd) & 0xfffffff;
    for (int round = 0; round < 16; ++round) {
        const int n = kShifts[round];
        // Rotates the 28-bit half left by n; the mask drops the bits pushed past bit 27.
        c = ((c << n) | (c >> (28 - n))) & 0xfffffff;
        d = ((d << n) | (d >> (28 - n))) & 0xfffffff;
        subkeys_[slot][round] = permute((uint64_t(c) << 28) | d, 56, kPC2, 48);
    }
}

const char* DES::EncryptBlock(const unsigned char* block8, int slot) {
    // Emptied first, so that an invalid slot returns an empty text rather than the previous block.
    blockHex_[0] = 0;
    if (!validSlot(slot)) return blockHex_;
    const uint64_t ip = permute(loadBlock(block8), 64, kIP, 64);
    uint32_t l = uint32_t(ip >> 32), r = uint32_t(ip);
    for (int round = 0; round < 16; ++round) {
        const uint32_t next = l ^ feistel(r, subkeys_[slot][round]);
        l = r;
        r = next;
    }
    // L16 then R16: the halves are deliberately not exchanged.
    const uint64_t out = permute((uint64_t(l) << 32) | r, 64, kFP, 64);
    static const char hex[] = "0123456789abcdef";
    for (int i = 0; i < 16; ++i) blockHex_[i] = hex[(out >> (60 - 4 * i)) & 0xf];
    blockHex_[16] = 0;
    return blockHex_;
}

// A text shorter than 16 characters meets its NUL, which hexValue refuses, so reading stops there.
const unsigned char* DES::DecryptBlock(const char* hex16, int slot) {
    if (!validSlot(slot) || !hex16) return nullptr;
    uint64_t in = 0;
    for (int i = 0; i < 16; ++i) {
        const int v = hexValue(hex16[i]);
        if (v < 0) return nullptr;
        in = (in << 4) | unsigned(v);
    }
    const uint64_t ip = permute(in, 64, kIP, 64);
    // The halves start swapped relative to EncryptBlock, and the keys run from round 15 down;
    // together with the swap undone when the result is packed, this inverts EncryptBlock's
    // unexchanged output.
    uint32_t l = uint32_t(ip), r = uint32_t(ip >> 32);
    for (int round = 15; round >= 0; --round) {
        const uint32_t next = l ^ feistel(r, subkeys_[slot][round]);
        l = r;
        r = next;
    }
    const uint64_t out = permute((uint64_t(r) << 32) | l, 64, kFP, 64);
    // Bytes come out most significant first, the inverse of loadBlock.
    for (int i = 0; i < 8; ++i) blockPlain_[i] = uint8_t(out >> (56 - 8 * i));
    return blockPlain_;
}

void DES::EncryptText(const char* text, int slot) {
    cipherText_[0] = 0;
    if (!text || !validSlot(slot)) return;
    const size_t length = std::strlen(text);
    // Longer texts would not fit the cipher-text buffer: refused as a whole.
    if (length > size_t(maxTextLength)) return;
    // Worked example: a 10-character text makes 2 blocks, the last holding 2 characters and six
    // '$', and gives a 32-digit cipher text.
    const size_t blocks = (length + 7) / 8;
    size_t o = 0;
    for (size_t b = 0; b < blocks; ++b) {
        unsigned char block[8];
        for (size_t k = 0; k < 8; ++k) {
            const size_t at = b * 8 + k;
            block[k] = at < length ? static_cast<unsigned char>(text[at]) : '$';
        }
        // EncryptBlock returns its own buffer, which the next call overwrites, so each block's
        // digits are copied out at once. At most 511 blocks make 8176 digits plus the NUL, within
        // cipherText_.
        std::memcpy(cipherText_ + o, EncryptBlock(block, slot), 16);
        o += 16;
    }
    cipherText_[o] = 0;
}

void DES::DecryptText(const char* cipherText, int slot) {
    plainText_[0] = 0;
    if (!validSlot(slot)) return;
    const size_t length = cipherText ? std::strlen(cipherText) : 0;
    // Whole blocks only, at least one, and no more than maxBlocks, so that 8 bytes per block plus
    // the NUL fit plainText_: 511 blocks give 4088 bytes.
    bool wellFormed = length >= 16 && length % 16 == 0 && length <= size_t(maxBlocks) * 16;
    // Every digit is checked before any block is deciphered, so DecryptBlock never returns null
    // inside the loop below.
    for (size_t i = 0; wellFormed && i < length; ++i) wellFormed = hexValue(cipherText[i]) >= 0;
    if (!wellFormed) {
        std::strcpy(plainText_, wrongCipherTextMessage);
        return;
    }
    size_t o = 0;
    for (size_t i = 0; i < length; i += 16) {
        std::memcpy(plainText_ + o, DecryptBlock(cipherText + i, slot), 8);
        o += 8;
    }
    plainText_[o] = 0;
    // Drops at most seven trailing '$', the most padding one block can hold.
    for (int k = 0; k < 7 && o > 0 && plainText_[o - 1] == '$'; ++k) plainText_[--o] = 0;
}

}  // namespace quillon
