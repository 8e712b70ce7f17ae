// The date stamp's formatter: the sixteen built-in formats on a few dates,
// the codes outside them, the bounds of the format index and of the text,
// and the list the settings store holds.

#include <gtest/gtest.h>

#include <ctime>
#include <string>
#include <vector>

#include "core/settings/TResManager.h"
#include "platform/AnsiCodePage.h"
#include "seals/SealFolders.h"
#include "seals/SealPicture.h"
#include "seals/TSignature.h"
#include "support/TestSupport.h"

namespace quillon {
namespace {

std::tm date(int year, int month, int day, int hour = 0, int minute = 0, int second = 0) {
    std::tm t{};
    t.tm_year = year - 1900;
    t.tm_mon = month - 1;
    t.tm_mday = day;
    t.tm_hour = hour;
    t.tm_min = minute;
    t.tm_sec = second;
    return t;
}

// Seal objects of these tests keep their folders in a temporary folder.
class SealDate : public ::testing::Test {
  protected:
    // The seal object's list when the settings hold none.
    static std::vector<std::u16string> builtInFormats() {
        TSignature seal(nullptr, nullptr, nullptr);
        return seal.options().DateFmtList;
    }

    test::SealFolders folders_;
};

std::string format(const std::vector<std::u16string>& formats, const std::tm& t, int index) {
    return WideToUtf8(FormatSealDate(formats, t, index));
}

TEST_F(SealDate, SixteenFormatsOnFourDates) {
    const std::tm dates[] = {date(2024, 3, 5), date(2024, 10, 12), date(2009, 7, 7),
                             date(2000, 12, 20)};
    // Per format: the date text of each date above.
    const char* const expected[16][4] = {
        {"2024-3-5", "2024-10-12", "2009-7-7", "2000-12-20"},
        {"2024.3.5", "2024.10.12", "2009.7.7", "2000.12.20"},
        {"2024/3/5", "2024/10/12", "2009/7/7", "2000/12/20"},
        {"2024年3月5日", "2024年10月12日", "2009年7月7日", "2000年12月20日"},
        {"24/3/5", "24/10/12", "09/7/7", "00/12/20"},
        {"24.3.5", "24.10.12", "09.7.7", "00.12.20"},
        {"2024-03-05", "2024-10-12", "2009-07-07", "2000-12-20"},
        {"2024/03/05", "2024/10/12", "2009/07/07", "2000/12/20"},
        {"2024.03.05", "2024.10.12", "2009.07.07", "2000.12.20"},
        {"二○二四年三月五日", "二○二四年一○月一二日", "二○○九年七月七日", "二○○○年一二月二○日"},
        {"二零二四年三月五日", "二零二四年一○月一二日", "二零零九年七月七日",
         "二零零零年一二月二○日"},
        {"03/05", "10/12", "07/07", "12/20"},
        {"03.05", "10.12", "07.07", "12.20"},
        {"3/5", "10/12", "7/7", "12/20"},
        {"3.5", "10.12", "7.7", "12.20"},
        {"5-Mar-24", "12-Oct-24", "7-Jul-09", "20-Dec-00"},
    };
    const auto formats = builtInFormats();
    ASSERT_EQ(formats.size(), 16u);
    for (int f = 0; f < 16; ++f)
        for (int d = 0; d < 4; ++d)
            EXPECT_EQ(format(formats, dates[d], f), expected[f][d])
                << "format " << f << " date " << d;
}

TEST_F(SealDate, EveryCodeAndWhatIsNoCode) {
    const std::tm t = date(2009, 7, 7, 8, 5, 3);
    const struct {
        const char16_t* format;
        const char* text;
    } cases[] = {
        {u"%H:%N:%S", "08:05:03"},
        {u"%h:%n:%s", "8:5:3"},
        {u"%d-%F-%y", "7-July-09"},
        {u"%f %F", "Jul July"},
        {u"%W|%w|%J|%V", "二零零九|二○○九|七|七"},
        // Not codes: the two characters once, as they stand.
        {u"%Y%Q%m", "2009%Q7"},
        {u"%%", "%%"},
        {u"a%x%xb", "a%x%xb"},
        {u"end%", "end%"},
        {u"%", "%"},
        {u"", ""},
        {u"no codes", "no codes"},
        // At most 31 characters.
        {u"%Y%Y%Y%Y%Y%Y%Y%Y%Y", "2009200920092009200920092009200"},
    };
    for (const auto& c : cases) EXPECT_EQ(format({c.format}, t, 0), c.text) << WideToUtf8(c.format);
}

TEST_F(SealDate, AnIndexOutsideTheListTakesTheFirstFormat) {
    const auto formats = builtInFormats();
    const std::tm t = date(2024, 3, 5);
    for (int index : {-1, 16, 1000, -2147483647 - 1})
        EXPECT_EQ(format(formats, t, index), "2024-3-5");
    EXPECT_EQ(format({}, t, 0), "");
}

TEST_F(SealDate, TheSettingsListReplacesTheBuiltInOne) {
    ResAddRef();
    {
        TSignature seal(nullptr, nullptr, nullptr);
        ASSERT_EQ(seal.options().DateFmtList.size(), 16u);
        // The settings template writes the month's full name in its last format.
        EXPECT_EQ(WideToUtf8(FormatSealDate(seal, date(2009, 7, 7), 15)), "7-July-09");
        EXPECT_EQ(WideToUtf8(FormatSealDate(seal, date(2024, 3, 5), 3)), "2024年3月5日");
    }
    ResRelease();
}

}  // namespace
}  // namespace quillon
