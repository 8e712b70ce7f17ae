/*
 * Computes SHA-256 over bytes that arrive in pieces. update keeps a partial block in buffer_ and
 * hands whole blocks to hashBlocks, which uses the x86 SHA-instruction rounds when the processor
 * has them and the process-wide switch allows, and the portable rounds otherwise; both change the
 * same eight-word state_ in place. updateInflated inflates zlib input in 16 KiB pieces through one
 * reusable inflater per thread and feeds each piece to update. finishBytes pads the tail and
 * writes the big-endian digest, and finishHex formats it as hex. Any failure, or finishing, sets
 * failed_, after which every later call on that digest returns false or empty.
 */
#include "platform/sealkit/Sha256Digest.h"

#include <zlib.h>

#include <algorithm>
#include <atomic>
#include <climits>
#include <cstring>

#if defined(__x86_64__) || defined(__i386__)
#include <immintrin.h>
#endif

#include "platform/CpuFeatures.h"

namespace quillon {

namespace {

// FIPS 180-4: the round constants and the initial state.
alignas(16) constexpr uint32_t kRound[64] = {
    0x428a2f98, 0x71374491, 0xb5c0fbcf, 0xe9b5dba5, 0x3956c25b, 0x59f111f1, 0x923f82a4, 0xab1c5ed5,
    0xd807aa98, 0x12835b01, 0x243185be, 0x550c7dc3, 0x72be5d74, 0x80deb1fe, 0x9bdc06a7, 0xc19bf174,
    0xe49b69c1, 0xefbe4786, 0x0fc19dc6, 0x240ca1cc, 0x2de92c6f, 0x4a7484aa, 0x5cb0a9dc, 0x76f988da,
    0x983e5152, 0xa831c66d, 0xb00327c8, 0xbf597fc7, 0xc6e00bf3, 0xd5a79147, 0x06ca6351, 0x14292967,
    0x27b70a85, 0x2e1b2138, 0x4d2c6dfc, 0x53380d13, 0x650a7354, 0x766a0abb, 0x81c2c92e, 0x92722c85,
    0xa2bfe8a1, 0xa81a664b, 0xc24b8b70, 0xc76c51a3, 0xd192e819, 0xd6990624, 0xf40e3585, 0x106aa070,
    0x19a4c116, 0x1e376c08, 0x2748774c, 0x34b0bcb5, 0x391c0cb3, 0x4ed8aa4a, 0x5b9cca4f, 0x682e6ff3,
    0x748f82ee, 0x78a5636f, 0x84c87814, 0x8cc70208, 0x90befffa, 0xa4506ceb, 0xbef9a3f7, 0xc67178f2};
constexpr uint32_t kInitial[8] = {0x6a09e667, 0xbb67ae85, 0x3c6ef372, 0xa54ff53a,
                                  0x510e527f, 0x9b05688c, 0x1f83d9ab, 0x5be0cd19};

// Called here only with n from 2 to 25, so both shifts stay below 32.
uint32_t rotr(uint32_t x, int n) {
    return (x >> n) | (x << (32 - n));
}

// Reads a big-endian word whatever the host's byte order: bytes 01 02 03 04 give 0x01020304.
uint32_t loadBE(const unsigned char* p) {
    return uint32_t{p[0]} << 24 | uint32_t{p[1]} << 16 | uint32_t{p[2]} << 8 | uint32_t{p[3]};
}

// The compression function in plain C++, for any processor.
void portableBlocks(uint32_t* state, const unsigned char* data, size_t blocks) {
    // Each pass consumes one 64-byte block; with blocks of 0 the state is left as it was.
    for (; blocks > 0; --blocks, data += 64) {
        uint32_t w[64];
        for (int i = 0; i < 16; ++i) w[i] = loadBE(data + 4 * i);
        // Expands the 16 message words into the 64-word schedule; every later word depends on
        // words t-16, t-15, t-7 and t-2.
        for (int i = 16; i < 64; ++i) {
            const uint32_t s0 = rotr(w[i - 15], 7) ^ rotr(w[i - 15], 18) ^ (w[i - 15] >> 3);
            const uint32_t s1 = rotr(w[i - 2], 17) ^ rotr(w[i - 2], 19) ^ (w[i - 2] >> 10);
            w[i] = w[i - 16] + s0 + w[i - 7] + s1;
        }
        // Rounds work on copies, so state_ changes only by the additions after all 64 rounds.
        uint32_t a = state[0], b = state[1], c = state[2], d = state[3];
        uint32_t e = state[4], f = state[5], g = state[6], h = state[7];
        for (int i = 0; i < 64; ++i) {
            const uint32_t t1 = h + (rotr(e, 6) ^ rotr(e, 11) ^ rotr(e, 25)) +
                                ((e & f) ^ (~e & g)) + kRound[i] + w[i];
            const uint32_t t2 =
                (rotr(a, 2) ^ rotr(a, 13) ^ rotr(a, 22)) + ((a & b) ^ (a & c) ^ (b & c));
            h = g;
            g = f;
            f = e;
            e = d + t1;
            d = c;
            c = b;
            b = a;
            a = t1 + t2;
        }
        // Adding the block's result onto the previous state is what chains one block to the next.
        state[0] += a;
        state[1] += b;
        state[2] += c;
        state[3] += d;
        state[4] += e;
        state[5] += f;
        state[6] += g;
        state[7] += h;
    }
}

// Process-wide and read with relaxed order: both paths compute the same state, so flipping it
// while digests run changes only which code does the work.
std::atomic<bool> g_useShaInstructions{true};

#if defined(__x86_64__) || defined(__i386__)
// The same with the processor's SHA instructions: two rounds an
// instruction, the state held as the instructions want it (ABEF, CDGH).
__attribute__((target("sha,sse4.1,ssse3"))) void shaBlocks(uint32_t* state,
                                                           const unsigned char* data,
                                                           size_t blocks) {
    // Byte-reorder mask for the loads below, so that each lane holds its message word as loadBE
    // would read it.
    const __m128i order = _mm_set_epi64x(0x0c0d0e0f08090a0bLL, 0x0405060700010203LL);
    // The SHA instructions want the state as ABEF and CDGH; these shuffles, the alignr and the
    // blend regroup the a..h words from state_ into that pairing.
    __m128i abcd =
        _mm_shuffle_epi32(_mm_loadu_si128(reinterpret_cast<const __m128i*>(state)), 0xB1);
    __m128i cdgh =
        _mm_shuffle_epi32(_mm_loadu_si128(reinterpret_cast<const __m128i*>(state + 4)), 0x1B);
    __m128i abef = _mm_alignr_epi8(abcd, cdgh, 8);
    cdgh = _mm_blend_epi16(cdgh, abcd, 0xF0);
    for (; blocks > 0; --blocks, data += 64) {
        // Kept so that the block's result can be added back after its 64 rounds, as the portable
        // loop does.
        const __m128i abefSaved = abef, cdghSaved = cdgh;
        __m128i w[4];
        // The first 16 schedule words come straight from the block; w then works as a ring of the
        // last 16 words.
        for (int i = 0; i < 4; ++i)
            w[i] = _mm_shuffle_epi8(
                _mm_loadu_si128(reinterpret_cast<const __m128i*>(data + 16 * i)), order);
        // 16 groups of four rounds make the 64 rounds; group g uses schedule words 4g to 4g+3.
        for (int g = 0; g < 16; ++g) {
            // Words 4g..4g+3 of the schedule: from words t-16, t-15, t-7
            // and t-2, the four held being those of groups g-4 to g-1.
            if (g >= 4) {
                // From group 4 on, w[g % 4] still holds group g-4 and is overwritten with group g,
                // computed from the groups that are held.
                __m128i next = _mm_sha256msg1_epu32(w[g % 4], w[(g + 1) % 4]);
                next = _mm_add_epi32(next, _mm_alignr_epi8(w[(g + 3) % 4], w[(g + 2) % 4], 4));
                w[g % 4] = _mm_sha256msg2_epu32(next, w[(g + 3) % 4]);
            }
            // The aligned load depends on kRound being 16-byte aligned, which alignas gives and
            // which every offset 4 * g keeps.
            __m128i k = _mm_add_epi32(
                w[g % 4], _mm_load_si128(reinterpret_cast<const __m128i*>(kRound + 4 * g)));
            // Each sha256rnds2 does two rounds with the low two words of k; the shuffle then moves
            // the high two down for the next pair.
            cdgh = _mm_sha256rnds2_epu32(cdgh, abef, k);
            k = _mm_shuffle_epi32(k, 0x0E);
            abef = _mm_sha256rnds2_epu32(abef, cdgh, k);
        }
        abef = _mm_add_epi32(abef, abefSaved);
        cdgh = _mm_add_epi32(cdgh, cdghSaved);
    }
    // Undoes the ABEF/CDGH grouping so that state_ is again a..h in order, the form portableBlocks
    // and finishBytes use.
    const __m128i feba = _mm_shuffle_epi32(abef, 0x1B);
    const __m128i dchg = _mm_shuffle_epi32(cdgh, 0xB1);
    _mm_storeu_si128(reinterpret_cast<__m128i*>(state), _mm_blend_epi16(feba, dchg, 0xF0));
    _mm_storeu_si128(reinterpret_cast<__m128i*>(state + 4), _mm_alignr_epi8(dchg, feba, 8));
}

// With no blocks the portable path is taken, which loops zero times and skips the SHA path's state
// shuffles.
void hashBlocks(uint32_t* state, const unsigned char* data, size_t blocks) {
    if (blocks > 0 && haveShaInstructions() && g_useShaInstructions.load(std::memory_order_relaxed))
        shaBlocks(state, data, blocks);
    else
        portableBlocks(state, data, blocks);
}
#else
void hashBlocks(uint32_t* state, const unsigned char* data, size_t blocks) {
    portableBlocks(state, data, blocks);
}
#endif

// One inflater a thread, reset for each stream: setting one up asks for
// some forty kilobytes, which digesting every content stream of a long
// document would otherwise ask for and give back once a stream.
class Inflater {
  public:
    Inflater() { ready_ = inflateInit(&z_) == Z_OK; }
    ~Inflater() {
        if (ready_) inflateEnd(&z_);
    }
    Inflater(const Inflater&) = delete;
    Inflater& operator=(const Inflater&) = delete;
    // Null when the inflater could not be set up or reset; updateInflated then fails the digest.
    z_stream* fresh() { return ready_ && inflateReset(&z_) == Z_OK ? &z_ : nullptr; }

