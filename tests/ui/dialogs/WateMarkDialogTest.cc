// The watermark dialog: OK's checks in their order (the problem reported on
// the viewer's status, the box that gets the focus, the page edits put
// right) with the dialog left open and the document untouched; the opacity
// and rotation edits kept within bounds with their track bars; and, through
// the main window's command on a real document, the request that reaches
// the pages (read back from the page content, and from the saved file with
// pdftotext), Cancel changing nothing, and no dialog without a document.

#include <gtest/gtest.h>

#include <QApplication>
#include <QComboBox>
#include <QFrame>
#include <QLineEdit>
#include <QSlider>
#include <QTest>
#include <cmath>
#include <cstdlib>
#include <filesystem>
#include <memory>
#include <sstream>
#include <string>
#include <vector>

#include "core/pdf/Object.h"
#include "document/PDFDoc.h"
#include "document/Page.h"
#include "document/WindowInfo.h"
#include "support/DisplayFixtures.h"
#include "support/Oracles.h"
#include "support/RecordingViewer.h"
#include "support/TestPdf.h"
#include "ui/MainWindowFixture.h"
#include "ui/UiTestSupport.h"
#include "ui/dialogs/DialogDriver.h"
#include "ui/dialogs/fDateFormatWnd.h"
#include "ui/dialogs/fWateMarkWnd.h"

namespace quillon {
namespace {

// The six numbers before the first operator op in content (a matrix),
// rounded to thousandths; empty when there are not six.
std::vector<double> matrixBefore(const std::string& content, const std::string& op) {
    const size_t at = content.find(op);
    if (at == std::string::npos) return {};
    std::vector<std::string> words;
    std::istringstream in(content.substr(0, at));
    for (std::string w; in >> w;) words.push_back(w);
    if (words.size() < 6) return {};
    std::vector<double> numbers;
    for (size_t i = words.size() - 6; i < words.size(); ++i)
        numbers.push_back(std::round(std::strtod(words[i].c_str(), nullptr) * 1000) / 1000 + 0.0);
    return numbers;
}

namespace fs = std::filesystem;
using test::u8;

std::u16string wide(const fs::path& p) {
    return ResUtf8ToWide(p.string());
}

// The dialog on three pages of words, its problems reported to a recording
// viewer. The document is opened without a rendering engine: the checks
// never reach the pages.
class WateMarkDialogTest : public ::testing::Test {
  protected:
    void SetUp() override {
        path_ = dir_ / "words.pdf";
        test::writeFile(path_, test::wordsPdf(test::threeWordsPages()));
        ASSERT_TRUE(info_.openFile(wide(path_).c_str(), nullptr));
        viewer_.calls.clear();
    }

    std::unique_ptr<TfrmWateMark> shown() {
        auto d = std::make_unique<TfrmWateMark>(nullptr, &info_, &viewer_);
        d->show();
        EXPECT_TRUE(QTest::qWaitForWindowExposed(d.get()));
        return d;
    }

    test::ScopedStore store_;
    test::TempDir dir_;
    fs::path path_;
    test::RecordingViewer viewer_;
    WindowInfo info_{&viewer_};
};

// A button that has had the focus (clicked or tabbed to) does not take the
// default's place: Enter still runs the dialog's action. The same in the
// date format dialog, which is not one of the basic dialogs.
TEST_F(WateMarkDialogTest, TheDefaultButtonStaysTheDefault) {
    auto d = shown();
    d->activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(d.get()));
    d->btnCancel->setFocus(Qt::TabFocusReason);
    EXPECT_TRUE(d->btnOK->isDefault());
    EXPECT_FALSE(d->btnCancel->isDefault());

    TfrmDateFmt format;
    format.show();
    format.activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(&format));
    format.btnCancel->setFocus(Qt::TabFocusReason);
    EXPECT_FALSE(format.btnCancel->isDefault());
    QTest::keyClick(&format, Qt::Key_Return);
    EXPECT_EQ(format.result(), QDialog::Accepted);
}

// In each language every caption shows whole and no row is squashed.
TEST_F(WateMarkDialogTest, EveryTextShowsInEachLanguage) {
    for (const std::u16string& language : test::textLanguages()) {
        SCOPED_TRACE(u8(language));
        ASSERT_TRUE(ResSelectLanguage(language));
        auto d = shown();
        EXPECT_EQ(test::clippedTexts(d.get()), std::vector<std::string>{});
        // No row is squashed: each edit keeps its height.
        for (QLineEdit* edit : d->findChildren<QLineEdit*>()) {
            if (qobject_cast<QComboBox*>(edit->parent())) continue;
            EXPECT_GE(edit->height(), edit->sizeHint().height()) << qPrintable(edit->objectName());
        }
    }
}

