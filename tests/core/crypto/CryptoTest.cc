// The cryptographic toolbox against OpenSSL, and the framing that is ours:
// digest text modes, the digest alphabet, Base64 buffer rules, chunking and
// the decoder's reading of characters outside its alphabet.

#include <gtest/gtest.h>
#include <openssl/evp.h>
#include <openssl/provider.h>

#include <algorithm>
#include <cstring>
#include <random>
#include <set>
#include <sstream>
#include <string>
#include <vector>

#include "core/crypto/Aes.h"
#include "core/crypto/Base64.h"
#include "core/crypto/Md5.h"
#include "core/crypto/Rc4.h"
#include "core/crypto/Sha1.h"
#include "support/OpenSslLegacy.h"
#include "support/TestSupport.h"

namespace quillon {
namespace {

using Bytes = std::vector<unsigned char>;

// Keeps only the low eight bits of each generator output. The fixed seeds in the tests make every
// run see the same bytes.
Bytes randomBytes(std::mt19937& rng, size_t n) {
    Bytes b(n);
    for (auto& c : b) c = static_cast<unsigned char>(rng());
    return b;
}

std::string asString(const Bytes& b) {
    return std::string(b.begin(), b.end());
}

// Runs an OpenSSL cipher without padding; null cipher yields an empty result.
Bytes opensslCipher(const EVP_CIPHER* cipher, const Bytes& key, const unsigned char* iv,
                    const Bytes& in, bool encrypt) {
    EVP_CIPHER_CTX* ctx = EVP_CIPHER_CTX_new();
    // The room beyond the input covers anything the final step might add.
    Bytes out(in.size() + 32);
    int n1 = 0, n2 = 0;
    // The cipher is set first and the key second, so the key length can be changed in between,
    // which RC4's variable keys need. With padding off the output is exactly as long as the input,
    // which callers check.
    bool ok = EVP_CipherInit_ex(ctx, cipher, nullptr, nullptr, nullptr, encrypt ? 1 : 0) == 1 &&
              EVP_CIPHER_CTX_set_key_length(ctx, int(key.size())) == 1 &&
              EVP_CipherInit_ex(ctx, nullptr, nullptr, key.data(), iv, encrypt ? 1 : 0) == 1 &&
              EVP_CIPHER_CTX_set_padding(ctx, 0) == 1 &&
              EVP_CipherUpdate(ctx, out.data(), &n1, in.data(), int(in.size())) == 1 &&
              EVP_CipherFinal_ex(ctx, out.data() + n1, &n2) == 1;
    EVP_CIPHER_CTX_free(ctx);
    if (!ok) return {};
    out.resize(size_t(n1 + n2));
    return out;
}

Bytes opensslDigest(const char* name, const Bytes& in) {
    unsigned char md[EVP_MAX_MD_SIZE];
    unsigned int len = 0;
    // The digest is looked up by name in the default library context. len comes back as that
    // digest's size: 16 for MD5, 20 for SHA-1.
    EVP_MD* type = EVP_MD_fetch(nullptr, name, nullptr);
    EXPECT_EQ(EVP_Digest(in.data(), in.size(), md, &len, type, nullptr), 1);
    EVP_MD_free(type);
    return Bytes(md, md + len);
}

std::string opensslBase64(const Bytes& in) {
    // EVP_EncodeBlock writes four characters per started group of three bytes, plus a NUL, hence
    // the extra byte. The string is then cut to the returned character count, for example 136 for
    // 100 bytes.
    std::string out(4 * ((in.size() + 2) / 3) + 1, '\0');
    const int n =
        EVP_EncodeBlock(reinterpret_cast<unsigned char*>(out.data()), in.data(), int(in.size()));
    out.resize(size_t(n));
    return out;
}

// The standard Base64 text spelled in another alphabet.
std::string translate(const std::string& standard, const char* alphabet) {
    std::string out = standard;
    for (auto& c : out)
        c = alphabet[std::strchr(standardBase64Alphabet, c) - standardBase64Alphabet];
    return out;
}

using test::loadLegacyProvider;

// The lengths sit on either side of 64-byte block edges. 55, 56 and 57 straddle the point where
// the 9 bytes of padding and length stop fitting in one block (55 + 9 = 64). 119 and 120 do the
// same for two blocks. The remaining sizes run far beyond a block.
const std::vector<size_t> kLengths = {0,  1,  2,   3,   15,  16,  17,  55,   56,   57,   63,
                                      64, 65, 119, 120, 127, 128, 129, 1000, 4096, 65537};

// ---- alphabets ----------------------------------------------------------------

TEST(DigestAlphabet, IsTheFixedStoredValue) {
    // Page IDs and fingerprints already written into documents use this value.
    EXPECT_STREQ(digestAlphabet,
                 "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789-_.");
    // Compares the pointers, so the seal record alphabet is the same array, not merely the same
    // text.
    EXPECT_EQ(sealRecordAlphabet, static_cast<const char*>(digestAlphabet));
    EXPECT_STREQ(standardBase64Alphabet,
                 "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+/=");
}

TEST(DigestAlphabet, HoldsNoSeparatorCharacters) {
    const std::string a = digestAlphabet;
    // Sixty-four digits plus the pad character, all distinct.
    ASSERT_EQ(a.size(), 65u);
    EXPECT_EQ(std::set<char>(a.begin(), a.end()).size(), 65u);
    for (char c : a) {
        // Each character is printable, not a space, and none of '$', '=', ',' or '"'.
        EXPECT_TRUE(c > ' ' && c < 127) << int(c);
        EXPECT_EQ(std::string("$=,\"").find(c), std::string::npos) << c;
    }
}

// ---- AES --------------------------------------------------------------------

TEST(Aes, KnownAnswerOfTheStandard) {
    Bytes key(16), plain(16);
    // Key bytes count 0 to 15, and each plain byte is i * 0x11, running from 0x00 to 0xff.
    for (int i = 0; i < 16; ++i) key[i] = uint8_t(i), plain[i] = uint8_t(i * 0x11);
    AesState s{};
    // The flag picks the encryption key schedule; decryption below expands with false.
    aesKeyExpansion(&s, key.data(), true);
    aesEncryptBlock(&s, plain.data());  // zero chaining block: plain ECB
    const unsigned char expected[16] = {0x69, 0xc4, 0xe0, 0xd8, 0x6a, 0x7b, 0x04, 0x30,
                                        0xd8, 0xcd, 0xb7, 0x80, 0x70, 0xb4, 0xc5, 0x5a};
    // The block comes back in s.buf, with bufIdx at 0.
    EXPECT_EQ(0, std::memcmp(s.buf, expected, 16));
    EXPECT_EQ(s.bufIdx, 0);

    AesState d{};
    aesKeyExpansion(&d, key.data(), false);
    // Decryption also starts from a zeroed chain, so the known ciphertext must come back as the
    // plain block.
    aesDecryptBlock(&d, expected);
    EXPECT_EQ(0, std::memcmp(d.buf, plain.data(), 16));
}

TEST(Aes, CbcMatchesOpenSslBothWays) {
    std::mt19937 rng(1);
    for (size_t blocks : {1, 2, 5, 64}) {
        SCOPED_TRACE(blocks);
        const Bytes key = randomBytes(rng, 16), iv = randomBytes(rng, 16);
        const Bytes plain = randomBytes(rng, blocks * 16);
        // opensslCipher returns an empty vector on failure, so the size check stops the test
        // before any comparison.
        const Bytes expected = opensslCipher(EVP_aes_128_cbc(), key, iv.data(), plain, true);
        ASSERT_EQ(expected.size(), plain.size());

        AesState enc{};
        aesKeyExpansion(&enc, key.data(), true);
        // The chain holds the IV. Each call combines the block with the chain and advances it, so
        // successive calls give CBC.
        std::memcpy(enc.chain, iv.data(), 16);
        Bytes cipher;
        for (size_t b = 0; b < blocks; ++b) {
            aesEncryptBlock(&enc, plain.data() + 16 * b);
            // Copied out after every block because the next call overwrites buf.
            cipher.insert(cipher.end(), enc.buf, enc.buf + 16);
        }
        EXPECT_EQ(cipher, expected);

        AesState dec{};
        aesKeyExpansion(&dec, key.data(), false);
        std::memcpy(dec.chain, iv.data(), 16);
        Bytes back;
        for (size_t b = 0; b < blocks; ++b) {
            aesDecryptBlock(&dec, expected.data() + 16 * b);
            back.insert(back.end(), dec.buf, dec.buf + 16);
        }
        EXPECT_EQ(back, plain);
    }
}

TEST(Aes, DecryptAcceptsItsOwnDataBlockAsInput) {
    std::mt19937 rng(2);
    const Bytes key = randomBytes(rng, 16), iv = randomBytes(rng, 16), plain = randomBytes(rng, 16);
    const Bytes cipher = opensslCipher(EVP_aes_128_cbc(), key, iv.data(), plain, true);
    AesState dec{};
    aesKeyExpansion(&dec, key.data(), false);
    std::memcpy(dec.chain, iv.data(), 16);
    std::memcpy(dec.buf, cipher.data(), 16);
    // Input and output are the same buffer, so the call must keep the ciphertext block before
    // writing the plain text over it. The chain holding that ciphertext afterwards shows it was
    // kept.
    aesDecryptBlock(&dec, dec.buf);
    EXPECT_EQ(Bytes(dec.buf, dec.buf + 16), plain);
    EXPECT_EQ(Bytes(dec.chain, dec.chain + 16), cipher);
}

// ---- RC4 --------------------------------------------------------------------

std::string rc4(const std::string& key, const std::string& text) {
    Rc4State s;
    rc4Init(&s, reinterpret_cast<const unsigned char*>(key.data()), int(key.size()));
    std::string out;
    // One state carries the keystream from byte to byte, so a text must pass through a single
    // Rc4State in order.
    for (char c : text) out += char(rc4CryptByte(&s, static_cast<unsigned char>(c)));
    return out;
}

TEST(Rc4, KnownAnswers) {
    struct Case {
        std::string key, plain;
        Bytes cipher;
    };
    const Case cases[] = {
        {"Key", "Plaintext", {0xbb, 0xf3, 0x16, 0xe8, 0xd9, 0x40, 0xaf, 0x0a, 0xd3}},
        {"Wiki", "pedia", {0x10, 0x21, 0xbf, 0x04, 0x20}},
        {"Secret",
         "Attack at dawn",
         {0x45, 0xa0, 0x1f, 0x64, 0x5f, 0xc3, 0x5b, 0x38, 0x35, 0x52, 0x54, 0x4b, 0x9b, 0xf5}},
        {std::string("\x01\x02\x03\x04\x05", 5),
         std::string(16, '\0'),
         {0xb2, 0x39, 0x63, 0x05, 0xf0, 0x3d, 0xc0, 0x27, 0xcc, 0xc3, 0x52, 0x4a, 0x0a, 0x11, 0x18,
          0xa8}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.plain);
        EXPECT_EQ(rc4(c.key, c.plain), asString(c.cipher));
    }
}

TEST(Rc4, MatchesOpenSslOverKeyLengths) {
    // OpenSSL 3 keeps RC4 in its legacy provider, so the comparison is skipped when that provider
    // or the cipher cannot be loaded.
    if (!loadLegacyProvider()) GTEST_SKIP() << "OpenSSL legacy provider not available";
    EVP_CIPHER* cipher = EVP_CIPHER_fetch(nullptr, "RC4", nullptr);
    if (!cipher) GTEST_SKIP() << "RC4 not available in OpenSSL";
    std::mt19937 rng(3);
    // Key lengths run from 1 byte up to 255. opensslCipher sets each length before the key, and
    // RC4 takes no IV.
    for (size_t keyLength : {1, 5, 16, 21, 255}) {
        SCOPED_TRACE(keyLength);
        const Bytes key = randomBytes(rng, keyLength), plain = randomBytes(rng, 3000);
        const Bytes expected = opensslCipher(cipher, key, nullptr, plain, true);
        ASSERT_EQ(expected.size(), plain.size());
        EXPECT_EQ(rc4(asString(key), asString(plain)), asString(expected));
    }
    EVP_CIPHER_free(cipher);
}

// ---- MD5 and SHA-1 ----------------------------------------------------------

Bytes ourMd5(const Bytes& in, std::mt19937& rng) {
    Md5Context ctx;
    md5Init(&ctx);
    // Feed in uneven pieces so every buffer boundary case is crossed.
    size_t at = 0;
    while (at < in.size()) {
        // rng() % 150 gives pieces of 0 to 149 bytes, so both empty updates and pieces longer than
        // two blocks occur.
        const size_t n = std::min(in.size() - at, size_t(rng() % 150));
        md5Update(&ctx, in.data() + at, n);
        at += n;
    }
    Bytes out(16);
    // A 16-byte buffer is the size md5Final accepts.
    EXPECT_TRUE(md5Final(&ctx, out.data(), out.size()));
    return out;
}

Bytes ourSha1(CSHA1& sha, const Bytes& in, std::mt19937& rng) {
    size_t at = 0;
    while (at < in.size()) {
        const size_t n = std::min(in.size() - at, size_t(rng() % 150));
        sha.Update(in.data() + at, n);
        at += n;
    }
    sha.Final();
    Bytes out(20);
    // false asks for the raw 20-byte digest.
    EXPECT_TRUE(sha.GetHash(out.data(), out.size(), false));
    return out;
}

TEST(Digests, Md5AndSha1MatchOpenSslOverLengths) {
    std::mt19937 rng(4);
    CSHA1 sha;  // reused: GetHash resets it for the next text
    for (size_t n : kLengths) {
        SCOPED_TRACE(n);
        const Bytes in = randomBytes(rng, n);
        // Each call draws fresh piece sizes from rng, so MD5 and SHA-1 see different splits of the
        // same text.
        EXPECT_EQ(ourMd5(in, rng), opensslDigest("MD5", in));
        EXPECT_EQ(ourSha1(sha, in, rng), opensslDigest("SHA1", in));
        // md5Digest hashes a text that fits one block with its padding on its
        // own path; 55, 56 and 57 are either side of that.
        Bytes digest(16);
        // With an outSize of exactly 16, md5Digest writes the raw digest.
        md5Digest(in.data(), in.size(), digest.data(), digest.size());
        EXPECT_EQ(digest, opensslDigest("MD5", in));

        // One call over the whole text hashes the caller's blocks in place.
        CSHA1 once;
        once.Update(in.data(), in.size());
        once.Final();
        // A raw request into a larger buffer still succeeds; only the first 20 bytes are compared.
        Bytes out(21);
        ASSERT_TRUE(once.GetHash(out.data(), out.size(), false));
        EXPECT_EQ(Bytes(out.begin(), out.begin() + 20), opensslDigest("SHA1", in));
    }
}

TEST(Digests, Md5FinalRefusesSmallOutAndReinitialises) {
    Md5Context ctx;
    md5Init(&ctx);
    md5Update(&ctx, reinterpret_cast<const unsigned char*>("abc"), 3);
    unsigned char small[15];
    // Fifteen bytes cannot hold the digest, so the call fails. It also resets the context,
    // dropping the "abc" already fed.
    EXPECT_FALSE(md5Final(&ctx, small, sizeof small));
    unsigned char out[16];
    EXPECT_TRUE(md5Final(&ctx, out, sizeof out));  // context was re-initialised: digest of ""
    EXPECT_EQ(Bytes(out, out + 16), opensslDigest("MD5", {}));
}

TEST(Digests, Md5DigestOutputModes) {
    const Bytes in = {'q', 'u', 'i', 'l', 'l', 'o', 'n'};
    const Bytes md5 = opensslDigest("MD5", in);
    const std::string text = translate(opensslBase64(md5), digestAlphabet);
    ASSERT_EQ(text.size(), 24u);
    // A 16-byte digest spells 22 characters plus two pads, which this alphabet writes as '.'.
    EXPECT_EQ(text.substr(22), "..");

    struct Case {
        size_t outSize;
        Bytes expected;  // the first outSize bytes
    };
    Bytes textNul(text.begin(), text.end());
    textNul.push_back(0);
    // The output size chooses the form. Exactly 16 gives the raw bytes, and 25 gives the 24
    // characters and a NUL. 24 and 15 are too small for either form and come back zero-filled, and
    // 0 writes nothing. The four 0xAA guard bytes show nothing is written past outSize.
    const Case cases[] = {
        {16, md5}, {24, Bytes(24, 0)}, {25, textNul}, {15, Bytes(15, 0)}, {0, {}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.outSize);
        Bytes out(c.outSize + 4, 0xAA);
        md5Digest(in.data(), in.size(), out.data(), c.outSize);
        EXPECT_EQ(Bytes(out.begin(), out.begin() + c.outSize), c.expected);
        EXPECT_EQ(Bytes(out.begin() + c.outSize, out.end()), Bytes(4, 0xAA)) << "wrote past out";
    }
    Bytes large(40, 0xAA);
    md5Digest(in.data(), in.size(), large.data(), large.size());
    // A larger buffer still gets only the text and its NUL, in its first 25 bytes.
    EXPECT_EQ(Bytes(large.begin(), large.begin() + 25), textNul);
}

TEST(Digests, Sha1GetHashModes) {
    const Bytes in = {'a', 'b', 'c'};
    const Bytes sha = opensslDigest("SHA1", in);
    std::string hex;
    for (unsigned char b : sha) {
        char two[3];
        std::snprintf(two, sizeof two, "%02X", b);
        hex += two;
    }
    const std::string text = translate(opensslBase64(sha), digestAlphabet);
    ASSERT_EQ(text.size(), 28u);

    struct Case {
        size_t outSize;
        bool textFlag;
        std::string expected;  // including the NUL where one is written
    };
    // Raw mode writes the 20 bytes into a buffer of 20 or 21. In text mode the size picks the
    // form, as the sizes tested show. 41 or more bytes hold 40 uppercase hex digits and a NUL. 29
    // to 40 hold the 28-character digest-alphabet text and a NUL. 28 and 1 come back zero-filled.
    const Case cases[] = {
        {20, false, asString(sha)},
        {21, false, asString(sha)},
        {41, true, hex + '\0'},
        {64, true, hex + '\0'},
        {29, true, text + '\0'},
        {40, true, text + '\0'},
        {28, true, std::string(28, '\0')},
        {1, true, std::string(1, '\0')},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(testing::Message() << c.outSize << (c.textFlag ? " text" : " raw"));
        CSHA1 h;
        h.Update(in.data(), in.size());
        h.Final();
        // Prefilled with 0x55, so bytes the call leaves alone can be told apart from written NULs.
        std::string out(c.outSize, '\x55');
        EXPECT_TRUE(h.GetHash(reinterpret_cast<unsigned char*>(out.data()), c.outSize, c.textFlag));
        EXPECT_EQ(out.substr(0, c.expected.size()), c.expected);
        // Reset afterwards: the object hashes the next text from scratch.
        h.Update(in.data(), in.size());
        h.Final();
        Bytes again(20);
        ASSERT_TRUE(h.GetHash(again.data(), 20, false));
        EXPECT_EQ(again, sha);
    }
}

TEST(Digests, Sha1RawRefusalKeepsTheDigest) {
    CSHA1 h;
    h.Update(reinterpret_cast<const unsigned char*>("abc"), 3);
    h.Final();
    Bytes small(19, 0x55);
    // Unlike md5Final, a refused raw request writes nothing and keeps the finished digest. The
    // retry with 20 bytes still returns it.
    EXPECT_FALSE(h.GetHash(small.data(), small.size(), false));
    EXPECT_EQ(small, Bytes(19, 0x55));
    Bytes out(20);
    EXPECT_TRUE(h.GetHash(out.data(), out.size(), false));
    EXPECT_EQ(out, opensslDigest("SHA1", {'a', 'b', 'c'}));
}

TEST(Digests, Sha1TeeFileGetsExactlyTheHashedBytes) {
    test::TempDir dir;
    const auto path = dir / "tee.bin";
    std::mt19937 rng(5);
    const Bytes in = randomBytes(rng, 1000);
    {
        CSHA1 h(path.c_str());
        h.Update(in.data(), 10);
        h.Update(in.data() + 10, in.size() - 10);
        h.Final();
        Bytes out(20);
        ASSERT_TRUE(h.GetHash(out.data(), out.size(), false));
        EXPECT_EQ(out, opensslDigest("SHA1", in));
    }
    // The tee holds exactly the hashed bytes across both Update calls, and only its owner can read
    // and write it.
    EXPECT_EQ(test::readFile(path), asString(in));
    EXPECT_EQ(std::filesystem::status(path).permissions() & std::filesystem::perms::all,
              std::filesystem::perms::owner_read | std::filesystem::perms::owner_write);

    // A tee that cannot be created leaves the digest intact.
    CSHA1 noTee((dir / "missing" / "tee.bin").c_str());
    noTee.Update(in.data(), in.size());
    noTee.Final();
    Bytes out(20);
    ASSERT_TRUE(noTee.GetHash(out.data(), out.size(), false));
    EXPECT_EQ(out, opensslDigest("SHA1", in));
}

// ---- Base64 -----------------------------------------------------------------

TEST(Base64, StandardAlphabetMatchesOpenSsl) {
    std::mt19937 rng(6);
    for (size_t n = 0; n < 70; ++n) {
        SCOPED_TRACE(n);
        const Bytes in = randomBytes(rng, n);
        const std::string expected = opensslBase64(in);
        // Room for the text plus a third of the input and two more bytes, which exceeds the
        // minimum base64EncodeCustom demands. A null alphabet selects the standard one.
        std::string out(4 * ((n + 2) / 3) + n / 3 + 2, '\0');
        // Returns the number of characters written, with no NUL counted.
        const size_t written = base64EncodeCustom(in.data(), n, out.data(), out.size(), nullptr);
        EXPECT_EQ(out.substr(0, written), expected);
        EXPECT_EQ(EncodeBase64(asString(in)), expected);
        EXPECT_EQ(EncodeBase64(asString(in), standardBase64Alphabet), expected);
        EXPECT_EQ(DecodeBase64(expected), asString(in));
    }
    const Bytes big = randomBytes(rng, 100000);
    EXPECT_EQ(EncodeBase64(asString(big)), opensslBase64(big));
    EXPECT_EQ(DecodeBase64(opensslBase64(big)), asString(big));
}

TEST(Base64, CustomAlphabetsRoundTrip) {
    std::string reversed(standardBase64Alphabet, 64);
    std::reverse(reversed.begin(), reversed.end());
    reversed += '*';
    std::mt19937 rng(7);
    // The reversed alphabet uses '*' as its pad, so both the digits and the pad character come
    // from the alphabet given.
    for (const char* alphabet : {static_cast<const char*>(digestAlphabet), reversed.c_str()}) {
        for (size_t n : {1, 2, 3, 20, 99, 100, 1000}) {
            SCOPED_TRACE(testing::Message() << alphabet << " " << n);
            const Bytes in = randomBytes(rng, n);
            const std::string encoded = EncodeBase64(asString(in), alphabet);
            EXPECT_EQ(encoded, translate(opensslBase64(in), alphabet));
            EXPECT_EQ(DecodeBase64(encoded, alphabet), asString(in));
        }
    }
}

TEST(Base64, EncodeBufferMustHoldEveryCharacter) {
    const unsigned char in[10] = {1, 2, 3, 4, 5, 6, 7, 8, 9, 10};
    for (size_t n = 1; n <= 10; ++n) {
        SCOPED_TRACE(n);
        const size_t chars = 4 * ((n + 2) / 3);
        // The buffer must hold the text and also at least n + n / 3 + 1 bytes. For n = 9 the text
        // is 12 characters but 13 bytes are required; for n = 1 the four characters decide.
        const size_t needed = std::max(chars, n + n / 3 + 1);
        std::string out(needed + 4, '#');
        // One byte short: the call returns 0 and writes nothing.
        EXPECT_EQ(base64EncodeCustom(in, n, out.data(), needed - 1, nullptr), 0u);
        EXPECT_EQ(out, std::string(needed + 4, '#')) << "refused call wrote";
        EXPECT_EQ(base64EncodeCustom(in, n, out.data(), needed, nullptr), chars);
        // On success exactly the text is written, with no terminating NUL.
        EXPECT_EQ(out.substr(chars), std::string(needed + 4 - chars, '#')) << "wrote past text";
    }
}

TEST(Base64, DecodeBufferMustHoldEveryByte) {
    struct Case {
        std::string text;
        size_t needed;
        std::string bytes;
    };
    // The needed size follows the characters, not the pad. "YWI=" yields two bytes yet needs room
    // for three, and a lone "Y" needs and yields one byte.
    const Case cases[] = {
        {"YWJj", 3, "abc"},      {"YWI=", 3, "ab"},
        {"YWJjZA", 4, "abcd"},    // a last group of two characters gives one byte
        {"YWJjZGU", 5, "abcde"},  // of three characters, two
        {"Y", 1, "`"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.text);
        unsigned char out[16];
        std::memset(out, '#', sizeof out);
        EXPECT_EQ(base64DecodeCustom(c.text.data(), c.text.size(), out, c.needed - 1, nullptr), 0u);
        // A refused call leaves the buffer untouched.
        EXPECT_EQ(out[0], '#');
        const size_t n = base64DecodeCustom(c.text.data(), c.text.size(), out, c.needed, nullptr);
        EXPECT_EQ(std::string(reinterpret_cast<char*>(out), n), c.bytes);
    }
}

TEST(Base64, CharactersOutsideTheAlphabetReadAsPad) {
    struct Case {
        std::string text, bytes;
    };
    const Case cases[] = {
        // A line break cuts the groups it falls in: the data does not come back.
        {"YW\r\nJjZGVm", "a&6FV"},
        {"YWJj\nZGVm", std::string("abc\x01\x91\x95\x98", 7)},
        {"YWJjZGVm", "abcdef"},
        {"YQ==", "a"},
        {"YQ", "a"},
        {"YWJ*", "ab"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.text);
        EXPECT_EQ(DecodeBase64(c.text), c.bytes);
    }
}

TEST(Base64, StreamChunksGiveTheOneShotText) {
    std::mt19937 rng(8);
    const Bytes in = randomBytes(rng, 100);
    std::istringstream source(asString(in));
    std::stringstream destination;
    // 100 bytes make 34 groups, so 136 characters are written, which is the count returned.
    EXPECT_EQ(EncodeBase64Stream(source, destination), 136u);
    const std::string text = destination.str();
    EXPECT_EQ(text, opensslBase64(in));
    // The first 99 bytes fill 33 whole groups, or 132 characters, so the tail equals the last byte
    // encoded alone. Translating with the standard alphabet leaves the text unchanged.
    EXPECT_EQ(text.substr(132), translate(opensslBase64({in[99]}), standardBase64Alphabet));

    std::istringstream encoded(text);
    std::stringstream decoded;
    // Decoding returns the byte count, 100.
    EXPECT_EQ(DecodeBase64Stream(encoded, decoded), 100u);
    EXPECT_EQ(decoded.str(), asString(in));
}

TEST(Base64, StreamsRewindAndDoNotTruncate) {
    std::istringstream source("abc");
    source.ignore(2);  // a used source is read again from its start
    std::stringstream destination;
    destination << std::string(10, 'x');
    // "YWJj" overwrites the first four x's and the other six remain. The count returned is 10, the
    // destination's full length, not the 4 characters encoded.
    EXPECT_EQ(EncodeBase64Stream(source, destination), 10u);
    EXPECT_EQ(destination.str(), "YWJjxxxxxx");
}

TEST(Base64, EmptyTexts) {
    EXPECT_EQ(EncodeBase64(""), "");
    EXPECT_EQ(DecodeBase64(""), "");
    // A lone NUL byte is encoded as data, so the text is taken by its length rather than up to a
    // terminator.
    EXPECT_EQ(EncodeBase64(std::string("\0", 1)), "AA==");
    EXPECT_EQ(DecodeBase64("AA=="), std::string("\0", 1));
}

}  // namespace
}  // namespace quillon
