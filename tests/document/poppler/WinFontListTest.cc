// The list of installed fonts: how listed names and PDF font names are
// cleaned into names and style flags, and which entry a PDF name matches.

#include <gtest/gtest.h>

#include <memory>
#include <string>

#include "document/poppler/WinFontInfo.h"
#include "document/poppler/WinFontList.h"

namespace quillon {
namespace {

TEST(WinFontInfo, CleansListedNamesIntoNameAndFlags) {
    struct Case {
        const char* valueName;
        const char* file;
        const char* name;
        bool bold, italic;
        const char* path;
    };
    const Case cases[] = {
        {"Arial Bold Italic", "arialbi.ttf", "Arial", true, true, "/fonts/arialbi.ttf"},
        {"Arial Bold", "/abs/arialbd.ttf", "Arial", true, false, "/abs/arialbd.ttf"},
        {"Times New Roman PS MT", "times.ttf", "TimesNewRoman", false, false, "/fonts/times.ttf"},
        {"Gill-Sans, Italic MT", "gil.ttf", "GillSans", false, true, "/fonts/gil.ttf"},
        // The style words are cut before the groups go: a group after the
        // style word keeps the word in the name and gives no flag.
        {"Arial Bold (TrueType)", "arialbd.ttf", "ArialBold", false, false, "/fonts/arialbd.ttf"},
        {"Symbol (x) (y)", "symbol.ttf", "Symbol", false, false, "/fonts/symbol.ttf"},
        {"Odd)Name", "odd.ttf", "OddName", false, false, "/fonts/odd.ttf"},
        {"Short", "s.ttf", "Short", false, false, "/fonts/s.ttf"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.valueName);
        std::unique_ptr<WinFontInfo> f = WinFontInfo::fromRegistry(c.valueName, c.file, "/fonts");
        ASSERT_TRUE(f);
        EXPECT_EQ(f->name, c.name);
        EXPECT_EQ(f->bold, c.bold);
        EXPECT_EQ(f->italic, c.italic);
        EXPECT_EQ(f->path, c.path);
        EXPECT_EQ(f->kind, DisplayFontParam::TrueType);
    }
    EXPECT_FALSE(WinFontInfo::fromRegistry("Arial", "", "/fonts"));
}

TEST(WinFontInfo, CleansPdfFontNames) {
    struct Case {
        const char* pdfName;
        const char* name;
        bool bold, italic;
    };
    const Case cases[] = {
        {"Arial,Bold", "Arial", true, false},
        {"Arial-BoldItalicMT", "Arial", true, true},
        {"TimesNewRomanPS-BoldMT", "TimesNewRoman", true, false},
        {"Verdana,Italic", "Verdana", false, true},
        {"Tahoma", "Tahoma", false, false},
        {"ItalicBold", "Italic", true, false},  // only the last words count
        {"MT", "", false, false},
    };
    for (const Case& c : cases) {
        bool bold, italic;
        EXPECT_EQ(WinFontInfo::cleanName(c.pdfName, &bold, &italic), c.name) << c.pdfName;
        EXPECT_EQ(bold, c.bold) << c.pdfName;
        EXPECT_EQ(italic, c.italic) << c.pdfName;
    }
}

class WinFontListTest : public ::testing::Test {
  protected:
    void SetUp() override {
        for (const auto& [name, file] : std::initializer_list<std::pair<const char*, const char*>>{
                 {"Arial", "arial.ttf"},
                 {"Arial Bold (TrueType)", "arialbd.ttf"},
                 {"Arial Bold", "arialbd2.ttf"},
                 {"Arial Narrow", "arialn.ttf"},
                 {"Some Face Italic", "verdanai.ttf"},
                 {"Unrelated", "tahoma.ttf"},
             })
            list_.add(WinFontInfo::fromRegistry(name, file, "/f"));
    }
    WinFontList list_;
};

TEST_F(WinFontListTest, MatchesByNameThenByFileBaseName) {
    struct Case {
        const char* pdfName;
        const char* path;  // null: no match
    };
    const Case cases[] = {
        // Cleaned to Arial with the bold flag: the entry named Arial with the
        // flag, not the one named ArialBold without it.
        {"Arial,Bold", "/f/arialbd2.ttf"},
        {"Arial", "/f/arial.ttf"},
        // Names agree over the shorter of the two: the first entry wins.
        {"ArialNarrow", "/f/arial.ttf"},
        {"Ari", "/f/arial.ttf"},
        {"arial-bold", "/f/arialbd2.ttf"},  // letter case ignored
        // Base names: the cleaned name starts or ends with the base name, or
        // the base name with the cleaned name, and the flags agree.
        {"Verdana,Italic", "/f/verdanai.ttf"},
        {"Tahoma", "/f/tahoma.ttf"},
        {"TahomaXYZ", "/f/tahoma.ttf"},
        {"XTahoma", "/f/tahoma.ttf"},
        {"Taho", "/f/tahoma.ttf"},
        {"ahom", nullptr},
        {"Tahoma,Bold", nullptr},
        {"Verdana", nullptr},
        {"", nullptr},
        {",-, ", nullptr},
    };
    for (const Case& c : cases) {
        const WinFontInfo* f = list_.match(c.pdfName);
        if (c.path) {
            ASSERT_TRUE(f) << c.pdfName;
            EXPECT_EQ(f->path, c.path) << c.pdfName;
        } else {
            EXPECT_FALSE(f) << c.pdfName << " matched " << f->path;
        }
    }
}

TEST_F(WinFontListTest, KeepsTheFirstOfEqualEntries) {
    const size_t before = list_.fonts().size();
    list_.add(WinFontInfo::fromRegistry("Arial", "other.ttf", "/f"));
    list_.add(nullptr);
    EXPECT_EQ(list_.fonts().size(), before);
    list_.add(WinFontInfo::fromRegistry("Arial Italic", "ariali.ttf", "/f"));
    EXPECT_EQ(list_.fonts().size(), before + 1);
    EXPECT_EQ(list_.match("Arial")->path, "/f/arial.ttf");
}

}  // namespace
}  // namespace quillon
