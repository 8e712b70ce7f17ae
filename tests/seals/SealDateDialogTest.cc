// The date-format dialog as the seal object drives it: what the dialog is
// opened with (today's date in every format, the stamp's options, positions
// and formats the drawing would not take held to the ones it draws), and what
// OK and Cancel leave in the options and the settings.

#include <gtest/gtest.h>

#include <ctime>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "core/settings/TResManager.h"
#include "platform/AnsiCodePage.h"
#include "seals/SealFolders.h"
#include "seals/SealPicture.h"
#include "seals/TSignature.h"

namespace quillon {
namespace {

// Answers the date-format dialog with a script: records what it was opened
// with, then lets the test change the choice, and closes with OK or Cancel.
class DateDialogScript final : public SealPresenter {
  public:
    SealDialogAnswer RunSealDialog(const SealDialogRequest&) override { return {}; }
    bool RunSealParamDialog(TSignature&) override { return false; }
    bool RunDateFormatDialog(DateFormatChoice& choice) override {
        ++opened;
        shown = choice;
        if (answer) answer(choice);
        return ok;
    }

    int opened = 0;
    DateFormatChoice shown;
    std::function<void(DateFormatChoice&)> answer;
    bool ok = true;
};

class SealDateDialog : public ::testing::Test {
  protected:
    SealDateDialog() {
        ResAddRef();
        ResSetSettingInt(u"DateFmt", 3);
        ResSetSetting(u"DateFontName", u"宋体");
        ResSetSettingInt(u"DateFontSize", 14);
        ResSetSettingInt(u"DateFontColor", 0x0000FF);
        ResSetSettingInt(u"DateAlign", 22);
        seal_ = std::make_unique<TSignature>(nullptr, nullptr, nullptr);
        seal_->SetPresenter(&script_);
    }
    ~SealDateDialog() override {
        seal_.reset();
        ResRelease();
    }

    // The seal object over the settings as they now are.
    TSignature& reloaded() {
        seal_->LoadOptions();
        return *seal_;
    }

