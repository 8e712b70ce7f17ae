// The seal parameter dialog and the date-format dialog, shown through the
// window's presenter: what they open with, what OK writes to the settings
// (compared with the settings file as the store writes it, so a setting
// written by mistake shows), what Cancel leaves, and the date dialog's
// fix-ups of what was typed.

#include <gtest/gtest.h>

#include <QCheckBox>
#include <QComboBox>
#include <QFontDatabase>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPushButton>
#include <QTest>
#include <algorithm>
#include <functional>
#include <memory>
#include <set>
#include <sstream>
#include <string>
#include <vector>

#include "seals/TSignature.h"
#include "ui/UiTestSupport.h"
#include "ui/dialogs/QtSealPresenter.h"
#include "ui/dialogs/fDateFormatWnd.h"
#include "ui/dialogs/fSignParamWnd.h"

namespace quillon {
namespace {

using test::u8;
using test::whenModal;

// Splits text at each newline with getline: a trailing newline adds no empty last entry, and empty
// text gives an empty vector.
std::vector<std::string> lines(const std::string& text) {
    std::vector<std::string> out;
    std::istringstream in(text);
    for (std::string line; std::getline(in, line);) out.push_back(line);
    return out;
}

// Fixture for both dialog suites. The seal object is built with null arguments and handed the Qt
// presenter, so its dialogs open as real Qt windows. store_ is declared first, so it is
// constructed before and destroyed after the presenter and the seal.
class SealParamDialogTest : public ::testing::Test {
  protected:
    SealParamDialogTest() : seal_(std::make_unique<TSignature>(nullptr, nullptr, nullptr)) {
        seal_->SetPresenter(&presenter_);
    }

    // The settings file as the store writes it now; the store is read back
    // from it, as it would be at the next start.
    std::string settingsFile() {
        // The path is fetched while the store is still held. The release and the re-add bracket
        // the read, so the file seen is what the store writes out, and the settings afterwards
        // come from that file.
        const auto path = ResStore()->settingsPath();
        ResRelease();
        const std::string text = test::readFile(path);
        ResAddRef();
        return text;
    }

    // The lines of the settings file that differ between before and after.
    static std::vector<std::string> changedLines(const std::string& before,
                                                 const std::string& after) {
        // Compares the files line by line, by position. An inserted or removed line would shift
        // every later line, so the sizes are checked first. EXPECT rather than ASSERT keeps the
        // comparison running over the shorter length. Each entry is the line as it stands after
        // the change.
        const auto a = lines(before), b = lines(after);
        EXPECT_EQ(a.size(), b.size());
        std::vector<std::string> changed;
        for (size_t i = 0; i < std::min(a.size(), b.size()); ++i)
            if (a[i] != b[i]) changed.push_back(b[i]);
        return changed;
    }

