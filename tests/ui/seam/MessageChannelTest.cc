// The status channel: which flags show a box, what the status becomes, when
// the host hears of it, and language texts formatted with the caller's
// arguments.

#include <gtest/gtest.h>

#include <QObject>

#include "ui/UiTestSupport.h"
#include "ui/seam/MessageChannel.h"
#include "ui/seam/ScriptedUiSeam.h"

namespace quillon {
namespace {

using test::u8;
using Kind = ScriptedUiSeam::Kind;

class MessageChannelTest : public ::testing::Test {
  protected:
    test::ScopedStore store_;
    ScriptedUiSeam seam_;
    test::ScopedSeam installed_{&seam_};
    MessageChannel channel_;
    std::vector<std::string> events_;

    void SetUp() override {
        channel_.setOnStatus([this](const std::u16string& s) { events_.push_back(u8(s)); });
    }
};

TEST_F(MessageChannelTest, BoxesFollowShowAlterUserAndForce) {
    struct Row {
        bool alterUser, show, force, box;
    };
    const Row rows[] = {
        {true, true, false, true},    {true, true, true, true},    {true, false, false, false},
        {true, false, true, false},   {false, true, false, false}, {false, true, true, true},
        {false, false, false, false}, {false, false, true, false},
    };
    const std::string text = u8(ResGetText(195));
    for (const Row& row : rows) {
        SCOPED_TRACE(testing::Message() << row.alterUser << row.show << row.force);
        seam_.clear();
        events_.clear();
        channel_.setAlterUser(row.alterUser);
        EXPECT_EQ(channel_.ShowMessage(195, row.show, row.force), 0);
        EXPECT_EQ(u8(channel_.status()), text);
        // The host hears of every message, shown or not.
        EXPECT_EQ(events_, std::vector<std::string>{text});
        const auto boxes = seam_.questionsOf(Kind::MessageBox);
        ASSERT_EQ(boxes.size(), row.box ? 1u : 0u);
        if (row.box) {
            EXPECT_EQ(u8(boxes[0].text), text);
            EXPECT_EQ(u8(boxes[0].caption), u8(ResGetText(MessageChannel::kCaptionText)));
            EXPECT_EQ(boxes[0].buttons, UiSeam::kButtonsOk);
            EXPECT_EQ(boxes[0].icon, UiSeam::kIconInformation);
        }
    }
}

TEST_F(MessageChannelTest, ANumberWithoutTextDoesNothing) {
    channel_.ShowMessage(0, false, false);
    events_.clear();
    ResSetUserMessage(u"");
    EXPECT_EQ(channel_.ShowMessage(kUserMessageNumber, true, true), 1);
    EXPECT_EQ(u8(channel_.status()), u8(ResGetText(0)));
    EXPECT_TRUE(events_.empty());
    EXPECT_TRUE(seam_.questions().empty());
}

TEST_F(MessageChannelTest, WithoutASeamTheStatusStillReachesTheHost) {
    test::ScopedSeam none(nullptr);
    EXPECT_EQ(channel_.ShowMessage(200, true, true), 0);
    EXPECT_EQ(events_.size(), 1u);
}

// A channel owned by a window shows its boxes through that window's seam,
// not the process's.
TEST_F(MessageChannelTest, TheOwningWindowsSeamShowsTheBox) {
    ScriptedUiSeam own;
    QObject window;
    setUiSeamOf(&window, &own);
    channel_.setOwner(&window);
    EXPECT_EQ(channel_.ShowMessage(200, true, true), 0);
    EXPECT_EQ(own.questionsOf(Kind::MessageBox).size(), 1u);
    EXPECT_TRUE(seam_.questions().empty());
}

TEST_F(MessageChannelTest, TextsAreFormattedOnlyWithTheArgumentsGiven) {
    struct Row {
        std::u16string format;
        std::vector<ResFormatArg> args;
        std::string expected;
    };
    const Row rows[] = {
        {u"page %d of %d", {3, 9}, "page 3 of 9"},
        // Too few arguments: the conversions left over stay as written.
        {u"%s and %s and %d", {u"one"}, "one and %s and %d"},
        {u"%n%n%p%s", {}, "%n%n%p%s"},
        // An argument of the wrong kind is not read as another kind.
        {u"%d", {u"text"}, "%d"},
        {u"100%", {}, "100%"},
        {u"%%d", {5}, "%d"},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(u8(row.format));
        ResSetUserMessage(row.format);
        EXPECT_EQ(channel_.ShowMessage(kUserMessageNumber, false, false, row.args), 0);
        EXPECT_EQ(u8(channel_.status()), row.expected);
    }
}

}  // namespace
}  // namespace quillon