    test::SealFolders folders_;
    DateDialogScript script_;
    std::unique_ptr<TSignature> seal_;
};

TEST_F(SealDateDialog, OpensWithTodayInEveryFormatAndTheStampsOptions) {
    // The date is taken when the dialog opens; a test running over midnight
    // sees one of the two days.
    std::tm before{}, after{};
    const std::time_t t0 = std::time(nullptr);
    localtime_r(&t0, &before);
    ASSERT_EQ(seal_->DateSetClick(), 0);
    const std::time_t t1 = std::time(nullptr);
    localtime_r(&t1, &after);

    ASSERT_EQ(script_.opened, 1);
    const DateFormatChoice& shown = script_.shown;
    const auto& formats = seal_->options().DateFmtList;
    ASSERT_EQ(shown.samples.size(), formats.size());
    ASSERT_GE(formats.size(), 9u);
    for (size_t i = 0; i < formats.size(); ++i) {
        const int index = static_cast<int>(i);
        const std::u16string a = FormatSealDate(formats, before, index);
        const std::u16string b = FormatSealDate(formats, after, index);
        EXPECT_TRUE(shown.samples[i] == a || shown.samples[i] == b) << "format " << i;
    }
    EXPECT_EQ(shown.format, 3);
    EXPECT_EQ(WideToUtf8(shown.fontName), "宋体");
    EXPECT_EQ(shown.fontSize, 14);
    EXPECT_EQ(shown.color, 0x0000FFu);
    EXPECT_EQ(shown.align, 22);
}

TEST_F(SealDateDialog, WhatTheSettingsHoldOutOfRangeOpensAsTheStampIsDrawn) {
    const struct {
        int fmt, align;
        int shownFmt, shownAlign;
    } cases[] = {
        {8, 21, 8, 21},      // right, centre
        {15, 10, 15, 10},    // left, top
        {16, 1, 0, 1},       // one past the list: the first format
        {-1, 0, 0, 0},       // centre, top
        {1000, 29, 0, 21},   // a vertical part past bottom is centred
        {2, 35, 2, 1},       // a horizontal part past right is centred
        {2, -21, 2, 1},      // negative parts: centred both ways
        {2, 1000012, 2, 2},  // horizontal 100001: centred; bottom
        {-2147483647 - 1, -2147483647 - 1, 0, 1},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(std::to_string(c.fmt) + " " + std::to_string(c.align));
        ResSetSettingInt(u"DateFmt", c.fmt);
        ResSetSettingInt(u"DateAlign", c.align);
        reloaded();
        script_.ok = false;
        EXPECT_EQ(seal_->DateSetClick(), -1);
        EXPECT_EQ(script_.shown.format, c.shownFmt);
        EXPECT_EQ(script_.shown.align, c.shownAlign);
        // Opening and cancelling leaves the settings as they were.
        EXPECT_EQ(ResGetSettingInt(u"DateFmt", -5), c.fmt);
        EXPECT_EQ(ResGetSettingInt(u"DateAlign", -5), c.align);
    }
}

TEST_F(SealDateDialog, OkStoresTheChoiceInTheOptionsAndTheSettings) {
    script_.answer = [](DateFormatChoice& c) {
        c.format = 8;
        c.fontName = u"DejaVu Sans";
        c.fontSize = 0;
        c.color = 0x00336699;
        c.align = 12;  // left, bottom
    };
    ASSERT_EQ(seal_->DateSetClick(), 0);
    // At once in the options, before anything reloads them ...
    const TSignature::Options& now = seal_->options();
    EXPECT_EQ(now.DateFmt, 8);
    EXPECT_EQ(WideToUtf8(now.DateFontName), "DejaVu Sans");
    EXPECT_EQ(now.DateFontSize, 0);
    EXPECT_EQ(now.DateFontColor, 0x00336699);
    EXPECT_EQ(now.DateAlign, 12);
    // ... and in the settings, as the next seal object reads them.
    EXPECT_EQ(ResGetSetting(u"DateFmt", u""), u"8");
    EXPECT_EQ(ResGetSetting(u"DateFontName", u""), u"DejaVu Sans");
    EXPECT_EQ(ResGetSetting(u"DateFontSize", u""), u"0");
    EXPECT_EQ(ResGetSettingInt(u"DateFontColor", -1), 0x00336699);
    EXPECT_EQ(ResGetSetting(u"DateAlign", u""), u"12");
    const TSignature::Options& read = reloaded().options();
    EXPECT_EQ(read.DateFmt, 8);
    EXPECT_EQ(read.DateAlign, 12);
    EXPECT_EQ(read.DateFontColor, 0x00336699);
}

TEST_F(SealDateDialog, AnAnswerOutsideWhatWasShownIsHeldToIt) {
    script_.answer = [](DateFormatChoice& c) {
        c.format = static_cast<int>(c.samples.size());
        c.align = 37;
    };
    ASSERT_EQ(seal_->DateSetClick(), 0);
    EXPECT_EQ(ResGetSettingInt(u"DateFmt", -1), 0);
    EXPECT_EQ(ResGetSettingInt(u"DateAlign", -1), 1);
}

TEST_F(SealDateDialog, CancelChangesNothing) {
    const TSignature::Options before = seal_->options();
    script_.answer = [](DateFormatChoice& c) {
        c.format = 0;
        c.fontName = u"Other";
        c.fontSize = 40;
        c.align = 10;
    };
    script_.ok = false;
    EXPECT_EQ(seal_->DateSetClick(), -1);
    EXPECT_EQ(seal_->options().DateFmt, before.DateFmt);
    EXPECT_EQ(seal_->options().DateFontName, before.DateFontName);
    EXPECT_EQ(seal_->options().DateFontSize, before.DateFontSize);
    EXPECT_EQ(seal_->options().DateAlign, before.DateAlign);
    EXPECT_EQ(ResGetSettingInt(u"DateFmt", -1), 3);
    EXPECT_EQ(ResGetSetting(u"DateFontName", u""), u"宋体");
    EXPECT_EQ(ResGetSettingInt(u"DateFontSize", -1), 14);
    EXPECT_EQ(ResGetSettingInt(u"DateAlign", -1), 22);
}

TEST_F(SealDateDialog, WithoutAPresenterThereIsNoDialog) {
    seal_->SetPresenter(nullptr);
    EXPECT_EQ(seal_->DateSetClick(), -1);
    EXPECT_EQ(script_.opened, 0);
}

}  // namespace
}  // namespace quillon
