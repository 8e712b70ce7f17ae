// What a person sees of the main window: every command of the standard, seal
// and status bars in sight at 1,024 pixels wide in each language; the
// window's captions, the about box and the toolkit's own buttons in one
// language at a time; the title naming the document; a form that opens
// without counting as an edit; dialogs titled, and the progress of an
// opening giving way to the password box, which asks in the same language.

#include <gtest/gtest.h>

#include <QAction>
#include <QApplication>
#include <QLabel>
#include <QLineEdit>
#include <QMessageBox>
#include <QPushButton>
#include <QTabBar>
#include <QToolBar>
#include <QToolButton>
#include <filesystem>
#include <string>
#include <vector>

#include "support/FormFixtures.h"
#include "support/Oracles.h"
#include "ui/MainWindowFixture.h"
#include "ui/actions/ActionIcons.h"
#include "ui/dialogs/ToolkitLanguage.h"
#include "ui/dialogs/fAboutWnd.h"
#include "ui/dialogs/fScheduleWnd.h"
#include "ui/window/BarLayout.h"

namespace quillon {
namespace {

namespace fs = std::filesystem;
using Kind = ScriptedUiSeam::Kind;
using test::u8;

constexpr const char16_t* kLanguages[] = {u"English", u"简体中文", u"繁體中文"};

// True when the text holds a Chinese character or Chinese punctuation.
bool hasChinese(const QString& text) {
    for (QChar c : text) {
        const char16_t u = c.unicode();
        if ((u >= 0x4E00 && u <= 0x9FFF) || (u >= 0x3000 && u <= 0x303F) ||
            (u >= 0xFF00 && u <= 0xFFEF))
            return true;
    }
    return false;
}

// The text is in the language: no Chinese in English, some in Chinese.
void expectInLanguage(const QString& text, bool english, const std::string& what) {
    EXPECT_FALSE(text.isEmpty()) << what;
    EXPECT_EQ(hasChinese(text), !english) << what << ": " << text.toStdString();
}

void settle() {
    for (int k = 0; k < 3; ++k) {
        QCoreApplication::sendPostedEvents();
        QCoreApplication::processEvents();
    }
}

class TfrmMainLookTest : public test::MainWindowFixture {
  protected:
    TfrmMainLookTest() : MainWindowFixture(1024, 768) {}

    void TearDown() override {
        // The next suites start in the store's own language.
        ResSelectLanguage(u"简体中文");
        useToolkitLanguage();
    }

    QAction* act(const char* name) { return window_.actions().action(name); }
    std::u16string wide(const fs::path& p) { return ResUtf8ToWide(p.string()); }

