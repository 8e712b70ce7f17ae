/*
 * Tests the store behind the Res* free functions: numbered language texts from an embedded XML
 * table, printf-like formatting and UTF-8/UTF-16 conversion, embedded pictures handed to an image
 * control, and the per-user and public settings files. LanguageOracle parses the same embedded
 * table on its own, so text expectations follow the table's content rather than copied strings.
 * ResManagerTest points XDG_CONFIG_HOME at a fresh temporary folder for each test. It also counts
 * ResAddRef/ResRelease pairs, so TearDown can balance any store a test left open. User settings
 * are expected to reach their file only at the last release, while the public file is written as
 * each change is made.
 */
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <algorithm>
#include <climits>
#include <cstdlib>
#include <cstring>
#include <map>
#include <optional>
#include <pugixml.hpp>
#include <string>

#include "core/settings/TResManager.h"
#include "platform/gfx/ImageControl.h"
#include "platform/gfx/Picture.h"
#include "support/TestSupport.h"

namespace quillon::resources {
// Embedded resources, each with its byte count; the tests pass the pointer and size to pugixml's
// load_buffer or copy them into a std::string by length, so no terminator is needed.
extern const unsigned char KZLanguage_PDF[];
extern const std::size_t KZLanguage_PDF_size;
extern const unsigned char Ravazuzad_OVI[];
extern const std::size_t Ravazuzad_OVI_size;
}  // namespace quillon::resources

namespace quillon {
namespace {

namespace fs = std::filesystem;
using test::readFile;
using test::runCommand;
using test::writeFile;

// Converts through the code under test, so expectations can be plain UTF-8 literals; the WideText
// test checks this converter on its own.
std::string u8(std::u16string_view text) {
    return ResWideToUtf8(text);
}
// The reverse direction, also through the code under test.
std::u16string w(std::string_view text) {
    return ResUtf8ToWide(text);
}

// The language table as the test reads it on its own, so the expectations
// follow whatever texts the table holds.
struct LanguageOracle {
    // Keyed by position, so the first ITEM sits under -1 and the real texts start at 0.
    std::map<int, std::map<std::string, std::string>> items;  // number -> column -> text
    // In document order, which is the order language indexes are expected to follow.
    std::vector<std::pair<std::string, std::string>> langs;   // id, NAME

    // Failures raised here are reported in whichever test first calls oracle(), because the object
    // is built lazily.
    LanguageOracle() {
        pugi::xml_document doc;
        EXPECT_TRUE(doc.load_buffer(resources::KZLanguage_PDF, resources::KZLanguage_PDF_size));
        for (pugi::xml_node lang : doc.child("Languages").child("INFO").children("LANG"))
            langs.emplace_back(lang.attribute("id").value(), lang.attribute("NAME").value());
        // Counts ITEM elements from zero; the number stored is position - 1, so the first item
        // becomes -1, the slot holding the unknown-number format.
        int position = 0;
        for (pugi::xml_node item : doc.child("Languages").child("ITEMS").children("ITEM")) {
            // Texts are looked up by position: each item's number is its own.
            EXPECT_EQ(item.attribute("id").as_int(-100), position - 1)
                << item.attribute("NAME").value();
            // The text is stored under its position even when the id check above fails, mirroring
            // a lookup by position.
            auto& columns = items[position - 1];
            // Only the three language columns are kept; a missing attribute reads as an empty
            // string through pugixml.
            for (const char* id : {"ID1", "ID2", "ID3"}) columns[id] = item.attribute(id).value();
            ++position;
        }
    }

    // at() throws std::out_of_range for a number or column not in the table, which fails the test
    // instead of producing an empty expectation.
    std::string text(int number, const std::string& column) const {
        return items.at(number).at(column);
    }

    // Takes the -1 format of that column and puts the decimal number in place of the first %d
    // only; for a format "x%dy" and number 489 this gives "x489y". A format without %d comes back
    // unchanged.
    std::string unknown(int number, const std::string& column) const {
        std::string format = text(-1, column);
        std::size_t at = format.find("%d");
        return at == std::string::npos
                   ? format
                   : format.substr(0, at) + std::to_string(number) + format.substr(at + 2);
    }

    // A number whose three columns all differ, so a switch of language shows.
    int distinctNumber() const {
        // std::map iterates in ascending order, so this returns the smallest positive qualifying
        // number; 0 and -1 are never chosen.
        for (const auto& [number, columns] : items)
            if (number > 0 && columns.at("ID1") != columns.at("ID2") &&
                columns.at("ID2") != columns.at("ID3") && columns.at("ID1") != columns.at("ID3"))
                return number;
        // Sentinel below zero, caught by the callers' ASSERT_GE(number, 0).
        return -100;
    }
};

// Function-local static: parsed once on first use and shared by every test in the binary.
const LanguageOracle& oracle() {
    static const LanguageOracle instance;
    return instance;
}

// Points the per-user configuration folder at a fresh temporary folder for
// one test and puts the old value back afterwards.
class ResManagerTest : public ::testing::Test {
  protected:
    // Keeps the previous value before overriding it, so TearDown can restore it; the third
    // argument 1 makes setenv overwrite an existing value.
    void SetUp() override {
        if (const char* old = std::getenv("XDG_CONFIG_HOME")) oldConfig_ = old;
        setenv("XDG_CONFIG_HOME", temp_.path().c_str(), 1);
    }
    void TearDown() override {
        while (storeOpen_ > 0) closeStore();
        // A variable that was unset before the test is unset again rather than left empty.
        if (oldConfig_)
            setenv("XDG_CONFIG_HOME", oldConfig_->c_str(), 1);
        else
            unsetenv("XDG_CONFIG_HOME");
    }