  private:
    z_stream z_{};
    bool ready_ = false;
};

}  // namespace

void Sha256Digest::useShaInstructions(bool use) {
    g_useShaInstructions.store(use, std::memory_order_relaxed);
}

Sha256Digest::Sha256Digest() {
    std::memcpy(state_, kInitial, sizeof state_);
}

// length_ counts every byte given, buffered ones included, since the padding needs the message
// length.
bool Sha256Digest::update(std::string_view bytes) {
    if (failed_) return false;
    auto* p = reinterpret_cast<const unsigned char*>(bytes.data());
    size_t n = bytes.size();
    length_ += n;
    // A partial block is filled first. Example: 60 buffered and 10 given take 4, hash the full
    // buffer, then leave 6, which give no whole block and become the new buffer.
    if (buffered_ > 0) {
        const size_t take = std::min(n, sizeof buffer_ - buffered_);
        std::memcpy(buffer_ + buffered_, p, take);
        buffered_ += take;
        p += take;
        n -= take;
        if (buffered_ < sizeof buffer_) return true;
        hashBlocks(state_, buffer_, 1);
        buffered_ = 0;
    }
    // Whole blocks are hashed where they lie.
    hashBlocks(state_, p, n / 64);
    // Skips the hashed bytes; what is left, fewer than 64, waits in buffer_ for the next update or
    // for finishBytes.
    p += n / 64 * 64;
    n %= 64;
    if (n > 0) std::memcpy(buffer_, p, n);
    buffered_ = n;
    return true;
}

// *budget is shared across calls and shrinks by each inflated piece, so one budget can bound the
// total over many streams.
bool Sha256Digest::updateInflated(std::string_view deflated, size_t* budget) {
    if (failed_) return false;
    // thread_local: the inflater is reused by every digest on the thread and ended when the thread
    // exits.
    thread_local Inflater inflater;
    // avail_in is a uInt, so input larger than UINT_MAX cannot be handed over whole and fails the
    // digest.
    z_stream* z = deflated.size() > UINT_MAX ? nullptr : inflater.fresh();
    if (!z) {
        failed_ = true;
        return false;
    }
    z->next_in = reinterpret_cast<Bytef*>(const_cast<char*>(deflated.data()));
    z->avail_in = static_cast<uInt>(deflated.size());
    unsigned char out[16384];
    int status = Z_OK;
    // Z_OK means more output may follow. Z_STREAM_END ends the loop after its last output is
    // hashed. Truncated input makes inflate return an error status, which fails the digest.
    while (status == Z_OK) {
        z->next_out = out;
        z->avail_out = sizeof out;
        status = inflate(z, Z_NO_FLUSH);
        const size_t n = sizeof out - z->avail_out;
        // Checked before subtracting so the budget never wraps: with 1000 left, a 16384-byte piece
        // fails and leaves the budget at 1000.
        if (n > *budget || (status != Z_OK && status != Z_STREAM_END)) {
            failed_ = true;
            break;
        }
        *budget -= n;
        if (!update(std::string_view(reinterpret_cast<const char*>(out), n))) break;
    }
    // The input is the caller's: nothing of it stays behind.
    z->next_in = nullptr;
    z->avail_in = 0;
    return !failed_;
}

std::string Sha256Digest::finishHex() {
    unsigned char bytes[32];
    if (!finishBytes(bytes)) return {};
    // Two digits a byte, high nibble first, so byte 0xa5 gives "a5".
    static constexpr char kHex[] = "0123456789abcdef";
    std::string hex(64, '0');
    for (size_t i = 0; i < sizeof bytes; ++i) {
        hex[2 * i] = kHex[bytes[i] >> 4];
        hex[2 * i + 1] = kHex[bytes[i] & 0xF];
    }
    return hex;
}

bool Sha256Digest::finishBytes(unsigned char* out) {
    if (failed_) return false;
    // Set before padding, so the digest can be finished only once and no update after that is
    // taken.
    failed_ = true;  // finished: nothing more goes in
    const uint64_t bits = length_ * 8;
    unsigned char tail[128] = {};
    std::memcpy(tail, buffer_, buffered_);
    tail[buffered_] = 0x80;
    // The tail needs the 0x80 byte and 8 length bytes. Example: 55 buffered bytes give 55 + 1 + 8
    // = 64, one block; 56 give 65, so two blocks.
    const size_t size = buffered_ + 1 + 8 <= 64 ? 64 : 128;
    // Writes the bit length big-endian into the tail's last 8 bytes; the zero bytes between are
    // the padding.
    for (int i = 0; i < 8; ++i) tail[size - 1 - i] = static_cast<unsigned char>(bits >> (8 * i));
    hashBlocks(state_, tail, size / 64);
    // Writes each state word big-endian, giving the 32 digest bytes.
    for (int i = 0; i < 8; ++i)
        for (int j = 0; j < 4; ++j)
            out[4 * i + j] = static_cast<unsigned char>(state_[i] >> (24 - 8 * j));
    return true;
}

}  // namespace quillon
