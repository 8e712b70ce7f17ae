// In English, nothing the window shows holds a Chinese character: every
// widget, menu and command text, tool tip, combo entry, tree line and title of
// the main window, with and without a signed document, of the dialogs its
// commands open (worked by the dialog driver and cancelled), of the pen
// window, and every box, file dialog and prompt the commands ask through the
// seam.

#include <gtest/gtest.h>

#include <QAbstractButton>
#include <QAction>
#include <QApplication>
#include <QComboBox>
#include <QGroupBox>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QMenu>
#include <QPlainTextEdit>
#include <QSpinBox>
#include <QTabBar>
#include <QTabWidget>
#include <QTableWidget>
#include <QTextEdit>
#include <QTreeWidget>
#include <algorithm>
#include <filesystem>
#include <string>
#include <vector>

#include "platform/Folders.h"
#include "platform/sealkit/KeyFixture.h"
#include "seals/SealKeyFixture.h"
#include "support/SignedFixtures.h"
#include "ui/MainWindowFixture.h"
#include "ui/dialogs/DialogDriver.h"
#include "ui/dialogs/ToolkitLanguage.h"

namespace quillon {
namespace {

using test::kSealPin;

// Looks for any UTF-16 unit in the CJK punctuation, extension A, unified, compatibility and
// halfwidth/fullwidth blocks; fullwidth Latin counts too. Characters beyond the basic plane arrive
// as surrogates and are not caught.
bool hasChinese(const QString& text) {
    for (QChar c : text) {
        const char16_t u = c.unicode();
        if ((u >= 0x3000 && u <= 0x303F) || (u >= 0x3400 && u <= 0x4DBF) ||
            (u >= 0x4E00 && u <= 0x9FFF) || (u >= 0xF900 && u <= 0xFAFF) ||
            (u >= 0xFF00 && u <= 0xFFEF))
            return true;
    }
    return false;
}

// Every text of widgets and actions under the roots given, and what holds
// Chinese among them.
class TextWalk {
  public:
    // findChildren is recursive, so every nested widget and action under root is reached. An
    // action owned by a widget is also met through that widget's actions() list, so a text may be
    // checked twice; that only raises seen.
    void object(QObject* root) {
        if (auto* w = qobject_cast<QWidget*>(root)) widget(w);
        if (auto* a = qobject_cast<QAction*>(root)) action(a);
        for (QWidget* w : root->findChildren<QWidget*>()) widget(w);
        for (QAction* a : root->findChildren<QAction*>()) action(a);
    }
    // Every text counts in seen, empty ones included. An empty text never holds Chinese.
    void text(const QString& where, const QString& text) {
        ++seen;
        // The only exemption is a language's own name in the language chooser.
        if (hasChinese(text) && !languageName(where, text))
            chinese.push_back(where.toStdString() + ": " + text.toStdString());
    }
    // One line per finding, for the failure message.
    std::string report() const {
        std::string all;
        for (const std::string& c : chinese) all += c + "\n";
        return all;
    }

    // Tests require seen to be large, so a walk that reached nothing cannot pass.
    int seen = 0;
    std::vector<std::string> chinese;

  private:
    // The language chooser names each language of the table in itself.
    static bool languageName(const QString& where, const QString& text) {
        // Must match exactly the label widget() builds for a combo entry: the object name plus "
        // entry".
        if (where != QLatin1String("cbbLangName entry")) return false;
        std::vector<std::u16string> names;
        ResGetLanguages(names);
        return std::find(names.begin(), names.end(), text.toStdU16String()) != names.end();
    }

