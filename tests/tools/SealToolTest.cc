// `quillon seal picture`: a seal's picture from a key folder or a picture
// file, scaled, grayed, with a date stamp and a print watermark, read back
// from the PNG it writes.

#include <gtest/gtest.h>

#include <algorithm>
#include <ctime>
#include <filesystem>
#include <string>

#include "platform/gfx/Picture.h"
#include "support/ManyPages.h"
#include "support/Oracles.h"
#include "support/TestSupport.h"
#include "platform/sealkit/KeyFixture.h"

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

// The text of language-table entry `id` in the language named `language`,
// as the table itself has it.
std::string languageText(const std::string& language, int id) {
    const auto r = runCommand(
        {"python3", "-c",
         "import sys, xml.etree.ElementTree as E\n"
         "t = E.parse(sys.argv[1]).getroot()\n"
         "lang = [l.get('id') for l in t.iter('LANG') if l.get('NAME') == sys.argv[2]][0]\n"
         "item = [i for i in t.iter('ITEM') if i.get('id') == sys.argv[3]][0]\n"
         "sys.stdout.buffer.write(item.get(lang).encode('utf-8'))\n",
         (sourceDir() / "resources/KZLanguage_PDF.xml").string(), language, std::to_string(id)});
    EXPECT_EQ(r.exitCode, 0) << r.err;
    return r.out;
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
    ASSERT_EQ(makeToolKey(dir_ / "key", "123456", "Acme", "Li Lei",
                          {{"Official", (dir_ / "seal.png").string()}}),
              "");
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
    // A place request that is not whole says what is missing or wrong
    // before the usage.
    const std::string pdf = samplePdf().string(), placed = (dir_ / "placed.pdf").string();
    const struct {
        std::vector<std::string> args;
        const char* says;
    } places[] = {
        {{"--key", "K", "--page", "1", "--at", "1", "1"}, "--item N"},
        {{"--key", "K", "--item", "-1", "--page", "1", "--at", "1", "1"}, "--item N is"},
        {{"--key", "K", "--item", "0", "--page", "0", "--at", "1", "1"}, "--page P is"},
        {{"--key", "K", "--item", "0", "--page", "1", "--at", "x", "1"}, "--at X Y are"},
        {{"--key", "K", "--item", "0", "--page", "1", "--at", "1", "1", "--anchor", "9"},
         "--anchor A is"},
        {{"--item", "0", "--page", "1", "--at", "1", "1"}, "--key DIR"},
    };
    for (const auto& p : places) {
        std::vector<std::string> args = {toolPath(), "seal", "place", pdf, placed};
        args.insert(args.end(), p.args.begin(), p.args.end());
        const auto run = runCommand(args);
        EXPECT_EQ(run.exitCode, 2) << p.says;
        EXPECT_EQ(run.err.rfind("quillon seal place: ", 0), 0u) << run.err;
        EXPECT_NE(run.err.find(p.says), std::string::npos) << run.err;
        EXPECT_FALSE(fs::exists(placed));
    }
    // No subcommand: the usage.
    EXPECT_EQ(runCommand({toolPath(), "seal"}).exitCode, 2);
    EXPECT_NE(runCommand({toolPath(), "help"}).out.find("quillon seal picture KEY_OR_FILE OUT.png"),
              std::string::npos);
}

}  // namespace
}  // namespace quillon::test

