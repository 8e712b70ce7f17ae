// The kit's SHA-256 against OpenSSL's, with the processor's SHA instructions
// and with the plain rounds, over every length around the block edges and
// pieces of every size; and zlib bytes digested as what they inflate to.

#include <gtest/gtest.h>
#include <openssl/evp.h>
#include <zlib.h>

#include <string>
#include <vector>

#include "platform/sealkit/Sha256Digest.h"

namespace quillon {
namespace {

std::string opensslHex(const std::string& bytes) {
    unsigned char out[EVP_MAX_MD_SIZE];
    unsigned int n = 0;
    EXPECT_EQ(EVP_Digest(bytes.data(), bytes.size(), out, &n, EVP_sha256(), nullptr), 1);
    static constexpr char kHex[] = "0123456789abcdef";
    std::string hex;
    for (unsigned int i = 0; i < n; ++i) {
        hex.push_back(kHex[out[i] >> 4]);
        hex.push_back(kHex[out[i] & 15]);
    }
    return hex;
}

// Bytes that differ from block to block, so a block hashed twice or skipped
// shows.
std::string bytesOf(size_t n) {
    std::string s(n, '\0');
    uint32_t x = 2463534242u;
    for (char& c : s) {
        x ^= x << 13;
        x ^= x >> 17;
        x ^= x << 5;
        c = static_cast<char>(x);
    }
    return s;
}

std::string deflated(const std::string& plain) {
    uLongf size = compressBound(static_cast<uLong>(plain.size()));
    std::string out(size, '\0');
    EXPECT_EQ(
        compress(reinterpret_cast<Bytef*>(out.data()), &size,
                 reinterpret_cast<const Bytef*>(plain.data()), static_cast<uLong>(plain.size())),
        Z_OK);
    out.resize(size);
    return out;
}

class Sha256DigestTest : public ::testing::TestWithParam<bool> {
  protected:
    void SetUp() override { Sha256Digest::useShaInstructions(GetParam()); }
    void TearDown() override { Sha256Digest::useShaInstructions(true); }
};

TEST_P(Sha256DigestTest, AgreesWithOpenSslAtEveryLengthAndPieceSize) {
    // Lengths around one, two and several blocks, where the padding moves
    // into a block of its own; pieces that cross block edges every way.
    std::vector<size_t> lengths;
    for (size_t n = 0; n <= 200; ++n) lengths.push_back(n);
    for (size_t n : {447u, 448u, 511u, 512u, 513u, 4096u, 100'003u}) lengths.push_back(n);
    for (size_t n : lengths) {
        const std::string bytes = bytesOf(n);
        const std::string expected = opensslHex(bytes);
        for (size_t piece : {size_t{1}, size_t{3}, size_t{55}, size_t{64}, size_t{65}, n + 1}) {
            SCOPED_TRACE("length " + std::to_string(n) + ", pieces of " + std::to_string(piece));
            Sha256Digest d;
            for (size_t at = 0; at < n; at += piece)
                ASSERT_TRUE(d.update(std::string_view(bytes).substr(at, piece)));
            EXPECT_EQ(d.finishHex(), expected);
        }
    }
}

TEST_P(Sha256DigestTest, KnownAnswers) {
    struct Case {
        std::string input;
        const char* hex;
    };
    const Case cases[] = {
        {"", "e3b0c44298fc1c149afbf4c8996fb92427ae41e4649b934ca495991b7852b855"},
        {"abc", "ba7816bf8f01cfea414140de5dae2223b00361a396177a9cb410ff61f20015ad"},
        {"abcdbcdecdefdefgefghfghighijhijkijkljklmklmnlmnomnopnopq",
         "248d6a61d20638b8e5c026930c3e6039a33ce45964ff2167f6ecedd419db06c1"},
        {std::string(1'000'000, 'a'),
         "cdc76e5c9914fb9281a1c7e284d73e67f1809a48a497200e046d39ccc7112cd0"},
    };
    for (const Case& c : cases) {
        Sha256Digest d;
        d.update(c.input);
        EXPECT_EQ(d.finishHex(), c.hex) << c.input.size() << " bytes";
    }
}

TEST_P(Sha256DigestTest, InflatedBytesDigestAsWhatTheyInflateTo) {
    // One after another on the same thread, so the inflater kept between
    // streams starts each one afresh; a broken stream in between spoils
    // only its own digest.
    const std::string big = bytesOf(70'000) + std::string(50'000, 'x');
    for (const std::string& plain : {std::string("short"), big, std::string()}) {
        Sha256Digest d;
        size_t budget = plain.size() + 10;
        ASSERT_TRUE(d.update("decoded"));
        ASSERT_TRUE(d.updateInflated(deflated(plain), &budget));
        EXPECT_EQ(budget, 10u);
        EXPECT_EQ(d.finishHex(), opensslHex("decoded" + plain));

        Sha256Digest broken;
        size_t ample = 1 << 20;
        std::string cut = deflated(plain);
        cut.resize(cut.size() / 2);
        EXPECT_FALSE(broken.updateInflated(cut, &ample));
        EXPECT_EQ(broken.finishHex(), "");
    }
    // More than the budget allows fails, as do bytes that are no zlib data.
    Sha256Digest over;
    size_t tight = big.size() - 1;
    EXPECT_FALSE(over.updateInflated(deflated(big), &tight));
    EXPECT_EQ(over.finishHex(), "");
    Sha256Digest garbage;
    size_t ample = 1 << 20;
    EXPECT_FALSE(garbage.updateInflated("not zlib data at all", &ample));
    EXPECT_FALSE(garbage.update("more"));
    EXPECT_EQ(garbage.finishHex(), "");
}

TEST_P(Sha256DigestTest, FinishingEndsTheDigest) {
    Sha256Digest d;
    d.update("abc");
    EXPECT_EQ(d.finishHex(), "ba7816bf8f01cfea414140de5dae2223b00361a396177a9cb410ff61f20015ad");
    EXPECT_FALSE(d.update("more"));
    EXPECT_EQ(d.finishHex(), "");
}

INSTANTIATE_TEST_SUITE_P(Rounds, Sha256DigestTest, ::testing::Values(true, false),
                         [](const ::testing::TestParamInfo<bool>& info) {
                             return info.param ? "ShaInstructions" : "PlainRounds";
                         });

}  // namespace
}  // namespace quillon
