// DES over text: padding, framing, slots, and the block cipher checked against
// OpenSSL's standard DES through the one known difference (no exchange of the
// halves after the last round).

#include <gtest/gtest.h>
#include <openssl/evp.h>
#include <openssl/provider.h>

#include <cctype>
#include <cstdint>
#include <memory>
#include <random>
#include <string>

#include "core/crypto/DES.h"
#include "support/OpenSslLegacy.h"

namespace quillon {
namespace {

// Key text for most tests; it is longer than eight characters, so by
// OnlyTheFirstEightKeyCharactersCount only its first eight take part in the cipher.
constexpr const char* kKey = "k3y-text-of-18-chr";

// Encrypts with one DES object and decrypts with a second one keyed the same way. The result
// therefore depends only on the key in slot 0, not on any state left behind in the encrypting
// object.
std::string roundTrip(const std::string& text, const char* key = kKey) {
    DES enc;
    enc.SetKey(key, 0);
    enc.EncryptText(text.c_str(), 0);
    DES dec;
    dec.SetKey(key, 0);
    dec.DecryptText(enc.GetCipherText(), 0);
    return dec.GetPlainText();
}

// True for the empty string too, because find_first_not_of then finds nothing; upper-case digits
// make it false.
bool isLowerHex(const std::string& s) {
    return s.find_first_not_of("0123456789abcdef") == std::string::npos;
}

TEST(DESText, RoundTripsTextsOfEveryPaddingLength) {
    std::string text;
    // Lengths 1 to 40 hit every remainder modulo 8 five times, so each possible amount of padding
    // is exercised.
    for (int n = 1; n <= 40; ++n) {
        // The text grows by one letter per pass; 'A' + n % 26 only varies the letters.
        text += char('A' + n % 26);
        SCOPED_TRACE(text);
        DES des;
        des.SetKey(kKey, 0);
        des.EncryptText(text.c_str(), 0);
        const std::string cipher = des.GetCipherText();
        // Each started block of eight characters becomes sixteen hex digits: n = 9 gives (9 + 7) /
        // 8 = 2 blocks, so 32 digits.
        EXPECT_EQ(cipher.size(), size_t((n + 7) / 8 * 16));
        EXPECT_TRUE(isLowerHex(cipher));
        EXPECT_EQ(roundTrip(text), text);
    }
}

TEST(DESText, PadsWithDollarSigns) {
    DES des;
    des.SetKey(kKey, 0);
    des.EncryptText("12345678", 0);
    const std::string eight = des.GetCipherText();
    EXPECT_EQ(eight.size(), 16u);
    // A text of exactly eight characters gets no padding block; its cipher text is that one
    // block's encryption.
    EXPECT_EQ(eight, des.EncryptBlock(reinterpret_cast<const unsigned char*>("12345678"), 0));

    // Nine characters: the first block matches the eight-character result because blocks are
    // enciphered independently, and the second block is the '9' followed by seven '$'.
    des.EncryptText("123456789", 0);
    const std::string nine = des.GetCipherText();
    ASSERT_EQ(nine.size(), 32u);
    EXPECT_EQ(nine.substr(0, 16), eight);
    EXPECT_EQ(nine.substr(16),
              des.EncryptBlock(reinterpret_cast<const unsigned char*>("9$$$$$$$"), 0));

    // An empty text gives an empty cipher text, not a block made of padding alone.
    des.EncryptText("", 0);
    EXPECT_STREQ(des.GetCipherText(), "");
}

TEST(DESText, TrailingDollarsOfTheTextAreLostUpToSeven) {
    struct Case {
        std::string text, back;
    };
    // Decryption strips at most seven trailing '$' from the result. Take "abc$$$$$$$$": its 11
    // characters are padded with five '$' to 16. That leaves 13 trailing '$', and removing seven
    // leaves six. "$" is padded to eight '$', and one survives.
    const Case cases[] = {
        {"ab$", "ab"},
        {"abcdefg$", "abcdefg"},
        {"abcdefgh$$$$$$$$", "abcdefgh$"},  // no padding; seven of eight removed
        {"abc$$$$$$$$", "abc$$$$$$"},       // five of padding and two of the text
        {"$", "$"},                         // eight with the padding: one stays
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.text);
        EXPECT_EQ(roundTrip(c.text), c.back);
    }
}

TEST(DESText, MalformedCipherTextGivesTheMessage) {
    DES des;
    des.SetKey(kKey, 0);
    des.EncryptText("secret", 0);
    const std::string good = des.GetCipherText();
    std::string upper = good;
    // Upper-casing turns the letters a to f into A to F, which DecryptBlock refuses.
    for (auto& c : upper) c = char(std::toupper(static_cast<unsigned char>(c)));
    std::string nonHex = good;
    nonHex[3] = 'g';
    // The cases are: empty, lengths that are not multiples of 16 (15, 17 and 31), a 'g' in place
    // of a hex digit, upper-case digits, and 512 blocks.
    const std::string cases[] = {
        "",
        good.substr(0, 15),
        good + "0",
        good + good.substr(0, 15),
        nonHex,
        upper == good ? std::string("zz") : upper,
        std::string(16 * 512, '0'),  // more blocks than the plain-text buffer holds
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.size());
        DES d;
        d.SetKey(kKey, 0);
        d.DecryptText(c.c_str(), 0);
        // Every malformed input yields this same fixed message instead of a partial plain text.
        EXPECT_STREQ(d.GetPlainText(), "Please enter your correct cipertext!");
    }
}