    test::ScopedStore store_;
    QtSealPresenter presenter_;
    std::unique_ptr<TSignature> seal_;
};

// Each of the four boxes takes a turn as the fixed one, with both values: eight dialogs in all.
// The fixed box gets the value and Enabled FALSE; the other three get the opposite value and
// Enabled TRUE.
TEST_F(SealParamDialogTest, EachBoxShowsItsSettingAndItsEnabledAttribute) {
    struct Box {
        const char16_t* leaf;
        // A pointer to member, so one loop reaches each checkbox of whichever dialog is built.
        QCheckBox* TfrmSignParam::*box;
    };
    const Box boxes[] = {{u"ProtectedDoc", &TfrmSignParam::chkProtectedDoc},
                         {u"AutoCertificate", &TfrmSignParam::chkAutoCert},
                         {u"DateCheck", &TfrmSignParam::chkShowDate},
                         {u"AutoRotate", &TfrmSignParam::chkAutoRotate}};
    for (const Box& fixed : boxes) {
        for (bool value : {true, false}) {
            SCOPED_TRACE(u8(fixed.leaf) + (value ? " on" : " off"));
            for (const Box& b : boxes) {
                // Every box is reset on each pass, so nothing left over from the previous
                // combination leaks in.
                ResSetSettingBool(b.leaf, !value);
                ResSetSettingAttr(b.leaf, u"Enabled", u"TRUE");
            }
            ResSetSettingBool(fixed.leaf, value);
            ResSetSettingAttr(fixed.leaf, u"Enabled", u"FALSE");
            TfrmSignParam dialog(nullptr, seal_.get());
            for (const Box& b : boxes) {
                QCheckBox* box = dialog.*(b.box);
                // For example, with DateCheck fixed on, only chkShowDate is checked, and only it
                // is disabled.
                EXPECT_EQ(box->isChecked(), b.leaf == fixed.leaf ? value : !value) << u8(b.leaf);
                EXPECT_EQ(box->isEnabled(), b.leaf != fixed.leaf) << u8(b.leaf);
            }
            // The date setup follows the date setting, whether or not its
            // box may be changed.
            EXPECT_EQ(dialog.btnDateSet->isEnabled(), dialog.chkShowDate->isChecked());
            // The key file row stays hidden in every combination.
            EXPECT_TRUE(dialog.lblKeyFile->isHidden());
            EXPECT_TRUE(dialog.edtKeyFile->isHidden());
            EXPECT_TRUE(dialog.btnSelPath->isHidden());
        }
    }
}

// Each click on the date box toggles whether the date setup button can be used.
TEST_F(SealParamDialogTest, TheDateBoxSwitchesTheDateSetup) {
    ResSetSettingBool(u"DateCheck", false);
    TfrmSignParam dialog(nullptr, seal_.get());
    EXPECT_FALSE(dialog.btnDateSet->isEnabled());
    dialog.chkShowDate->click();
    EXPECT_TRUE(dialog.btnDateSet->isEnabled());
    dialog.chkShowDate->click();
    EXPECT_FALSE(dialog.btnDateSet->isEnabled());
}

// Runs once from all on and once from all off. OK after one click on each box must flip exactly
// those four settings.
TEST_F(SealParamDialogTest, OkWritesTheFourBoxesAndNothingElse) {
    for (bool start : {true, false}) {
        SCOPED_TRACE(start ? "from on" : "from off");
        for (const char16_t* leaf :
             {u"ProtectedDoc", u"AutoCertificate", u"DateCheck", u"AutoRotate"})
            ResSetSettingBool(leaf, start);
        const std::string before = settingsFile();
        // The handler is registered before RunSealParamDialog, because the modal run blocks until
        // the dialog closes. The handler then acts on it from inside that run.
        whenModal([](QWidget* w) {
            auto* dialog = qobject_cast<TfrmSignParam*>(w);
            ASSERT_NE(dialog, nullptr);
            for (QCheckBox* box : {dialog->chkProtectedDoc, dialog->chkAutoCert,
                                   dialog->chkShowDate, dialog->chkAutoRotate})
                box->click();
            dialog->btnOk->click();
        });
        EXPECT_TRUE(presenter_.RunSealParamDialog(*seal_));
        const std::string after = settingsFile();
        for (const char16_t* leaf :
             {u"ProtectedDoc", u"AutoCertificate", u"DateCheck", u"AutoRotate"})
            EXPECT_EQ(ResGetSettingBool(leaf, start), !start) << u8(leaf);
        const auto changed = changedLines(before, after);
        // Exactly four changed lines. Any other setting written by mistake shows up as an extra
        // line.
        ASSERT_EQ(changed.size(), 4u);
        const char* const leaves[] = {"ProtectedDoc", "AutoCertificate", "DateCheck", "AutoRotate"};
        for (const std::string& line : changed)
            EXPECT_TRUE(std::any_of(std::begin(leaves), std::end(leaves), [&](const char* leaf) {
                // Each changed line must hold one of the four leaves as a tag.
                return line.find(std::string("<") + leaf + ">") != std::string::npos;
            })) << line;
    }
}

// Every box is clicked and then Cancel is pressed: the run answers false and the file stays byte
// for byte the same.
TEST_F(SealParamDialogTest, CancelWritesNothing) {
    const std::string before = settingsFile();
    whenModal([](QWidget* w) {
        auto* dialog = qobject_cast<TfrmSignParam*>(w);
        ASSERT_NE(dialog, nullptr);
        for (QCheckBox* box : {dialog->chkProtectedDoc, dialog->chkAutoCert, dialog->chkShowDate,
                               dialog->chkAutoRotate})
            box->click();
        dialog->btnCancel->click();
    });
    EXPECT_FALSE(presenter_.RunSealParamDialog(*seal_));
    EXPECT_EQ(settingsFile(), before);
}

// LoadOptions makes the seal pick up the stored DateAlign of 21 before the dialogs open.
TEST_F(SealParamDialogTest, TheDateSetupOpensTheDateDialogOverTheSealObject) {
    ResSetSettingBool(u"DateCheck", true);
    ResSetSettingInt(u"DateAlign", 21);
    seal_->LoadOptions();
    bool dateDialogShown = false;
    whenModal([&](QWidget* w) {
        auto* params = qobject_cast<TfrmSignParam*>(w);
        ASSERT_NE(params, nullptr);
        // The inner handler is registered inside the outer one, before btnDateSet opens the date
        // dialog modally on top of the parameters.
        whenModal([&](QWidget* inner) {
            auto* dates = qobject_cast<TfrmDateFmt*>(inner);
            ASSERT_NE(dates, nullptr);
            dateDialogShown = true;
            dates->cbbFontHAlign->setCurrentIndex(0);
            dates->cbbFontVAlign->setCurrentIndex(2);
            dates->btnOk->click();
        });
        params->btnDateSet->click();
        params->btnCancel->click();
    });
    EXPECT_FALSE(presenter_.RunSealParamDialog(*seal_));
    EXPECT_TRUE(dateDialogShown);
    // Cancelling the parameters keeps what the date dialog wrote.
    EXPECT_EQ(ResGetSettingInt(u"DateAlign", -1), 12);
    EXPECT_EQ(seal_->options().DateAlign, 12);
}

// ---- The date-format dialog -------------------------------------------------

class DateFormatDialogTest : public SealParamDialogTest {
  protected:
    // Opens the date dialog through the seal object, lets act work on it and
    // press OK; DateSetClick's answer.
    int runDateDialog(std::function<void(TfrmDateFmt*)> act) {
        // act is captured by value because the handler runs later, inside the modal run started by
        // DateSetClick. OK is always pressed after act.
        whenModal([act](QWidget* w) {
            auto* dialog = qobject_cast<TfrmDateFmt*>(w);
            ASSERT_NE(dialog, nullptr);
            act(dialog);
            dialog->btnOk->click();
        });
        return seal_->DateSetClick();
    }
};

// Each case stores a position, checks the entries the dialog opens with, chooses new ones and
// checks the stored result. In the last case, vertical part 9 opens as the centre entry.
TEST_F(DateFormatDialogTest, ThePositionOpensAsStoredAndIsStoredAsChosen) {
    const struct {
        int stored;
        int h, v;  // the entries it opens with
        int chooseH, chooseV;
        int expected;
    } cases[] = {
        {21, 2, 1, 0, 2, 12},  // right, centre; left, bottom
        {10, 0, 0, 2, 0, 20},  // left, top; right, top
        {1, 1, 1, 1, 2, 2},    // centre, centre; centre, bottom
        {29, 2, 1, 2, 1, 21},  // a vertical part the stamp centres opens centred
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.stored);
        ResSetSettingInt(u"DateAlign", c.stored);
        // LoadOptions is needed, or the dialog would open with the seal's previous options rather
        // than the value just stored.
        seal_->LoadOptions();
        // Starting at -1 means a handler that never ran fails the checks.
        int h = -1, v = -1;
        EXPECT_EQ(runDateDialog([&](TfrmDateFmt* d) {
                      h = d->cbbFontHAlign->currentIndex();
                      v = d->cbbFontVAlign->currentIndex();
                      d->cbbFontHAlign->setCurrentIndex(c.chooseH);
                      d->cbbFontVAlign->setCurrentIndex(c.chooseV);
                  }),
                  0);
        EXPECT_EQ(h, c.h);
        EXPECT_EQ(v, c.v);
        EXPECT_EQ(ResGetSettingInt(u"DateAlign", -1), c.expected);
    }
}

// Only whole numbers that fit are kept. "12pt", "" and "Auto" store 0, and so does "99999999999",
// which is too large for an int.
TEST_F(DateFormatDialogTest, ATypedSizeThatIsNoNumberBecomesAuto) {
    const struct {
        const char* typed;
        int stored;
    } cases[] = {
        {"abc", 0}, {"", 0}, {"12pt", 0}, {"99999999999", 0}, {"30", 30}, {"Auto", 0}, {"9", 9},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.typed);
        ResSetSettingInt(u"DateFontSize", 14);
        seal_->LoadOptions();
        std::string opened, closed;
        ASSERT_EQ(runDateDialog([&](TfrmDateFmt* d) {
                      opened = d->cbbFontSize->currentText().toStdString();
                      // Set as pasted text is, past the key filter.
                      d->cbbFontSize->setEditText(c.typed);
                      // Reading on accepted gives the text after OK has put it right.
                      QObject::connect(d, &QDialog::accepted, [d, &closed] {
                          closed = d->cbbFontSize->currentText().toStdString();
                      });
                  }),
                  0);
        EXPECT_EQ(opened, "14");
        // A stored 0 shows as "Auto"; any other value shows as typed.
        EXPECT_EQ(closed, c.stored ? c.typed : "Auto");
        EXPECT_EQ(ResGetSettingInt(u"DateFontSize", -1), c.stored);
        EXPECT_EQ(seal_->options().DateFontSize, c.stored);
    }
}

