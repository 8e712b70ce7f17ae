// `quillon digest` and `quillon base64` against the openssl and base64
// command-line programs.

#include <gtest/gtest.h>

#include <random>
#include <string>

#include "support/TestSupport.h"

namespace quillon {
namespace {

using test::runCommand;
using test::toolPath;

// Seeding the generator makes each run write the same bytes, so a failure can be reproduced. Each
// character is the low byte of one draw, so NUL and every other byte value can occur.
std::string randomText(size_t n, unsigned seed) {
    std::mt19937 rng(seed);
    std::string s(n, '\0');
    for (auto& c : s) c = char(rng());
    return s;
}

// The standard Base64 text spelled in the digest alphabet.
std::string toDigestAlphabet(std::string text) {
    // Only the three characters that differ from the standard alphabet are changed, and everything
    // else is kept. For example, "ab+/==" becomes "ab-_..".
    for (auto& c : text) {
        if (c == '+')
            c = '-';
        else if (c == '/')
            c = '_';
        else if (c == '=')
            c = '.';
    }
    return text;
}

// Strips any number of trailing '\n' and '\r' characters, so both a Unix and a Windows line ending
// leave only the text.
std::string trimLine(std::string s) {
    while (!s.empty() && (s.back() == '\n' || s.back() == '\r')) s.pop_back();
    return s;
}

TEST(DigestTool, MatchesOpenSsl) {
    test::TempDir dir;
    unsigned seed = 1;
    // MD5 and SHA-1 work on 64-byte blocks, and their padding needs at least 9 bytes. So 55 bytes
    // still fit one padded block, 56 need two, and 63, 64 and 65 straddle the next block boundary.
    for (size_t n : {0, 1, 55, 56, 63, 64, 65, 1000, 100000}) {
        for (const char* algorithm : {"md5", "sha1"}) {
            SCOPED_TRACE(testing::Message() << algorithm << " " << n);
            // The name depends only on n, so the sha1 round overwrites the md5 round's file with
            // new bytes from the next seed.
            const auto path = (dir / ("in" + std::to_string(n))).string();
            test::writeFile(path, randomText(n, seed++));

            // The -r form prints the hex digest before a space and the path, so the text up to the
            // first space is the hex.
            const auto hex =
                runCommand({"openssl", "dgst", std::string("-") + algorithm, "-r", path});
            ASSERT_EQ(hex.exitCode, 0) << hex.err;
            const auto raw =
                runCommand({"openssl", "dgst", std::string("-") + algorithm, "-binary", path});
            ASSERT_EQ(raw.exitCode, 0) << raw.err;
            const auto b64 = runCommand({"base64", "-w0"}, raw.out);
            ASSERT_EQ(b64.exitCode, 0) << b64.err;
            // The expected line is "algorithm hex base64" plus a newline, with the Base64 of the
            // raw digest spelled in the digest alphabet.
            const std::string expected = std::string(algorithm) + " " +
                                         hex.out.substr(0, hex.out.find(' ')) + " " +
                                         toDigestAlphabet(b64.out) + "\n";

            const auto ours = runCommand({toolPath(), "digest", algorithm, path});
            EXPECT_EQ(ours.exitCode, 0) << ours.err;
            EXPECT_EQ(ours.out, expected);

            // A path of "-" reads standard input, and the output must match the file run byte for
            // byte.
            const auto fromStdin =
                runCommand({toolPath(), "digest", algorithm, "-"}, test::readFile(path));
            EXPECT_EQ(fromStdin.out, ours.out);
        }
    }
}

TEST(DigestTool, RejectsBadArguments) {
    test::TempDir dir;
    // An unreadable file exits with 1 and writes no partial line. Argument errors, an unknown
    // algorithm or a missing path exit with 2, so the two kinds of failure stay apart.
    const auto missing = runCommand({toolPath(), "digest", "md5", (dir / "missing").string()});
    EXPECT_EQ(missing.exitCode, 1);
    EXPECT_TRUE(missing.out.empty());
    EXPECT_EQ(runCommand({toolPath(), "digest", "sha256", "-"}).exitCode, 2);
    EXPECT_EQ(runCommand({toolPath(), "digest", "md5"}).exitCode, 2);
}

TEST(Base64Tool, MatchesBase64AndRoundTrips) {
    test::TempDir dir;
    unsigned seed = 100;
    // Lengths 0 to 3 and 99 to 101 cover every remainder modulo 3. One spare byte gives two '='
    // signs, two spare bytes give one, and none gives no padding.
    for (size_t n : {0, 1, 2, 3, 99, 100, 101, 5000}) {
        SCOPED_TRACE(n);
        const auto path = (dir / "data").string();
        const std::string data = randomText(n, seed++);
        test::writeFile(path, data);
        const auto expected = runCommand({"base64", "-w0", path});
        ASSERT_EQ(expected.exitCode, 0) << expected.err;

        const auto encoded = runCommand({toolPath(), "base64", "encode", path});
        EXPECT_EQ(encoded.exitCode, 0) << encoded.err;
        EXPECT_EQ(encoded.out, expected.out);
        const auto fromStdin = runCommand({toolPath(), "base64", "encode"}, data);
        EXPECT_EQ(fromStdin.out, expected.out);

        const auto decoded = runCommand({toolPath(), "base64", "decode"}, expected.out);
        EXPECT_EQ(decoded.exitCode, 0) << decoded.err;
        EXPECT_EQ(decoded.out, data);

        // The option is accepted both after "encode" and before "decode", so its place on the line
        // must not matter.
        const auto digest =
            runCommand({toolPath(), "base64", "encode", "--alphabet", "digest", path});
        EXPECT_EQ(digest.out, toDigestAlphabet(expected.out));
        const auto back =
            runCommand({toolPath(), "base64", "--alphabet", "digest", "decode"}, digest.out);
        EXPECT_EQ(back.out, data);
    }
}

TEST(Base64Tool, DecodesTextEndingInALineBreak) {
    const std::string data = randomText(40, 7);  // 56 characters: one line of base64(1)
    const auto encoded = runCommand({"base64"}, data);
    ASSERT_EQ(encoded.exitCode, 0);
    // The reference output ends in a newline and has no other one, so decoding must drop a final
    // line break.
    ASSERT_EQ(encoded.out.back(), '\n');
    EXPECT_EQ(trimLine(encoded.out).find('\n'), std::string::npos);
    EXPECT_EQ(runCommand({toolPath(), "base64", "decode"}, encoded.out).out, data);
}

TEST(Base64Tool, RejectsBadArguments) {
    // A missing subcommand, an unknown alphabet and an unknown option all exit with 2. Only the
    // unreadable file exits with 1.
    EXPECT_EQ(runCommand({toolPath(), "base64"}).exitCode, 2);
    EXPECT_EQ(runCommand({toolPath(), "base64", "encode", "--alphabet", "other"}).exitCode, 2);
    EXPECT_EQ(runCommand({toolPath(), "base64", "encode", "--bogus"}).exitCode, 2);
    EXPECT_EQ(runCommand({toolPath(), "base64", "encode", "/nonexistent/file"}).exitCode, 1);
}

}  // namespace
}  // namespace quillon
