#include "core/crypto/Sha1.h"

#include <fcntl.h>
#include <unistd.h>

#include <cstring>

#include "core/crypto/Base64.h"
#include "core/crypto/ByteOrder.h"

namespace quillon {

using crypto::loadBE;
using crypto::rotl32;
using crypto::storeBE;

CSHA1::CSHA1() {
    Reset();
}

CSHA1::CSHA1(const char* teePath) {
    if (teePath) teeFd_ = ::open(teePath, O_RDWR | O_CREAT | O_TRUNC | O_CLOEXEC, 0600);
    Reset();
}

CSHA1::~CSHA1() {
    if (teeFd_ >= 0) ::close(teeFd_);
}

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
            if (n < 0 && errno == EINTR) continue;
            if (n <= 0) break;
            done += size_t(n);
        }
    }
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
    storeBE(bits, high);
    storeBE(bits + 4, low);
    size_t index = (low >> 3) & 0x3f;
    // The padding is hashed without going through Update, so the tee file
    // holds exactly the caller's bytes.
    buffer_[index++] = 0x80;
    if (index > 56) {
        std::memset(buffer_ + index, 0, 64 - index);
        transform(buffer_);
        index = 0;
    }
    std::memset(buffer_ + index, 0, 56 - index);
    std::memcpy(buffer_ + 56, bits, 8);
    transform(buffer_);
    for (int i = 0; i < 5; ++i) storeBE(digest_ + 4 * i, state_[i]);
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
            out[2 * i] = uint8_t(hex[digest_[i] >> 4]);
            out[2 * i + 1] = uint8_t(hex[digest_[i] & 15]);
        }
        out[40] = 0;
    } else if (outSize >= 29) {
        writeDigestText(digest_, 20, out, outSize);
    } else {
        std::memset(out, 0, outSize);
    }
    Reset();
    return true;
}

}  // namespace quillon