TEST(DESText, LongestTextFitsAndLongerIsRefused) {
    const std::string longest(DES::maxTextLength, 'p');
    auto des = std::make_unique<DES>();
    des->SetKey(kKey, 0);
    des->EncryptText(longest.c_str(), 0);
    const std::string cipher = des->GetCipherText();
    // 8176 hex digits are 511 blocks of sixteen.
    EXPECT_EQ(cipher.size(), 8176u);
    des->DecryptText(cipher.c_str(), 0);
    EXPECT_EQ(std::string(des->GetPlainText()), longest);

    // One character beyond the limit is refused whole and leaves the cipher text empty rather than
    // cut short.
    des->EncryptText((longest + "p").c_str(), 0);
    EXPECT_STREQ(des->GetCipherText(), "");
}

TEST(DESText, SlotsHoldTheirOwnKeys) {
    DES des;
    des.SetKey(kKey, 0);
    des.SetKey(kKey, 1);
    des.EncryptText("PIN 123456", 0);
    const std::string cipher = des.GetCipherText();
    // Each slot number holds its own key, so decrypting in slot 1 works here only because slot 1
    // was given the same key.
    des.DecryptText(cipher.c_str(), 1);
    EXPECT_STREQ(des.GetPlainText(), "PIN 123456");

    // Rekeying slot 1 leaves slot 0's key in place, as the last decryption shows.
    des.SetKey("another key", 1);
    des.DecryptText(cipher.c_str(), 1);
    EXPECT_STRNE(des.GetPlainText(), "PIN 123456");
    des.DecryptText(cipher.c_str(), 0);
    EXPECT_STREQ(des.GetPlainText(), "PIN 123456");
}

TEST(DESText, OnlyTheFirstEightKeyCharactersCount) {
    DES a, b;
    a.SetKey("abcdefgh", 0);
    b.SetKey("abcdefghIGNORED", 0);
    a.EncryptText("text", 0);
    b.EncryptText("text", 0);
    EXPECT_STREQ(a.GetCipherText(), b.GetCipherText());
}

// ---- the block cipher against standard DES ----------------------------------

constexpr int kIP[64] = {58, 50, 42, 34, 26, 18, 10, 2, 60, 52, 44, 36, 28, 20, 12, 4,
                         62, 54, 46, 38, 30, 22, 14, 6, 64, 56, 48, 40, 32, 24, 16, 8,
                         57, 49, 41, 33, 25, 17, 9,  1, 59, 51, 43, 35, 27, 19, 11, 3,
                         61, 53, 45, 37, 29, 21, 13, 5, 63, 55, 47, 39, 31, 23, 15, 7};

uint64_t initialPermutation(uint64_t x) {
    uint64_t out = 0;
    // Builds the output from the most significant bit down. Output bit i takes input bit kIP[i],
    // where bit 1 is the most significant. For kIP[0] = 58 the top output bit is (x >> 6) & 1.
    for (int i = 0; i < 64; ++i) out = (out << 1) | ((x >> (64 - kIP[i])) & 1);
    return out;
}

uint64_t finalPermutation(uint64_t x) {
    // The inverse of the initial permutation.
    uint64_t out = 0;
    for (int i = 0; i < 64; ++i)
        if ((x >> (63 - i)) & 1) out |= uint64_t(1) << (64 - kIP[i]);
    return out;
}

