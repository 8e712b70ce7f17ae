// What the host learns from the window about the open document's edits, and
// the language of the small dialogs the window opens.

#include <gtest/gtest.h>

#include <QAction>
#include <QComboBox>
#include <QPushButton>
#include <QTest>

#include "document/WindowInfo.h"
#include "ui/MainWindowFixture.h"
#include "ui/UiTestSupport.h"
#include "ui/dialogs/fAboutWnd.h"
#include "ui/dialogs/fSetupWnd.h"
#include "ui/window/fMainWnd.h"
#include "ui/window/fSearchWnd.h"

namespace quillon {
namespace {

using test::u8;

class TfrmMainStateTest : public test::MainWindowFixture {
  protected:
    TfrmMainStateTest() : MainWindowFixture(800, 600) {}

    QAction* act(const char* name) { return window_.actions().action(name); }
};

TEST_F(TfrmMainStateTest, AnEditIsUnsavedUntilTheDocumentIsSaved) {
    EXPECT_FALSE(window_.HasUnsavedEdits());
    ASSERT_TRUE(openAndWait(path_));
    EXPECT_FALSE(window_.HasUnsavedEdits());
    EXPECT_FALSE(act("actSaveLocal")->isEnabled());
    // Turning the view is no edit of the document.
    act("actRotateRight")->trigger();
    EXPECT_EQ(window_.GetRotation(), 90);
    EXPECT_FALSE(window_.HasUnsavedEdits());

    // A page turned gray is: the host hears of it, and Save becomes possible.
    ASSERT_EQ(window_.GetWindowInfo()->convertPagesToGray(1, 1), 1);
    EXPECT_TRUE(window_.HasUnsavedEdits());
    EXPECT_TRUE(act("actSaveLocal")->isEnabled());

    const auto saved = dir_ / "saved.pdf";
    ASSERT_GT(window_.GetWindowInfo()->saveAs(saved.string()), 0);
    EXPECT_FALSE(window_.HasUnsavedEdits());
    EXPECT_FALSE(act("actSaveLocal")->isEnabled());

    // Closing drops what is open: nothing is left to save.
    ASSERT_EQ(window_.GetWindowInfo()->convertPagesToGray(2, 2), 1);
    EXPECT_TRUE(window_.HasUnsavedEdits());
    window_.CloseDocument();
    EXPECT_FALSE(window_.HasUnsavedEdits());
}

TEST_F(TfrmMainStateTest, TheSmallDialogsFollowTheWindowsLanguage) {
    ASSERT_TRUE(ResSelectLanguage(u"简体中文"));
    window_.ApplyLanguage();
    const std::string chineseSearch = text(TfrmSearch::kTextCaption);
    const std::string chineseAbout = text(278);
    const std::string chineseOpen = act("actOpenLocal")->text().toStdString();
    ASSERT_TRUE(openAndWait(path_));
    act("actFindFirst")->trigger();
    auto* search = window_.FirstCanvas()->findChild<TfrmSearch*>();
    ASSERT_NE(search, nullptr);
    EXPECT_EQ(search->windowTitle().toStdString(), chineseSearch);
    EXPECT_EQ(search->btnPrev->text().toStdString(), text(TfrmSearch::kTextFindUp));
    search->hide();

    // The options dialog, opened from the window, switches to English.
    test::whenModal([](QWidget* w) {
        auto* setup = qobject_cast<TfrmSetup*>(w);
        ASSERT_NE(setup, nullptr);
        setup->cbbLangName->setCurrentText("English");
        QTest::mouseClick(setup->btnOk, Qt::LeftButton);
    });
    act("actSetup")->trigger();
    const std::string englishSearch = text(TfrmSearch::kTextCaption);
    ASSERT_NE(englishSearch, chineseSearch);
    // The window itself took the language the dialog chose.
    EXPECT_NE(act("actOpenLocal")->text().toStdString(), chineseOpen);

    // What the window opens afterwards speaks English, the search dialog made
    // before included.
    std::string aboutTitle;
    test::whenModal([&aboutTitle](QWidget* w) {
        aboutTitle = w->windowTitle().toStdString();
        static_cast<QDialog*>(w)->reject();
    });
    act("actAboutSoft")->trigger();
    EXPECT_EQ(aboutTitle, text(278));
    EXPECT_NE(aboutTitle, chineseAbout);
    act("actFindFirst")->trigger();
    EXPECT_EQ(search->windowTitle().toStdString(), englishSearch);
    EXPECT_EQ(search->btnPrev->text().toStdString(), text(TfrmSearch::kTextFindUp));
    EXPECT_EQ(search->btnCancel->text().toStdString(), text(TfrmSearch::kTextCancel));
}

}  // namespace
}  // namespace quillon