    // The tests expect the store to keep its files in this subfolder of the configuration home.
    fs::path folder() const { return temp_.path() / "quillon"; }
    // The per-user settings file; despite its extension the tests load it as XML.
    fs::path settingsFile() const { return folder() / "Ravazuzad_OVI.dll"; }
    // The public settings file, also XML, handled separately from the per-user one.
    fs::path publicFile() const { return folder() / "TarnwellPublic.dll"; }

    // Creates the folder first so a file can be planted before the store is opened.
    void writeSettings(const std::string& bytes) {
        fs::create_directories(folder());
        writeFile(settingsFile(), bytes);
    }

    // Each open is paired with a count, so TearDown knows how many releases are still owed.
    void openStore() {
        ResAddRef();
        ++storeOpen_;
    }
    void closeStore() {
        ResRelease();
        --storeOpen_;
    }

    // Needs xmllint on the PATH; --noout suppresses its echo of the document, leaving only the
    // exit code, which is 0 when the file parses.
    static bool xmllintAccepts(const fs::path& file) {
        return runCommand({"xmllint", "--noout", file.string()}).exitCode == 0;
    }

    // Names of the files in the configuration folder, to see that no
    // temporary file is left behind.
    std::vector<std::string> folderEntries() const {
        // Sorted because directory_iterator gives no order, so the vector compares equal
        // regardless of it.
        std::vector<std::string> names;
        for (const auto& entry : fs::directory_iterator(folder()))
            names.push_back(entry.path().filename());
        std::sort(names.begin(), names.end());
        return names;
    }

