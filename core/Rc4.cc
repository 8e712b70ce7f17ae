// The engine's cryptographic toolbox. The algorithms are the published ones;
// what the rest of the engine relies on are the framing details kept here: the
// digest text modes, the digest alphabet, the Base64 chunk sizes and the way
// the decoder reads characters outside its alphabet.

#include "core/Rc4.h"

#include <fcntl.h>
#include <unistd.h>

#include <array>
#include <cerrno>
#include <cstring>
#include <istream>
#include <sstream>

namespace quillon {

// Page IDs and fingerprints written into documents are texts in this alphabet
// and are compared later, so it never changes. It avoids '$', '=', ',', '"',
// blanks and control characters, on which digest texts are joined and split.
const char digestAlphabet[66] = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789-_.";
// An alias of the same array, so seal records share every character and the pad with digest texts.
const char* const sealRecordAlphabet = digestAlphabet;
// Position 64 is the pad character; the Base64 functions use this alphabet whenever they are given
// a null one.
const char standardBase64Alphabet[66] =
    "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+/=";

namespace {

// ---- AES tables, computed once at compile time ----------------------------

constexpr uint8_t xtime(uint8_t x) {
    // Multiplies by x in GF(2^8) and reduces with 0x1b when the top bit overflows, so xtime(0x80)
    // gives 0x1b.
    return uint8_t((x << 1) ^ ((x & 0x80) ? 0x1b : 0));
}

// Shift-and-add multiplication in GF(2^8): each set bit of b adds the current power of a, so
// gmul(s, 3) equals xtime(s) ^ s.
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
// Callers only pass 8, 16 or 24; the k ? guard below keeps n away from 0, where x << 32 would be
// undefined.
constexpr uint32_t rotr32(uint32_t x, int n) {
    return (x >> n) | (x << (32 - n));
}

struct AesTables {
    uint8_t sbox[256];
    uint8_t invSbox[256];
    uint32_t te[4][256];
    uint32_t td[4][256];
};

// Runs entirely at compile time, so the tables cost nothing at start-up and the static_asserts
// below can check them.
constexpr AesTables makeAesTables() {
    AesTables t{};
    // Walk the multiplicative group with generator 3: p runs over 3^k and q
    // over its inverse, so q is the inverse of p at every step.
    uint8_t p = 1, q = 1;
    do {
        // p ^ xtime(p) is p times 3, the next power of the generator.
        p = uint8_t(p ^ xtime(p));
        // These three shifts and the 0x09 correction divide q by 3, keeping q the inverse of p.
        q ^= uint8_t(q << 1);
        q ^= uint8_t(q << 2);
        q ^= uint8_t(q << 4);
        if (q & 0x80) q ^= 0x09;
        // The inverse q goes through the affine step (the XOR of q with four of its rotations,
        // plus 0x63) to give the S-box entry for p.
        const uint8_t s = uint8_t(q ^ rotl8(q, 1) ^ rotl8(q, 2) ^ rotl8(q, 3) ^ rotl8(q, 4) ^ 0x63);
        t.sbox[p] = s;
    } while (p != 1);
    // Zero has no inverse and the generator walk never reaches it, so its entry is set directly.
    t.sbox[0] = 0x63;
    for (int x = 0; x < 256; ++x) t.invSbox[t.sbox[x]] = uint8_t(x);
    for (int x = 0; x < 256; ++x) {
        const uint8_t s = t.sbox[x];
        // Each encryption word packs the S-box output with its MixColumns multiples 2, 1, 1, 3;
        // the decryption word packs the inverse S-box output with 14, 9, 13, 11.
        const uint32_t e = (uint32_t(gmul(s, 2)) << 24) | (uint32_t(s) << 16) | (uint32_t(s) << 8) |
                           uint32_t(gmul(s, 3));
        const uint8_t i = t.invSbox[x];
        const uint32_t d = (uint32_t(gmul(i, 14)) << 24) | (uint32_t(gmul(i, 9)) << 16) |
                           (uint32_t(gmul(i, 13)) << 8) | uint32_t(gmul(i, 11));
        // Tables 1..3 are byte rotations of table 0, so each byte position of a column gets its
        // own lookup without shifting at run time.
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

// These checks stop the build if the generated tables ever disagree with known entries.
static_assert(kAes.sbox[0x00] == 0x63 && kAes.sbox[0x01] == 0x7c && kAes.sbox[0x53] == 0xed);
static_assert(kAes.te[0][0] == 0xc66363a5u && kAes.td[0][0] == 0x51f4a750u);

// Ten rounds with 16-byte keys: every key schedule here is 44 words long.
constexpr int kAesRounds = 10;

inline uint32_t loadBE(const unsigned char* p) {
    return (uint32_t(p[0]) << 24) | (uint32_t(p[1]) << 16) | (uint32_t(p[2]) << 8) | uint32_t(p[3]);
}

inline void storeBE(unsigned char* p, uint32_t v) {
    p[0] = uint8_t(v >> 24);
    p[1] = uint8_t(v >> 16);
    p[2] = uint8_t(v >> 8);
    p[3] = uint8_t(v);
}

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

// rk must hold 44 words laid out for encryption. The state is four big-endian column words, and
// taking b1, b2, b3 from the next columns in the loop performs ShiftRows within the table lookups.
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
    // The last round has no MixColumns, so it uses the plain S-box bytes and not the Te tables.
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

// rk must come from aesKeyExpansion with encrypt false; the columns are taken in the opposite
// rotation to undo ShiftRows.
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

// Builds the 44-word schedule from the 16-byte key; the same schedule is kept for encryption, or
// reordered and transformed for decryption.
void aesKeyExpansion(AesState* s, const unsigned char* key16, bool encrypt) {
    static constexpr uint32_t rcon[10] = {0x01000000, 0x02000000, 0x04000000, 0x08000000,
                                          0x10000000, 0x20000000, 0x40000000, 0x80000000,
                                          0x1b000000, 0x36000000};
    uint32_t w[4 * (kAesRounds + 1)];
    for (int i = 0; i < 4; ++i) w[i] = loadBE(key16 + 4 * i);
    for (int i = 4; i < 4 * (kAesRounds + 1); ++i) {
        uint32_t t = w[i - 1];
        // Every fourth word is rotated by one byte, sent through the S-box and XORed with that
        // step's rcon word.
        if (i % 4 == 0) {
            t = (uint32_t(S[b1(t)]) << 24 | uint32_t(S[b2(t)]) << 16 | uint32_t(S[b3(t)]) << 8 |
                 uint32_t(S[b0(t)])) ^
                rcon[i / 4 - 1];
        }
        w[i] = w[i - 4] ^ t;
    }
    // Clearing first means any part of roundKeys beyond the 44 words written below is left as
    // zeros.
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
                // Because Td is built from the inverse S-box, Td0[S[b]] applies InvMixColumns to b
                // itself, so these lookups transform the round key without substituting it.
                k = Td0[S[b0(k)]] ^ Td1[S[b1(k)]] ^ Td2[S[b2(k)]] ^ Td3[S[b3(k)]];
            }
            s->roundKeys[4 * r + j] = k;
        }
    }
}

// CBC encryption: chain holds the IV or the previous ciphertext block, which is XORed into the
// plaintext before encrypting; the result becomes the next chain value.
void aesEncryptBlock(AesState* s, const unsigned char* in16) {
    unsigned char block[16];
    for (int i = 0; i < 16; ++i) block[i] = uint8_t(s->chain[i] ^ in16[i]);
    aesEncryptRaw(s->roundKeys, block, s->chain);
    // The ciphertext is also placed in buf with bufIdx at 0, so callers read the output from buf.
    std::memcpy(s->buf, s->chain, 16);
    s->bufIdx = 0;
}

// CBC decryption: the plaintext is the decrypted block XOR the previous ciphertext.
void aesDecryptBlock(AesState* s, const unsigned char* in16) {
    unsigned char cipher[16], plain[16];
    std::memcpy(cipher, in16, 16);  // in16 may be one of the state's own blocks
    aesDecryptRaw(s->roundKeys, cipher, plain);
    // The old chain value has to be used here before it is overwritten with this block's
    // ciphertext below.
    for (int i = 0; i < 16; ++i) s->buf[i] = uint8_t(plain[i] ^ s->chain[i]);
    std::memcpy(s->chain, cipher, 16);
    s->bufIdx = 0;
}

// ---- RC4 --------------------------------------------------------------------

void rc4Init(Rc4State* s, const unsigned char* key, int keyLength) {
    // Zeroing also resets both stream indexes x and y to 0.
    std::memset(s, 0, sizeof *s);
    for (int i = 0; i < 256; ++i) s->state[i] = uint8_t(i);
    // With no key the permutation stays the identity.
    if (!key || keyLength < 1) return;  // no key bytes: nothing to schedule
    uint8_t j = 0;
    for (int i = 0; i < 256; ++i) {
        // The key repeats over the 256 steps, and j wraps modulo 256 through its uint8_t type.
        j = uint8_t(j + key[i % keyLength] + s->state[i]);
        std::swap(s->state[i], s->state[j]);
    }
}

// Encryption and decryption are the same XOR, but bytes must pass through in stream order, because
// every call advances x, y and the permutation.
unsigned char rc4CryptByte(Rc4State* s, unsigned char c) {
    s->x = uint8_t(s->x + 1);
    s->y = uint8_t(s->y + s->state[s->x]);
    std::swap(s->state[s->x], s->state[s->y]);
    return uint8_t(c ^ s->state[uint8_t(s->state[s->x] + s->state[s->y])]);
}

// ---- MD5 --------------------------------------------------------------------

namespace {

constexpr uint32_t rotl32(uint32_t x, int n) {
    return (x << n) | (x >> (32 - n));
}

inline uint32_t loadLE(const unsigned char* p) {
    return uint32_t(p[0]) | (uint32_t(p[1]) << 8) | (uint32_t(p[2]) << 16) | (uint32_t(p[3]) << 24);
}

inline void storeLE(unsigned char* p, uint32_t v) {
    p[0] = uint8_t(v);
    p[1] = uint8_t(v >> 8);
    p[2] = uint8_t(v >> 16);
    p[3] = uint8_t(v >> 24);
}

// Processes one 64-byte block: the message words are read little-endian and the four rounds each
// use their own mixing function, word order and shift amounts.
void md5Transform(uint32_t state[4], const unsigned char block[64]) {
    static constexpr uint32_t K[64] = {
        0xd76aa478, 0xe8c7b756, 0x242070db, 0xc1bdceee, 0xf57c0faf, 0x4787c62a, 0xa8304613,
        0xfd469501, 0x698098d8, 0x8b44f7af, 0xffff5bb1, 0x895cd7be, 0x6b901122, 0xfd987193,
        0xa679438e, 0x49b40821, 0xf61e2562, 0xc040b340, 0x265e5a51, 0xe9b6c7aa, 0xd62f105d,
        0x02441453, 0xd8a1e681, 0xe7d3fbc8, 0x21e1cde6, 0xc33707d6, 0xf4d50d87, 0x455a14ed,
        0xa9e3e905, 0xfcefa3f8, 0x676f02d9, 0x8d2a4c8a, 0xfffa3942, 0x8771f681, 0x6d9d6122,
        0xfde5380c, 0xa4beea44, 0x4bdecfa9, 0xf6bb4b60, 0xbebfbc70, 0x289b7ec6, 0xeaa127fa,
        0xd4ef3085, 0x04881d05, 0xd9d4d039, 0xe6db99e5, 0x1fa27cf8, 0xc4ac5665, 0xf4292244,
        0x432aff97, 0xab9423a7, 0xfc93a039, 0x655b59c3, 0x8f0ccc92, 0xffeff47d, 0x85845dd1,
        0x6fa87e4f, 0xfe2ce6e0, 0xa3014314, 0x4e0811a1, 0xf7537e82, 0xbd3af235, 0x2ad7d2bb,
        0xeb86d391};
    static constexpr int R[4][4] = {
        {7, 12, 17, 22}, {5, 9, 14, 20}, {4, 11, 16, 23}, {6, 10, 15, 21}};
    uint32_t x[16];
    for (int i = 0; i < 16; ++i) x[i] = loadLE(block + 4 * i);
    uint32_t a = state[0], b = state[1], c = state[2], d = state[3];
    for (int i = 0; i < 64; ++i) {
        uint32_t f;
        int g;
        const int round = i / 16;
        switch (round) {
            case 0:
                f = (b & c) | (~b & d);
                g = i;
                break;
            case 1:
                f = (d & b) | (~d & c);
                // The word order is chosen per round; for example i = 17 reads word (85 + 1) % 16
                // = 6.
                g = (5 * i + 1) % 16;
                break;
            case 2:
                f = b ^ c ^ d;
                g = (3 * i + 5) % 16;
                break;
            default:
                f = c ^ (b | ~d);
                g = (7 * i) % 16;
                break;
        }
        const uint32_t t = d;
        d = c;
        c = b;
        // Only b gets the new value; the other three registers rotate one place.
        b = b + rotl32(a + f + K[i] + x[g], R[round][i % 4]);
        a = t;
    }
    state[0] += a;
    state[1] += b;
    state[2] += c;
    state[3] += d;
}

// Writes the Base64 text of a digest in the digest alphabet and a NUL.
void digestText(const unsigned char* digest, size_t n, unsigned char* out, size_t outSize) {
    const size_t written =
        base64EncodeCustom(digest, n, reinterpret_cast<char*>(out), outSize, digestAlphabet);
    out[written] = 0;
}

}  // namespace

// Also clears the buffer and the stored digest, so md5Final's reset erases the input it had
// buffered.
void md5Init(Md5Context* ctx) {
    ctx->count[0] = ctx->count[1] = 0;
    ctx->state[0] = 0x67452301;
    ctx->state[1] = 0xefcdab89;
    ctx->state[2] = 0x98badcfe;
    ctx->state[3] = 0x10325476;
    std::memset(ctx->buffer, 0, sizeof ctx->buffer);
    std::memset(ctx->digest, 0, sizeof ctx->digest);
}

void md5Update(Md5Context* ctx, const unsigned char* data, size_t length) {
    // count is the message length in bits, split into two 32-bit halves; after 70 bytes it holds
    // 560, so index is 70 % 64 = 6 buffered bytes.
    size_t index = (ctx->count[0] >> 3) & 0x3f;
    const uint64_t bits = (uint64_t(ctx->count[1]) << 32 | ctx->count[0]) + (uint64_t(length) << 3);
    ctx->count[0] = uint32_t(bits);
    ctx->count[1] = uint32_t(bits >> 32);
    size_t i = 0;
    // When the input fills the buffer, the buffer is hashed first, whole 64-byte blocks are then
    // hashed from data directly, and only the tail is buffered.
    const size_t room = 64 - index;
    if (length >= room) {
        std::memcpy(ctx->buffer + index, data, room);
        md5Transform(ctx->state, ctx->buffer);
        for (i = room; i + 64 <= length; i += 64) md5Transform(ctx->state, data + i);
        index = 0;
    }
    if (length > i) std::memcpy(ctx->buffer + index, data + i, length - i);
}

bool md5Final(Md5Context* ctx, unsigned char* out, size_t outSize) {
    static const unsigned char padding[64] = {0x80};
    unsigned char bits[8];
    // The length is captured before padding, because the padding updates also advance count.
    storeLE(bits, ctx->count[0]);
    storeLE(bits + 4, ctx->count[1]);
    const size_t index = (ctx->count[0] >> 3) & 0x3f;
    // Pads up to 56 bytes modulo 64, leaving room for the 8-byte length; with 60 bytes buffered
    // that is 120 - 60 = 60 bytes.
    md5Update(ctx, padding, index < 56 ? 56 - index : 120 - index);
    md5Update(ctx, bits, 8);
    unsigned char digest[16];
    for (int i = 0; i < 4; ++i) storeLE(digest + 4 * i, ctx->state[i]);
    // The context is reset before the output check, so it is reusable even when false is returned;
    // the digest stays available in ctx->digest.
    md5Init(ctx);
    std::memcpy(ctx->digest, digest, 16);
    if (!out || outSize < 16) return false;
    std::memcpy(out, digest, 16);
    return true;
}

void md5Digest(const unsigned char* data, size_t length, unsigned char* out, size_t outSize) {
    if (!out) return;
    Md5Context ctx;
    md5Init(&ctx);
    md5Update(&ctx, data, length);
    unsigned char digest[16];
    md5Final(&ctx, digest, sizeof digest);
    // Exactly 16 bytes gives the raw digest; 25 or more gives 24 digest-alphabet characters plus a
    // NUL; any other size is zero-filled.
    if (outSize == 16) {
        std::memcpy(out, digest, 16);
    } else if (outSize >= 25) {
        digestText(digest, 16, out, outSize);
    } else {
        std::memset(out, 0, outSize);
    }
}

// ---- SHA-1 ------------------------------------------------------------------

CSHA1::CSHA1() {
    Reset();
}

CSHA1::CSHA1(const char* teePath) {
    // When a path is given, every byte passed to Update is also written to that file, which is
    // truncated on open and created readable only by its owner.
    if (teePath) teeFd_ = ::open(teePath, O_RDWR | O_CREAT | O_TRUNC | O_CLOEXEC, 0600);
    Reset();
}

CSHA1::~CSHA1() {
    if (teeFd_ >= 0) ::close(teeFd_);
}

// Starts a new digest but leaves digest_ alone, so the result of the last Final stays readable.
void CSHA1::Reset() {
    state_[0] = 0x67452301;
    state_[1] = 0xefcdab89;
    state_[2] = 0x98badcfe;
    state_[3] = 0x10325476;
    state_[4] = 0xc3d2e1f0;
    count_[0] = count_[1] = 0;
    std::memset(buffer_, 0, sizeof buffer_);
    std::memset(work_, 0, sizeof work_);
}

void CSHA1::transform(const unsigned char* block) {
    uint32_t w[16];
    for (int i = 0; i < 16; ++i) w[i] = loadBE(block + 4 * i);
    uint32_t a = state_[0], b = state_[1], c = state_[2], d = state_[3], e = state_[4];
    for (int i = 0; i < 80; ++i) {
        if (i >= 16) {
            // A 16-word ring replaces the 80-word schedule; at i = 16 it stores rotl(w[13] ^ w[8]
            // ^ w[2] ^ w[0], 1) into w[0].
            w[i & 15] = rotl32(w[(i + 13) & 15] ^ w[(i + 8) & 15] ^ w[(i + 2) & 15] ^ w[i & 15], 1);
        }
        uint32_t f, k;
        if (i < 20) {
            f = (b & c) | (~b & d);
            k = 0x5a827999;
        } else if (i < 40) {
            f = b ^ c ^ d;
            k = 0x6ed9eba1;
        } else if (i < 60) {
            f = (b & c) | (b & d) | (c & d);
            k = 0x8f1bbcdc;
        } else {
            f = b ^ c ^ d;
            k = 0xca62c1d6;
        }
        const uint32_t t = rotl32(a, 5) + f + e + k + w[i & 15];
        e = d;
        d = c;
        c = rotl32(b, 30);
        b = a;
        a = t;
    }
    state_[0] += a;
    state_[1] += b;
    state_[2] += c;
    state_[3] += d;
    state_[4] += e;
}

void CSHA1::Update(const unsigned char* data, size_t length) {
    if (length == 0) return;
    if (teeFd_ >= 0) {
        // A tee that fails to take the bytes is dropped; the digest goes on.
        size_t done = 0;
        while (done < length) {
            const ssize_t n = ::write(teeFd_, data + done, length - done);
            // A write interrupted by a signal is retried; short writes continue from the byte
            // where they stopped.
            if (n < 0 && errno == EINTR) continue;
            if (n <= 0) break;
            done += size_t(n);
        }
    }
    // The same bit counting and buffering as md5Update.
    size_t index = (count_[0] >> 3) & 0x3f;
    const uint64_t bits = (uint64_t(count_[1]) << 32 | count_[0]) + (uint64_t(length) << 3);
    count_[0] = uint32_t(bits);
    count_[1] = uint32_t(bits >> 32);
    size_t i = 0;
    const size_t room = 64 - index;
    if (length >= room) {
        std::memcpy(buffer_ + index, data, room);
        transform(buffer_);
        // Whole blocks are hashed where they lie, without a copy.
        for (i = room; i + 64 <= length; i += 64) transform(data + i);
        index = 0;
    }
    if (length > i) std::memcpy(buffer_ + index, data + i, length - i);
}

void CSHA1::Final() {
    const uint32_t high = count_[1], low = count_[0];
    unsigned char bits[8];
    // Unlike MD5, the 64-bit length is appended big-endian with its high word first.
    storeBE(bits, high);
    storeBE(bits + 4, low);
    size_t index = (low >> 3) & 0x3f;
    // The padding is hashed without going through Update, so the tee file
    // holds exactly the caller's bytes.
    buffer_[index++] = 0x80;
    // If the 0x80 marker leaves no room for the 8-byte length, as when 56 bytes were buffered, one
    // more block of padding is hashed first.
    if (index > 56) {
        std::memset(buffer_ + index, 0, 64 - index);
        transform(buffer_);
        index = 0;
    }
    std::memset(buffer_ + index, 0, 56 - index);
    std::memcpy(buffer_ + 56, bits, 8);
    transform(buffer_);
    for (int i = 0; i < 5; ++i) storeBE(digest_ + 4 * i, state_[i]);
    // Every working state is wiped, so Update must not be called again until Reset has run.
    std::memset(state_, 0, sizeof state_);
    count_[0] = count_[1] = 0;
    std::memset(buffer_, 0, sizeof buffer_);
    std::memset(work_, 0, sizeof work_);
}

// Expects Final to have run. Raw output needs 20 bytes; text output is 40 hex digits and a NUL
// when 41 bytes fit, otherwise 28 digest-alphabet characters and a NUL when 29 bytes fit, and
// zeros below that.
bool CSHA1::GetHash(unsigned char* out, size_t outSize, bool textFlag) {
    if (!out) return false;
    if (!textFlag) {
        if (outSize < 20) return false;
        std::memcpy(out, digest_, 20);
    } else if (outSize >= 41) {
        static const char hex[] = "0123456789ABCDEF";
        for (int i = 0; i < 20; ++i) {
            out[2 * i] = uint8_t(hex[digest_[i] >> 4]);
            out[2 * i + 1] = uint8_t(hex[digest_[i] & 15]);
        }
        out[40] = 0;
    } else if (outSize >= 29) {
        digestText(digest_, 20, out, outSize);
    } else {
        std::memset(out, 0, outSize);
    }
    // Every path past the null and raw-size checks resets the hasher, so after reading a hash the
    // object is ready for a new digest.
    Reset();
    return true;
}

// ---- Base64 -----------------------------------------------------------------

namespace {

const char* orStandard(const char* alphabet) {
    return alphabet ? alphabet : standardBase64Alphabet;
}

// Characters needed for n bytes; false when that does not fit a size_t.
bool encodedSize(size_t n, size_t* out) {
    // Rounds up to whole groups of four; 4 bytes give 2 groups and so 8 characters.
    return !__builtin_mul_overflow(n / 3 + (n % 3 ? 1 : 0), size_t{4}, out);
}

// The most bytes a text of `length` characters can give: three per whole
// group, and one or two for a group cut short by the end of the text.
size_t decodedCapacity(size_t length) {
    // A trailing group of one or two characters gives one byte, one of three gives two; 6
    // characters allow 4 bytes.
    static constexpr size_t tail[4] = {0, 1, 1, 2};
    return length / 4 * 3 + tail[length % 4];
}

}  // namespace

size_t base64EncodeCustom(const unsigned char* in, size_t n, char* out, size_t outSize,
                          const char* alphabet) {
    // The size rule n + n/3 + 1 alone lets a buffer one group too short pass
    // (one byte needs four characters); the output size itself is checked too.
    size_t needed = 0;
    // Empty input with a valid out buffer passes every check and returns 0 characters.
    if (!out || (n && !in) || !encodedSize(n, &needed) || outSize < needed) return 0;
    // Both limits must hold: for 3 bytes the groups need 4 characters but this rule asks for 5,
    // while for 1 byte it asks for only 2.
    if (outSize < n + n / 3 + 1) return 0;
    const char* a = orStandard(alphabet);
    // The character at position 64 of the alphabet pads short final groups.
    const char pad = a[64];
    size_t o = 0, i = 0;
    for (; i + 3 <= n; i += 3) {
        const uint32_t v = uint32_t(in[i]) << 16 | uint32_t(in[i + 1]) << 8 | in[i + 2];
        out[o++] = a[v >> 18];
        out[o++] = a[(v >> 12) & 63];
        out[o++] = a[(v >> 6) & 63];
        out[o++] = a[v & 63];
    }
    // One leftover byte becomes two characters and two pads; two leftover bytes become three
    // characters and one pad.
    if (n - i == 1) {
        out[o++] = a[in[i] >> 2];
        out[o++] = a[(in[i] & 3) << 4];
        out[o++] = pad;
        out[o++] = pad;
    } else if (n - i == 2) {
        out[o++] = a[in[i] >> 2];
        out[o++] = a[((in[i] & 3) << 4) | (in[i + 1] >> 4)];
        out[o++] = a[(in[i + 1] & 15) << 2];
        out[o++] = pad;
    }
    return o;
}

size_t base64DecodeCustom(const char* in, size_t length, unsigned char* out, size_t outSize,
                          const char* alphabet) {
    // The output must be able to hold decodedCapacity(length) bytes, even if pads and unknown
    // characters lead to fewer.
    if (!out || (length && !in) || outSize < decodedCapacity(length)) return 0;
    const char* a = orStandard(alphabet);
    // A character's value is its first position in the alphabet; anything
    // not in it reads as 64, like the pad.
    std::array<uint8_t, 256> value;
    value.fill(64);
    for (int k = 64; k >= 0; --k) value[static_cast<unsigned char>(a[k])] = uint8_t(k);
    size_t o = 0;
    for (size_t i = 0; i < length; i += 4) {
        unsigned v[4];
        for (size_t k = 0; k < 4; ++k)
            v[k] = i + k < length ? value[static_cast<unsigned char>(in[i + k])] : 64;
        // For "QQ==" the values are 16, 16, 64, 64, so this byte is 16 * 4 + 1 = 65 and decoding
        // stops at the first pad.
        out[o++] = uint8_t(v[0] * 4 + (v[1] / 16) % 4);
        // A pad or an unknown character in the third or fourth place ends the group early, so only
        // the bytes before it are written.
        if (v[2] == 64) continue;
        out[o++] = uint8_t(v[1] * 16 + (v[2] / 4) % 16);
        if (v[3] == 64) continue;
        out[o++] = uint8_t(v[2] * 64 + v[3] % 64);
    }
    return o;
}

namespace {

// Rewinds both streams, runs `step` over source chunks of `chunk` bytes and
// answers the destination's size (0 when a stream failed).
template <size_t Chunk, size_t OutChunk, typename Step>
size_t runChunks(std::istream& source, std::iostream& destination, Step step) {
    // Clearing earlier eof or fail flags is needed, or the seeks below would fail on a stream that
    // was read before.
    source.clear();
    destination.clear();
    if (!source.seekg(0) || !destination.seekp(0)) return 0;
    char in[Chunk];
    char out[OutChunk];
    for (;;) {
        source.read(in, Chunk);
        const size_t got = size_t(source.gcount());
        // An empty source also returns 0, the same as a failure.
        if (got == 0) break;
        const size_t made = step(in, got, out, sizeof out);
        // A chunk that produces no output is skipped without writing.
        if (made && !destination.write(out, std::streamsize(made))) return 0;
        // A short read means the source ended, so no further chunk is tried.
        if (got < Chunk) break;
    }
    if (source.bad()) return 0;
    // The answer is the size of the whole destination, found by seeking to its end.
    destination.seekp(0, std::ios::end);
    const std::streamoff size = destination.tellp();
    return size > 0 ? size_t(size) : 0;
}

}  // namespace

// 99 bytes need 132 characters, and the size rule in base64EncodeCustom asks for 99 + 33 + 1 =
// 133, exactly the output chunk.
size_t EncodeBase64Stream(std::istream& source, std::iostream& destination, const char* alphabet) {
    // 99 is a multiple of 3, so pads appear only at the very end.
    return runChunks<99, 133>(
        source, destination, [alphabet](const char* in, size_t n, char* out, size_t outSize) {
            return base64EncodeCustom(reinterpret_cast<const unsigned char*>(in), n, out, outSize,
                                      alphabet);
        });
}

// 100 characters decode to at most 75 bytes, exactly the output chunk.
size_t DecodeBase64Stream(std::istream& source, std::iostream& destination, const char* alphabet) {
    // 100 is a multiple of 4, so no group is cut by a chunk boundary.
    return runChunks<100, 75>(
        source, destination, [alphabet](const char* in, size_t n, char* out, size_t outSize) {
            return base64DecodeCustom(in, n, reinterpret_cast<unsigned char*>(out), outSize,
                                      alphabet);
        });
}

std::string EncodeBase64(const std::string& text, const char* alphabet) {
    std::istringstream source(text);
    std::stringstream destination;
    // A zero size covers both a failure and empty input, and both give an empty string.
    if (EncodeBase64Stream(source, destination, alphabet) == 0) return {};
    return destination.str();
}

// Characters outside the alphabet are not rejected; they read as the pad and shorten their group.
std::string DecodeBase64(const std::string& text, const char* alphabet) {
    std::istringstream source(text);
    std::stringstream destination;
    if (DecodeBase64Stream(source, destination, alphabet) == 0) return {};
    return destination.str();
}

}  // namespace quillon