    void useLanguage(const char16_t* language) {
        ASSERT_TRUE(ResSelectLanguage(language));
        window_.ApplyLanguage();
        settle();
    }
};

TEST_F(TfrmMainLookTest, EveryBarCommandIsInSightAt1024PixelsInEachLanguage) {
    ASSERT_EQ(window_.width(), 1024);
    for (const char16_t* language : kLanguages) {
        SCOPED_TRACE(u8(language));
        useLanguage(language);
        // What the bars show, in window coordinates: nothing overlaps.
        std::vector<std::pair<std::string, QRect>> shown;
        for (std::span<const BarLayout> table : {BarLayout::toolBars(), BarLayout::statusBars()}) {
            for (const BarLayout& layout : table) {
                auto* bar = window_.findChild<QToolBar*>(layout.name);
                ASSERT_NE(bar, nullptr) << layout.name;
                // The host's bar stays away until the host adds tools.
                if (layout.items.empty()) continue;
                ASSERT_TRUE(bar->isVisible()) << layout.name;
                // Nothing waits behind the bar's "more" button.
                if (auto* more = bar->findChild<QToolButton*>("qt_toolbar_ext_button")) {
                    EXPECT_FALSE(more->isVisible()) << layout.name;
                }
                for (const char* item : layout.items) {
                    QAction* a = act(item);
                    if (a && !a->isVisible()) continue;
                    QWidget* w = a ? bar->widgetForAction(a) : bar->findChild<QLineEdit*>(item);
                    ASSERT_NE(w, nullptr) << item;
                    EXPECT_TRUE(w->isVisible()) << item;
                    if (auto* button = qobject_cast<QToolButton*>(w)) {
                        EXPECT_EQ(button->iconSize(),
                                  QSize(ActionIcons::kSize, ActionIcons::kSize));
                        EXPECT_EQ(button->toolButtonStyle(), Qt::ToolButtonIconOnly) << item;
                    }
                    const QRect at(w->mapTo(&window_, QPoint(0, 0)), w->size());
                    EXPECT_TRUE(window_.rect().contains(at)) << item;
                    for (const auto& [other, rect] : shown)
                        EXPECT_FALSE(rect.intersects(at)) << item << " covers " << other;
                    shown.emplace_back(item, at);
                }
            }
        }
        // The seal bar shows all its commands next to the standard bar.
        EXPECT_GE(shown.size(), 30u);
    }
}

TEST_F(TfrmMainLookTest, CaptionsAndStandardButtonsSpeakOneLanguageAtATime) {
    for (const char16_t* language : kLanguages) {
        SCOPED_TRACE(u8(language));
        useLanguage(language);
        const bool english = std::u16string_view(language) == u"English";
        // The toolkit's buttons say what our own OK and Cancel buttons say.
        QMessageBox box(QMessageBox::Question, QString(), QString(),
                        QMessageBox::Ok | QMessageBox::Cancel, &window_);
        EXPECT_EQ(box.button(QMessageBox::Ok)->text().toStdString(), text(43));
        EXPECT_EQ(box.button(QMessageBox::Cancel)->text().toStdString(), text(45));
        expectInLanguage(box.button(QMessageBox::Ok)->text(), english, "OK");

        EXPECT_EQ(window_.windowTitle().toStdString(), text(TfrmBasic::kTextProduct));
        // The commands of the bars and menus with captions of their own.
        std::vector<const char*> names;
        for (std::span<const BarLayout> table :
             {BarLayout::toolBars(), BarLayout::statusBars(), BarLayout::popupMenus()})
            for (const BarLayout& layout : table)
                for (const char* item : layout.items) names.push_back(item);
        for (const BarLayout::MenuButton& b : BarLayout::menuButtons()) names.push_back(b.command);
        for (const char* name : names) {
            const CommandRow<TfrmMain>* row = TfrmMain::commands().find(name);
            if (!row || row->caption == Command::kNoText) continue;
            expectInLanguage(act(name)->text(), english, name);
            expectInLanguage(act(name)->toolTip(), english, std::string(name) + " tooltip");
        }
        auto* tabs = window_.findChild<QTabBar*>("tabSides");
        for (int i = 0; i < tabs->count(); ++i) expectInLanguage(tabs->tabText(i), english, "tab");

        // Every line of the about box.
        TfrmAbout about(&window_);
        EXPECT_EQ(about.lblDescript->text().toStdString(), text(TfrmAbout::kTextDescription));
        EXPECT_EQ(about.lbl4->text().toStdString(), text(TfrmAbout::kTextProtected));
        for (const QLabel* label : {about.lblCopyright, about.lblDescript, about.lbl4,
                                    about.lblCompanyName, about.lblCompanySuppot})
            expectInLanguage(label->text(), english, label->objectName().toStdString());
        expectInLanguage(about.windowTitle(), english, "about title");
        expectInLanguage(about.btn1->text(), english, "about button");
    }
}

TEST_F(TfrmMainLookTest, TheTitleNamesTheOpenDocument) {
    const std::string product = text(TfrmBasic::kTextProduct);
    EXPECT_EQ(window_.windowTitle().toStdString(), product);
    ASSERT_TRUE(openAndWait(path_));
    EXPECT_EQ(window_.windowTitle().toStdString(), "words.pdf - " + product);
    // Saved under another name, the window is that file's.
    ASSERT_TRUE(window_.SaveFile(wide(dir_ / "copy.pdf"), u""));
    EXPECT_EQ(window_.windowTitle().toStdString(), "copy.pdf - " + product);
    ASSERT_TRUE(window_.CloseDocument());
    EXPECT_EQ(window_.windowTitle().toStdString(), product);
    // The caption follows the language as well.
    ResSelectLanguage(u"English");
    window_.ApplyLanguage();
    EXPECT_EQ(window_.windowTitle().toStdString(), "Quillon PDF Reader");
}

TEST_F(TfrmMainLookTest, AFormOpenedAndClosedWithoutEditsAsksNothing) {
    // With and without NeedAppearances: appearances the form asks for are
    // made when it opens, and are no edit of the person's.
    for (const bool needAppearances : {false, true}) {
        SCOPED_TRACE(needAppearances ? "NeedAppearances" : "plain");
        const fs::path form = dir_ / "form.pdf";
        test::writeFile(form, test::formPdf(needAppearances));
        ASSERT_TRUE(openAndWait(form));
        EXPECT_FALSE(window_.HasUnsavedEdits());
        EXPECT_FALSE(act("actSaveLocal")->isEnabled());
        seam_.clear();
        act("actClosePDF")->trigger();
        EXPECT_FALSE(window_.IsOpen());
        EXPECT_TRUE(boxes().empty());
    }
}

// The scripted seam, noting whether the progress window was up when the
// password box came.
class ProgressWatchingSeam final : public UiSeam {
  public:
    ProgressWatchingSeam(UiSeam& inner, TfrmMain& window) : inner_(inner), window_(window) {}
    int messageBox(std::u16string_view text, std::u16string_view caption, int buttons,
                   int icon) override {
        return inner_.messageBox(text, caption, buttons, icon);
    }
    bool openFileName(std::u16string_view caption, std::u16string_view filter,
                      std::u16string* path) override {
        return inner_.openFileName(caption, filter, path);
    }
    bool saveFileName(std::u16string_view caption, std::u16string_view filter,
                      std::u16string_view suggested, std::u16string* path) override {
        return inner_.saveFileName(caption, filter, suggested, path);
    }
    bool passwordBox(std::u16string_view caption, std::u16string_view prompt,
                     std::string* password) override {
        progressUnderBox += window_.progressWindow() != nullptr;
        ++boxes;
        return inner_.passwordBox(caption, prompt, password);
    }
    int boxes = 0;
    int progressUnderBox = 0;

