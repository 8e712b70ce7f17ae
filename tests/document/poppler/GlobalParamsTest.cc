// The process settings for the PDF library: glyph-name tables, Unicode maps,
// the CID-to-Unicode table, fonts and degree tables.

#include <gtest/gtest.h>
#include <unistd.h>

#include <cstdio>
#include <filesystem>
#include <iterator>
#include <map>
#include <string>

// clang-format off
#include <CMap.h>
#include <GlobalParams.h>
#include <NameToUnicodeTable.h>
// clang-format on

#include "core/base/GString.h"
#include "core/cmaps/CMapResources.h"
#include "document/poppler/GlobalParams.h"
#include "document/poppler/NameToCharCode.h"
#include "document/poppler/UnicodeMap.h"
#include "document/poppler/WinFontList.h"
#include "platform/Folders.h"
#include "support/PublishedMaps.h"
#include "support/TestSupport.h"

namespace quillon {
namespace {

using test::bytesOf;

// The glyph names "g0", "g1" and so on.
std::string glyph(int i) {
    std::string name = "g";
    name += std::to_string(i);
    return name;
}

TEST(NameToCharCode, GrowsAtHalfAndComparesWithoutCase) {
    NameToCharCode t;
    EXPECT_EQ(t.slotCount(), 31u);
    for (int i = 0; i < 15; ++i) t.put(glyph(i).c_str(), 100 + i);
    EXPECT_EQ(t.slotCount(), 31u);
    t.put("g15", 115);  // the 16th insertion: 15 >= 31 / 2
    EXPECT_EQ(t.slotCount(), 63u);
    for (int i = 0; i < 16; ++i) {
        EXPECT_EQ(t.get(glyph(i).c_str()), 100u + i);
    }
    EXPECT_EQ(t.get("absent"), 0u);
    t.put("g3", 7);  // a second put replaces the code and still counts
    EXPECT_EQ(t.get("g3"), 7u);
    EXPECT_EQ(t.insertions(), 17);
}

TEST(Degrees, WholeDegreeTables) {
    struct Case {
        double x;
        int deg;
    };
    for (const Case& c : {Case{0, 0}, Case{1.0, 45}, Case{-0.5, -1}, Case{100, 90}})
        EXPECT_EQ(atanDeg(c.x), c.deg) << c.x;
    EXPECT_DOUBLE_EQ(sinDeg(-90), -1.0);
    EXPECT_DOUBLE_EQ(sinDeg(30), 0.49999999999999994);
    EXPECT_DOUBLE_EQ(cosDeg(0), 1.0);
    EXPECT_DOUBLE_EQ(cosDeg(180), -1.0);
    EXPECT_DOUBLE_EQ(sinDeg(450), 1.0);
}

class GlobalParamsTest : public ::testing::Test {
  protected:
    GlobalParamsRef params_;
};

TEST_F(GlobalParamsTest, OneSharedInstanceCountedByItsUsers) {
    GlobalParams* a = GlobalParams::acquire();
    EXPECT_EQ(a, params_.get());
    GlobalParams::drop(a);
}

TEST_F(GlobalParamsTest, GbkDecodesToUtf16) {
    UnicodeMapRef gbk = params_->builtinUnicodeMap("gbk");  // name without case
    ASSERT_TRUE(gbk);
    const long uses = gbk.use_count();
    UnicodeMapRef again = params_->builtinUnicodeMap("GBK");
    EXPECT_EQ(again.get(), gbk.get());
    EXPECT_EQ(gbk.use_count(), uses + 1);
    struct Case {
        std::string in, out;
    };
    const Case cases[] = {
        {"\xB8\xC3\xD2\xB3", std::string("\xFE\xFF\x8B\xE5\x98\x75", 6)},
        {"A", std::string("\xFE\xFF\x00\x41", 4)},
        // A lead byte with no trail byte stands for itself.
        {"\xB8", std::string("\xFE\xFF\x00\xB8", 4)},
    };
    for (const Case& c : cases) {
        GString out;
        gbk->decodeToUTF16BE(c.in.data(), static_cast<int>(c.in.size()), &out);
        EXPECT_EQ(bytesOf(out), c.out);
    }
    GString untouched("keep");
    gbk->decodeToUTF16BE("", 0, &untouched);
    EXPECT_EQ(bytesOf(untouched), "keep");
    // And the other way: the text encoding writes U+8BE5 as B8 C3.
    char buf[8];
    ASSERT_EQ(gbk->mapUnicode(0x8BE5, buf, sizeof buf), 2);
    EXPECT_EQ(std::string(buf, 2), "\xB8\xC3");
    EXPECT_EQ(params_->textUnicodeMap().get(), gbk.get());
    GString wide;
    GString text("\xB8\xC3");
    EXPECT_TRUE(params_->encodeForText(&text, &wide));
    EXPECT_EQ(bytesOf(wide), std::string("\xFE\xFF\x8B\xE5", 4));
}

TEST_F(GlobalParamsTest, BuiltinMapsByName) {
    struct Case {
        const char* name;
        uint32_t u;
        std::string code;
    };
    const Case cases[] = {
        {"Latin1", 0xE9, "\xE9"},          {"ASCII7", 'A', "A"},
        {"UTF-8", 0x8BE5, "\xE8\xAF\xA5"}, {"UCS-2", 0x8BE5, "\x8B\xE5"},
        {"EUC-CN", 0x8BE5, "\xB8\xC3"},    {"ISO-2022-CN", 0x8BE5, "\x38\x43"},
        {"ISO-2022-CN", 'A', "\x23\x41"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        UnicodeMapRef m = params_->builtinUnicodeMap(c.name);
        ASSERT_TRUE(m);
        char buf[8];
        const int n = m->mapUnicode(c.u, buf, sizeof buf);
        EXPECT_EQ(std::string(buf, static_cast<size_t>(n)), c.code);
    }
    EXPECT_FALSE(params_->builtinUnicodeMap("Shift-JIS"));
    EXPECT_FALSE(params_->unicodeMapFor("KOI8-R"));
}

TEST_F(GlobalParamsTest, CidToUnicodeOfTheCarriedCollectionIsThePublishedTable) {
    auto gb1 = params_->cidToUnicodeFor("Adobe-GB1");
    ASSERT_TRUE(gb1);
    EXPECT_EQ(gb1->collection, "Adobe-GB1");
    EXPECT_EQ(gb1->map,
              test::readPublishedCidToUnicode(test::publishedDataDir() / "cidToUnicode/Adobe-GB1"));
    EXPECT_EQ(gb1->map[1], 0x20u);
    EXPECT_EQ(gb1->map[34], 0x41u);      // CID 34 is "A"
    EXPECT_EQ(gb1->map[4162], 0x4E00u);  // an ideograph, not the radical U+2F00
    EXPECT_EQ(params_->cidToUnicodeFor("Adobe-GB1"), gb1);
}

TEST_F(GlobalParamsTest, DataFolderHoldsOurCMapsAndTable) {
    const std::filesystem::path dir = params_->getDataDir();
    ASSERT_FALSE(dir.empty());
    EXPECT_TRUE(std::filesystem::exists(dir / "cMap" / "Adobe-GB1" / "GBK-EUC-H"));
    // The library reads the table we wrote as it reads the published one.
    EXPECT_EQ(test::readPublishedCidToUnicode(dir / "cidToUnicode" / "Adobe-GB1"),
              test::readPublishedCidToUnicode(test::publishedDataDir() / "cidToUnicode/Adobe-GB1"));
}

TEST_F(GlobalParamsTest, OtherCollectionsComeFromTheInstalledTables) {
    namespace fs = std::filesystem;
    const fs::path dir = params_->getDataDir();
    ASSERT_FALSE(dir.empty());
    // Unpacked into the user's cache, where later processes find it whole.
    const std::string cache = cacheFolder();
    if (!cache.empty()) {
        EXPECT_EQ(dir.parent_path(), fs::path(cache));
    }
    EXPECT_TRUE(fs::is_regular_file(dir / ".stamp"));
    EXPECT_TRUE(fs::is_regular_file(dir / "cMap" / "Adobe-GB1" / "GBK-EUC-H"));
    const fs::path installed = test::publishedDataDir();
    // The library finds the installed CMaps of the collections we do not
    // carry beside ours, which stay our own.
    struct Case {
        const char* collection;
        const char* cmap;
    };
    for (const Case& c : {Case{"Adobe-Japan1", "90ms-RKSJ-H"}, Case{"Adobe-CNS1", "B5pc-H"},
                          Case{"Adobe-Korea1", "KSC-EUC-H"}}) {
        SCOPED_TRACE(c.collection);
        EXPECT_EQ(test::readFile(dir / "cMap" / c.collection / c.cmap),
                  test::readFile(installed / "cMap" / c.collection / c.cmap));
        auto table = params_->cidToUnicodeFor(c.collection);
        ASSERT_TRUE(table);
        EXPECT_EQ(table->collection, c.collection);
        EXPECT_EQ(table->map,
                  test::readPublishedCidToUnicode(installed / "cidToUnicode" / c.collection));
        EXPECT_EQ(params_->cidToUnicodeFor(c.collection), table);
    }
    EXPECT_FALSE(fs::is_symlink(dir / "cMap" / "Adobe-GB1"));
    EXPECT_NE(test::readFile(dir / "cMap" / "Adobe-GB1" / "GBK-EUC-H"),
              test::readFile(installed / "cMap" / "Adobe-GB1" / "GBK-EUC-H"));
    for (const char* name : {"Adobe-Nothing", "../cMap", "", "Adobe GB1"})
        EXPECT_FALSE(params_->cidToUnicodeFor(name)) << name;
}

TEST_F(GlobalParamsTest, ChineseMapsWriteWhatThePublishedMapsWrite) {
    for (const char* name : {"EUC-CN", "GBK", "ISO-2022-CN"}) {
        SCOPED_TRACE(name);
        const auto published =
            test::readPublishedUnicodeMap(test::publishedDataDir() / "unicodeMap" / name);
        ASSERT_FALSE(published.empty());
        UnicodeMapRef ours = params_->builtinUnicodeMap(name);
        ASSERT_TRUE(ours);
        int differences = 0;
        for (uint32_t u = 0; u <= 0xFFFF && differences < 10; ++u) {
            char buf[16];
            const int n = ours->mapUnicode(u, buf, sizeof buf);
            auto it = published.find(u);
            const std::string want = it == published.end() ? std::string() : it->second;
            if (std::string(buf, static_cast<size_t>(n)) != want) {
                ADD_FAILURE() << "U+" << std::hex << u;
                ++differences;
            }
        }
    }
}

// Reading text back: every two-byte code of the published GBK and EUC-CN
// maps is the first character (in Unicode order) written as it, and a code
// just outside the codes the maps use is two bytes standing for themselves.
TEST_F(GlobalParamsTest, ChineseMapsReadBackWhatThePublishedMapsWrite) {
    for (const char* name : {"EUC-CN", "GBK"}) {
        SCOPED_TRACE(name);
        const auto published =
            test::readPublishedUnicodeMap(test::publishedDataDir() / "unicodeMap" / name);
        std::map<std::string, uint32_t> firstOf;
        for (const auto& [u, bytes] : published)
            if (bytes.size() == 2) firstOf.emplace(bytes, u);  // ascending u: the first stays
        ASSERT_GT(firstOf.size(), 6000u);
        UnicodeMapRef ours = params_->builtinUnicodeMap(name);
        ASSERT_TRUE(ours);
        int differences = 0;
        std::u16string units;
        for (const auto& [bytes, u] : firstOf) {
            ours->decodeToUtf16(bytes.data(), 2, &units);
            if (units != std::u16string(1, static_cast<char16_t>(u)) && ++differences <= 10)
                ADD_FAILURE() << "U+" << std::hex << u;
        }
        EXPECT_EQ(differences, 0);
        for (const std::string& outside :
             {firstOf.begin()->first, std::prev(firstOf.end())->first}) {
            std::string code = outside;
            const bool below = code == firstOf.begin()->first;
            code[1] = static_cast<char>(static_cast<unsigned char>(code[1]) + (below ? -1 : 1));
            ours->decodeToUtf16(code.data(), 2, &units);
            EXPECT_EQ(units,
                      std::u16string({static_cast<char16_t>(static_cast<unsigned char>(code[0])),
                                      static_cast<char16_t>(static_cast<unsigned char>(code[1]))}));
        }
    }
}

TEST_F(GlobalParamsTest, Iso2022CnSpellsSmallRomanNumeralsInFullWidthLetters) {
    // GB 2312 has no small Roman numerals: the map writes them as full-width
    // letters, two bytes a letter; codes of more than four bytes are the
    // map's extra entries.
    struct Case {
        uint32_t u;
        std::string bytes;
    };
    const Case cases[] = {
        {0x2170, "\x23\x69"},                          // i
        {0x2171, "\x23\x69\x23\x69"},                  // ii
        {0x2172, "\x23\x69\x23\x69\x23\x69"},          // iii
        {0x2173, "\x23\x69\x23\x76"},                  // iv
        {0x2175, "\x23\x76\x23\x69"},                  // vi
        {0x2177, "\x23\x76\x23\x69\x23\x69\x23\x69"},  // viii
        {0x2178, "\x23\x69\x23\x78"},                  // ix
        {0x2014, "\x21\x2A"},                          // em dash
    };
    UnicodeMapRef iso = params_->builtinUnicodeMap("ISO-2022-CN");
    ASSERT_TRUE(iso);
    for (const Case& c : cases) {
        char buf[16];
        const int n = iso->mapUnicode(c.u, buf, sizeof buf);
        EXPECT_EQ(std::string(buf, static_cast<size_t>(n)), c.bytes) << std::hex << c.u;
    }
}

TEST_F(GlobalParamsTest, DisplayFontsForUnembeddedNames) {
    const DisplayFontParam* helv = params_->findDisplayFont("Helvetica");
    ASSERT_TRUE(helv);
    EXPECT_TRUE(std::filesystem::exists(helv->path));
    EXPECT_EQ(params_->findDisplayFont("NoSuchFont", "Helvetica"), helv);
    EXPECT_EQ(params_->findDisplayFont("NoSuchFont"), nullptr);
    EXPECT_EQ(params_->findCidDisplayFont("NoSuchFont", "", "Adobe-Japan1"), helv);
    const DisplayFontParam* gb = params_->findCidDisplayFont("NoSuchFont", "", "Adobe-GB1");
    if (gb) {
        EXPECT_EQ(gb->name, "simsun");
    }
    EXPECT_EQ(params_->findCidDisplayFont("NoSuchFont", "", ""), nullptr);
}

TEST_F(GlobalParamsTest, InstalledFontsStandInForOtherNames) {
    // The fonts list holds the installed faces by their full names, so a
    // PDF name with style words finds the face fontconfig gives for that
    // family and style.
    struct Case {
        const char* pdfName;
        const char* pattern;
    };
    for (const Case& c : {Case{"DejaVuSans,Bold", "DejaVu Sans:bold"},
                          Case{"DejaVuSerif-BoldItalic", "DejaVu Serif:bold:italic"},
                          Case{"DejaVuSans", "DejaVu Sans"}}) {
        SCOPED_TRACE(c.pdfName);
        test::CommandResult oracle = test::runCommand({"fc-match", "-f", "%{file}", c.pattern});
        if (oracle.exitCode != 0 || oracle.out.find("DejaVu") == std::string::npos)
            GTEST_SKIP() << "no DejaVu fonts";
        const DisplayFontParam* f = params_->findDisplayFont(c.pdfName);
        ASSERT_TRUE(f);
        EXPECT_EQ(f->path, oracle.out);
        EXPECT_EQ(params_->findDisplayFont("NoSuchFont", c.pdfName), f);
        EXPECT_EQ(params_->locateFontFile(c.pdfName, {".ttf", ".otf"}), oracle.out);
        EXPECT_EQ(params_->findCidDisplayFont(c.pdfName, "", "Adobe-GB1"), f);
    }
    ASSERT_TRUE(params_->getWinFontList());
    EXPECT_FALSE(params_->getWinFontList()->fonts().empty());
    EXPECT_EQ(params_->locateFontFile("NoSuchFont", {".ttf"}), "");
    // A registered font goes before the list.
    EXPECT_EQ(params_->findDisplayFont("Helvetica")->name, "Helvetica");
}

TEST_F(GlobalParamsTest, DataFilesOfTheLibrary) {
    namespace fs = std::filesystem;
    const fs::path dir = params_->getDataDir();
    ASSERT_FALSE(dir.empty());
    // Unpacked into the user's cache, where later processes find it whole.
    const std::string cache = cacheFolder();
    if (!cache.empty()) {
        EXPECT_EQ(dir.parent_path(), fs::path(cache));
    }
    EXPECT_TRUE(fs::is_regular_file(dir / ".stamp"));
    EXPECT_TRUE(fs::is_regular_file(dir / "cMap" / "Adobe-GB1" / "GBK-EUC-H"));
    auto opens = [](std::FILE* f) {
        if (!f) return false;
        std::fclose(f);
        return true;
    };
    // ToUnicode CMaps come from the CMap folders of every collection.
    EXPECT_TRUE(opens(params_->openToUnicodeFile("UniJIS-UCS2-H")));
    EXPECT_TRUE(opens(params_->openToUnicodeFile("GBK-EUC-H")));
    for (const char* name : {"NoSuchCMap", "../Adobe-GB1/GBK-EUC-H", "", "."})
        EXPECT_FALSE(opens(params_->openToUnicodeFile(name))) << name;
    // Unicode map files: only what our folder holds.
    EXPECT_FALSE(opens(params_->openUnicodeMapFile("KOI8-R")));
    const std::string name = "TestMap" + std::to_string(::getpid());
    test::writeFile(dir / "unicodeMap" / name, "0041 41\n");
    EXPECT_TRUE(opens(params_->openUnicodeMapFile(name)));
    fs::remove(dir / "unicodeMap" / name);
    EXPECT_FALSE(opens(params_->openUnicodeMapFile("../cMap")));
    EXPECT_FALSE(params_->unicodeRemapFor("Helvetica"));
}

TEST_F(GlobalParamsTest, CMapsByCollectionAndName) {
    struct Case {
        const char* collection;
        const char* cmap;
        int writingMode;  // -1: none
    };
    const Case cases[] = {
        {"Adobe-GB1", "GBK-EUC-H", 0},    {"Adobe-GB1", "GBK-EUC-V", 1},
        {"Adobe-GB1", "Identity-V", 1},   {"Adobe-Japan1", "90ms-RKSJ-V", 1},
        {"Adobe-Korea1", "KSC-EUC-H", 0}, {"Adobe-CNS1", "B5pc-H", 0},
        {"Adobe-GB1", "NoSuchCMap", -1},  {"Adobe-Japan1", "GBK-EUC-H", -1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.collection) + " " + c.cmap);
        std::shared_ptr<::CMap> cmap = params_->cmapFor(c.collection, c.cmap);
        if (c.writingMode < 0) {
            EXPECT_FALSE(cmap);
            continue;
        }
        ASSERT_TRUE(cmap);
        EXPECT_EQ(cmap->getWMode(), c.writingMode);
        EXPECT_EQ(cmap->getCMapName()->toStr(), c.cmap);
    }
}

TEST_F(GlobalParamsTest, GlyphNames) {
    EXPECT_EQ(params_->mapNameToUnicode("A"), 0x41u);
    EXPECT_EQ(params_->mapNameToUnicode("eacute"), 0xE9u);
    EXPECT_EQ(params_->mapNameToUnicode("nosuchglyph"), 0u);
    // Every name of the library's table (digits, punctuation and all) gives
    // what the table read straight from the library's header gives.
    NameToCharCode direct;
    int names = 0;
    for (const NameToUnicodeTab* e = nameToUnicodeTextTab; e->name; ++e, ++names)
        direct.put(e->name, e->u);
    ASSERT_GT(names, 4000);
    for (const NameToUnicodeTab* e = nameToUnicodeTextTab; e->name; ++e)
        EXPECT_EQ(params_->mapNameToUnicode(e->name), direct.get(e->name)) << e->name;
}

TEST_F(GlobalParamsTest, MacRomanCodesOfTheFormatsEncoding) {
    struct Case {
        const char* name;
        uint32_t code;
    };
    const Case cases[] = {
        {"A", 0x41},         {"eacute", 0x8E},   {"space", 32},  // also at 202
        {"quotesingle", 39}, {"grave", 96},      {"currency", 219},   {"Euro", 0},
        {"apple", 240},      {"Adieresis", 128}, {"caron", 255},      {"notequal", 173},
        {"fi", 222},         {"dotlessi", 245},  {"quoteright", 213}, {"nosuchglyph", 0},
    };
    for (const Case& c : cases) EXPECT_EQ(params_->getMacRomanCharCode(c.name), c.code) << c.name;
    // The library builds its own reverse map from the same encoding; every
    // glyph name it knows gets the same code from both.
    for (const NameToUnicodeTab* e = nameToUnicodeTextTab; e->name; ++e)
        EXPECT_EQ(params_->getMacRomanCharCode(e->name),
                  ::globalParams->getMacRomanCharCode(e->name))
            << e->name;
}

}  // namespace
}  // namespace quillon