TEST_F(WateMarkDialogTest, OpensOnTheDocumentsPagesWithTheFittedSize) {
    auto d = shown();
    DialogDriver drive(d.get());
    EXPECT_EQ(d->pageCount(), 3);
    EXPECT_EQ(drive.text("edtEndPage"), "3");
    EXPECT_EQ(drive.text("edtStartPage"), "1");
    EXPECT_EQ(drive.text(""), QString::fromStdU16String(ResGetText(418)));
    // The design's first item gives way to the language text, selected.
    EXPECT_EQ(drive.text("cbbFontSize"), QString::fromStdU16String(ResGetText(421)));
    EXPECT_EQ(drive.state("cbbFontSize").index, 0);
    for (const char* off : {"pnlRange", "edtXPosition", "edtYPosition"})
        EXPECT_FALSE(drive.state(off).enabled) << off;
    for (const char* on : {"rbWateMark", "rbAllPages", "rbHCenter", "rbVCenter"})
        EXPECT_TRUE(drive.state(on).checked) << on;
}

TEST_F(WateMarkDialogTest, EachRefusalReportsItsProblemAndFocusesItsBox) {
    struct Case {
        const char* name;
        QString text = "DRAFT";
        const char* size = nullptr;  // typed into the size box; none: fitted
        bool hCustom = false, vCustom = false;
        bool pages = true;  // the range chosen when OK is clicked
        QString start = "1", end = "3";
        int message;
        const char* focus = nullptr;  // none: no page edit
        QString startAfter = "1", endAfter = "3";
    };
    const Case cases[] = {
        // The text comes first: nothing else is looked at, or put right.
        {.name = "no text",
         .text = "",
         .end = "9",
         .message = 437,
         .focus = "edtText",
         .endAfter = "9"},
        {.name = "fitted, x custom", .hCustom = true, .message = 438, .focus = "cbbFontSize"},
        {.name = "fitted, y custom", .vCustom = true, .message = 438, .focus = "cbbFontSize"},
        {.name = "size 0", .size = "0", .message = 439, .focus = "cbbFontSize"},
        {.name = "size not a number", .size = "12pt", .message = 439, .focus = "cbbFontSize"},
        {.name = "size negative", .size = "-4", .message = 439, .focus = "cbbFontSize"},
        // A size of one's own goes with a position of one's own.
        {.name = "end past the pages",
         .size = "12",
         .hCustom = true,
         .vCustom = true,
         .end = "4",
         .message = 441,
         .focus = "edtEndPage"},
        {.name = "end 0", .end = "0", .message = 441, .focus = "edtEndPage"},
        {.name = "end empty", .end = "", .message = 441, .focus = "edtEndPage"},
        {.name = "start past the pages",
         .start = "4",
         .end = "2",
         .message = 441,
         .focus = "edtStartPage",
         .startAfter = "2",
         .endAfter = "2"},
        {.name = "start 0",
         .start = "0",
         .message = 441,
         .focus = "edtStartPage",
         .startAfter = "3"},
        {.name = "start after end",
         .start = "3",
         .end = "2",
         .message = 440,
         .focus = "edtStartPage",
         .startAfter = "2",
         .endAfter = "2"},
        // The page edits are checked with all pages chosen as well; they
        // are put right, but their panel is disabled and takes no focus.
        {.name = "all pages, end past", .pages = false, .end = "7", .message = 441},
        {.name = "all pages, start after end",
         .pages = false,
         .start = "3",
         .end = "1",
         .message = 440,
         .startAfter = "1",
         .endAfter = "1"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        viewer_.calls.clear();
        auto d = shown();
        DialogDriver drive(d.get());
        d->edtText->setText(c.text);
        if (c.size) {
            ASSERT_TRUE(drive.setText("cbbFontSize", c.size));
        }
        if (c.hCustom) {
            ASSERT_TRUE(drive.check("rbHCustom"));
        }
        if (c.vCustom) {
            ASSERT_TRUE(drive.check("rbVCustom"));
        }
        ASSERT_TRUE(drive.check("rbPages"));
        d->edtStartPage->setText(c.start);
        d->edtEndPage->setText(c.end);
        if (!c.pages) {
            ASSERT_TRUE(drive.check("rbAllPages"));
        }

        ASSERT_TRUE(drive.click("btnOK"));
        EXPECT_EQ(viewer_.callsOf("ShowMessage"),
                  std::vector<std::string>{"ShowMessage " + std::to_string(c.message) + " 1 0"});
        EXPECT_TRUE(d->isVisible());
        EXPECT_EQ(d->result(), 0);
        if (c.focus) {
            ASSERT_NE(d->focusWidget(), nullptr);
            EXPECT_EQ(d->focusWidget()->objectName().toStdString(), c.focus);
        } else {
            EXPECT_FALSE(d->pnlRange->isAncestorOf(d->focusWidget()));
        }
        EXPECT_EQ(drive.text("edtStartPage"), c.startAfter);
        EXPECT_EQ(drive.text("edtEndPage"), c.endAfter);
        EXPECT_EQ(info_.getModCount(), 0);
    }
}

TEST_F(WateMarkDialogTest, ADocumentThatForbidsChangesKeepsTheDialogOpen) {
    const fs::path locked = dir_ / "locked.pdf";
    ASSERT_EQ(test::qpdfEncrypt(path_, locked, {"", "owner", "128", "--use-aes=y", "--modify=none"})
                  .exitCode,
              0);
    ASSERT_TRUE(info_.openFile(wide(locked).c_str(), nullptr));
    viewer_.calls.clear();
    auto d = shown();
    DialogDriver drive(d.get());
    ASSERT_TRUE(drive.setText("edtText", "DRAFT"));
    ASSERT_TRUE(drive.click("btnOK"));
    EXPECT_EQ(viewer_.callsOf("ShowMessage"), std::vector<std::string>{"ShowMessage 442 1 0"});
    EXPECT_TRUE(d->isVisible());
    EXPECT_EQ(d->result(), 0);
}

TEST_F(WateMarkDialogTest, ChoicesEnableTheirEditsAndTrackBarsFollowTheirEdits) {
    auto d = shown();
    DialogDriver drive(d.get());
    const struct {
        const char* radio;
        const char* edit;
        const char* back;
    } choices[] = {{"rbPages", "pnlRange", "rbAllPages"},
                   {"rbHCustom", "edtXPosition", "rbHCenter"},
                   {"rbVCustom", "edtYPosition", "rbVCenter"}};
    for (const auto& c : choices) {
        SCOPED_TRACE(c.radio);
        ASSERT_TRUE(drive.check(c.radio));
        EXPECT_TRUE(drive.state(c.edit).enabled);
        ASSERT_TRUE(drive.check(c.back));
        EXPECT_FALSE(drive.state(c.edit).enabled);
    }
    // The horizontal and vertical choices are made apart.
    ASSERT_TRUE(drive.check("rbHCustom"));
    EXPECT_TRUE(drive.state("rbVCenter").checked);

    const struct {
        QLineEdit* TfrmWateMark::*edit;
        QSlider* TfrmWateMark::*bar;
        QString typed;
        QString shown;
        int position;
    } edits[] = {
        {&TfrmWateMark::edtNstrok, &TfrmWateMark::tckNstrok, "42", "42", 42},
        {&TfrmWateMark::edtNstrok, &TfrmWateMark::tckNstrok, "", "0", 0},
        {&TfrmWateMark::edtNstrok, &TfrmWateMark::tckNstrok, "-5", "0", 0},
        {&TfrmWateMark::edtNstrok, &TfrmWateMark::tckNstrok, "101", "100", 100},
        {&TfrmWateMark::edtRotate, &TfrmWateMark::tckRotate, "90", "90", 90},
        {&TfrmWateMark::edtRotate, &TfrmWateMark::tckRotate, "361", "360", 360},
        {&TfrmWateMark::edtRotate, &TfrmWateMark::tckRotate, "-1", "0", 0},
    };
    for (const auto& e : edits) {
        SCOPED_TRACE(e.typed.toStdString());
        QLineEdit* edit = d.get()->*e.edit;
        QSlider* bar = d.get()->*e.bar;
        bar->setValue(bar->maximum() / 2);
        edit->setText(e.typed);
        EXPECT_EQ(edit->text(), e.shown);
        EXPECT_EQ(bar->value(), e.position);
        bar->setValue(bar->maximum() - 1);
        EXPECT_EQ(edit->text(), QString::number(bar->maximum() - 1));
    }
}

// Through the main window on three pages of words, with its rendering
// engine: the window is the viewer.
class WateMarkWindowTest : public test::MainWindowFixture {
  protected:
    WateMarkWindowTest() : MainWindowFixture(800, 600) {}

    PDFDoc* doc() { return window_.GetWindowInfo()->getDoc(); }

    // The decoded content streams of a page, in drawing order.
    std::vector<std::string> contents(int page) {
        Object* c = doc()->getPage(page)->getDict()->dictGet("Contents");
        std::vector<std::string> out;
        if (c->isStream()) out.push_back(test::readStreamChars(c->getStream()));
        for (int i = 0; c->isArray() && i < c->arrayLength(); ++i)
            out.push_back(test::readStreamChars(c->arrayGet(i)->getStream()));
        return out;
    }
};

TEST_F(WateMarkWindowTest, TheCommandPutsTheTextAsAskedOnTheChosenPages) {
    ASSERT_TRUE(openAndWait(path_));
    const std::vector<std::string> page1 = contents(1);
    bool closedByOk = false;
    DialogDriver::whenModal([&](DialogDriver& d) {
        EXPECT_EQ(d.dialog()->objectName(), "frmWateMark");
        EXPECT_TRUE(d.setText("edtText", QString::fromUtf8("机密 Quillon")));
        EXPECT_TRUE(d.setText("cbbFontSize", "20"));
        EXPECT_TRUE(d.check("rbBackType"));
        EXPECT_TRUE(d.check("rbPages"));
        EXPECT_TRUE(d.setText("edtStartPage", "2"));
        EXPECT_TRUE(d.setText("edtEndPage", "3"));
        EXPECT_TRUE(d.check("rbHCustom"));
        EXPECT_TRUE(d.setText("edtXPosition", "100"));
        EXPECT_TRUE(d.check("rbVCustom"));
        EXPECT_TRUE(d.setText("edtYPosition", "20"));
        EXPECT_TRUE(d.setText("edtNstrok", "50"));
        EXPECT_TRUE(d.setText("edtRotate", "90"));
        EXPECT_TRUE(d.click("btnOK"));
        closedByOk = !d.dialog()->isVisible();
        if (!closedByOk) d.close();
    });
    window_.actions().action(CommandId::WateMark)->trigger();
    ASSERT_TRUE(closedByOk);
    EXPECT_EQ(DialogDriver::pendingModal(), 0);

    EXPECT_EQ(contents(1), page1);
    for (int page : {2, 3}) {
        SCOPED_TRACE(page);
        const std::vector<std::string> c = contents(page);
        ASSERT_EQ(c.size(), 2u);
        // Background text: drawn before the page's own content, at the
        // size, turn and point asked, through a state of half opacity.
        const std::string& mark = c[0];
        EXPECT_NE(mark.find("/AdobeSongStd-Light 20 Tf"), std::string::npos) << mark;
        EXPECT_EQ(matrixBefore(mark, " cm"), (std::vector<double>{0, 1, -1, 0, 100, 20})) << mark;
        const size_t gsAt = mark.find(" gs");
        const size_t slash = mark.rfind('/', gsAt);
        ASSERT_NE(slash, std::string::npos) << mark;
        const std::string gs = mark.substr(slash + 1, gsAt - slash - 1);
        EXPECT_EQ(gs.rfind("GS", 0), 0u) << gs;
        Object* states = doc()->getPage(page)->getResourceDict()->dictGet("ExtGState");
        EXPECT_EQ(states->dictGet(gs.c_str())->dictGet("ca")->getNum(), 0.5);
    }

    const fs::path out = dir_ / "marked.pdf";
    ASSERT_TRUE(window_.SaveFile(wide(out), u""));
    const struct {
        const char* page;
        bool marked;
    } pages[] = {{"1", false}, {"2", true}, {"3", true}};
    for (const auto& p : pages) {
        const test::CommandResult t = test::pdftotext(out, {"-f", p.page, "-l", p.page});
        ASSERT_EQ(t.exitCode, 0) << t.err;
        EXPECT_EQ(t.out.find("机密") != std::string::npos, p.marked) << p.page << ": " << t.out;
        EXPECT_EQ(t.out.find("Quillon") != std::string::npos, p.marked) << p.page << ": " << t.out;
    }
}

TEST_F(WateMarkWindowTest, TheCommandNeedsADocumentAndCancelChangesNothing) {
    bool shown = false;
    DialogDriver::whenModal([&](DialogDriver& d) {
        shown = true;
        d.close();
    });
    window_.actions().action(CommandId::WateMark)->trigger();
    QTest::qWait(50);
    EXPECT_FALSE(shown);
    EXPECT_EQ(DialogDriver::pendingModal(), 1);

    ASSERT_TRUE(openAndWait(path_));
    const int before = window_.GetWindowInfo()->getModCount();
    DialogDriver::clearModal();
    DialogDriver::whenModal([&](DialogDriver& d) {
        shown = d.dialog()->objectName() == "frmWateMark";
        EXPECT_TRUE(d.setText("edtText", "DRAFT"));
        EXPECT_TRUE(d.click("btnCancel"));
    });
    window_.actions().action(CommandId::WateMark)->trigger();
    EXPECT_TRUE(shown);
    EXPECT_EQ(window_.GetWindowInfo()->getModCount(), before);
    EXPECT_EQ(contents(1).size(), 1u);
}

}  // namespace
}  // namespace quillon
