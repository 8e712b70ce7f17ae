// `quillon seal series`, `seal sign` and `seal move` on a document of three
// pages, read back with `quillon annots` and checked by qpdf.

#include <gtest/gtest.h>

#include <cstdio>
#include <filesystem>
#include <string>
#include <vector>

#include "support/TestPdf.h"
#include "support/TestSupport.h"
#include "platform/sealkit/KeyFixture.h"

namespace quillon::test {
namespace {

// Each test gets its own temporary folder holding a flat three-page document of 300-point pages, a
// seal picture and a key made from it. Every command below opens that key with PIN 123456 and uses
// its seal item 0, named Official.
class SealSignToolTest : public ::testing::Test {
  protected:
    SealSignToolTest() {
        writeFile(dir_ / "doc.pdf", flatPdf({300, 300, 300}));
        const std::string png = sealPng();
        writeFile(dir_ / "seal.png", png);
        // The key holds one seal whose picture is seal.png, so the "--item 0" and "Official" used
        // by the tests name this seal.
        EXPECT_EQ(makeToolKey(key(), "123456", "Acme", "Li Lei",
                              {{"Official", (dir_ / "seal.png").string()}}),
                  "");
    }
    // A 60 x 40 red PNG, made by the tool's own picture command's reader's
    // counterpart: Python's zlib.
    static std::string sealPng() {
        // Each row is a zero filter byte followed by w RGB triples. The lambda c frames a chunk as
        // a big-endian length, the type, the data and a CRC-32 over type and data. Chunks follow
        // the PNG signature in IHDR, IDAT, IEND order.
        auto r = runCommand(
            {"python3", "-c",
             "import sys,zlib,struct\n"
             "w,h=60,40\n"
             "raw=b''.join(b'\\x00'+b'\\xc8\\x10\\x10'*w for _ in range(h))\n"
             "c=lambda t,d: struct.pack('>I',len(d))+t+d+struct.pack('>I',zlib.crc32(t+d))\n"
             "sys.stdout.buffer.write(b'\\x89PNG\\r\\n\\x1a\\n'+c(b'IHDR',struct.pack('>IIBBBBB',"
             "w,h,8,2,0,0,0))+c(b'IDAT',zlib.compress(raw))+c(b'IEND',b''))\n"});
        // This is an EXPECT rather than an ASSERT, so a failed script still returns its output and
        // the constructor goes on to build the key from it.
        EXPECT_EQ(r.exitCode, 0) << r.err;
        return r.out;
    }
    std::string key() const { return (dir_ / "key").string(); }
    std::string file(const char* name) const { return (dir_ / name).string(); }
    // The arguments are taken by value so the tool path can be put in front without touching the
    // caller's list.
    CommandResult run(std::vector<std::string> args) {
        args.insert(args.begin(), toolPath());
        return runCommand(args);
    }
    // The seal annotations `quillon annots` lists, one line each.
    std::vector<std::string> seals(const char* name) {
        std::vector<std::string> out;
        const auto r = run({"annots", file(name)});
        EXPECT_EQ(r.exitCode, 0) << r.err;
        size_t start = 0;
        // This splits the listing on newlines and keeps only the seal annotation lines, in the
        // order annots prints them. A last line with no trailing newline is not looked at.
        for (size_t end; (end = r.out.find('\n', start)) != std::string::npos; start = end + 1) {
            const std::string line = r.out.substr(start, end - start);
            if (line.find("Tarnwell:AddSeal") != std::string::npos) out.push_back(line);
        }
        return out;
    }

