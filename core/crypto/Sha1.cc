/*
 * Computes SHA-1 over data given in pieces. CSHA1 gathers bytes into a 64-byte buffer, keeps a
 * 64-bit bit count in two words, and passes each full block to hashBlocks. On x86 hashBlocks uses
 * the processor's SHA instructions when haveShaInstructions reports them, and the portable rounds
 * otherwise. The call order is Update as often as needed, then Final, which pads, leaves the
 * result in digest_ and clears the running state, then GetHash, which copies the result out and
 * resets. A tee file, when opened, receives every byte given to Update.
 */
#include "core/crypto/Sha1.h"

#include <cstring>

#if defined(__x86_64__) || defined(__i386__)
#include <immintrin.h>
#endif

#include "core/crypto/Base64.h"
#include "core/crypto/ByteOrder.h"
#include "platform/CpuFeatures.h"
#include "platform/FileDescriptor.h"

namespace quillon {

using crypto::loadBE;
using crypto::rotl32;
using crypto::storeBE;

CSHA1::CSHA1() {
    Reset();
}

// A null path leaves teeFd_ at -1, so nothing is written to a tee.
CSHA1::CSHA1(const char* teePath) {
    if (teePath)
        teeFd_ = openDescriptor(teePath, kOpenReadWrite | kOpenCreate | kOpenTruncate, 0600);
    Reset();
}

CSHA1::~CSHA1() {
    if (teeFd_ >= 0) closeDescriptor(teeFd_);
}

// digest_ is not touched here, so a finished digest outlives the Reset that GetHash performs.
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

namespace {

// The compression function of FIPS 180-1 in plain C++, for any processor.
void portableBlock(uint32_t* state_, const unsigned char* block) {
    uint32_t w[16];
    // Words are read big-endian, as SHA-1 requires.
    for (int i = 0; i < 16; ++i) w[i] = loadBE(block + 4 * i);
    uint32_t a = state_[0], b = state_[1], c = state_[2], d = state_[3], e = state_[4];
    for (int i = 0; i < 80; ++i) {
        // Only 16 schedule words are kept, in a ring: word i overwrites word i-16 with the XOR of
        // words i-3, i-8 and i-14 and itself, rotated by one. For i = 16 these are slots 13, 8, 2
        // and 0.
        if (i >= 16) {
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
            // Majority of b, c and d, for rounds 40 to 59.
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

#if defined(__x86_64__) || defined(__i386__)
// The same with the processor's SHA instructions, where it has them: the
// fingerprints digest every content byte of a document, and these run
// several times faster than the plain rounds.

// Four rounds of group g (0..19) and the message schedule beside them; the
// schedule's work for words past the last round is done and not used.
#define QUILLON_SHA1_GROUP(g, ein, eout)                                       \
    ein = _mm_sha1nexte_epu32(ein, msg[(g) % 4]);                              \
    eout = abcd;                                                               \
    msg[((g) + 1) % 4] = _mm_sha1msg2_epu32(msg[((g) + 1) % 4], msg[(g) % 4]); \
    abcd = _mm_sha1rnds4_epu32(abcd, ein, (g) / 5);                            \
    msg[((g) + 3) % 4] = _mm_sha1msg1_epu32(msg[((g) + 3) % 4], msg[(g) % 4]); \
    msg[((g) + 2) % 4] = _mm_xor_si128(msg[((g) + 2) % 4], msg[(g) % 4]);

__attribute__((target("sha,sse4.1,ssse3"))) void shaBlocks(uint32_t* state,
                                                           const unsigned char* data,
                                                           size_t blocks) {
    // Reverses all 16 bytes of a row, so that each word is read big-endian and word 0 lands in the
    // top lane.
    const __m128i order = _mm_set_epi64x(0x0001020304050607LL, 0x08090a0b0c0d0e0fLL);
    // The state words are reversed (shuffle 0x1B) so that a sits in the top lane; the store at the
    // end reverses them back.
    __m128i abcd =
        _mm_shuffle_epi32(_mm_loadu_si128(reinterpret_cast<const __m128i*>(state)), 0x1B);
    // E sits alone in the top lane.
    __m128i e0 = _mm_set_epi32(static_cast<int>(state[4]), 0, 0, 0);
    __m128i e1;
    __m128i msg[4];
    for (; blocks > 0; --blocks, data += 64) {
        // Kept so that they can be added back after the block's 80 rounds, as the portable code
        // adds a to e into state_.
        const __m128i abcdSaved = abcd, e0Saved = e0;
        for (int i = 0; i < 4; ++i)
            msg[i] = _mm_shuffle_epi8(
                _mm_loadu_si128(reinterpret_cast<const __m128i*>(data + 16 * i)), order);
        // Groups 0 to 2 start the schedule.
        e0 = _mm_add_epi32(e0, msg[0]);
        e1 = abcd;
        abcd = _mm_sha1rnds4_epu32(abcd, e0, 0);
        e1 = _mm_sha1nexte_epu32(e1, msg[1]);
        e0 = abcd;
        abcd = _mm_sha1rnds4_epu32(abcd, e1, 0);
        msg[0] = _mm_sha1msg1_epu32(msg[0], msg[1]);
        e0 = _mm_sha1nexte_epu32(e0, msg[2]);
        e1 = abcd;
        abcd = _mm_sha1rnds4_epu32(abcd, e0, 0);
        msg[1] = _mm_sha1msg1_epu32(msg[1], msg[2]);
        msg[0] = _mm_xor_si128(msg[0], msg[2]);
        QUILLON_SHA1_GROUP(3, e1, e0)
        QUILLON_SHA1_GROUP(4, e0, e1)
        QUILLON_SHA1_GROUP(5, e1, e0)
        QUILLON_SHA1_GROUP(6, e0, e1)
        QUILLON_SHA1_GROUP(7, e1, e0)
        QUILLON_SHA1_GROUP(8, e0, e1)
        QUILLON_SHA1_GROUP(9, e1, e0)
        QUILLON_SHA1_GROUP(10, e0, e1)
        QUILLON_SHA1_GROUP(11, e1, e0)
        QUILLON_SHA1_GROUP(12, e0, e1)
        QUILLON_SHA1_GROUP(13, e1, e0)
        QUILLON_SHA1_GROUP(14, e0, e1)
        QUILLON_SHA1_GROUP(15, e1, e0)
        QUILLON_SHA1_GROUP(16, e0, e1)
        QUILLON_SHA1_GROUP(17, e1, e0)
        QUILLON_SHA1_GROUP(18, e0, e1)
        QUILLON_SHA1_GROUP(19, e1, e0)
        e0 = _mm_sha1nexte_epu32(e0, e0Saved);
        abcd = _mm_add_epi32(abcd, abcdSaved);
    }
    _mm_storeu_si128(reinterpret_cast<__m128i*>(state), _mm_shuffle_epi32(abcd, 0x1B));
    // E is read back from the top lane.
    state[4] = static_cast<uint32_t>(_mm_extract_epi32(e0, 3));
}
#undef QUILLON_SHA1_GROUP

void hashBlocks(uint32_t* state, const unsigned char* data, size_t blocks) {
    // The check runs on every call, so both paths must leave the same state for the same blocks.
    if (haveShaInstructions()) {
        shaBlocks(state, data, blocks);
        return;
    }
    for (; blocks > 0; --blocks, data += 64) portableBlock(state, data);
}
#else
void hashBlocks(uint32_t* state, const unsigned char* data, size_t blocks) {
    for (; blocks > 0; --blocks, data += 64) portableBlock(state, data);
}
#endif

}  // namespace

void CSHA1::transform(const unsigned char* block) {
    hashBlocks(state_, block, 1);
}

void CSHA1::Update(const unsigned char* data, size_t length) {
    // A zero length returns before the tee write and the count update.
    if (length == 0) return;
    if (teeFd_ >= 0) {
        // A tee that fails to take the bytes is dropped; the digest goes on.
        writeDescriptor(teeFd_, data, static_cast<int64_t>(length));
    }
    // Counts the bytes already waiting in buffer_: after 70 bytes the count is 560 bits and index
    // is 6.
    size_t index = (count_[0] >> 3) & 0x3f;
    // The count is kept as 64 bits split over two words, so a carry out of the low word reaches
    // the high one.
    const uint64_t bits = (uint64_t(count_[1]) << 32 | count_[0]) + (uint64_t(length) << 3);
    count_[0] = uint32_t(bits);
    count_[1] = uint32_t(bits >> 32);
    size_t i = 0;
    const size_t room = 64 - index;
    // Example: with index 6 and 100 new bytes, 58 fill the buffer, which is hashed; no whole block
    // follows, and the other 42 bytes wait in buffer_.
    if (length >= room) {
        std::memcpy(buffer_ + index, data, room);
        transform(buffer_);
        // Whole blocks are hashed where they lie, without a copy.
        const size_t blocks = (length - room) / 64;
        hashBlocks(state_, data + room, blocks);
        i = room + 64 * blocks;
        index = 0;
    }
    if (length > i) std::memcpy(buffer_ + index, data + i, length - i);
}

void CSHA1::Final() {
    const uint32_t high = count_[1], low = count_[0];
    unsigned char bits[8];
    storeBE(bits, high);
    storeBE(bits + 4, low);
    size_t index = (low >> 3) & 0x3f;
    // The padding is hashed without going through Update, so the tee file
    // holds exactly the caller's bytes.
    buffer_[index++] = 0x80;
    // When the 0x80 leaves fewer than 8 bytes for the length, an extra block is needed: with 60
    // bytes waiting, index becomes 61, so that block is zero-filled and hashed, and the length
    // goes into a fresh one.
    if (index > 56) {
        std::memset(buffer_ + index, 0, 64 - index);
        transform(buffer_);
        index = 0;
    }
    std::memset(buffer_ + index, 0, 56 - index);
    std::memcpy(buffer_ + 56, bits, 8);
    transform(buffer_);
    for (int i = 0; i < 5; ++i) storeBE(digest_ + 4 * i, state_[i]);
    // The running state is cleared; only digest_ keeps the result until GetHash's Reset restores
    // the starting state.
    std::memset(state_, 0, sizeof state_);
    count_[0] = count_[1] = 0;
    std::memset(buffer_, 0, sizeof buffer_);
    std::memset(work_, 0, sizeof work_);
}

bool CSHA1::GetHash(unsigned char* out, size_t outSize, bool textFlag) {
    if (!out) return false;
    if (!textFlag) {
        if (outSize < 20) return false;
        std::memcpy(out, digest_, 20);
    } else if (outSize >= 41) {
        static const char hex[] = "0123456789ABCDEF";
        for (int i = 0; i < 20; ++i) {
            // Each byte gives two digits, high nibble first: 0x3c becomes "3C".
            out[2 * i] = uint8_t(hex[digest_[i] >> 4]);
            out[2 * i + 1] = uint8_t(hex[digest_[i] & 15]);
        }
        out[40] = 0;
    } else if (outSize >= 29) {
        writeDigestText(digest_, 20, out, outSize);
    } else {
        std::memset(out, 0, outSize);
    }
    // Reset leaves digest_ alone, so GetHash can be called again to read the same digest in
    // another form.
    Reset();
    return true;
}

}  // namespace quillon
