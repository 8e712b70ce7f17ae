// The small dialogs: captions from the language texts in each language, the
// password box's answers, the options dialog's OK and Cancel, and the seam
// over the toolkit's boxes.

#include <gtest/gtest.h>

#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QLabel>
#include <QLineEdit>
#include <QMessageBox>
#include <QPushButton>
#include <QTest>
#include <QTimer>
#include <functional>

#include "ui/UiTestSupport.h"
#include "ui/dialogs/QtUiSeam.h"
#include "ui/dialogs/fAboutWnd.h"
#include "ui/dialogs/fInputBoxWnd.h"
#include "ui/dialogs/fSetupWnd.h"

namespace quillon {
namespace {

using test::qtext;
using test::text;
using test::u8;
using test::whenModal;

// gtest builds a new fixture for each TEST_F, so store_ is constructed before each test body and
// destroyed after it.
class DialogsTest : public ::testing::Test {
  protected:
    test::ScopedStore store_;
};

// Each round selects a language and only then builds the dialogs, so every check reads captions
// from dialogs made under that language. SCOPED_TRACE puts the language name into any failure
// message.
TEST_F(DialogsTest, CaptionsFollowTheLanguage) {
    for (const char16_t* language : {u"简体中文", u"繁體中文", u"English"}) {
        SCOPED_TRACE(u8(language));
        ASSERT_TRUE(ResSelectLanguage(language));
        TfrmAbout about;
        // qtext and text both give UTF-8 std::string, so widget captions and language texts
        // compare byte for byte.
        EXPECT_EQ(qtext(about.windowTitle()), text(278));
        EXPECT_EQ(qtext(about.lblCopyright->text()), text(279));
        EXPECT_EQ(qtext(about.lblCompanyName->text()), text(280));
        EXPECT_EQ(qtext(about.lblCompanySuppot->text()), text(281));
        EXPECT_EQ(qtext(about.btn1->text()), text(43));
        // The version label must equal the version text and also contain text 302, so text 302 is
        // part of that version text in every language.
        EXPECT_EQ(qtext(about.lblVer->text()), u8(ResGetVersionText(0)));
        EXPECT_NE(qtext(about.lblVer->text()).find(text(302)), std::string::npos);

        TfrmInputBox input;
        EXPECT_EQ(qtext(input.btnOk->text()), text(43));
        EXPECT_EQ(qtext(input.btnCancel->text()), text(45));

        TfrmSetup setup;
        EXPECT_EQ(qtext(setup.windowTitle()), text(207));
        EXPECT_EQ(qtext(setup.lblLang->text()), text(209));
        EXPECT_EQ(qtext(setup.chkSysRq->text()), text(210));
        EXPECT_EQ(qtext(setup.chkRelating->text()), text(208));
        EXPECT_EQ(qtext(setup.btnOk->text()), text(43));
        EXPECT_EQ(qtext(setup.btnCancel->text()), text(45));
        // The combo box shows the selected language under the same name that was passed to
        // ResSelectLanguage.
        EXPECT_EQ(qtext(setup.cbbLangName->currentText()), u8(language));
    }
    // The languages really differ, so the checks above saw a switch.
    ResSelectLanguage(u"English");
    // If texts 207 were equal in English and Simplified Chinese, the loop could pass without any
    // language switch taking effect; this check rules that out.
    const std::string english = text(207);
    ResSelectLanguage(u"简体中文");
    EXPECT_NE(english, text(207));
}

TEST_F(DialogsTest, TheObjectNamesAreTheComponentNames) {
    TfrmSetup setup;
    for (const char* name :
         {"grp1", "chkRelating", "lblLang", "cbbLangName", "chkSysRq", "btnOk", "btnCancel"})
        EXPECT_NE(setup.findChild<QWidget*>(name), nullptr) << name;
    // chkRelating is found by name above, yet it stays hidden.
    EXPECT_TRUE(setup.chkRelating->isHidden());
    TfrmAbout about;
    for (const char* name : {"lbl1", "lblVer", "lblCopyright", "lblDescript", "lbl4", "bvl1",
                             "lblCompanyName", "lblCompanyIP", "lblCompanySuppot", "btn1"})
        EXPECT_NE(about.findChild<QWidget*>(name), nullptr) << name;
}

// Each row gives the typed text, how the box is closed, the expected return value and the expected
// output. Enter and OK accept even an empty entry; Cancel and Escape return false.
TEST_F(DialogsTest, ThePasswordBoxAnswers) {
    struct Row {
        std::string typed;
        int how;  // 0 Enter, 1 the OK button, 2 Cancel, 3 Escape
        bool ok;
        std::string out;
    };
    const Row rows[] = {{"secret", 0, true, "secret"},
                        {"密码", 1, true, "密码"},
                        {"", 1, true, ""},
                        {"partly", 2, false, ""},
                        {"partly", 3, false, ""}};
    for (const Row& row : rows) {
        SCOPED_TRACE(row.typed + " " + std::to_string(row.how));
        std::string caption, prompt;
        // The handler is registered before ShowPasswordBox blocks on the modal box. It records the
        // caption and prompt, types the row's text, then closes the box the row's way.
        whenModal([&](QWidget* w) {
            auto* box = qobject_cast<TfrmInputBox*>(w);
            ASSERT_NE(box, nullptr);
            caption = qtext(box->windowTitle());
            prompt = qtext(box->lbl1->text());
            // The entry must hide what is typed.
            EXPECT_EQ(box->edtValue->echoMode(), QLineEdit::Password);
            box->edtValue->setText(QString::fromStdString(row.typed));
            switch (row.how) {
                case 0:
                    QTest::keyClick(box->edtValue, Qt::Key_Return);
                    break;
                case 1:
                    box->btnOk->click();
                    break;
                case 2:
                    box->btnCancel->click();
                    break;
                default:
                    QTest::keyClick(box, Qt::Key_Escape);
            }
        });
        // Seeding "untouched" shows that ShowPasswordBox writes out in every row. In the Cancel
        // and Escape rows it writes an empty string rather than leaving out as it was.
        std::string out = "untouched";
        EXPECT_EQ(ShowPasswordBox(u"Alert", u"请输入密码：", &out), row.ok);
        EXPECT_EQ(out, row.out);
        EXPECT_EQ(caption, "Alert");
        EXPECT_EQ(prompt, "请输入密码：");
    }
}

// A checked chkSysRq means blocked. Take row 1: blocked before, the user unchecks and presses OK,
// so blocked becomes false and CurLang becomes English. Row 3 does the same but cancels, so
// blocked stays true and CurLang stays 简体中文.
TEST_F(DialogsTest, OptionsOkAppliesAndCancelChangesNothing) {
    struct Row {
        bool blockedBefore;
        bool check;
        bool pressOk;
        bool blockedAfter;
        std::string languageAfter;
    };
    const Row rows[] = {
        {true, false, true, false, "English"},
        {false, true, true, true, "English"},
        {true, false, false, true, "简体中文"},
        {false, true, false, false, "简体中文"},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(std::to_string(row.blockedBefore) + std::to_string(row.pressOk));
        ASSERT_TRUE(ResSelectLanguage(u"简体中文"));
        // The seed is the opposite of the expected value, so the later check passes only if the
        // handler ran and read the box.
        bool shownChecked = !row.blockedBefore;
        std::string titleAfterSwitch;
        whenModal([&](QWidget* w) {
            auto* setup = qobject_cast<TfrmSetup*>(w);
            ASSERT_NE(setup, nullptr);
            shownChecked = setup->chkSysRq->isChecked();
            // The title read right after the switch is already "Options". The dialog relabels
            // itself before OK, yet Cancel still leaves CurLang unchanged.
            setup->cbbLangName->setCurrentText("English");
            // The dialog shows the chosen language at once.
            titleAfterSwitch = qtext(setup->windowTitle());
            setup->chkSysRq->setChecked(row.check);
            (row.pressOk ? setup->btnOk : setup->btnCancel)->click();
        });
        // blocked is both input and output: it sets the shown check and receives the result only
        // when OK is pressed.
        bool blocked = row.blockedBefore;
        EXPECT_EQ(ShowSetupDialog(nullptr, &blocked), row.pressOk);
        EXPECT_EQ(shownChecked, row.blockedBefore);
        EXPECT_EQ(titleAfterSwitch, "Options");
        EXPECT_EQ(blocked, row.blockedAfter);
        EXPECT_EQ(u8(ResGetSetting(u"CurLang", u"")), row.languageAfter);
    }
}

TEST_F(DialogsTest, TheLanguageListCanBeLockedBySetting) {
    {
        // This first dialog lives in its own scope, so it is destroyed before the setting changes.
        // It shows the list enabled by default.
        TfrmSetup setup;
        EXPECT_TRUE(setup.cbbLangName->isEnabled());
    }
    ASSERT_TRUE(ResSetSettingAttr(u"CurLang", u"Enabled", u"0"));
    TfrmSetup setup;
    // Locking disables the list but still fills it with all three languages.
    EXPECT_FALSE(setup.cbbLangName->isEnabled());
    EXPECT_EQ(setup.cbbLangName->count(), 3);
}

TEST_F(DialogsTest, TheToolkitSeamMapsButtonsToAnswers) {
    QtUiSeam seam;
    struct Row {
        int buttons;
        QMessageBox::StandardButton press;
        int answer;
    };
    // Each row pairs a button set with the button clicked and the answer the seam must return.
    // Answers come from the seam's constants, not from QMessageBox codes.
    const Row rows[] = {
        {UiSeam::kButtonsOk, QMessageBox::Ok, UiSeam::kAnswerOk},
        {UiSeam::kButtonsOkCancel, QMessageBox::Cancel, UiSeam::kAnswerCancel},
        {UiSeam::kButtonsYesNo, QMessageBox::Yes, UiSeam::kAnswerYes},
        {UiSeam::kButtonsYesNoCancel, QMessageBox::No, UiSeam::kAnswerNo},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.buttons);
        std::string shown;
        whenModal([&](QWidget* w) {
            auto* box = qobject_cast<QMessageBox*>(w);
            ASSERT_NE(box, nullptr);
            shown = qtext(box->text()) + "|" + qtext(box->windowTitle());
            box->button(row.press)->click();
        });
        EXPECT_EQ(seam.messageBox(u"text", u"caption", row.buttons, UiSeam::kIconInformation),
                  row.answer);
        EXPECT_EQ(shown, "text|caption");
    }
    // The seam's passwordBox opens the same TfrmInputBox as ShowPasswordBox and hands back the
    // typed text.
    whenModal([](QWidget* w) {
        auto* box = qobject_cast<TfrmInputBox*>(w);
        ASSERT_NE(box, nullptr);
        box->edtValue->setText("pw");
        box->btnOk->click();
    });
    std::string password;
    EXPECT_TRUE(seam.passwordBox(u"c", u"p", &password));
    EXPECT_EQ(password, "pw");
}

}  // namespace
}  // namespace quillon