    // Unnamed widgets are reported by class name, so the report still says where a text was found.
    void widget(QWidget* w) {
        const QString n = w->objectName().isEmpty()
                              ? QString::fromLatin1(w->metaObject()->className())
                              : w->objectName();
        text(n + " title", w->windowTitle());
        text(n + " tool tip", w->toolTip());
        text(n + " status tip", w->statusTip());
        text(n + " what's this", w->whatsThis());
        // Actions shown by the widget, such as menu and toolbar entries, are walked even when
        // another object owns them.
        for (QAction* a : w->actions()) action(a);
        if (auto* b = qobject_cast<QAbstractButton*>(w)) text(n, b->text());
        if (auto* l = qobject_cast<QLabel*>(w)) text(n, l->text());
        if (auto* g = qobject_cast<QGroupBox*>(w)) text(n, g->title());
        if (auto* m = qobject_cast<QMenu*>(w)) text(n, m->title());
        // Both the content and the placeholder are checked.
        if (auto* e = qobject_cast<QLineEdit*>(w)) {
            text(n, e->text());
            text(n + " placeholder", e->placeholderText());
        }
        if (auto* e = qobject_cast<QTextEdit*>(w)) text(n, e->toPlainText());
        if (auto* e = qobject_cast<QPlainTextEdit*>(w)) text(n, e->toPlainText());
        // A QSpinBox is also a QAbstractSpinBox, so it gets both checks.
        if (auto* s = qobject_cast<QAbstractSpinBox*>(w)) text(n, s->specialValueText());
        if (auto* s = qobject_cast<QSpinBox*>(w)) text(n, s->prefix() + s->suffix());
        if (auto* c = qobject_cast<QComboBox*>(w))
            for (int i = 0; i < c->count(); ++i) text(n + " entry", c->itemText(i));
        if (auto* t = qobject_cast<QTabBar*>(w))
            for (int i = 0; i < t->count(); ++i) {
                text(n + " tab", t->tabText(i));
                text(n + " tab tip", t->tabToolTip(i));
            }
        // A QTabWidget's tabs live in a QTabBar child, which the walk visits separately for the
        // tab tips.
        if (auto* t = qobject_cast<QTabWidget*>(w))
            for (int i = 0; i < t->count(); ++i) text(n + " tab", t->tabText(i));
        if (auto* t = qobject_cast<QTreeWidget*>(w)) {
            if (QTreeWidgetItem* h = t->headerItem())
                for (int c = 0; c < h->columnCount(); ++c) text(n + " header", h->text(c));
            // Each top-level line recurses through item() to cover its children.
            for (int i = 0; i < t->topLevelItemCount(); ++i) item(n, t->topLevelItem(i));
        }
        if (auto* l = qobject_cast<QListWidget*>(w))
            for (int i = 0; i < l->count(); ++i) text(n + " line", l->item(i)->text());
        if (auto* t = qobject_cast<QTableWidget*>(w)) {
            for (int c = 0; c < t->columnCount(); ++c)
                if (QTableWidgetItem* h = t->horizontalHeaderItem(c))
                    text(n + " header", h->text());
            for (int r = 0; r < t->rowCount(); ++r)
                for (int c = 0; c < t->columnCount(); ++c)
                    if (QTableWidgetItem* i = t->item(r, c)) text(n + " cell", i->text());
        }
    }
    // Every column's text and tool tip, then the children depth first.
    void item(const QString& n, QTreeWidgetItem* i) {
        for (int c = 0; c < i->columnCount(); ++c) {
            text(n + " line", i->text(c));
            text(n + " line tip", i->toolTip(c));
        }
        for (int k = 0; k < i->childCount(); ++k) item(n, i->child(k));
    }
    // Unnamed actions are reported just as "action".
    void action(QAction* a) {
        const QString n = a->objectName().isEmpty() ? QStringLiteral("action") : a->objectName();
        text(n, a->text());
        text(n + " icon text", a->iconText());
        text(n + " tool tip", a->toolTip());
        text(n + " status tip", a->statusTip());
        // A submenu's title is reached here as well as through the menu widget.
        if (QMenu* m = a->menu()) text(n + " menu", m->title());
    }
};

class EnglishTextsTest : public test::MainWindowFixture {
  protected:
    EnglishTextsTest() : MainWindowFixture(1024, 768) {}

    // The order matters. ApplyLanguage retranslates widgets that already exist, after both the
    // store and the toolkit are switched to English. UpdateActions then refreshes the enabled
    // states the commands below depend on.
    void SetUp() override {
        MainWindowFixture::SetUp();
        test::makeTestKey(std::filesystem::path(dataFolder()) / "SealKey", kSealPin, {"Official"});
        ASSERT_TRUE(ResSelectLanguage(u"English"));
        useToolkitLanguage();
        window_.ApplyLanguage();
        window_.UpdateActions();
    }
    // Clearing the modal handlers keeps a leftover one from catching a dialog in the next test.
    void TearDown() override {
        DialogDriver::clearModal();
        // The next suites start in the store's own language.
        ResSelectLanguage(u"简体中文");
        useToolkitLanguage();
    }