// Keys pass through the filter one by one: "1a2-. b3Z" leaves "123", and Backspace then removes
// the 3.
TEST_F(DateFormatDialogTest, TheSizeBoxTakesDigitsOnly) {
    TfrmDateFmt dialog;
    dialog.cbbFontSize->setEditText("");
    QTest::keyClicks(dialog.cbbFontSize->lineEdit(), "1a2-. b3Z");
    EXPECT_EQ(dialog.cbbFontSize->currentText().toStdString(), "123");
    QTest::keyClick(dialog.cbbFontSize->lineEdit(), Qt::Key_Backspace);
    EXPECT_EQ(dialog.cbbFontSize->currentText().toStdString(), "12");
}

// The expected list is every family, sorted and with duplicates removed. QString's operator<
// compares UTF-16 code units, so case matters.
TEST_F(DateFormatDialogTest, FontsAppearOnceInCodeUnitOrder) {
    TfrmDateFmt dialog;
    QStringList shown;
    for (int i = 0; i < dialog.cbbFontName->count(); ++i) shown << dialog.cbbFontName->itemText(i);
    QStringList expected = QFontDatabase::families();
    std::sort(expected.begin(), expected.end());
    expected.erase(std::unique(expected.begin(), expected.end()), expected.end());
    EXPECT_EQ(shown, expected);

    // Families that come twice, and upper case before lower case.
    dialog.cbbFontName->clear();
    // Duplicates are dropped and upper case sorts first: 'B' (0x42) comes before 'a' (0x61),
    // giving B, a, ab, b.
    for (const char* name : {"b", "a", "B", "b", "a", "ab"}) dialog.EnumFontProc(name);
    shown.clear();
    for (int i = 0; i < dialog.cbbFontName->count(); ++i) shown << dialog.cbbFontName->itemText(i);
    EXPECT_EQ(shown, (QStringList{"B", "a", "ab", "b"}));
}