namespace quillon::test {
namespace {

// `quillon seal place`: a seal of a key made by `quillon key create` placed
// on the sample document and saved as an incremental update; the saved
// seal's fingerprint is the document's as another run reads it.
TEST_F(SealToolTest, PlacesASealAndSavesIncrementally) {
    ASSERT_EQ(makeToolKey(dir_ / "key", "123456", "Acme", "Li Lei",
                          {{"Official", (dir_ / "seal.png").string()}}),
              "");
    const fs::path in = samplePdf(), out = dir_ / "sealed.pdf", twice = dir_ / "twice.pdf";
    auto place = [this](const fs::path& from, const fs::path& to, std::vector<std::string> more) {
        std::vector<std::string> args = {toolPath(),
                                         "seal",
                                         "place",
                                         from.string(),
                                         to.string(),
                                         "--key",
                                         (dir_ / "key").string(),
                                         "--pin",
                                         "123456",
                                         "--item",
                                         "0",
                                         "--page",
                                         "1"};
        args.insert(args.end(), more.begin(), more.end());
        return runCommand(args);
    };
    auto run = place(in, out, {"--at", "200", "300", "--anchor", "3"});
    ASSERT_EQ(run.exitCode, 0) << run.err;
    // The anchor 3 puts the seal's lower-left corner at the point.
    EXPECT_NE(run.out.find("seal: #0 Official\nrect: 200.00 300.00 "), std::string::npos)
        << run.out;
    const std::string original = readFile(in), sealed = readFile(out);
    ASSERT_GT(sealed.size(), original.size());
    EXPECT_EQ(sealed.substr(0, original.size()), original);
    EXPECT_EQ(runCommand({"qpdf", "--check", out.string()}).exitCode, 0);
    auto fingerprint = runCommand({toolPath(), "fingerprint", out.string(), "--version", "10"});
    ASSERT_EQ(fingerprint.exitCode, 0) << fingerprint.err;
    EXPECT_NE(run.out.find("fingerprint: " + fingerprint.out), std::string::npos)
        << run.out << fingerprint.out;

    // A second seal takes the next number; the first one's fingerprint holds.
    auto again = place(out, twice, {"--at", "100", "100", "--protect", "1"});
    ASSERT_EQ(again.exitCode, 0) << again.err;
    EXPECT_NE(again.out.find("seal: #1 Official\n"), std::string::npos) << again.out;
    EXPECT_EQ(runCommand({toolPath(), "fingerprint", twice.string(), "--version", "10"}).out,
              fingerprint.out);

    struct Refusal {
        std::vector<std::string> more;
        int exitCode;
    } const refusals[] = {
        {{}, 2},                                    // no --at
        {{"--at", "1", "x"}, 2},                    // not a number
        {{"--at", "1", "1", "--protect", "9"}, 2},  // no such page
        {{"--at", "1", "1", "--item", "5"}, 3},     // no such seal
    };
    for (const Refusal& r : refusals) {
        auto refused = place(in, dir_ / "no.pdf", r.more);
        EXPECT_EQ(refused.exitCode, r.exitCode) << refused.err;
        EXPECT_FALSE(fs::exists(dir_ / "no.pdf"));
    }
    std::vector<std::string> wrongPin = {toolPath(),
                                         "seal",
                                         "place",
                                         in.string(),
                                         (dir_ / "no.pdf").string(),
                                         "--key",
                                         (dir_ / "key").string(),
                                         "--pin",
                                         "9999",
                                         "--item",
                                         "0",
                                         "--page",
                                         "1",
                                         "--at",
                                         "1",
                                         "1"};
    EXPECT_EQ(runCommand(wrongPin).exitCode, 3);
    EXPECT_FALSE(fs::exists(dir_ / "no.pdf"));

    // A straddle seal over three pages: without straddle settings each page
    // holds a third of the picture against its right edge, the parts naming
    // the parent on page 1.
    const fs::path three = dir_ / "three.pdf", straddled = dir_ / "straddled.pdf";
    ASSERT_EQ(runCommand({"qpdf", "--empty", "--pages", in.string(), in.string(), in.string(), "--",
                          three.string()})
                  .exitCode,
              0);
    auto straddle = place(three, straddled, {"--at", "0", "300", "--straddle"});
    ASSERT_EQ(straddle.exitCode, 0) << straddle.err;
    EXPECT_NE(straddle.out.find("seal: #0 Official\n"), std::string::npos) << straddle.out;
    EXPECT_NE(straddle.out.find("parts: 3\n"), std::string::npos) << straddle.out;
    EXPECT_EQ(runCommand({"qpdf", "--check", straddled.string()}).exitCode, 0);
    const std::string annots = runCommand({toolPath(), "annots", straddled.string()}).out;
    for (const char* part :
         {"page 1: Tarnwell:AddSeal", "page 2: Tarnwell:AddSeal", "page 3: Tarnwell:AddSeal"})
        EXPECT_NE(annots.find(part), std::string::npos) << part << " in " << annots;
    int parts = 0;
    for (size_t at = 0; (at = annots.find(" on page 1\n", at)) != std::string::npos; ++at) ++parts;
    EXPECT_EQ(parts, 2) << annots;

    // A barcode seal takes the key's names; a postil needs no key.
    auto barcode = place(in, dir_ / "barcode.pdf", {"--at", "100", "100", "--barcode", "No. 42"});
    ASSERT_EQ(barcode.exitCode, 0) << barcode.err;
    EXPECT_EQ(barcode.out.rfind("seal: #0 ", 0), 0u) << barcode.out;
    EXPECT_EQ(runCommand({"qpdf", "--check", (dir_ / "barcode.pdf").string()}).exitCode, 0);
    auto postil =
        runCommand({toolPath(), "seal", "place", in.string(), (dir_ / "postil.pdf").string(),
                    "--page", "1", "--at", "100", "100", "--postil", (dir_ / "seal.png").string()});
    ASSERT_EQ(postil.exitCode, 0) << postil.err;
    EXPECT_EQ(postil.out.rfind("postil: ", 0), 0u) << postil.out;
    EXPECT_EQ(runCommand({"qpdf", "--check", (dir_ / "postil.pdf").string()}).exitCode, 0);
    EXPECT_NE(runCommand({toolPath(), "annots", (dir_ / "postil.pdf").string()})
                  .out.find("page 1: Postil "),
              std::string::npos);

    const Refusal kinds[] = {
        {{"--at", "1", "1", "--straddle", "--barcode", "x"}, 2},            // two kinds at once
        {{"--at", "1", "1", "--postil", "x.png", "--straddle"}, 2},         // two kinds at once
        {{"--at", "1", "1", "--postil", (dir_ / "none.png").string()}, 2},  // no picture
    };
    for (const Refusal& r : kinds) {
        auto refused = place(in, dir_ / "no.pdf", r.more);
        EXPECT_EQ(refused.exitCode, r.exitCode) << refused.err;
        EXPECT_FALSE(fs::exists(dir_ / "no.pdf"));
    }
}

// The first seal of a long manual (pages in object streams, a
// cross-reference stream) gives every page an ID: the update lists
// thousands of subsections and moves the catalog into an object stream of
// its own. The sealed copy opens again in Quillon, qpdf and pdfinfo, keeps
// the original bytes, and its seal checks out intact.
TEST_F(SealToolTest, TheFirstSealOfALongManualReadsBackEverywhere) {
    const fs::path manual = dir_ / "manual.pdf", sealed = dir_ / "sealed.pdf";
    writeFile(manual, objectStreamDocument(2400));
    ASSERT_TRUE(readsWithoutErrors(manual));
    ASSERT_EQ(runCommand({toolPath(), "key", "create", (dir_ / "key").string(), "--pin", "123456",
                          "--unit", "Acme", "--user", "Li Lei", "--seal",
                          "Official=" + (dir_ / "seal.png").string()})
                  .exitCode,
              0);
    const auto place = runCommand({toolPath(), "seal", "place", manual.string(), sealed.string(),
                                   "--key", (dir_ / "key").string(), "--pin", "123456", "--item",
                                   "0", "--page", "1", "--at", "380", "238"});
    ASSERT_EQ(place.exitCode, 0) << place.err;
    const std::string original = readFile(manual), written = readFile(sealed);
    ASSERT_GT(written.size(), original.size());
    EXPECT_TRUE(written.compare(0, original.size(), original) == 0);
    // The update is the shape that broke: a cross-reference stream of
    // thousands of subsections.
    const size_t index = written.rfind("/Index[");
    ASSERT_NE(index, std::string::npos);
    EXPECT_GT(
        std::count(written.begin() + static_cast<std::ptrdiff_t>(index),
                   written.begin() + static_cast<std::ptrdiff_t>(written.find(']', index)), ' '),
        4000);

    const auto info = runCommand({toolPath(), "info", sealed.string()});
    ASSERT_EQ(info.exitCode, 0) << info.err;
    EXPECT_NE(info.out.find("pages: 2400\n"), std::string::npos) << info.out;
    EXPECT_TRUE(readsWithoutErrors(sealed));
    EXPECT_EQ(pdfinfoField(sealed, "Pages"), "2400");
    const auto text = runCommand({toolPath(), "text", sealed.string(), "2400"});
    EXPECT_EQ(text.out.find("Page 2400 of the manual"), 0u) << text.out << text.err;
    const auto verify = runCommand({toolPath(), "seal", "verify", sealed.string()});
    EXPECT_NE(verify.out.find("#0 Official (page 1): intact"), std::string::npos) << verify.out;
}

// The commands that place seals take one rule each from the user's settings
// and their own options: the date stamp is drawn when the settings ask for
// it, by seal place as by seal series; a --protect range may run either way
// and every page it names must be the document's, and what is wrong with it
// is named; a request that lacks an option says which.
TEST_F(SealToolTest, SealCommandsShareTheirSettingsAndRules) {
    ASSERT_EQ(runCommand({toolPath(), "key", "create", (dir_ / "key").string(), "--pin", "123456",
                          "--unit", "Acme", "--user", "Li Lei", "--seal",
                          "Official=" + (dir_ / "seal.png").string()})
                  .exitCode,
              0);
    const fs::path three = dir_ / "three.pdf";
    ASSERT_EQ(runCommand({"qpdf", "--empty", "--pages", samplePdf().string(), samplePdf().string(),
                          samplePdf().string(), "--", three.string()})
                  .exitCode,
              0);
    const std::string key = (dir_ / "key").string();
    auto place = [&](const std::string& command, const fs::path& out,
                     std::vector<std::string> more) {
        std::vector<std::string> args = {toolPath(),   "seal",   command, three.string(),
                                         out.string(), "--key",  key,     "--pin",
                                         "123456",     "--item", "0"};
        if (command == "place")
            args.insert(args.end(), {"--page", "1", "--at", "300", "300"});
        else
            args.insert(args.end(), {"--pages", "1", "--at", "300", "300"});
        args.insert(args.end(), more.begin(), more.end());
        return runCommand(args);
    };
    // Dark pixels of the placed picture: the date stamp's text (the seal
    // itself is red inside a white border).
    auto darkPixels = [](const fs::path& pdf) {
        const PpmImage image = pdfimagesFirst(pdf);
        EXPECT_FALSE(image.pixels.empty()) << image.run.err;
        int dark = 0;
        for (size_t i = 0; i + 2 < image.pixels.size(); i += 3)
            dark += static_cast<unsigned char>(image.pixels[i]) < 100;
        return dark;
    };
    const std::string settingsTemplate = readFile(sourceDir() / "resources/Ravazuzad_OVI.xml");
    const std::string dateOff = "<DateCheck>0</DateCheck>";
    ASSERT_NE(settingsTemplate.find(dateOff), std::string::npos);
    for (const bool dated : {false, true}) {
        const fs::path config = dir_ / (dated ? "config-dated" : "config-plain");
        ScopedEnv env("XDG_CONFIG_HOME", config.string());
        std::string settings = settingsTemplate;
        if (dated)
            settings.replace(settings.find(dateOff), dateOff.size(), "<DateCheck>1</DateCheck>");
        fs::create_directories(config / "quillon");
        writeFile(config / "quillon" / "Ravazuzad_OVI.dll", settings);
        for (const std::string command : {"place", "series"}) {
            SCOPED_TRACE(command + (dated ? ", dated" : ", without a date"));
            const fs::path out = dir_ / (command + (dated ? "-dated.pdf" : "-plain.pdf"));
            const auto run = place(command, out, {});
            ASSERT_EQ(run.exitCode, 0) << run.err;
            if (dated)
                EXPECT_GT(darkPixels(out), 50);
            else
                EXPECT_EQ(darkPixels(out), 0);
        }
    }

    const struct {
        const char* protect;
        int exitCode;
        const char* says;  // on standard error
    } protects[] = {
        {"1-3", 0, ""},
        {"3-1", 0, ""},
        {"2, 3", 0, ""},
        {"2-9", 2, "--protect 2-9: 2-9 names a page the document does not have (it has 3)"},
        {"1,x", 2, "--protect 1,x: x is not a page number"},
        {"0", 2, "--protect 0: 0 is not a page number"},
        {",", 2, "--protect ,:  names no pages"},
    };
    for (const auto& p : protects) {
        for (const std::string command : {"place", "series"}) {
            SCOPED_TRACE(command + " --protect " + p.protect);
            const fs::path out = dir_ / "protected.pdf";
            fs::remove(out);
            const auto run = place(command, out, {"--protect", p.protect});
            EXPECT_EQ(run.exitCode, p.exitCode) << run.err;
            EXPECT_NE(run.err.find(p.says), std::string::npos) << run.err;
            EXPECT_EQ(fs::exists(out), p.exitCode == 0);
        }
    }
    // Pages 1 to 3 either way: the same pages protected.
    const fs::path forward = dir_ / "forward.pdf", backward = dir_ / "backward.pdf";
    ASSERT_EQ(place("place", forward, {"--protect", "1-3"}).exitCode, 0);
    ASSERT_EQ(place("place", backward, {"--protect", "3-1"}).exitCode, 0);
    auto protectedIds = [](const fs::path& pdf) {
        const std::string list = runCommand({toolPath(), "seal", "list", pdf.string()}).out;
        return list.substr(list.find("pages"));
    };
    EXPECT_EQ(protectedIds(forward), protectedIds(backward));

    const auto missing =
        runCommand({toolPath(), "seal", "place", three.string(), (dir_ / "no.pdf").string(),
                    "--key", key, "--pin", "123456", "--page", "1"});
    EXPECT_EQ(missing.exitCode, 2);
    EXPECT_NE(missing.err.find("quillon seal place: which of the key's seals: --item N"),
              std::string::npos)
        << missing.err;
    EXPECT_NE(missing.err.find("quillon seal place: --at X Y is missing"), std::string::npos)
        << missing.err;
}

// A barcode seal placed by the tool is named by the language table's text
// for it, in the language of the settings (the built-in one, or another one
// the settings file chooses), as the seal list reads the saved record back;
// never by the placeholder of a table that was not loaded.
TEST_F(SealToolTest, ABarcodeSealIsNamedInTheLanguageOfTheSettings) {
    ASSERT_EQ(makeToolKey(dir_ / "key", "123456", "Acme", "Li Lei",
                          {{"Official", (dir_ / "seal.png").string()}}),
              "");
    const std::string settingsTemplate = readFile(sourceDir() / "resources/Ravazuzad_OVI.xml");
    const std::string builtIn = "<CurLang>简体中文</CurLang>";
    ASSERT_NE(settingsTemplate.find(builtIn), std::string::npos);
    struct Case {
        const char* language;
        bool settingsFile;  // else the settings are the built-in ones
    } const cases[] = {{"简体中文", false}, {"English", true}};
    for (const Case& c : cases) {
        const fs::path config =
            dir_ / (std::string("config-") + (c.settingsFile ? "file" : "none"));
        ScopedEnv env("XDG_CONFIG_HOME", config.string());
        if (c.settingsFile) {
            std::string settings = settingsTemplate;
            settings.replace(settings.find(builtIn), builtIn.size(),
                             std::string("<CurLang>") + c.language + "</CurLang>");
            fs::create_directories(config / "quillon");
            writeFile(config / "quillon" / "Ravazuzad_OVI.dll", settings);
        }
        const std::string name = languageText(c.language, 289);
        ASSERT_FALSE(name.empty()) << c.language;
        const fs::path out =
            dir_ / (std::string("barcode-") + (c.settingsFile ? "1" : "0") + ".pdf");
        auto place = runCommand({toolPath(), "seal", "place", samplePdf().string(), out.string(),
                                 "--key", (dir_ / "key").string(), "--pin", "123456", "--page", "1",
                                 "--at", "100", "100", "--barcode", "No. 42"});
        ASSERT_EQ(place.exitCode, 0) << place.err;
        EXPECT_EQ(place.out.rfind("seal: #0 " + name + "\n", 0), 0u) << c.language << place.out;
        auto list = runCommand({toolPath(), "seal", "list", out.string(), "--xml"});
        ASSERT_EQ(list.exitCode, 0) << list.err;
        EXPECT_NE(list.out.find("<SignatureName>" + name + "</SignatureName>"), std::string::npos)
            << c.language << list.out;
    }
}

}  // namespace
}  // namespace quillon::test
