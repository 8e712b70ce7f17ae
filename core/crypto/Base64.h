#pragma once
// Base64 with a replaceable alphabet, and the alphabet in which the engine
// writes digests as text.

#include <cstddef>
#include <iosfwd>
#include <string>

namespace quillon {

// The 65-character alphabet (64 digits, then the pad) in which MD5 and SHA-1
// digests are written as text. Stored documents hold such texts, so the value
// never changes (see docs/formats.md).
extern const char digestAlphabet[66];
// The alphabet of the Base64 seal-record (BaseInfo) texts; the same constant.
extern const char* const sealRecordAlphabet;
// RFC 4648 with '=' as the 65th (pad) character.
extern const char standardBase64Alphabet[66];

// Writes the Base64 text of a digest in the digest alphabet and a NUL;
// out must hold the text and the NUL.
void writeDigestText(const unsigned char* digest, size_t n, unsigned char* out, size_t outSize);

// ---- Base64 -----------------------------------------------------------------
// Characters written (no NUL), 0 when out is too small: outSize must be at
// least 4 * ceil(n/3) and at least n + n/3 + 1.
size_t base64EncodeCustom(const unsigned char* in, size_t n, char* out, size_t outSize,
                          const char* alphabet);
// Bytes written, 0 when out is too small: outSize must hold three bytes per
// whole group of four characters and one or two for a last, shorter group.
size_t base64DecodeCustom(const char* in, size_t length, unsigned char* out, size_t outSize,
                          const char* alphabet);
// Stream forms: both rewind source and destination to 0 and write from there
// (the destination is not truncated); they return the destination's size.
// A null alphabet means the standard one.
size_t EncodeBase64Stream(std::istream& source, std::iostream& destination,
                          const char* alphabet = nullptr);
size_t DecodeBase64Stream(std::istream& source, std::iostream& destination,
                          const char* alphabet = nullptr);
// Text forms: empty on any failure.
std::string EncodeBase64(const std::string& text, const char* alphabet = nullptr);
std::string DecodeBase64(const std::string& text, const char* alphabet = nullptr);

}  // namespace quillon