  private:
    test::TempDir temp_;
    // Empty when the variable was not set before the test.
    std::optional<std::string> oldConfig_;
    // Net number of references this test holds; never negative while calls stay paired.
    int storeOpen_ = 0;
};

// An image control that keeps what it was last handed.
struct RecordingImageControl : ImageControl {
    // Keeps a copy of the last picture and counts calls, so tests can check that exactly one call
    // was made.
    void setPicture(const Picture& p) override {
        picture = p;
        ++shown;
    }
    Picture picture;
    int shown = 0;
};

// Two groups both holding a Dup leaf and no template leaves, used to check that the first match in
// document order is the one read and written.
const std::string kTwoGroupsWithSameLeaf =
    "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n"
    "<Ravazuzad_OVI><Setup>"
    "<GroupA><Dup>first</Dup><Flag>yes</Flag></GroupA>"
    "<GroupB><Dup>second</Dup></GroupB>"
    "</Setup></Ravazuzad_OVI>\n";

// ---- Without a store -------------------------------------------------------------

TEST(ResWithoutStore, FreeFunctionsAnswerTheirDefaults) {
    // With no store loaded every number gives the same placeholder text, and formatting gives it
    // too.
    EXPECT_EQ(u8(ResGetText(5)), "Not loaded language text");
    EXPECT_EQ(u8(ResFormatText(169, {3})), "Not loaded language text");
    EXPECT_EQ(u8(ResGetSetting(u"CurLang", u"dflt")), "dflt");
    EXPECT_EQ(u8(ResGetSettingList(u"DateFmtList", u"dflt")), "dflt");
    EXPECT_TRUE(ResGetSettingBool(u"BtnSignature", true));
    EXPECT_FALSE(ResGetSettingBool(u"BtnSignature", false));
    EXPECT_EQ(ResGetSettingInt(u"DateFontSize", -3), -3);
    // Every setter reports failure while nothing is loaded.
    EXPECT_FALSE(ResSetSetting(u"DateFontSize", u"10"));
    EXPECT_FALSE(ResSetSettingAttr(u"DateFontSize", u"Enabled", u"0"));
    EXPECT_TRUE(ResGetSettingAttrBool(u"DateFontSize", u"Enabled", true));
    EXPECT_EQ(u8(ResGetPublic(u"WebUrl", u"none")), "none");
    EXPECT_FALSE(ResSetPublic(u"WebUrl", u"x"));
    // Pre-filled so the call runs on a vector that is not empty.
    std::vector<std::u16string> list{u"stale"};
    EXPECT_EQ(ResGetLanguages(list), -1);
    EXPECT_FALSE(ResSelectLanguage(u"English"));
    // Even without a store the version text gives the bare name, with no version number.
    EXPECT_EQ(u8(ResGetVersionText(10)), "Quillon");
    RecordingImageControl control;
    // Neither loader succeeds, and the control's setPicture is never called.
    EXPECT_FALSE(ResLoadJpegImage(u"FORMHEADBMP", &control));
    EXPECT_FALSE(ResLoadBitmapImage(u"CERSUCCES", &control));
    EXPECT_EQ(control.shown, 0);
}

// ---- Texts -----------------------------------------------------------------------

TEST_F(ResManagerTest, UserMessageIsTextNumber1123000) {
    openStore();
    // Before any message is set, this number gives the placeholder "User Message".
    EXPECT_EQ(u8(ResGetText(kUserMessageNumber)), "User Message");
    // Each call returns the same number 1123000; the second call overwrites the text rather than
    // taking a new number.
    EXPECT_EQ(ResSetUserMessage(u"盖章完成"), 1123000);
    EXPECT_EQ(u8(ResGetText(1123000)), "盖章完成");
    EXPECT_EQ(ResSetUserMessage(u"second"), 1123000);
    EXPECT_EQ(u8(ResGetText(1123000)), "second");
}

// 490 items numbered -1 through 488, and three languages in the fixed order ID1, ID2, ID3.
TEST_F(ResManagerTest, TableHas490ItemsInThreeLanguages) {
    ASSERT_EQ(oracle().items.size(), 490u);
    EXPECT_EQ(oracle().items.begin()->first, -1);
    EXPECT_EQ(oracle().items.rbegin()->first, 488);
    ASSERT_EQ(oracle().langs.size(), 3u);
    EXPECT_EQ(oracle().langs[0], std::make_pair(std::string("ID1"), std::string("简体中文")));
    EXPECT_EQ(oracle().langs[1], std::make_pair(std::string("ID2"), std::string("繁體中文")));
    EXPECT_EQ(oracle().langs[2], std::make_pair(std::string("ID3"), std::string("English")));

    openStore();
    std::vector<std::u16string> names;
    // ResGetLanguages fills the names and returns the current language's index, 0 for the default
    // first language.
    EXPECT_EQ(ResGetLanguages(names), 0);
    ASSERT_EQ(names.size(), 3u);
    EXPECT_EQ(u8(names[2]), "English");
}

TEST_F(ResManagerTest, KnownNumbersGiveTheirItemInTheCurrentLanguage) {
    openStore();
    // Boundary and sample numbers: 0 is the first real text and 488 the last; ID1 is the language
    // a fresh store starts in.
    for (int number : {0, 1, 2, 169, 302, 457, 458, 459, 487, 488}) {
        SCOPED_TRACE(number);
        EXPECT_EQ(u8(ResGetText(number)), oracle().text(number, "ID1"));
    }
}

TEST_F(ResManagerTest, NumbersOutsideTheTableGiveTheUnknownTextWithTheNumber) {
    openStore();
    // Precondition: the unknown-number format must contain %d, or the number could never appear.
    EXPECT_NE(oracle().text(-1, "ID1").find("%d"), std::string::npos);
    // 489 is one past the end, -1 is the format slot itself yet still gets the format with -1
    // filled in, and INT_MAX/INT_MIN are the extremes of the index.
    for (int number : {489, -5, -1, 490, 1000, INT_MAX, INT_MIN}) {
        SCOPED_TRACE(number);
        EXPECT_EQ(u8(ResGetText(number)), oracle().unknown(number, "ID1"));
    }
    // Switching language switches the column of the unknown-number format too.
    ASSERT_TRUE(ResSetSetting(u"CurLang", u"English"));
    EXPECT_EQ(u8(ResGetText(489)), oracle().unknown(489, "ID3"));
    EXPECT_NE(u8(ResGetText(489)).find("489"), std::string::npos);
}

TEST_F(ResManagerTest, CurLangSwitchesTheColumn) {
    const int number = oracle().distinctNumber();
    ASSERT_GE(number, 0) << "the table needs a text whose three columns differ";
    openStore();
    EXPECT_EQ(u8(ResGetText(number)), oracle().text(number, "ID1"));

    struct Row {
        std::u16string leaf;
        std::u16string language;
        std::string column;
        int index;
    };
    // Rows run in sequence, each starting from the state the row before left; leaf names match
    // without regard to case, but language names must match exactly, so "Klingon" and "english"
    // keep the ID2 set by the second row.
    const Row rows[] = {
        {u"CurLang", u"English", "ID3", 2},  {u"curlang", u"繁體中文", "ID2", 1},
        {u"CURLANG", u"Klingon", "ID2", 1},  // an unknown name changes nothing
        {u"CurLang", u"english", "ID2", 1},  // language names are matched exactly
        {u"CurLang", u"简体中文", "ID1", 0},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(u8(row.language));
        // The setter returns true even for a language name that selects nothing.
        EXPECT_TRUE(ResSetSetting(row.leaf, row.language));
        EXPECT_EQ(u8(ResGetText(number)), oracle().text(number, row.column));
        std::vector<std::u16string> names;
        EXPECT_EQ(ResGetLanguages(names), row.index);
    }

    // ResSelectLanguage both switches the column and stores the name under CurLang.
    EXPECT_TRUE(ResSelectLanguage(u"English"));
    EXPECT_EQ(u8(ResGetText(number)), oracle().text(number, "ID3"));
    EXPECT_EQ(u8(ResGetSetting(u"CurLang", u"")), "English");
}

TEST_F(ResManagerTest, TextInALanguageByPositionLeavesTheCurrentOneAlone) {
    const int number = oracle().distinctNumber();
    openStore();
    ASSERT_TRUE(ResSelectLanguage(u"繁體中文"));
    // Positions 0 to 2 pick a column directly; 3 and -1 are out of range and fall back to the
    // current language, ID2 here.
    const struct {
        int language;
        const char* column;
    } rows[] = {{0, "ID1"}, {1, "ID2"}, {2, "ID3"}, {3, "ID2"}, {-1, "ID2"}};
    for (const auto& row : rows) {
        SCOPED_TRACE(row.language);
        EXPECT_EQ(u8(ResGetTextIn(row.language, number)), oracle().text(number, row.column));
    }
    // The unknown-number format is also taken from the requested column.
    EXPECT_EQ(u8(ResGetTextIn(2, 489)), oracle().unknown(489, "ID3"));
    // The current language is still the one selected before the ResGetTextIn calls.
    EXPECT_EQ(u8(ResGetText(number)), oracle().text(number, "ID2"));
}

// The selection survives because the last release writes CurLang to the settings file and the next
// open reads it back.
TEST_F(ResManagerTest, SelectedLanguageIsKeptAcrossUnload) {
    const int number = oracle().distinctNumber();
    openStore();
    ASSERT_TRUE(ResSelectLanguage(u"English"));
    closeStore();
    openStore();
    EXPECT_EQ(u8(ResGetText(number)), oracle().text(number, "ID3"));
}

TEST_F(ResManagerTest, FormatTextFillsTheArguments) {
    openStore();
    std::string text169 = oracle().text(169, "ID1");
    std::size_t at = text169.find("%d");
    // Only the first %d is replaced, by "12"; a text without %d is expected unchanged.
    if (at != std::string::npos) text169.replace(at, 2, "12");
    EXPECT_EQ(u8(ResFormatText(169, {12})), text169);
}

TEST(WideFormat, ConversionsWidthsAndLeftovers) {
    struct Row {
        std::u16string format;
        std::vector<ResFormatArg> args;
        std::string expected;
    };
    // Rows cover flags, width, precision, hex and %% escapes; a conversion that cannot be filled
    // (missing argument, wrong argument kind, unknown letter, a lone trailing %, an absurd width)
    // is copied out literally while the rest of the format is still filled.
    const Row rows[] = {
        {u"第%d页", {3}, "第3页"},
        {u"Totally: %d", {-12}, "Totally: -12"},
        {u"%s：%d", {u"签章", 2}, "签章：2"},
        {u"100%%", {}, "100%"},
        {u"%02d:%02d", {7, 5}, "07:05"},
        {u"[%-4d]", {7}, "[7   ]"},
        {u"[%4d]", {-7}, "[  -7]"},
        {u"%.2f", {3.14159}, "3.14"},
        {u"%.0f", {2.5}, "2"},
        {u"%x/%X/%u", {255, 255, 9}, "ff/FF/9"},
        {u"[%5s][%-5s][%.2s]", {u"ab", u"ab", u"abcdef"}, "[   ab][ab   ][ab]"},
        {u"%d and %d", {1}, "1 and %d"},  // missing argument stays as written
        {u"%s", {5}, "%s"},               // a number where a text is wanted
        {u"%d", {u"five"}, "%d"},         // a text where a number is wanted
        {u"%Y-%m-%d", {}, "%Y-%m-%d"},    // not ours to fill in
        {u"100%", {1}, "100%"},
        {u"%99999999999d", {1}, "%99999999999d"},  // widths beyond reason are refused
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(u8(row.format));
        EXPECT_EQ(u8(WideFormat(row.format, row.args)), row.expected);
    }
}

TEST(WideText, Utf8RoundTripAndMalformedInput) {
    // Includes the empty string and a four-byte sequence, which must round-trip unchanged.
    const std::string samples[] = {"", "abc", "简体中文", "繁體中文 English",
                                   "\xF0\x9F\x98\x80 emoji"};
    for (const std::string& s : samples) EXPECT_EQ(u8(w(s)), s);
    // A four-byte UTF-8 sequence becomes two UTF-16 units.
    EXPECT_EQ(w("\xF0\x9F\x98\x80").size(), 2u);
    // A stray invalid byte becomes one replacement sequence while the letters around it survive.
    EXPECT_EQ(u8(w("a\xFF"
                   "b")),
              "a\xEF\xBF\xBD"
              "b");
    // A truncated multi-byte sequence becomes a single replacement.
    EXPECT_EQ(u8(w("\xE4\xB8")), "\xEF\xBF\xBD");
    // Each byte of the overlong form is rejected separately, giving two replacements.
    EXPECT_EQ(u8(w("\xC0\xAF")), "\xEF\xBF\xBD\xEF\xBF\xBD");  // overlong '/'
    // A lone leading surrogate with nothing after it becomes one replacement on the way back to
    // UTF-8.
    EXPECT_EQ(u8(std::u16string(1, char16_t(0xD800))), "\xEF\xBF\xBD");
}

TEST_F(ResManagerTest, VersionTextCarriesTheFourPartProductVersion) {
    openStore();
    // "V" and four numbers joined by dots, any number of digits each.
    auto isVersion = [](const std::string& text, const std::string& before,
                        const std::string& after) {
        // The size check comes first so the substr and compare calls never run past the string.
        return text.size() >= before.size() + after.size() && text.rfind(before, 0) == 0 &&
               text.compare(text.size() - after.size(), after.size(), after) == 0 &&
               test::isDigitGroups(
                   text.substr(before.size(), text.size() - before.size() - after.size()), '.', 4,
                   1, static_cast<int>(text.size()));
    };
    // With argument 10 the text starts with the name and " V" and ends in "(10.0B)".
    std::string withNumber = u8(ResGetVersionText(10));
    EXPECT_TRUE(isVersion(withNumber, "Quillon V", "(10.0B)")) << withNumber;
    // With 0 the text instead ends in text 302 of the current language and starts directly with "
    // V".
    std::string withoutNumber = u8(ResGetVersionText(0));
    std::string suffix = oracle().text(302, "ID1");
    ASSERT_GE(withoutNumber.size(), suffix.size());
    EXPECT_EQ(withoutNumber.substr(withoutNumber.size() - suffix.size()), suffix);
    EXPECT_TRUE(isVersion(withoutNumber.substr(0, withoutNumber.size() - suffix.size()), " V", ""))
        << withoutNumber;
}

// ---- Pictures ---------------------------------------------------------------------

TEST_F(ResManagerTest, EmbeddedPicturesAreShownTransparent) {
    openStore();
    struct Case {
        bool jpeg;  // LoadJpegImage, else LoadBitmapImage
        const char16_t* name;
        int width;  // 0: nothing is shown
        // The expected pixel value near the badge's middle; 0 means the centre is not checked.
        uint32_t centre;
    };
    const Case cases[] = {
        {true, u"FORMHEADBMP", 507, 0},
        {true, u"formHeadBmp", 507, 0},  // names compare without case
        {false, u"CERSUCCES", 32, 0xFF28A03C},
        {false, u"CERUNSUCCES", 32, 0xFFC82828},
        {false, u"CerUnselect", 32, 0xFF8C8C8C},
        {true, u"CERSUCCES", 0, 0},     // a bitmap is no JPEG resource
        {false, u"FORMHEADBMP", 0, 0},  // nor the other way round
        {true, u"NOSUCHPICTURE", 0, 0},
        {false, u"", 0, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(u8(c.name));
        RecordingImageControl control;
        const bool shown =
            c.jpeg ? ResLoadJpegImage(c.name, &control) : ResLoadBitmapImage(c.name, &control);
        // Success and exactly one setPicture call go together; a failed load never calls the
        // control.
        EXPECT_EQ(shown, c.width > 0);
        EXPECT_EQ(control.shown, c.width > 0 ? 1 : 0);
        if (!shown) continue;
        const Picture& p = control.picture;
        EXPECT_EQ(p.width(), c.width);
        // Made transparent: the colour of the bottom-left pixel is not drawn.
        EXPECT_EQ(p.pixel(0, p.height() - 1), 0u);
        if (c.centre) {
            // The badge's colour just off the middle; its magenta ground
            // is transparent everywhere.
            EXPECT_EQ(p.pixel(16, 26), c.centre);
            EXPECT_EQ(p.pixel(31, 0), 0u);
            EXPECT_EQ(p.pixel(0, 0), 0u);
        }
    }
    // A null control makes both loaders fail even for names that exist.
    EXPECT_FALSE(ResLoadJpegImage(u"FORMHEADBMP", nullptr));
    EXPECT_FALSE(ResLoadBitmapImage(u"CERSUCCES", nullptr));
}

// ---- Settings --------------------------------------------------------------------

TEST_F(ResManagerTest, TemplateDefaultsAreRead) {
    openStore();
    // No user file exists yet, so these values come from the embedded template.
    EXPECT_EQ(u8(ResGetSetting(u"CurLang", u"")), "简体中文");
    // Leading and trailing spaces in a value are kept.
    EXPECT_EQ(u8(ResGetSetting(u"PrnWMText", u"")), " 塔威科技 ");
    EXPECT_EQ(u8(ResGetSetting(u"ZoomHand", u"")), "100%");
    EXPECT_EQ(ResGetSettingInt(u"DateFontSize", 0), 18);
    EXPECT_EQ(ResGetSettingInt(u"PenPressure", 0), 150);
    EXPECT_TRUE(ResGetSettingBool(u"MenuDocVerify", false));
    EXPECT_FALSE(ResGetSettingBool(u"PrnWMCheck", true));
    EXPECT_TRUE(ResGetSettingBool(u"WFfsBold", false));
    EXPECT_EQ(u8(ResGetSetting(u"NoSuchLeaf", u"dflt")), "dflt");
    // A list leaf returns its child values joined with CRLF, with no separator after the last one.
    EXPECT_EQ(u8(ResGetSettingList(u"DateFmtList", u"")),
              "%Y-%m-%d\r\n%Y.%m.%d\r\n%Y/%m/%d\r\n%Y年%m月%d日\r\n%y/%m/%d\r\n%y.%m.%d\r\n"
              "%Y-%M-%D\r\n%Y/%M/%D\r\n%Y.%M.%D\r\n%w年%J月%V日\r\n%W年%J月%V日\r\n"
              "%M/%D\r\n%M.%D\r\n%m/%d\r\n%m.%d\r\n%d-%F-%y");
    // For a plain leaf the list getter returns its value; for a missing leaf it returns the
    // default.
    EXPECT_EQ(u8(ResGetSettingList(u"PenPressure", u"dflt")), "150");
    EXPECT_EQ(u8(ResGetSettingList(u"NoSuchLeaf", u"dflt")), "dflt");
}

TEST_F(ResManagerTest, TemplateIsWellFormed) {
    fs::create_directories(folder());
    fs::path copy = folder() / "template.xml";
    // Copied out by byte count so xmllint can check the embedded template itself.
    writeFile(copy, std::string(reinterpret_cast<const char*>(resources::Ravazuzad_OVI),
                                resources::Ravazuzad_OVI_size));
    EXPECT_TRUE(xmllintAccepts(copy));
}

TEST_F(ResManagerTest, BooleanRule) {
    openStore();
    struct Row {
        std::u16string value;
        bool def;
        bool expected;
    };
    // TRUE/true/True-style words and "1" read as true, FALSE/false and "0" as false; anything
    // else, including "yes", "", " 1" and "2", falls back to the default.
    const Row rows[] = {
        {u"yes", true, true},    {u"yes", false, false},  {u"0", true, false},
        {u"FALSE", true, false}, {u"false", true, false}, {u"False", true, false},
        {u"1", true, true},      {u"1", false, true},     {u"TRUE", false, true},
        {u"true", false, true},  {u"0", false, false},    {u"", true, true},
        {u"", false, false},     {u" 1", false, false},   {u"2", false, false},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(u8(row.value) + (row.def ? " / true" : " / false"));
        ASSERT_TRUE(ResSetSetting(u"BoolLeaf", row.value));
        EXPECT_EQ(ResGetSettingBool(u"BoolLeaf", row.def), row.expected);
        // Attributes follow the same rule as leaf values.
        ASSERT_TRUE(ResSetSettingAttr(u"BoolLeaf", u"Enabled", row.value));
        EXPECT_EQ(ResGetSettingAttrBool(u"BoolLeaf", u"Enabled", row.def), row.expected);
    }
    // Missing leaf or attribute: the default.
    EXPECT_TRUE(ResGetSettingBool(u"Missing", true));
    EXPECT_FALSE(ResGetSettingBool(u"Missing", false));
    EXPECT_TRUE(ResGetSettingAttrBool(u"BoolLeaf", u"Other", true));
    EXPECT_FALSE(ResGetSettingAttrBool(u"BoolLeaf", u"Other", false));

    // The boolean setter writes the words in upper case.
    ASSERT_TRUE(ResSetSettingBool(u"BoolLeaf", true));
    EXPECT_EQ(u8(ResGetSetting(u"BoolLeaf", u"")), "TRUE");
    ASSERT_TRUE(ResSetSettingBool(u"BoolLeaf", false));
    EXPECT_EQ(u8(ResGetSetting(u"BoolLeaf", u"")), "FALSE");
}

TEST_F(ResManagerTest, IntegerConversion) {
    openStore();
    struct Row {
        std::u16string value;
        int expected;
    };
    // Leading spaces, a sign, and hex with "$" or "0x" are accepted; trailing junk, inner spaces,
    // a bare sign, the empty string and anything outside int range give the default, while INT_MAX
    // and INT_MIN themselves are accepted.
    const Row rows[] = {
        {u"18", 18},
        {u"-7", -7},
        {u"+5", 5},
        {u"  42", 42},
        {u"$1F", 31},
        {u"0x10", 16},
        {u"12a", -99},
        {u"", -99},
        {u"99999999999", -99},
        {u"2147483647", INT_MAX},
        {u"-2147483648", INT_MIN},
        {u"2147483648", -99},
        {u"-", -99},
        {u"4 2", -99},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(u8(row.value));
        ASSERT_TRUE(ResSetSetting(u"IntLeaf", row.value));
        EXPECT_EQ(ResGetSettingInt(u"IntLeaf", -99), row.expected);
    }
    // Integers are written back as plain decimal.
    ASSERT_TRUE(ResSetSettingInt(u"IntLeaf", -123));
    EXPECT_EQ(u8(ResGetSetting(u"IntLeaf", u"")), "-123");
}

TEST_F(ResManagerTest, UnknownLeafGoesIntoParamsAndIsFoundInOtherCase) {
    openStore();
    // A leaf not in the file is created under a single Params group in Setup.
    EXPECT_TRUE(ResSetSetting(u"SealServerName", u"书签"));
    EXPECT_TRUE(ResSetSetting(u"SecondNew", u"2"));
    EXPECT_EQ(u8(ResGetSetting(u"sealservername", u"")), "书签");
    EXPECT_EQ(u8(ResGetSetting(u"SEALSERVERNAME", u"")), "书签");
    // A different case finds the existing leaf, which keeps its first spelling.
    EXPECT_TRUE(ResSetSetting(u"SEALSERVERNAME", u"changed"));  // the same leaf, not a new one
    // Closing the last reference writes the file, so it can be read back with pugixml.
    closeStore();

    pugi::xml_document doc;
    ASSERT_TRUE(doc.load_file(settingsFile().c_str()));
    pugi::xml_node setup = doc.child("Ravazuzad_OVI").child("Setup");
    ASSERT_TRUE(setup.child("Params"));
    EXPECT_FALSE(setup.child("Params").next_sibling("Params"));
    EXPECT_STREQ(setup.child("Params").child_value("SealServerName"), "changed");
    EXPECT_STREQ(setup.child("Params").child_value("SecondNew"), "2");
    EXPECT_FALSE(setup.child("Params").child("SEALSERVERNAME"));
    EXPECT_TRUE(xmllintAccepts(settingsFile()));
}

TEST_F(ResManagerTest, NamesXmlCannotHoldAreRefused) {
    openStore();
    // Refused: empty, spaces, markup characters, a leading digit, a colon and a quote; the same
    // names are refused as attribute names.
    for (const char16_t* name : {u"", u"a b", u"<x>", u"1abc", u"a&b", u"a:b", u"x\"y"}) {
        SCOPED_TRACE(u8(name));
        EXPECT_FALSE(ResSetSetting(name, u"v"));
        EXPECT_FALSE(ResSetSettingAttr(u"DateFmt", name, u"v"));
    }
    // Values containing markup characters are escaped on write, as xmllint confirms below, and
    // read back unchanged.
    EXPECT_TRUE(ResSetSetting(u"Good_Name-2.x", u"<&\"'>"));
    EXPECT_EQ(u8(ResGetSetting(u"Good_Name-2.x", u"")), "<&\"'>");
    closeStore();
    EXPECT_TRUE(xmllintAccepts(settingsFile()));
    openStore();
    // After a reload the leaf is still found regardless of case.
    EXPECT_EQ(u8(ResGetSetting(u"good_name-2.X", u"")), "<&\"'>");
}

TEST_F(ResManagerTest, FirstOfTwoSameNamedLeavesWins) {
    writeSettings(kTwoGroupsWithSameLeaf);
    openStore();
    // The first Dup in document order is the one read and the one changed; GroupB's copy stays
    // "second".
    EXPECT_EQ(u8(ResGetSetting(u"Dup", u"")), "first");
    EXPECT_EQ(u8(ResGetSetting(u"dup", u"")), "first");
    EXPECT_TRUE(ResSetSetting(u"DUP", u"changed"));
    EXPECT_EQ(u8(ResGetSetting(u"Dup", u"")), "changed");
    // A leaf that only the template holds is not in this file.
    EXPECT_EQ(u8(ResGetSetting(u"PenPressure", u"none")), "none");
    closeStore();

    pugi::xml_document doc;
    ASSERT_TRUE(doc.load_file(settingsFile().c_str()));
    pugi::xml_node setup = doc.child("Ravazuzad_OVI").child("Setup");
    EXPECT_STREQ(setup.child("GroupA").child_value("Dup"), "changed");
    EXPECT_STREQ(setup.child("GroupB").child_value("Dup"), "second");
}

TEST_F(ResManagerTest, MissingSettingsFileIsCreatedFromTheTemplateAtRelease) {
    openStore();
    // Nothing is written while the store is open.
    EXPECT_FALSE(fs::exists(settingsFile()));  // nothing is written before unload
    closeStore();
    ASSERT_TRUE(fs::exists(settingsFile()));
    EXPECT_TRUE(xmllintAccepts(settingsFile()));
    // Only the settings file remains in the folder after the write.
    EXPECT_EQ(folderEntries(), std::vector<std::string>{"Ravazuzad_OVI.dll"});

    // Every leaf of the template comes back with its value.
    pugi::xml_document templ;
    ASSERT_TRUE(templ.load_buffer(resources::Ravazuzad_OVI, resources::Ravazuzad_OVI_size));
    openStore();
    // Counts every second-level child of Setup, including the list leaf whose value is not
    // compared.
    int leaves = 0;
    for (pugi::xml_node group : templ.child("Ravazuzad_OVI").child("Setup").children()) {
        for (pugi::xml_node leaf : group.children()) {
            SCOPED_TRACE(leaf.name());
            ++leaves;
            if (leaf.first_child().type() == pugi::node_element) continue;  // the date format list
            EXPECT_EQ(u8(ResGetSetting(w(leaf.name()), u"<missing>")), leaf.child_value());
        }
    }
    // Group sizes add up to 65 leaves.
    EXPECT_EQ(leaves, 1 + 6 + 7 + 9 + 7 + 20 + 6 + 9);
    EXPECT_EQ(u8(ResGetSetting(u"PrnWMText", u"")), " 塔威科技 ");
    // The first 18 characters are the first two list entries with their CRLF: 8 + 2 + 8.
    EXPECT_EQ(u8(ResGetSettingList(u"DateFmtList", u"")).substr(0, 18), "%Y-%m-%d\r\n%Y.%m.%d");
}

TEST_F(ResManagerTest, ChangesReachTheFileAtTheLastRelease) {
    openStore();
    // With two references the first release neither writes the file nor unloads texts.
    openStore();  // a second reference keeps the store
    ASSERT_TRUE(ResSetSettingInt(u"DateFontSize", 24));
    closeStore();
    EXPECT_FALSE(fs::exists(settingsFile()));
    EXPECT_NE(u8(ResGetText(0)), "Not loaded language text");
    closeStore();
    // The last release unloads the store and writes the changed value.
    EXPECT_EQ(u8(ResGetText(0)), "Not loaded language text");
    ASSERT_TRUE(fs::exists(settingsFile()));

    openStore();
    EXPECT_EQ(ResGetSettingInt(u"DateFontSize", 0), 24);
    ASSERT_TRUE(ResSetSetting(u"DateFontSize", u"30"));
    closeStore();
    // Rewriting an existing file leaves no second file behind in the folder.
    EXPECT_EQ(folderEntries(), std::vector<std::string>{"Ravazuzad_OVI.dll"});
    openStore();
    EXPECT_EQ(ResGetSettingInt(u"DateFontSize", 0), 30);
}

TEST_F(ResManagerTest, SettingsFileThatDoesNotLoadIsLeftAsItIs) {
    std::string templ(reinterpret_cast<const char*>(resources::Ravazuzad_OVI),
                      resources::Ravazuzad_OVI_size);
    // Empty, non-XML, half a template, an unclosed root, and a document with a NUL inside.
    const std::string corrupt[] = {
        "",
        "not xml at all",
        templ.substr(0, templ.size() / 2),  // cut off half way, as after a crash
        "<Ravazuzad_OVI><Setup><Options><AutoRotate>0</AutoRotate></Options></Setup>",
        std::string("<Ravazuzad_OVI>\0</Ravazuzad_OVI>", 32),
    };
    for (const std::string& bytes : corrupt) {
        SCOPED_TRACE(bytes.substr(0, 40));
        writeSettings(bytes);
        openStore();
        // Reads give defaults and every write is refused, for existing and new leaves alike.
        EXPECT_EQ(u8(ResGetSetting(u"CurLang", u"dflt")), "dflt");
        EXPECT_TRUE(ResGetSettingBool(u"AutoRotate", true));
        EXPECT_FALSE(ResSetSetting(u"AutoRotate", u"0"));
        EXPECT_FALSE(ResSetSetting(u"NewLeaf", u"0"));
        EXPECT_FALSE(ResSetSettingAttr(u"AutoRotate", u"Enabled", u"0"));
        // Texts still work, in the default language.
        EXPECT_EQ(u8(ResGetText(0)), oracle().text(0, "ID1"));
        closeStore();
        // The unreadable file is left byte for byte as it was, with nothing added next to it.
        EXPECT_EQ(readFile(settingsFile()), bytes);
        EXPECT_EQ(folderEntries(), std::vector<std::string>{"Ravazuzad_OVI.dll"});
    }
}

TEST_F(ResManagerTest, SettingsPathThatIsAFolderIsLeftAlone) {
    // A folder sits where the settings file should be; reads give defaults and the folder survives
    // the release.
    fs::create_directories(settingsFile());
    openStore();
    EXPECT_EQ(u8(ResGetSetting(u"CurLang", u"dflt")), "dflt");
    closeStore();
    EXPECT_TRUE(fs::is_directory(settingsFile()));
}

TEST_F(ResManagerTest, WrittenFileKeepsItsPermissions) {
    writeSettings(kTwoGroupsWithSameLeaf);
    // 0640 must survive the rewrite; the mask 07777 compares only permission and special bits.
    fs::permissions(settingsFile(), fs::perms(0640));
    openStore();
    ASSERT_TRUE(ResSetSetting(u"Dup", u"x"));
    closeStore();
    struct stat st {};
    ASSERT_EQ(stat(settingsFile().c_str(), &st), 0);
    EXPECT_EQ(st.st_mode & 07777, 0640u);
}

TEST_F(ResManagerTest, ConfigurationFolderThatCannotBeMadeLeavesTheTemplateInMemory) {
    // A regular file used as the configuration home means the store's folder cannot be created
    // under it.
    fs::path blocker = folder().parent_path() / "not-a-folder";
    writeFile(blocker, "x");
    setenv("XDG_CONFIG_HOME", blocker.c_str(), 1);
    openStore();
    // The template is still served from memory, and settings can be changed there for the session.
    EXPECT_EQ(u8(ResGetSetting(u"CurLang", u"")), "简体中文");
    EXPECT_TRUE(ResSetSetting(u"DateFontSize", u"20"));
    EXPECT_EQ(ResGetSettingInt(u"DateFontSize", 0), 20);
    EXPECT_EQ(u8(ResGetPublic(u"CSPName", u"dflt")), "dflt");
    closeStore();
    // Nothing is written over the blocking file.
    EXPECT_EQ(readFile(blocker), "x");
}

// ---- Public settings ------------------------------------------------------------

TEST_F(ResManagerTest, PublicFileAbsentGivesDefaultsAndIsNeverCreated) {
    openStore();
    EXPECT_EQ(u8(ResGetPublic(u"CSPName", u"dflt")), "dflt");
    // With no public file the setters report success, yet the value is not kept: reads still give
    // the default.
    EXPECT_TRUE(ResSetPublic(u"WebUrl", u"http://127.0.0.1/"));
    EXPECT_TRUE(ResSetPublicAttr(u"WebUrl", u"kind", u"x"));
    EXPECT_EQ(u8(ResGetPublic(u"WebUrl", u"dflt")), "dflt");
    // The public file is never created, neither by a set nor at release.
    EXPECT_FALSE(fs::exists(publicFile()));
    closeStore();
    EXPECT_FALSE(fs::exists(publicFile()));
}

TEST_F(ResManagerTest, PublicFileIsReadAndWrittenAtOnce) {
    fs::create_directories(folder());
    writeFile(publicFile(),
              "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n"
              "<Tarnwell><Public><CSPName>某某 CSP</CSPName></Public></Tarnwell>\n");
    fs::permissions(publicFile(), fs::perms(0644));
    openStore();
    EXPECT_EQ(u8(ResGetPublic(u"CSPName", u"dflt")), "某某 CSP");
    EXPECT_EQ(u8(ResGetPublic(u"WebUrl", u"dflt")), "dflt");

    // The value holds ampersands, which must be escaped in the written file.
    EXPECT_TRUE(ResSetPublic(u"WebUrl", u"http://127.0.0.1:8080/seal?a=1&b=2"));
    EXPECT_EQ(u8(ResGetPublic(u"WebUrl", u"")), "http://127.0.0.1:8080/seal?a=1&b=2");
    EXPECT_TRUE(ResSetPublic(u"CSPName", u"other"));
    EXPECT_TRUE(ResSetPublicAttr(u"CSPName", u"Enabled", u"0"));
    EXPECT_FALSE(ResSetPublic(u"bad name", u"x"));

    // Written at once, not at unload, and through a rename.
    pugi::xml_document doc;
    // Read back while the store is still open, since public changes are written as they are made.
    ASSERT_TRUE(doc.load_file(publicFile().c_str()));
    pugi::xml_node pub = doc.child("Tarnwell").child("Public");
    EXPECT_STREQ(pub.child_value("CSPName"), "other");
    EXPECT_STREQ(pub.child("CSPName").attribute("Enabled").value(), "0");
    EXPECT_STREQ(pub.child_value("WebUrl"), "http://127.0.0.1:8080/seal?a=1&b=2");
    EXPECT_TRUE(xmllintAccepts(publicFile()));
    // Only the public file is in the folder, and its 0644 permissions are kept.
    EXPECT_EQ(folderEntries(), std::vector<std::string>{"TarnwellPublic.dll"});
    struct stat st {};
    ASSERT_EQ(stat(publicFile().c_str(), &st), 0);
    EXPECT_EQ(st.st_mode & 07777, 0644u);
}

TEST_F(ResManagerTest, PublicFileWithoutPublicElementIsNotWritten) {
    fs::create_directories(folder());
    const std::string cases[] = {
        "<Tarnwell><Other/></Tarnwell>",
        "<Elsewhere><Other/></Elsewhere>",
    };
    // Without a Public element reads give defaults, setters fail and the file is left untouched.
    for (const std::string& bytes : cases) {
        SCOPED_TRACE(bytes);
        writeFile(publicFile(), bytes);
        openStore();
        EXPECT_EQ(u8(ResGetPublic(u"CSPName", u"dflt")), "dflt");
        EXPECT_FALSE(ResSetPublic(u"CSPName", u"x"));
        EXPECT_FALSE(ResSetPublicAttr(u"CSPName", u"a", u"x"));
        closeStore();
        EXPECT_EQ(readFile(publicFile()), bytes);
    }
    // A public file that does not load is not touched either.
    writeFile(publicFile(), "<Tarnwell><Public>");
    openStore();
    EXPECT_EQ(u8(ResGetPublic(u"CSPName", u"dflt")), "dflt");
    EXPECT_TRUE(ResSetPublic(u"CSPName", u"x"));
    closeStore();
    EXPECT_EQ(readFile(publicFile()), "<Tarnwell><Public>");
}

}  // namespace
}  // namespace quillon
