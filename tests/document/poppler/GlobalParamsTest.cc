// The process settings for the PDF library: glyph-name tables, Unicode maps,
// the CID-to-Unicode table, fonts and degree tables.

#include <gtest/gtest.h>

#include <filesystem>
#include <string>

#include "core/base/GString.h"
#include "core/cmaps/CMapResources.h"
#include "document/poppler/GlobalParams.h"
#include "document/poppler/NameToCharCode.h"
#include "document/poppler/UnicodeMap.h"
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

TEST_F(GlobalParamsTest, CidToUnicodeOnlyForTheCollectionWeCarry) {
    auto gb1 = params_->cidToUnicodeFor("Adobe-GB1");
    ASSERT_TRUE(gb1);
    EXPECT_EQ(gb1->collection, "Adobe-GB1");
    EXPECT_EQ(gb1->map.size(), 29064u);
    EXPECT_EQ(gb1->map[1], 0x20u);
    EXPECT_EQ(gb1->map[34], 0x41u);  // CID 34 is "A"
    EXPECT_EQ(params_->cidToUnicodeFor("Adobe-GB1"), gb1);
    EXPECT_FALSE(params_->cidToUnicodeFor("Adobe-Japan1"));
    EXPECT_FALSE(params_->cidToUnicodeFor("Adobe-Korea1"));
}

TEST_F(GlobalParamsTest, DataFolderHoldsOurCMapsAndTable) {
    const std::filesystem::path dir = params_->getDataDir();
    ASSERT_FALSE(dir.empty());
    EXPECT_TRUE(std::filesystem::exists(dir / "cMap" / "Adobe-GB1" / "GBK-EUC-H"));
    EXPECT_GT(std::filesystem::file_size(dir / "cidToUnicode" / "Adobe-GB1"), 29064u * 5 - 1);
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

TEST_F(GlobalParamsTest, GlyphNames) {
    EXPECT_EQ(params_->mapNameToUnicode("A"), 0x41u);
    EXPECT_EQ(params_->mapNameToUnicode("eacute"), 0xE9u);
    EXPECT_EQ(params_->mapNameToUnicode("nosuchglyph"), 0u);
    EXPECT_EQ(params_->getMacRomanCharCode("A"), 0x41u);
    EXPECT_EQ(params_->getMacRomanCharCode("eacute"), 0x8Eu);
}

}  // namespace
}  // namespace quillon
