#pragma once
// The small cryptographic toolbox of the engine: AES-128 in CBC mode, MD5,
// RC4, SHA-1 and Base64 with a replaceable alphabet. Each algorithm follows
// its published standard; what is ours is the framing (digest text modes, the
// digest alphabet, the chunking of the stream encoders).

#include <cstddef>
#include <cstdint>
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

// ---- AES-128 (CBC) --------------------------------------------------------
struct AesState {
    uint32_t roundKeys[60];   // 11 round keys used, room for 240 bytes
    unsigned char chain[16];  // chaining block
    unsigned char buf[16];    // data block
    int bufIdx;               // 0..16; 16 = used up
};
void aesKeyExpansion(AesState* s, const unsigned char* key16, bool encrypt);
void aesEncryptBlock(AesState* s, const unsigned char* in16);
void aesDecryptBlock(AesState* s, const unsigned char* in16);

// ---- RC4 --------------------------------------------------------------------
struct Rc4State {
    unsigned char state[256];
    unsigned char x;  // i
    unsigned char y;  // j
};
void rc4Init(Rc4State* s, const unsigned char* key, int keyLength);
unsigned char rc4CryptByte(Rc4State* s, unsigned char c);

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

// ---- SHA-1 ------------------------------------------------------------------
class CSHA1 {
  public:
    CSHA1();
    // Every byte hashed is also written to this file (created or truncated);
    // when it cannot be created the object works without it.
    explicit CSHA1(const char* teePath);
    ~CSHA1();
    CSHA1(const CSHA1&) = delete;
    CSHA1& operator=(const CSHA1&) = delete;

    void Reset();
    void Update(const unsigned char* data, size_t length);
    void Final();
    // textFlag false: 20 raw bytes (false when outSize < 20).
    // textFlag true: outSize >= 41 hex text; 29..40 digest-alphabet text;
    // below 29 zero-filled (still true). Resets the object except on refusal.
    bool GetHash(unsigned char* out, size_t outSize, bool textFlag);

  private:
    void transform(const unsigned char* block);

    int teeFd_ = -1;
    uint32_t state_[5];
    uint32_t count_[2];
    unsigned char buffer_[64];
    unsigned char digest_[20];
    unsigned char work_[64];
};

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
