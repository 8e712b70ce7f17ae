#include "core/crypto/Md5.h"

#include <cstring>
#include <utility>

#include "core/crypto/Base64.h"
#include "core/crypto/ByteOrder.h"

namespace quillon {

using crypto::loadLE;
using crypto::rotl32;
using crypto::storeLE;

namespace {

constexpr uint32_t kMd5K[64] = {
    0xd76aa478, 0xe8c7b756, 0x242070db, 0xc1bdceee, 0xf57c0faf, 0x4787c62a, 0xa8304613, 0xfd469501,
    0x698098d8, 0x8b44f7af, 0xffff5bb1, 0x895cd7be, 0x6b901122, 0xfd987193, 0xa679438e, 0x49b40821,
    0xf61e2562, 0xc040b340, 0x265e5a51, 0xe9b6c7aa, 0xd62f105d, 0x02441453, 0xd8a1e681, 0xe7d3fbc8,
    0x21e1cde6, 0xc33707d6, 0xf4d50d87, 0x455a14ed, 0xa9e3e905, 0xfcefa3f8, 0x676f02d9, 0x8d2a4c8a,
    0xfffa3942, 0x8771f681, 0x6d9d6122, 0xfde5380c, 0xa4beea44, 0x4bdecfa9, 0xf6bb4b60, 0xbebfbc70,
    0x289b7ec6, 0xeaa127fa, 0xd4ef3085, 0x04881d05, 0xd9d4d039, 0xe6db99e5, 0x1fa27cf8, 0xc4ac5665,
    0xf4292244, 0x432aff97, 0xab9423a7, 0xfc93a039, 0x655b59c3, 0x8f0ccc92, 0xffeff47d, 0x85845dd1,
    0x6fa87e4f, 0xfe2ce6e0, 0xa3014314, 0x4e0811a1, 0xf7537e82, 0xbd3af235, 0x2ad7d2bb, 0xeb86d391};
// The state every digest starts from.
constexpr uint32_t kMd5Start[4] = {0x67452301, 0xefcdab89, 0x98badcfe, 0x10325476};
constexpr int kMd5R[4][4] = {{7, 12, 17, 22}, {5, 9, 14, 20}, {4, 11, 16, 23}, {6, 10, 15, 21}};

// Step I of the 64: the round's function, message word and shift are fixed
// at compile time, and the four state words take turns as a, b, c and d.
// Written as one step a template, so that all 64 are laid out in a row
// without a branch or an index computed at run time (page IDs hash a
// short text each, and the loop form spent most of its time choosing).
template <int I>
inline void md5Step(uint32_t v[4], const uint32_t x[16]) {
    constexpr int round = I / 16;
    uint32_t& a = v[(64 - I) % 4];
    const uint32_t b = v[(65 - I) % 4];
    const uint32_t c = v[(66 - I) % 4];
    const uint32_t d = v[(67 - I) % 4];
    uint32_t f;
    int g;
    if constexpr (round == 0) {
        f = (b & c) | (~b & d);
        g = I;
    } else if constexpr (round == 1) {
        f = (d & b) | (~d & c);
        g = (5 * I + 1) % 16;
    } else if constexpr (round == 2) {
        f = b ^ c ^ d;
        g = (3 * I + 5) % 16;
    } else {
        f = c ^ (b | ~d);
        g = (7 * I) % 16;
    }
    a = b + rotl32(a + f + kMd5K[I] + x[g], kMd5R[round][I % 4]);
}

template <int... I>
inline void md5Steps(uint32_t v[4], const uint32_t x[16], std::integer_sequence<int, I...>) {
    (md5Step<I>(v, x), ...);
}

void md5Transform(uint32_t state[4], const unsigned char block[64]) {
    uint32_t x[16];
    for (int i = 0; i < 16; ++i) x[i] = loadLE(block + 4 * i);
    uint32_t v[4] = {state[0], state[1], state[2], state[3]};
    md5Steps(v, x, std::make_integer_sequence<int, 64>());
    for (int i = 0; i < 4; ++i) state[i] += v[i];
}

}  // namespace

void md5Init(Md5Context* ctx) {
    ctx->count[0] = ctx->count[1] = 0;
    std::memcpy(ctx->state, kMd5Start, sizeof kMd5Start);
    std::memset(ctx->buffer, 0, sizeof ctx->buffer);
    std::memset(ctx->digest, 0, sizeof ctx->digest);
}

void md5Update(Md5Context* ctx, const unsigned char* data, size_t length) {
    size_t index = (ctx->count[0] >> 3) & 0x3f;
    const uint64_t bits = (uint64_t(ctx->count[1]) << 32 | ctx->count[0]) + (uint64_t(length) << 3);
    ctx->count[0] = uint32_t(bits);
    ctx->count[1] = uint32_t(bits >> 32);
    size_t i = 0;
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
    storeLE(bits, ctx->count[0]);
    storeLE(bits + 4, ctx->count[1]);
    const size_t index = (ctx->count[0] >> 3) & 0x3f;
    md5Update(ctx, padding, index < 56 ? 56 - index : 120 - index);
    md5Update(ctx, bits, 8);
    unsigned char digest[16];
    for (int i = 0; i < 4; ++i) storeLE(digest + 4 * i, ctx->state[i]);
    md5Init(ctx);
    std::memcpy(ctx->digest, digest, 16);
    if (!out || outSize < 16) return false;
    std::memcpy(out, digest, 16);
    return true;
}

void md5Digest(const unsigned char* data, size_t length, unsigned char* out, size_t outSize) {
    if (!out) return;
    unsigned char digest[16];
    if (length < 56) {
        // A short text and its padding fill one block: hashed at once,
        // without a context (page IDs and keys hash texts this short).
        unsigned char block[64] = {};
        if (length) std::memcpy(block, data, length);
        block[length] = 0x80;
        storeLE(block + 56, static_cast<uint32_t>(length << 3));
        uint32_t state[4];
        std::memcpy(state, kMd5Start, sizeof kMd5Start);
        md5Transform(state, block);
        for (int i = 0; i < 4; ++i) storeLE(digest + 4 * i, state[i]);
    } else {
        Md5Context ctx;
        md5Init(&ctx);
        md5Update(&ctx, data, length);
        md5Final(&ctx, digest, sizeof digest);
    }
    if (outSize == 16) {
        std::memcpy(out, digest, 16);
    } else if (outSize >= 25) {
        writeDigestText(digest, 16, out, outSize);
    } else {
        std::memset(out, 0, outSize);
    }
}

}  // namespace quillon