    // Every window of the application as it stands.
    void walkWindows() {
        // Top-level widgets include hidden windows and popup menus, so texts not on screen are
        // still checked.
        for (QWidget* w : QApplication::topLevelWidgets()) walk_.object(w);
    }
    // Triggers the command, walking each dialog it opens before cancelling
    // it (a command may ask twice: a seal's dialog, then its PIN).
    void runAndWalk(const char* command) {
        // A disabled command is a failure, because triggering it would walk nothing and pass
        // silently.
        SCOPED_TRACE(command);
        QAction* a = window_.actions().action(command);
        ASSERT_NE(a, nullptr);
        if (!a->isEnabled()) {
            ADD_FAILURE() << command << " is disabled";
            return;
        }
        // Two handlers are queued. Any left unused are cleared after the trigger, so they cannot
        // catch a later command's dialog.
        for (int k = 0; k < 2; ++k)
            DialogDriver::whenModal([this](DialogDriver& d) {
                walk_.object(d.dialog());
                ++dialogs_;
                // Closing with false cancels the dialog, so the command changes nothing.
                d.close(false);
            });
        a->trigger();
        DialogDriver::clearModal();
        // Walking again after the command catches texts it set on the main window.
        walkWindows();
    }
    void expectNoChinese() {
        // Boxes and prompts asked through the scripted seam never become widgets, so their
        // captions and texts are fed in here.
        for (const ScriptedUiSeam::Question& q : seam_.questions()) {
            walk_.text(QStringLiteral("asked caption"), QString::fromStdU16String(q.caption));
            walk_.text(QStringLiteral("asked text"), QString::fromStdU16String(q.text));
        }
        EXPECT_TRUE(walk_.chinese.empty()) << walk_.report();
    }

    TextWalk walk_;
    int dialogs_ = 0;
};

TEST_F(EnglishTextsTest, TheWindowWithoutADocument) {
    walkWindows();
    // What the views draw on a page that cannot be read or drawn.
    const WindowInfo& info = *window_.GetWindowInfo();
    // These page texts are drawn, not held by widgets, so they are checked by hand.
    walk_.text(QStringLiteral("unreadable page"),
               QString::fromStdString(info.getUnreadablePageText()));
    walk_.text(QStringLiteral("page not drawn"),
               QString::fromStdString(info.getRenderFailedText()));
    EXPECT_EQ(info.getUnreadablePageText(), "This page cannot be read");
    // With no file answer, actOpenLocal's file dialog is cancelled through the seam, not the
    // dialog driver.
    seam_.queueFileAnswer(std::nullopt);
    for (const char* command : {"actSetup", "actAboutSoft", "actOpenLocal"}) runAndWalk(command);
    EXPECT_GE(dialogs_, 2);
    // The file dialog was asked for with its filter.
    ASSERT_EQ(seam_.questionsOf(ScriptedUiSeam::Kind::OpenFile).size(), 1u);
    EXPECT_NE(seam_.questionsOf(ScriptedUiSeam::Kind::OpenFile)[0].text.find(u"*.pdf"),
              std::u16string::npos);
    // A floor on the texts seen, so a walk that missed the window fails.
    EXPECT_GT(walk_.seen, 500);
    expectNoChinese();
}

TEST_F(EnglishTextsTest, TheWindowWithASignedDocumentAndItsDialogs) {
    ASSERT_TRUE(openAndWait(test::signedFixtures() / "two-signatures.pdf"));
    window_.UpdateActions();
    auto* signatures = window_.findChild<QTreeWidget*>("tvDigital");
    ASSERT_NE(signatures, nullptr);
    // Both signatures' lines are in the tree, so their texts are walked with the window.
    ASSERT_EQ(signatures->topLevelItemCount(), 2);
    walkWindows();
    for (const char* command :
         {"actDocInfo", "actWateMark", "actFindFirst", "actSignature", "actSignParam",
          "actSignCheck", "actSignLook", "actSignWrite", "actSaveAs"})
        runAndWalk(command);
    EXPECT_GE(dialogs_, 5);
    expectNoChinese();
}

// The pen window as the host's handwriting opens it: its captions, widths
// and usual phrases as the seal object hands them over.
TEST_F(EnglishTextsTest, ThePenWindow) {
    ASSERT_TRUE(openAndWait(path_));
    QStringList widths, phrases;
    // The combos are read before the cancel, while the dialog still holds them.
    DialogDriver::whenModal([&](DialogDriver& d) {
        walk_.object(d.dialog());
        auto* w = qobject_cast<QComboBox*>(d.widget("cbbWidth"));
        auto* p = qobject_cast<QComboBox*>(d.widget("cbbUsually"));
        for (int i = 0; w && i < w->count(); ++i) widths << w->itemText(i);
        for (int i = 0; p && i < p->count(); ++i) phrases << p->itemText(i);
        d.close(false);
    });
    // The pen window was cancelled, so HandWriter reports false.
    EXPECT_FALSE(window_.HandWriter(0));
    // The counts show the seal object's widths and phrases reached the combos. Their texts were
    // walked with the dialog.
    EXPECT_EQ(widths.size(), 5);
    EXPECT_EQ(phrases.size(), 4);
    expectNoChinese();
}

}  // namespace
}  // namespace quillon
