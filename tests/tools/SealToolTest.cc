// `quillon seal picture`: a seal's picture from a key folder or a picture
// file, scaled, grayed, with a date stamp and a print watermark, read back
// from the PNG it writes.

#include <gtest/gtest.h>

#include <ctime>
#include <filesystem>
#include <string>

#include "platform/gfx/Picture.h"
#include "support/TestSupport.h"

namespace quillon::test {
namespace {

namespace fs = std::filesystem;

constexpr uint32_t kSealRed = 0xDC1E1E;

// A w x h seal picture: red inside a white border four pixels wide.
void writeSealPng(const fs::path& path, int w, int h) {
    Picture picture(w, h);
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x) {
            const bool border = x < 4 || y < 4 || x >= w - 4 || y >= h - 4;
            picture.setPixel(x, y, 0xFF000000u | (border ? 0xFFFFFF : kSealRed));
        }
    std::string png;
    ASSERT_TRUE(picture.encodePng(&png));
    writeFile(path, png);
}

Picture readPng(const fs::path& path) {
    Picture picture;
    const std::string bytes = readFile(path);
    EXPECT_TRUE(picture.loadFromBytes(bytes.data(), bytes.size(), "PNG")) << path;
    return picture;
}

class SealToolTest : public ::testing::Test {
  protected:
    SealToolTest() { writeSealPng(dir_ / "seal.png", 120, 80); }
    CommandResult seal(std::vector<std::string> args) {
        args.insert(args.begin(), {toolPath(), "seal", "picture"});
        return runCommand(args);
    }
    TempDir dir_;
};

TEST_F(SealToolTest, TheFirstSealOfAKeyAsItIs) {
    auto made = runCommand({toolPath(), "key", "create", (dir_ / "key").string(), "--pin", "1234",
                            "--unit", "Acme", "--user", "Li Lei", "--seal",
                            "Official=" + (dir_ / "seal.png").string()});
    ASSERT_EQ(made.exitCode, 0) << made.err;
    auto run = seal({(dir_ / "key").string(), (dir_ / "out.png").string()});
    ASSERT_EQ(run.exitCode, 0) << run.err;
    // GIF keeps no resolution: 96 dots per inch.
    EXPECT_NE(run.out.find("picture: 120x80 pixels, 90.00x60.00 points\n"), std::string::npos)
        << run.out;
    const Picture out = readPng(dir_ / "out.png");
    ASSERT_EQ(out.width(), 120);
    ASSERT_EQ(out.height(), 80);
    EXPECT_EQ(out.pixel(60, 40) & 0xFFFFFF, kSealRed);
    EXPECT_EQ(out.pixel(1, 1) & 0xFFFFFF, 0xFFFFFFu);
}

TEST_F(SealToolTest, ScaledAndGrayed) {
    auto run = seal({(dir_ / "seal.png").string(), (dir_ / "out.png").string(), "--size", "240",
                     "40", "--gray"});
    ASSERT_EQ(run.exitCode, 0) << run.err;
    EXPECT_NE(run.out.find("written: 240x40 pixels\n"), std::string::npos) << run.out;
    const Picture out = readPng(dir_ / "out.png");
    ASSERT_EQ(out.width(), 240);
    ASSERT_EQ(out.height(), 40);
    // The red inside is gray; the scaled border stays white.
    EXPECT_EQ(out.pixel(120, 20) & 0xFFFFFF, 0x646464u);
    EXPECT_EQ(out.pixel(1, 20) & 0xFFFFFF, 0xFFFFFFu);
    EXPECT_EQ(out.pixel(120, 0) & 0xFFFFFF, 0xFFFFFFu);
    for (int y = 0; y < 40; ++y)
        for (int x = 0; x < 240; ++x) {
            const uint32_t p = out.pixel(x, y) & 0xFFFFFF;
            ASSERT_TRUE(p == 0x646464u || (p >> 16) >= 200)
                << x << "," << y << " " << std::hex << p;
        }
}

TEST_F(SealToolTest, TheDateStampInAFormatOfTheList) {
    auto plain = seal({(dir_ / "seal.png").string(), (dir_ / "plain.png").string()});
    ASSERT_EQ(plain.exitCode, 0) << plain.err;
    auto run = seal({(dir_ / "seal.png").string(), (dir_ / "dated.png").string(), "--date", "6"});
    ASSERT_EQ(run.exitCode, 0) << run.err;
    const std::time_t now = std::time(nullptr);
    std::tm local{};
    localtime_r(&now, &local);
    char today[16];
    std::strftime(today, sizeof today, "%Y-%m-%d", &local);
    // (Run at midnight, the tool may have seen the day before.)
    EXPECT_NE(run.out.find(std::string("date: ") + today + "\n"), std::string::npos) << run.out;
    const Picture before = readPng(dir_ / "plain.png"), after = readPng(dir_ / "dated.png");
    int changed = 0;
    for (int y = 0; y < 80; ++y)
        for (int x = 0; x < 120; ++x) changed += before.pixel(x, y) != after.pixel(x, y);
    EXPECT_GT(changed, 20);
}

TEST_F(SealToolTest, TheWatermarkTouchesOnlyWhitePixels) {
    auto run = seal(
        {(dir_ / "seal.png").string(), (dir_ / "out.png").string(), "--watermark", "塔威科技"});
    ASSERT_EQ(run.exitCode, 0) << run.err;
    const Picture out = readPng(dir_ / "out.png");
    int marked = 0;
    for (int y = 0; y < 80; ++y)
        for (int x = 0; x < 120; ++x) {
            const bool border = x < 4 || y < 4 || x >= 116 || y >= 76;
            const uint32_t p = out.pixel(x, y) & 0xFFFFFF;
            if (!border) {
                ASSERT_EQ(p, kSealRed) << x << "," << y;
            } else if (p != 0xFFFFFF) {
                ASSERT_EQ(p, 0xFFFFE1u) << x << "," << y;
                ++marked;
            }
        }
    EXPECT_GT(marked, 0);
}

TEST_F(SealToolTest, WrongUseAndMissingPictures) {
    const std::string in = (dir_ / "seal.png").string(), out = (dir_ / "out.png").string();
    const struct {
        std::vector<std::string> args;
        int exitCode;
    } cases[] = {
        {{in}, 2},
        {{in, out, "extra"}, 2},
        {{in, out, "--size", "0", "10"}, 2},
        {{in, out, "--size", "10"}, 2},
        {{in, out, "--date", "x"}, 2},
        {{in, out, "--sepia"}, 2},
        {{in, out, "--watermark", ""}, 2},
        {{(dir_ / "missing.png").string(), out}, 1},
        {{"ftp://127.0.0.1/seal.png", out}, 1},
        {{dir_.path().string(), out}, 1},  // a folder without a key
    };
    for (const auto& c : cases) {
        auto run = seal(c.args);
        EXPECT_EQ(run.exitCode, c.exitCode) << c.args[0] << " " << run.err;
        EXPECT_FALSE(fs::exists(out));
    }
    // No subcommand: the usage.
    EXPECT_EQ(runCommand({toolPath(), "seal"}).exitCode, 2);
    EXPECT_NE(runCommand({toolPath(), "help"}).out.find("quillon seal picture KEY_OR_FILE OUT.png"),
              std::string::npos);
}

}  // namespace
}  // namespace quillon::test