  private:
    UiSeam& inner_;
    TfrmMain& window_;
};

TEST_F(TfrmMainLookTest, DialogsAreTitledAndProgressGivesWayToThePasswordBox) {
    useLanguage(u"English");
    const QString product = QString::fromStdString(text(TfrmBasic::kTextProduct));
    // A dialog that sets no caption of its own shows the product's.
    TfrmSchedule schedule;
    EXPECT_EQ(schedule.windowTitle(), product);
    TfrmBasic basic;
    EXPECT_EQ(basic.windowTitle(), product);

    const fs::path locked = dir_ / "locked.pdf";
    const test::CommandResult r =
        test::qpdfEncrypt(path_, locked, {"usr", "own", "128", "--use-aes=y"});
    ASSERT_EQ(r.exitCode, 0) << r.err;
    ProgressWatchingSeam watching(seam_, window_);
    const test::ScopedSeam installed(&watching);
    seam_.queuePasswordAnswer("usr");
    ASSERT_TRUE(window_.OpenFile(wide(locked), u""));
    EXPECT_EQ(watching.boxes, 1);
    EXPECT_EQ(watching.progressUnderBox, 0);
    // The box asks in the window's language.
    const auto asked = seam_.questionsOf(Kind::Password);
    ASSERT_EQ(asked.size(), 1u);
    EXPECT_EQ(u8(asked[0].text), text(TfrmMain::kTextPasswordPrompt));
    EXPECT_FALSE(hasChinese(QString::fromStdU16String(asked[0].text)));
    // The opening's progress has ended with it.
    EXPECT_EQ(window_.progressWindow(), nullptr);
    EXPECT_TRUE(window_.isEnabled());
}

}  // namespace
}  // namespace quillon