    TempDir dir_;
};

// The series puts one seal on each of pages 1 to 3, numbered 0 to 2 in page order. Seal 1 is then
// signed, and seal 2 is moved.
TEST_F(SealSignToolTest, SeriesSignAndMove) {
    auto series = run({"seal", "series", file("doc.pdf"), file("series.pdf"), "--key", key(),
                       "--pin", "123456", "--item", "0", "--pages", "1-3", "--at", "100", "150"});
    ASSERT_EQ(series.exitCode, 0) << series.err;
    EXPECT_NE(series.out.find("placed: 3 seals\n"), std::string::npos) << series.out;
    const std::vector<std::string> placed = seals("series.pdf");
    ASSERT_EQ(placed.size(), 3u);
    for (int p = 0; p < 3; ++p)
        EXPECT_EQ(placed[p].rfind("page " + std::to_string(p + 1) + ": Tarnwell:AddSeal [", 0), 0u)
            << placed[p];

    auto sign = run({"seal", "sign", file("series.pdf"), file("signed.pdf"), "--key", key(),
                     "--pin", "123456", "--index", "1"});
    ASSERT_EQ(sign.exitCode, 0) << sign.err;
    EXPECT_NE(sign.out.find("signed: #1 Official\n"), std::string::npos) << sign.out;
    EXPECT_EQ(runCommand({"qpdf", "--check", file("signed.pdf")}).exitCode, 0);
    // Signed twice: refused, nothing written.
    auto again = run({"seal", "sign", file("signed.pdf"), file("twice.pdf"), "--key", key(),
                      "--pin", "123456", "--index", "1"});
    // A second signature of the same seal fails with exit code 3, and the error carries the code
    // "(28)".
    EXPECT_EQ(again.exitCode, 3);
    EXPECT_NE(again.err.find("(28)"), std::string::npos) << again.err;
    EXPECT_FALSE(std::filesystem::exists(dir_ / "twice.pdf"));

    // Moved to the middle of its page, the same size.
    auto move = run({"seal", "move", file("signed.pdf"), file("moved.pdf"), "--key", key(), "--pin",
                     "123456", "--index", "2", "--percent", "50", "50"});
    ASSERT_EQ(move.exitCode, 0) << move.err;
    const std::vector<std::string> moved = seals("moved.pdf");
    ASSERT_EQ(moved.size(), 3u);
    EXPECT_EQ(moved[0], placed[0]);
    // The four numbers are the seal's rectangle as annots prints it, in the order the format
    // string reads them.
    double x1, y1, x2, y2, m1, n1, m2, n2;
    ASSERT_EQ(std::sscanf(placed[2].c_str(), "page 3: Tarnwell:AddSeal [%lf %lf %lf %lf]", &x1, &y1,
                          &x2, &y2),
              4);
    ASSERT_EQ(std::sscanf(moved[2].c_str(), "page 3: Tarnwell:AddSeal [%lf %lf %lf %lf]", &m1, &n1,
                          &m2, &n2),
              4)
        << moved[2];
    // The move keeps the rectangle's width and height within 0.01. Its centre lands on 150, 150,
    // which is 50% of each side of a 300 by 300 page.
    EXPECT_NEAR(m2 - m1, x2 - x1, 0.01);
    EXPECT_NEAR(n2 - n1, y2 - y1, 0.01);
    EXPECT_NEAR((m1 + m2) / 2, 150, 0.01);
    EXPECT_NEAR((n1 + n2) / 2, 150, 0.01);
}

// A signature vouches for a seal as it stands: one whose page changed since
// it was placed is refused with the check's reason, and nothing is written.
TEST_F(SealSignToolTest, ASealThatIsNotIntactIsNotSigned) {
    // A single seal goes on page 1. The watermark then changes that page's content, which is what
    // the later check reports as "changed: page 1: content".
    auto placed = run({"seal", "series", file("doc.pdf"), file("sealed.pdf"), "--key", key(),
                       "--pin", "123456", "--item", "0", "--pages", "1", "--at", "100", "150"});
    ASSERT_EQ(placed.exitCode, 0) << placed.err;
    auto changed = run({"watermark", file("sealed.pdf"), file("changed.pdf"), "COPY"});
    ASSERT_EQ(changed.exitCode, 0) << changed.err;
    auto sign = run({"seal", "sign", file("changed.pdf"), file("signed.pdf"), "--key", key(),
                     "--pin", "123456", "--index", "0"});
    EXPECT_EQ(sign.exitCode, 1);
    EXPECT_NE(sign.err.find("seal 0 is not intact, so it is not signed: changed: page 1: content"),
              std::string::npos)
        << sign.err;
    EXPECT_FALSE(std::filesystem::exists(dir_ / "signed.pdf"));
}

// Exit code 3 covers requests the document or key cannot satisfy, and 2 covers malformed or
// incomplete options. In the first case x = 400 lies past the 300-point page width. In the second,
// pages 4 and 5 are past the document's three. Sign and move on doc.pdf fail because it has no
// seals at all.
TEST_F(SealSignToolTest, RefusalsAndUsage) {
    struct Case {
        std::vector<std::string> args;
        int exitCode;
    };
    const Case cases[] = {
        // Positions off the pages, pages beyond the document, no such seal.
        {{"series", file("doc.pdf"), file("o.pdf"), "--key", key(), "--pin", "123456", "--item",
          "0", "--pages", "1-3", "--at", "400", "10"},
         3},
        {{"series", file("doc.pdf"), file("o.pdf"), "--key", key(), "--pin", "123456", "--item",
          "0", "--pages", "2-5", "--at", "10", "10"},
         3},
        {{"sign", file("doc.pdf"), file("o.pdf"), "--key", key(), "--pin", "123456", "--index",
          "0"},
         3},
        {{"move", file("doc.pdf"), file("o.pdf"), "--key", key(), "--pin", "123456", "--index", "0",
          "--at", "10", "10"},
         3},
        // Usage: missing or malformed options.
        {{"series", file("doc.pdf"), file("o.pdf"), "--key", key(), "--item", "0", "--pages", "1"},
         2},
        {{"series", file("doc.pdf"), file("o.pdf"), "--key", key(), "--item", "0", "--pages", "1",
          "--at", "-5", "10"},
         2},
        {{"sign", file("doc.pdf"), file("o.pdf"), "--key", key(), "--index", "-1"}, 2},
        {{"move", file("doc.pdf"), file("o.pdf"), "--key", key(), "--at", "1", "1"}, 2},
    };
    for (const Case& c : cases) {
        std::vector<std::string> args = c.args;
        // The subcommand stays at args[1], which the failure message prints along with the last
        // argument.
        args.insert(args.begin(), "seal");
        const auto r = run(args);
        EXPECT_EQ(r.exitCode, c.exitCode) << args[1] << " " << args.back() << "\n" << r.err;
        // Every case names the same o.pdf, so any output left behind would also fail every later
        // case.
        EXPECT_FALSE(std::filesystem::exists(dir_ / "o.pdf"));
    }
}

}  // namespace
}  // namespace quillon::test
