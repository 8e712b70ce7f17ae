// The scripted seam answers in order and as cancelled when its script is
// used up; the engine's password prompt goes through the seam's password box.

#include <gtest/gtest.h>

#include <memory>

#include "core/base/GString.h"
#include "core/pdf/SecurityHandler.h"
#include "ui/UiTestSupport.h"
#include "ui/seam/ScriptedUiSeam.h"
#include "ui/seam/SeamPasswordPrompt.h"

namespace quillon {
namespace {

using test::u8;
using Kind = ScriptedUiSeam::Kind;

TEST(ScriptedUiSeamTest, AnswersInOrderThenCancels) {
    ScriptedUiSeam seam;
    seam.queueMessageBoxAnswer(UiSeam::kAnswerYes);
    seam.queueMessageBoxAnswer(UiSeam::kAnswerNo);
    EXPECT_EQ(seam.messageBox(u"a", u"c", UiSeam::kButtonsYesNo, 0), UiSeam::kAnswerYes);
    EXPECT_EQ(seam.messageBox(u"b", u"c", UiSeam::kButtonsYesNo, 0), UiSeam::kAnswerNo);
    // No third answer is queued, so this call gets kAnswerCancel, even though the buttons offered
    // here are OK and Cancel rather than Yes and No.
    EXPECT_EQ(seam.messageBox(u"c", u"c", UiSeam::kButtonsOkCancel, 0), UiSeam::kAnswerCancel);

    // Open and save draw from the same file-answer queue in call order: openFileName takes the
    // path, then saveFileName takes the nullopt.
    seam.queueFileAnswer(u"/tmp/a.pdf");
    seam.queueFileAnswer(std::nullopt);
    std::u16string path = u"untouched";
    EXPECT_TRUE(seam.openFileName(u"Open", u"PDF (*.pdf)", &path));
    EXPECT_EQ(u8(path), "/tmp/a.pdf");
    path = u"untouched";
    // A nullopt answer returns false and leaves the out-string as it was, so a cancel is never
    // read as an empty path.
    EXPECT_FALSE(seam.saveFileName(u"Save", u"PDF (*.pdf)", u"b.pdf", &path));
    EXPECT_EQ(u8(path), "untouched");

    // Every call is recorded, answered or not: three boxes plus two file dialogs make five.
    ASSERT_EQ(seam.questions().size(), 5u);
    EXPECT_EQ(seam.questionsOf(Kind::MessageBox).size(), 3u);
    // For a file dialog the recorded text is the filter, not the title.
    EXPECT_EQ(u8(seam.questionsOf(Kind::OpenFile)[0].text), "PDF (*.pdf)");
}

TEST(ScriptedUiSeamTest, PasswordPromptGoesThroughTheSeam) {
    test::ScopedStore store;
    struct Row {
        std::optional<std::string> answer;
        bool gives;
    };
    // An empty answer still gives data holding an empty password; only nullopt, a cancel, gives
    // null.
    const Row rows[] = {{"secret", true}, {"", true}, {std::nullopt, false}};
    for (const Row& row : rows) {
        SCOPED_TRACE(row.answer.value_or("(cancelled)"));
        ScriptedUiSeam seam;
        test::ScopedSeam installed(&seam);
        seam.queuePasswordAnswer(row.answer);
        std::unique_ptr<StandardAuthData> data(promptThroughSeam(SecurityHandler::kPasswordPrompt));
        ASSERT_EQ(data != nullptr, row.gives);
        if (data) {
            ASSERT_TRUE(data->userPassword);
            // The password is compared using getLength, so the empty answer matches "" exactly.
            EXPECT_EQ(std::string(data->userPassword->getCString(),
                                  static_cast<size_t>(data->userPassword->getLength())),
                      *row.answer);
        }
        const auto asked = seam.questionsOf(Kind::Password);
        ASSERT_EQ(asked.size(), 1u);
        // The caption is resource text 40, and the text is the engine's prompt as passed in.
        EXPECT_EQ(u8(asked[0].caption), u8(ResGetText(40)));
        EXPECT_EQ(u8(asked[0].text), SecurityHandler::kPasswordPrompt);
    }
    // With no seam installed there is nobody to ask, so the prompt gives null.
    test::ScopedSeam none(nullptr);
    EXPECT_EQ(promptThroughSeam("x"), nullptr);
}

}  // namespace
}  // namespace quillon
