
#include "core/crypto/Base64.h"

#include <array>
#include <istream>
#include <sstream>

#include "core/base/CheckedInt.h"

namespace quillon {

// Page IDs and fingerprints written into documents are texts in this alphabet
// and are compared later, so it never changes. It avoids '$', '=', ',', '"',
// blanks and control characters, on which digest texts are joined and split.
const char digestAlphabet[66] = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789-_.";
const char* const sealRecordAlphabet = digestAlphabet;
const char standardBase64Alphabet[66] =
    "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+/=";

// Writes the Base64 text of a digest in the digest alphabet and a NUL.
void writeDigestText(const unsigned char* digest, size_t n, unsigned char* out, size_t outSize) {
    const size_t written =
        base64EncodeCustom(digest, n, reinterpret_cast<char*>(out), outSize, digestAlphabet);
    out[written] = 0;
}

namespace {

const char* orStandard(const char* alphabet) {
    return alphabet ? alphabet : standardBase64Alphabet;
}

// Characters needed for n bytes; false when that does not fit a size_t.
bool encodedSize(size_t n, size_t* out) {
    return checkedMul(n / 3 + (n % 3 ? 1 : 0), size_t{4}, out);
}

// The most bytes a text of `length` characters can give: three per whole
// group, and one or two for a group cut short by the end of the text.
size_t decodedCapacity(size_t length) {
    static constexpr size_t tail[4] = {0, 1, 1, 2};
    return length / 4 * 3 + tail[length % 4];
}

}  // namespace

size_t base64EncodeCustom(const unsigned char* in, size_t n, char* out, size_t outSize,
                          const char* alphabet) {
    // The size rule n + n/3 + 1 alone lets a buffer one group too short pass
    // (one byte needs four characters); the output size itself is checked too.
    size_t needed = 0;
    if (!out || (n && !in) || !encodedSize(n, &needed) || outSize < needed) return 0;
    if (outSize < n + n / 3 + 1) return 0;
    const char* a = orStandard(alphabet);
    const char pad = a[64];
    size_t o = 0, i = 0;
    for (; i + 3 <= n; i += 3) {
        const uint32_t v = uint32_t(in[i]) << 16 | uint32_t(in[i + 1]) << 8 | in[i + 2];
        out[o++] = a[v >> 18];
        out[o++] = a[(v >> 12) & 63];
        out[o++] = a[(v >> 6) & 63];
        out[o++] = a[v & 63];
    }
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
        out[o++] = uint8_t(v[0] * 4 + (v[1] / 16) % 4);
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
    source.clear();
    destination.clear();
    if (!source.seekg(0) || !destination.seekp(0)) return 0;
    char in[Chunk];
    char out[OutChunk];
    for (;;) {
        source.read(in, Chunk);
        const size_t got = size_t(source.gcount());
        if (got == 0) break;
        const size_t made = step(in, got, out, sizeof out);
        if (made && !destination.write(out, std::streamsize(made))) return 0;
        if (got < Chunk) break;
    }
    if (source.bad()) return 0;
    destination.seekp(0, std::ios::end);
    const std::streamoff size = destination.tellp();
    return size > 0 ? size_t(size) : 0;
}

}  // namespace

size_t EncodeBase64Stream(std::istream& source, std::iostream& destination, const char* alphabet) {
    // 99 is a multiple of 3, so pads appear only at the very end.
    return runChunks<99, 133>(
        source, destination, [alphabet](const char* in, size_t n, char* out, size_t outSize) {
            return base64EncodeCustom(reinterpret_cast<const unsigned char*>(in), n, out, outSize,
                                      alphabet);
        });
}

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
    if (EncodeBase64Stream(source, destination, alphabet) == 0) return {};
    return destination.str();
}

std::string DecodeBase64(const std::string& text, const char* alphabet) {
    std::istringstream source(text);
    std::stringstream destination;
    if (DecodeBase64Stream(source, destination, alphabet) == 0) return {};
    return destination.str();
}

}  // namespace quillon