// With no format chosen (-1), OK picks index 8 when there are more than eight samples and index 0
// otherwise: 16 and 9 give 8, while 8 and 1 give 0.
TEST_F(DateFormatDialogTest, OkSelectsAFormatAndAFontWhenNoneIs) {
    const struct {
        int formats;
        int expected;
    } cases[] = {{16, 8}, {9, 8}, {8, 0}, {1, 0}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.formats);
        DateFormatChoice choice;
        for (int i = 0; i < c.formats; ++i) choice.samples.push_back(u"sample");
        choice.format = -1;
        choice.fontName = u"no such family";
        whenModal([](QWidget* w) { static_cast<TfrmDateFmt*>(w)->btnOk->click(); });
        ASSERT_TRUE(presenter_.RunDateFormatDialog(choice));
        EXPECT_EQ(choice.format, c.expected);
        // A family the list does not hold opens at the first.
        TfrmDateFmt fonts;
        ASSERT_GT(fonts.cbbFontName->count(), 0);
        EXPECT_EQ(choice.fontName, fonts.cbbFontName->itemText(0).toStdU16String());
    }
}

TEST_F(DateFormatDialogTest, FormatFontAndColourComeBackAsChosen) {
    TfrmDateFmt probe;
    ASSERT_GT(probe.cbbFontName->count(), 0);
    // The last family is used so the choice differs from the first one, which an unknown name
    // would fall back to.
    const QString lastFont = probe.cbbFontName->itemText(probe.cbbFontName->count() - 1);

    DateFormatChoice choice;
    choice.samples = {u"one", u"two", u"three"};
    choice.format = 1;
    choice.fontName = lastFont.toStdU16String();
    choice.fontSize = 16;
    // The colour value is read as 0x00BBGGRR: 0x336699 shows as "#996633", with red 0x99, green
    // 0x66 and blue 0x33. "Red" below comes back as 0x000000FF.
    choice.color = 0x00336699;  // not a standard colour
    choice.align = 0;
    std::string format, font, color;
    whenModal([&](QWidget* w) {
        auto* d = static_cast<TfrmDateFmt*>(w);
        const auto selected = d->lstFmts->selectedItems();
        // The format is recorded only when exactly one row is selected. None selected, or more
        // than one, leaves it empty and fails.
        if (selected.size() == 1) format = selected.front()->text().toStdString();
        font = d->cbbFontName->currentText().toStdString();
        color = d->cbbFontColor->currentText().toStdString();
        d->btnOk->click();
    });
    ASSERT_TRUE(presenter_.RunDateFormatDialog(choice));
    EXPECT_EQ(format, "two");
    EXPECT_EQ(font, lastFont.toStdString());
    EXPECT_EQ(color, "#996633");
    EXPECT_EQ(choice.format, 1);
    EXPECT_EQ(choice.fontName, lastFont.toStdU16String());
    EXPECT_EQ(choice.fontSize, 16);
    EXPECT_EQ(choice.color, 0x00336699u);
    EXPECT_EQ(choice.align, 0);  // top, centred

    // Another format and a standard colour; Cancel leaves the choice alone.
    whenModal([](QWidget* w) {
        auto* d = static_cast<TfrmDateFmt*>(w);
        d->lstFmts->setCurrentRow(2);
        d->cbbFontColor->setCurrentIndex(d->cbbFontColor->findText("Red"));
        d->btnOk->click();
    });
    ASSERT_TRUE(presenter_.RunDateFormatDialog(choice));
    EXPECT_EQ(choice.format, 2);
    EXPECT_EQ(choice.color, 0x000000FFu);
    // A copy taken before Cancel, so the comparison shows that the row change was not written
    // back.
    const DateFormatChoice kept = choice;
    whenModal([](QWidget* w) {
        auto* d = static_cast<TfrmDateFmt*>(w);
        d->lstFmts->setCurrentRow(0);
        d->btnCancel->click();
    });
    EXPECT_FALSE(presenter_.RunDateFormatDialog(choice));
    EXPECT_EQ(choice.format, kept.format);
    EXPECT_EQ(choice.color, kept.color);
}

}  // namespace
}  // namespace quillon
