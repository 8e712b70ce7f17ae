#pragma once
// MD5, with the engine's digest text form (page IDs, fingerprints).

#include <cstddef>
#include <cstdint>

namespace quillon {

// ---- MD5 --------------------------------------------------------------------
struct Md5Context {
    uint32_t count[2];  // bit count, low word first
    uint32_t state[4];
    unsigned char buffer[64];
    unsigned char digest[16];
};
void md5Init(Md5Context* ctx);
void md5Update(Md5Context* ctx, const unsigned char* data, size_t length);
// Writes the 16 raw bytes (false when outSize < 16) and re-initialises ctx.
bool md5Final(Md5Context* ctx, unsigned char* out, size_t outSize);
// outSize 16: raw digest; 25 or more: 24 digest-alphabet characters and a NUL;
// any other size: out is zero-filled.
void md5Digest(const unsigned char* data, size_t length, unsigned char* out, size_t outSize);

}  // namespace quillon
