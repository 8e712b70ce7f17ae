// AES-128: the tables are computed at compile time from the field
// arithmetic, and CBC chaining is kept in the state.

#include "core/crypto/Aes.h"

#include <cstring>

#include "core/crypto/ByteOrder.h"

namespace quillon {

using crypto::loadBE;
using crypto::storeBE;

namespace {

// Multiplies by 2 in the AES field, folding the bit shifted out back in with 0x1b: xtime(0x80) is
// 0x1b.
constexpr uint8_t xtime(uint8_t x) {
    return uint8_t((x << 1) ^ ((x & 0x80) ? 0x1b : 0));
}

// Shift-and-add product: for each set bit of b it XORs in the matching doubling of a, so gmul(s,
// 3) is s ^ xtime(s).
constexpr uint8_t gmul(uint8_t a, uint8_t b) {
    uint8_t r = 0;
    while (b) {
        if (b & 1) r ^= a;
        a = xtime(a);
        b >>= 1;
    }
    return r;
}

constexpr uint8_t rotl8(uint8_t x, int n) {
    return uint8_t((x << n) | (x >> (8 - n)));
}
// n must be 1..31, since a shift by 32 is undefined; the table loop keeps the unrotated word for k
// == 0 for this reason.
constexpr uint32_t rotr32(uint32_t x, int n) {
    return (x >> n) | (x << (32 - n));
}

struct AesTables {
    uint8_t sbox[256];
    uint8_t invSbox[256];
    uint32_t te[4][256];
    uint32_t td[4][256];
};

constexpr AesTables makeAesTables() {
    AesTables t{};
    // Walk the multiplicative group with generator 3: p runs over 3^k and q
    // over its inverse, so q is the inverse of p at every step.
    uint8_t p = 1, q = 1;
    do {
        // p times 3, which is p XOR 2p.
        p = uint8_t(p ^ xtime(p));
        q ^= uint8_t(q << 1);
        q ^= uint8_t(q << 2);
        q ^= uint8_t(q << 4);
        if (q & 0x80) q ^= 0x09;
        // The affine step of the S-box, applied to the inverse q: q XOR its left rotations by 1 to
        // 4, XOR 0x63.
        const uint8_t s = uint8_t(q ^ rotl8(q, 1) ^ rotl8(q, 2) ^ rotl8(q, 3) ^ rotl8(q, 4) ^ 0x63);
        t.sbox[p] = s;
    } while (p != 1);
    // 0 has no inverse and the walk never reaches it, so its entry is the affine step of 0 alone.
    t.sbox[0] = 0x63;
    // The S-box is a permutation, so reading it backwards gives the inverse.
    for (int x = 0; x < 256; ++x) t.invSbox[t.sbox[x]] = uint8_t(x);
    for (int x = 0; x < 256; ++x) {
        const uint8_t s = t.sbox[x];
        // An S-box output times the MixColumns column (2, 1, 1, 3), high byte first; the rotated
        // copies serve the other three row positions, so each round is four lookups per column.
        const uint32_t e = (uint32_t(gmul(s, 2)) << 24) | (uint32_t(s) << 16) | (uint32_t(s) << 8) |
                           uint32_t(gmul(s, 3));
        const uint8_t i = t.invSbox[x];
        // The same with InvMixColumns coefficients (14, 9, 13, 11) over the inverse S-box.
        const uint32_t d = (uint32_t(gmul(i, 14)) << 24) | (uint32_t(gmul(i, 9)) << 16) |
                           (uint32_t(gmul(i, 13)) << 8) | uint32_t(gmul(i, 11));
        for (int k = 0; k < 4; ++k) {
            t.te[k][x] = k ? rotr32(e, 8 * k) : e;
            t.td[k][x] = k ? rotr32(d, 8 * k) : d;
        }
    }
    return t;
}

constexpr AesTables kAes = makeAesTables();
constexpr const uint8_t* S = kAes.sbox;
constexpr const uint8_t* Si = kAes.invSbox;
constexpr const uint32_t* Te0 = kAes.te[0];
constexpr const uint32_t* Te1 = kAes.te[1];
constexpr const uint32_t* Te2 = kAes.te[2];
constexpr const uint32_t* Te3 = kAes.te[3];
constexpr const uint32_t* Td0 = kAes.td[0];
constexpr const uint32_t* Td1 = kAes.td[1];
constexpr const uint32_t* Td2 = kAes.td[2];
constexpr const uint32_t* Td3 = kAes.td[3];

// Known entries are pinned so that a wrong table derivation fails the build.
static_assert(kAes.sbox[0x00] == 0x63 && kAes.sbox[0x01] == 0x7c && kAes.sbox[0x53] == 0xed);
static_assert(kAes.te[0][0] == 0xc66363a5u && kAes.td[0][0] == 0x51f4a750u);

// Ten rounds fix the key at 16 bytes: 44 round-key words.
constexpr int kAesRounds = 10;

// Bytes of a column word, high first, matching loadBE.
inline uint32_t b0(uint32_t w) {
    return w >> 24;
}
inline uint32_t b1(uint32_t w) {
    return (w >> 16) & 0xff;
}
inline uint32_t b2(uint32_t w) {
    return (w >> 8) & 0xff;
}
inline uint32_t b3(uint32_t w) {
    return w & 0xff;
}

// rk must hold 44 words from encrypt expansion; each round's diagonal byte choice is ShiftRows.
void aesEncryptRaw(const uint32_t* rk, const unsigned char in[16], unsigned char out[16]) {
    uint32_t s0 = loadBE(in) ^ rk[0], s1 = loadBE(in + 4) ^ rk[1];
    uint32_t s2 = loadBE(in + 8) ^ rk[2], s3 = loadBE(in + 12) ^ rk[3];
    for (int r = 1; r < kAesRounds; ++r) {
        rk += 4;
        const uint32_t t0 = Te0[b0(s0)] ^ Te1[b1(s1)] ^ Te2[b2(s2)] ^ Te3[b3(s3)] ^ rk[0];
        const uint32_t t1 = Te0[b0(s1)] ^ Te1[b1(s2)] ^ Te2[b2(s3)] ^ Te3[b3(s0)] ^ rk[1];
        const uint32_t t2 = Te0[b0(s2)] ^ Te1[b1(s3)] ^ Te2[b2(s0)] ^ Te3[b3(s1)] ^ rk[2];
        const uint32_t t3 = Te0[b0(s3)] ^ Te1[b1(s0)] ^ Te2[b2(s1)] ^ Te3[b3(s2)] ^ rk[3];
        s0 = t0, s1 = t1, s2 = t2, s3 = t3;
    }
    rk += 4;
    // The last round has no MixColumns, so it uses the bare S-box.
    auto last = [](uint32_t a, uint32_t b, uint32_t c, uint32_t d, uint32_t k) {
        return (uint32_t(S[b0(a)]) << 24 | uint32_t(S[b1(b)]) << 16 | uint32_t(S[b2(c)]) << 8 |
                uint32_t(S[b3(d)])) ^
               k;
    };
    storeBE(out, last(s0, s1, s2, s3, rk[0]));
    storeBE(out + 4, last(s1, s2, s3, s0, rk[1]));
    storeBE(out + 8, last(s2, s3, s0, s1, rk[2]));
    storeBE(out + 12, last(s3, s0, s1, s2, rk[3]));
}

// rk must come from decrypt expansion; rows are taken in the opposite direction to undo ShiftRows.
void aesDecryptRaw(const uint32_t* rk, const unsigned char in[16], unsigned char out[16]) {
    uint32_t s0 = loadBE(in) ^ rk[0], s1 = loadBE(in + 4) ^ rk[1];
    uint32_t s2 = loadBE(in + 8) ^ rk[2], s3 = loadBE(in + 12) ^ rk[3];
    for (int r = 1; r < kAesRounds; ++r) {
        rk += 4;
        const uint32_t t0 = Td0[b0(s0)] ^ Td1[b1(s3)] ^ Td2[b2(s2)] ^ Td3[b3(s1)] ^ rk[0];
        const uint32_t t1 = Td0[b0(s1)] ^ Td1[b1(s0)] ^ Td2[b2(s3)] ^ Td3[b3(s2)] ^ rk[1];
        const uint32_t t2 = Td0[b0(s2)] ^ Td1[b1(s1)] ^ Td2[b2(s0)] ^ Td3[b3(s3)] ^ rk[2];
        const uint32_t t3 = Td0[b0(s3)] ^ Td1[b1(s2)] ^ Td2[b2(s1)] ^ Td3[b3(s0)] ^ rk[3];
        s0 = t0, s1 = t1, s2 = t2, s3 = t3;
    }
    rk += 4;
    auto last = [](uint32_t a, uint32_t b, uint32_t c, uint32_t d, uint32_t k) {
        return (uint32_t(Si[b0(a)]) << 24 | uint32_t(Si[b1(b)]) << 16 | uint32_t(Si[b2(c)]) << 8 |
                uint32_t(Si[b3(d)])) ^
               k;
    };
    storeBE(out, last(s0, s3, s2, s1, rk[0]));
    storeBE(out + 4, last(s1, s0, s3, s2, rk[1]));
    storeBE(out + 8, last(s2, s1, s0, s3, rk[2]));
    storeBE(out + 12, last(s3, s2, s1, s0, rk[3]));
}

}  // namespace

// Writes only roundKeys; chain, buf and bufIdx are left for the caller to set, chain holding the
// IV before the first block.
void aesKeyExpansion(AesState* s, const unsigned char* key16, bool encrypt) {
    static constexpr uint32_t rcon[10] = {0x01000000, 0x02000000, 0x04000000, 0x08000000,
                                          0x10000000, 0x20000000, 0x40000000, 0x80000000,
                                          0x1b000000, 0x36000000};
    uint32_t w[4 * (kAesRounds + 1)];
    for (int i = 0; i < 4; ++i) w[i] = loadBE(key16 + 4 * i);
    for (int i = 4; i < 4 * (kAesRounds + 1); ++i) {
        uint32_t t = w[i - 1];
        if (i % 4 == 0) {
            // RotWord and SubWord in one step: bytes taken in order 1, 2, 3, 0.
            t = (uint32_t(S[b1(t)]) << 24 | uint32_t(S[b2(t)]) << 16 | uint32_t(S[b3(t)]) << 8 |
                 uint32_t(S[b0(t)])) ^
                rcon[i / 4 - 1];
        }
        w[i] = w[i - 4] ^ t;
    }
    // Only 44 of the 60 words are filled; the rest stay zero.
    std::memset(s->roundKeys, 0, sizeof s->roundKeys);
    if (encrypt) {
        std::memcpy(s->roundKeys, w, sizeof w);
        return;
    }
    // Equivalent inverse cipher: round keys in reverse order, the inner ones
    // passed through InvMixColumns so decryption is table lookups only.
    for (int r = 0; r <= kAesRounds; ++r) {
        for (int j = 0; j < 4; ++j) {
            uint32_t k = w[4 * (kAesRounds - r) + j];
            if (r > 0 && r < kAesRounds) {
                // Td applies the inverse S-box, so feeding it S of each byte cancels that and
                // leaves InvMixColumns of the key word.
                k = Td0[S[b0(k)]] ^ Td1[S[b1(k)]] ^ Td2[S[b2(k)]] ^ Td3[S[b3(k)]];
            }
            s->roundKeys[4 * r + j] = k;
        }
    }
}

// CBC: the input is XORed with the previous ciphertext, and the new ciphertext becomes both the
// next chain and the 16 ready bytes in buf.
void aesEncryptBlock(AesState* s, const unsigned char* in16) {
    unsigned char block[16];
    for (int i = 0; i < 16; ++i) block[i] = uint8_t(s->chain[i] ^ in16[i]);
    aesEncryptRaw(s->roundKeys, block, s->chain);
    std::memcpy(s->buf, s->chain, 16);
    s->bufIdx = 0;
}

// Plaintext is the decrypted block XOR the previous ciphertext; the chain then takes this block's
// ciphertext.
void aesDecryptBlock(AesState* s, const unsigned char* in16) {
    unsigned char cipher[16], plain[16];
    std::memcpy(cipher, in16, 16);  // in16 may be one of the state's own blocks
    aesDecryptRaw(s->roundKeys, cipher, plain);
    for (int i = 0; i < 16; ++i) s->buf[i] = uint8_t(plain[i] ^ s->chain[i]);
    std::memcpy(s->chain, cipher, 16);
    s->bufIdx = 0;
}

}  // namespace quillon