// Standard DES writes FP(R16 L16) where ours writes FP(L16 R16); the same map
// turns either into the other.
uint64_t exchangeHalves(uint64_t block) {
    // IP undoes our final permutation and exposes L16 R16. Rotating the 64 bits by 32 exchanges
    // the halves, and FP then rebuilds the block in the standard order. The map is its own
    // inverse.
    const uint64_t x = initialPermutation(block);
    return finalPermutation((x << 32) | (x >> 32));
}

using test::loadLegacyProvider;

uint64_t fromHex(const std::string& hex) {
    // Reads one block's sixteen hex digits as a big-endian 64-bit value; std::stoull throws on
    // text that is not hex.
    return std::stoull(hex, nullptr, 16);
}

uint64_t fromBytes(const unsigned char* p) {
    uint64_t v = 0;
    // The first byte becomes the most significant, matching the digit order of the hex text, so
    // the two forms compare directly.
    for (int i = 0; i < 8; ++i) v = (v << 8) | p[i];
    return v;
}

TEST(DESBlock, PermutationHelpersAreInverse) {
    // A fixed seed keeps the 100 random blocks the same on every run.
    std::mt19937_64 rng(9);
    for (int i = 0; i < 100; ++i) {
        const uint64_t x = rng();
        EXPECT_EQ(finalPermutation(initialPermutation(x)), x);
    }
}

TEST(DESBlock, EqualsStandardDesWithTheHalvesExchanged) {
    // Under OpenSSL 3, single DES lives in the legacy provider, so the test is skipped where that
    // provider cannot be loaded.
    if (!loadLegacyProvider()) GTEST_SKIP() << "OpenSSL legacy provider not available";
    EVP_CIPHER* cipher = EVP_CIPHER_fetch(nullptr, "DES-ECB", nullptr);
    if (!cipher) GTEST_SKIP() << "single DES not available in OpenSSL";

    std::mt19937 rng(10);
    for (int trial = 0; trial < 64; ++trial) {
        SCOPED_TRACE(trial);
        // key holds nine bytes, all zero to start: the ninth byte keeps the key NUL-terminated for
        // SetKey, which takes a C string.
        unsigned char key[9] = {}, plain[8];
        // Shorter key texts stand for the key padded with zero bytes.
        const int keyLength = trial < 8 ? trial : 8;
        // Key bytes run from 1 to 255, so no NUL ends the key text before keyLength.
        for (int i = 0; i < keyLength; ++i) key[i] = uint8_t(1 + rng() % 255);
        for (auto& b : plain) b = uint8_t(rng());

        unsigned char standard[16];
        int n1 = 0, n2 = 0;
        EVP_CIPHER_CTX* ctx = EVP_CIPHER_CTX_new();
        ASSERT_EQ(EVP_EncryptInit_ex(ctx, cipher, nullptr, key, nullptr), 1);
        // With padding off, eight input bytes give exactly eight output bytes and Final adds
        // nothing, as the sum below checks.
        EVP_CIPHER_CTX_set_padding(ctx, 0);
        ASSERT_EQ(EVP_EncryptUpdate(ctx, standard, &n1, plain, 8), 1);
        ASSERT_EQ(EVP_EncryptFinal_ex(ctx, standard + n1, &n2), 1);
        EVP_CIPHER_CTX_free(ctx);
        ASSERT_EQ(n1 + n2, 8);

        DES des;
        des.SetKey(reinterpret_cast<const char*>(key), 0);
        const std::string ours = des.EncryptBlock(plain, 0);
        ASSERT_EQ(ours.size(), 16u);
        EXPECT_TRUE(isLowerHex(ours));
        EXPECT_EQ(exchangeHalves(fromHex(ours)), fromBytes(standard));

        // DecryptBlock returns the eight plain bytes, or nullptr for bad digits; here it must
        // reproduce the input block.
        const unsigned char* back = des.DecryptBlock(ours.c_str(), 0);
        ASSERT_NE(back, nullptr);
        EXPECT_EQ(fromBytes(back), fromBytes(plain));
    }
    EVP_CIPHER_free(cipher);
}

TEST(DESBlock, DecryptBlockRejectsNonHexDigits) {
    DES des;
    des.SetKey(kKey, 0);
    // Upper-case digits are refused.
    EXPECT_EQ(des.DecryptBlock("0123456789ABCDEF", 0), nullptr);
    // A blank in place of the last digit is refused.
    EXPECT_EQ(des.DecryptBlock("0123456789abcde ", 0), nullptr);
    EXPECT_NE(des.DecryptBlock("0123456789abcdef", 0), nullptr);
}

}  // namespace
}  // namespace quillon
