// Printing from the main window on the offscreen platform, into PDF files
// through a scripted printer seam: the page range and list as tables, the
// pages printed (pdfinfo counts them, pdftoppm compares them with their
// source), copies made once, the host's right and the document's
// permission, the print dialog's state and choices, missing printers, and a
// job cancelled while it runs.

#include <gtest/gtest.h>

#include <QCheckBox>
#include <QComboBox>
#include <QLabel>
#include <QLineEdit>
#include <QPrinterInfo>
#include <QPushButton>
#include <QRadioButton>
#include <QSpinBox>
#include <QTimer>
#include <climits>
#include <cmath>
#include <functional>
#include <string>
#include <vector>

#include "core/settings/TResManager.h"
#include "document/PrintOptions.h"
#include "document/WindowInfo.h"
#include "platform/gfx/PdfPrinterContext.h"
#include "support/Oracles.h"
#include "support/RenderedPixels.h"
#include "ui/MainWindowFixture.h"
#include "ui/UiTestSupport.h"
#include "ui/dialogs/DialogDriver.h"
#include "ui/print/PrintPages.h"
#include "ui/print/PrinterSeam.h"
#include "ui/print/QPrinterContext.h"
#include "ui/print/QtPrinterSeam.h"
#include "ui/print/ScriptedPrinterSeam.h"
#include "ui/print/fPrinterWnd.h"
#include "ui/seam/UiSeam.h"

namespace quillon {
namespace {

namespace fs = std::filesystem;

constexpr int kDpi = 100;

class PrintTest : public test::MainWindowFixture {
  protected:
    PrintTest() : MainWindowFixture(800, 600) {}

    void SetUp() override {
        MainWindowFixture::SetUp();
        ASSERT_TRUE(openAndWait(path_));
    }

    // The texts of the boxes shown so far.
    std::vector<std::u16string> boxes() {
        std::vector<std::u16string> out;
        for (const auto& q : seam_.questionsOf(ScriptedUiSeam::Kind::MessageBox))
            out.push_back(q.text);
        return out;
    }
    // The printed file (written once the job is over).
    fs::path printed() {
        const fs::path out = dir_ / "printed.pdf";
        test::writeFile(out, printers_.paper.finish());
        return out;
    }

    ScriptedPrinterSeam printers_;
    ScopedPrinterSeam installed_{&printers_};
};

// ---- The desktop's printer device --------------------------------------------

TEST_F(PrintTest, AQPrinterPrintsTheJobsPages) {
    // A QPrinter that prints into a PDF file stands for a real one (each
    // job a file of its own).
    const fs::path out = dir_ / "qprinter.pdf";
    auto printer = std::make_unique<QPrinter>(QPrinter::HighResolution);
    printer->setOutputFormat(QPrinter::PdfFormat);
    printer->setOutputFileName(QString::fromStdString(out.string()));
    printer->setResolution(kDpi);
    QPrinterContext device(std::move(printer));
    EXPECT_GT(device.width(), 0);
    EXPECT_EQ(device.dpiX(), kDpi);
    const PDFPrintInfo info = PrintPages::list(1, 3, false);
    PrintOptions options;
    ASSERT_TRUE(window_.GetWindowInfo()->print(&device, &info, 1, &options));
    EXPECT_EQ(test::pdfinfoField(out, "Pages"), "3");
    // The printable area is the page less its margins.
    EXPECT_EQ(device.physicalOffsetX(), 0);
}

// Without any printer installed the desktop's printers offer one entry that
// prints into a PDF file, asked for when the job starts. The file takes its
// name only when the job ends well: a cancelled job or no file chosen leaves
// whatever was there, and nothing hidden is left beside it.
TEST_F(PrintTest, WithoutAPrinterTheDesktopPrintsIntoAPdfFile) {
    if (!QPrinterInfo::availablePrinterNames().isEmpty()) GTEST_SKIP() << "printers installed";
    const fs::path target = dir_ / "printout.pdf";
    int asked = 0;
    QString answer = QString::fromStdString(target.string());
    QtPrinterSeam desktop([&](QWidget*) {
        ++asked;
        return answer;
    });
    ScopedPrinterSeam use(&desktop);
    EXPECT_EQ(desktop.printerNames(),
              std::vector<std::string>{QtPrinterSeam::pdfFileEntry().toStdString()});
    EXPECT_EQ(desktop.currentPrinter(), 0);
    auto leftovers = [&] {
        int n = 0;
        for (const auto& e : fs::directory_iterator(dir_.path()))
            n += e.path().filename().string().rfind(".printout.pdf.", 0) == 0;
        return n;
    };

    ASSERT_TRUE(window_.PrintDocument(0, u"", 0, 0, false));
    EXPECT_EQ(asked, 1);
    EXPECT_EQ(test::pdfinfoField(target, "Pages"), "3");
    EXPECT_TRUE(test::qpdfChecksClean(target));

    test::writeFile(target, "kept");
    {
        std::unique_ptr<PrinterContext> job = desktop.makePrinter(0, &window_);
        ASSERT_TRUE(job);
        ASSERT_TRUE(job->startDoc("cancelled") && job->startPage());
        job->fillRect(0, 0, 100, 100, 0);
        EXPECT_EQ(leftovers(), 1);
        job->abortDoc();
    }
    EXPECT_EQ(test::readFile(target), "kept");
    answer.clear();
    EXPECT_FALSE(window_.PrintDocument(0, u"", 0, 0, false));
    EXPECT_EQ(asked, 3);
    EXPECT_EQ(test::readFile(target), "kept");
    EXPECT_EQ(leftovers(), 0);
}

// Every copy and every pass of a manual duplex goes into the one file the
// person named, with the paper turned (asked through the seam) between the
// passes; nothing else is left in the folder, and a file that cannot take
// the printout is a failed job.
TEST_F(PrintTest, PrintingIntoAPdfFileKeepsEveryCopyAndPass) {
    if (!QPrinterInfo::availablePrinterNames().isEmpty()) GTEST_SKIP() << "printers installed";
    const fs::path folder = dir_ / "out";
    fs::create_directory(folder);
    const fs::path target = folder / "printout.pdf";
    QtPrinterSeam desktop([&](QWidget*) { return QString::fromStdString(target.string()); });
    ScopedPrinterSeam use(&desktop);
    auto folderHolds = [&] {
        std::vector<std::string> names;
        for (const auto& e : fs::directory_iterator(folder))
            names.push_back(e.path().filename().string());
        return names;
    };
    struct Case {
        int copies;
        bool duplex;
        const char* pages;
        size_t turns;
    };
    const Case cases[] = {{2, false, "6", 0}, {1, true, "3", 1}, {2, true, "6", 2}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.copies * 10 + c.duplex);
        fs::remove(target);
        seam_.clear();
        test::whenModal([&](QWidget* w) {
            auto* d = qobject_cast<TfrmPrinter*>(w);
            ASSERT_NE(d, nullptr);
            d->udnCopies->setValue(c.copies);
            d->chkDoubleFace->setChecked(c.duplex);
            d->btnOK->click();
        });
        ASSERT_TRUE(window_.PrintDocument(0, u"", 0, 0, true));
        EXPECT_EQ(test::pdfinfoField(target, "Pages"), c.pages);
        EXPECT_TRUE(test::qpdfChecksClean(target));
        EXPECT_EQ(boxes(), std::vector<std::u16string>(c.turns, ResGetText(265)));
        EXPECT_EQ(folderHolds(), std::vector<std::string>{"printout.pdf"});
    }

    // A name the printout cannot take (a folder is there): the job fails
    // and leaves the folder as it was.
    fs::remove(target);
    fs::create_directory(target);
    EXPECT_FALSE(window_.PrintDocument(2, u"", 0, 0, false));
    EXPECT_TRUE(fs::is_directory(target));
    EXPECT_EQ(folderHolds(), std::vector<std::string>{"printout.pdf"});
}

// The printout's file is asked through the seam of the window that prints,
// not the process's: the window's own Save As question, captioned with the
// file entry. A name without an extension gets ".pdf"; a cancelled
// question prints nothing.
TEST_F(PrintTest, ThePrintoutsFileIsAskedThroughTheSeamOfTheWindowThatPrints) {
    if (!QPrinterInfo::availablePrinterNames().isEmpty()) GTEST_SKIP() << "printers installed";
    QtPrinterSeam desktop;
    ScopedPrinterSeam use(&desktop);
    ScriptedUiSeam own;
    setUiSeamOf(&window_, &own);
    struct Unset {
        QWidget* window;
        ~Unset() { setUiSeamOf(window, nullptr); }
    } unset{&window_};
    own.queueFileAnswer(ResUtf8ToWide((dir_ / "named").string()));
    own.queueFileAnswer(std::nullopt);
    ASSERT_TRUE(window_.PrintDocument(0, u"", 0, 0, false));
    EXPECT_FALSE(window_.PrintDocument(0, u"", 0, 0, false));
    const auto asked = own.questionsOf(ScriptedUiSeam::Kind::SaveFile);
    ASSERT_EQ(asked.size(), 2u);
    for (const auto& q : asked) {
        EXPECT_EQ(q.caption, QtPrinterSeam::pdfFileEntry().toStdU16String());
        EXPECT_EQ(q.text, u"PDF (*.pdf)");
    }
    EXPECT_TRUE(seam_.questions().empty());
    EXPECT_EQ(test::pdfinfoField(dir_ / "named.pdf", "Pages"), "3");
    EXPECT_FALSE(fs::exists(dir_ / "named"));
}

// With the desktop's dialogs, as in the viewer, the question is the
// toolkit's Save As dialog, a child of the window that prints and modal to
// it, worked by the names a host uses.
TEST_F(PrintTest, WithTheDesktopsDialogsTheFileIsNamedInTheWindowsSaveDialog) {
    if (!QPrinterInfo::availablePrinterNames().isEmpty()) GTEST_SKIP() << "printers installed";
    QtPrinterSeam desktop;
    ScopedPrinterSeam use(&desktop);
    window_.UseDesktopDialogs();
    const fs::path target = dir_ / "desktop.pdf";
    QString name;
    QWidget* parent = nullptr;
    Qt::WindowModality modality = Qt::NonModal;
    test::whenModal([&](QWidget* w) {
        name = w->objectName();
        parent = w->parentWidget();
        modality = w->windowModality();
        DialogDriver d(w);
        EXPECT_TRUE(d.setText("fileNameEdit", QString::fromStdString(target.string())));
        EXPECT_TRUE(d.click("btnOk"));
    });
    ASSERT_TRUE(window_.PrintDocument(0, u"", 0, 0, false));
    EXPECT_EQ(name, "SaveFileDialog");
    EXPECT_EQ(parent, &window_);
    EXPECT_EQ(modality, Qt::WindowModal);
    EXPECT_EQ(test::pdfinfoField(target, "Pages"), "3");
    EXPECT_TRUE(seam_.questions().empty());
}

// ---- Range and list -------------------------------------------------------------

TEST(PrintPages, RangesAreBroughtIntoTheDocument) {
    struct Case {
        int first, last, count;
        int wantFirst, wantLast;
        bool all, valid;
    } const cases[] = {
        {0, 0, 5, 1, 5, true, true},
        {3, 9, 5, 3, 5, false, true},
        {0, 4, 5, 1, 4, false, true},
        {-2, -1, 5, 1, 5, false, true},
        {6, 2, 5, 1, 2, false, true},
        {4, 2, 5, 4, 2, false, false},
        {0, 0, 1, 1, 1, true, true},
        {2, 5, 3, 2, 3, false, true},
        {INT_MAX, INT_MIN, 7, 1, 7, false, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::to_string(c.first) + ".." + std::to_string(c.last));
        int first = c.first, last = c.last;
        EXPECT_EQ(PrintPages::clampRange(&first, &last, c.count), c.all);
        EXPECT_EQ(first, c.wantFirst);
        EXPECT_EQ(last, c.wantLast);
        EXPECT_EQ(PrintPages::validRange(first, last, c.count), c.valid);
    }
}

TEST(PrintPages, ListsInOrderOrFrontsThenBacks) {
    struct Case {
        int first, last;
        bool duplex;
        std::vector<int> pages;
    } const cases[] = {
        {3, 5, false, {3, 4, 5}},
        {1, 5, true, {1, 3, 5, -1, 2, 4}},
        {1, 4, true, {1, 3, -1, 2, 4}},
        {2, 2, true, {2, -1}},
        {2, 2, false, {2}},
        {INT_MAX - 1, INT_MAX, true, {INT_MAX - 1, -1, INT_MAX}},
        {3, 2, false, {}},
        {0, 2, true, {}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::to_string(c.first) + ".." + std::to_string(c.last));
        const PDFPrintInfo info = PrintPages::list(c.first, c.last, c.duplex);
        EXPECT_EQ(info.pages, c.pages);
        EXPECT_EQ(info.duplex, c.duplex && !c.pages.empty());
    }
}

TEST(PrintPages, LongRangesGetEveryEntry) {
    // The longest ranges: every page listed, the pause once.
    for (int last : {9998, 9999, 10000, 25000}) {
        SCOPED_TRACE(last);
        const PDFPrintInfo plain = PrintPages::list(1, last, false);
        ASSERT_EQ(plain.pages.size(), static_cast<size_t>(last));
        EXPECT_EQ(plain.pages.back(), last);
        const PDFPrintInfo duplex = PrintPages::list(1, last, true);
        ASSERT_EQ(duplex.pages.size(), static_cast<size_t>(last) + 1);
        EXPECT_EQ(std::count(duplex.pages.begin(), duplex.pages.end(), -1), 1);
    }
}

// ---- Printing -------------------------------------------------------------------

TEST_F(PrintTest, TheHostsPrintWithoutTheDialogPrintsEveryPageFittedAsItsSource) {
    ASSERT_TRUE(window_.PrintDocument(0, u"", 0, 0, false));
    EXPECT_EQ(printers_.shown, 0);
    EXPECT_EQ(printers_.made, std::vector<int>{0});
    EXPECT_EQ(printers_.madeFor, std::vector<QWidget*>{&window_});
    const fs::path out = printed();
    ASSERT_EQ(test::pdfinfoField(out, "Pages"), "3");
    // Pages 1 and 3 (300 x 400 points, portrait like the paper) at actual
    // size, centred: fitting only ever shrinks a page larger than the paper.
    const int outW = static_cast<int>(std::trunc(416.0 / 100 * kDpi * 100) / 100);
    const int outH = static_cast<int>(std::trunc(555.0 / 100 * kDpi * 100) / 100);
    for (int page : {1, 3}) {
        SCOPED_TRACE(page);
        const test::Rgb paper = test::oracleRgb(out, page, kDpi);
        const test::Rgb source = test::oracleRgb(path_, page, kDpi);
        ASSERT_GT(paper.width, outW);
        EXPECT_LT(test::worstPrintedBlock(paper, source, outW, outH), 24);
    }
}

TEST_F(PrintTest, APageLargerThanThePaperIsFittedWhenTheDialogIsHidden) {
    // Twice A4 each way: fitted, it prints at half its size.
    const fs::path large = dir_ / "large.pdf";
    test::writeFile(large, test::wordsPdf({test::WordsPage({"beta gamma", "delta"}, 1190, 1684)}));
    ASSERT_TRUE(openAndWait(large));
    ASSERT_TRUE(window_.PrintDocument(1, u"", 0, 0, false));
    const fs::path out = printed();
    const test::Rgb paper = test::oracleRgb(out, 1, kDpi);
    const test::Rgb source = test::oracleRgb(large, 1, kDpi / 2);
    const int outW = static_cast<int>(std::trunc(16.52 * 0.5 * kDpi * 100) / 100);
    const int outH = static_cast<int>(std::trunc(23.38 * 0.5 * kDpi * 100) / 100);
    EXPECT_LT(test::worstPrintedBlock(paper, source, outW, outH), 24);
}

TEST_F(PrintTest, HostRangesAndCopiesAsTables) {
    struct Case {
        int copies, first, last;
        int pages;  // printed in all
    } const cases[] = {
        {0, 0, 0, 3},  // the whole document, one copy
        {3, 1, 1, 3},  // three copies of one page, not nine
        {2, 2, 5, 4},  // 2..5 of three pages is 2..3
        {1, 0, 2, 2},  // a first page of 0 is 1
        {1, 3, 9, 1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::to_string(c.copies) + " x " + std::to_string(c.first) + ".." +
                     std::to_string(c.last));
        const int before = printers_.paper.pageCount();
        ASSERT_TRUE(window_.PrintDocument(c.copies, u"", c.first, c.last, false));
        EXPECT_EQ(printers_.paper.pageCount() - before, c.pages);
    }
    EXPECT_TRUE(boxes().empty());
}

TEST_F(PrintTest, TheHostsRightAndTheDocumentsPermissionBothHold) {
    window_.SetPrintRight(false);
    EXPECT_FALSE(window_.PrintDocument(0, u"", 0, 0, false));
    window_.SetPrintRight(true);
    // A document that forbids printing refuses the host's call too.
    const fs::path locked = dir_ / "no-print.pdf";
    ASSERT_EQ(test::qpdfEncrypt(path_, locked, {"", "owner", "128", "--print=none"}).exitCode, 0);
    ASSERT_TRUE(openAndWait(locked));
    EXPECT_FALSE(window_.PrintDocument(0, u"", 0, 0, false));
    EXPECT_EQ(boxes(), std::vector<std::u16string>(2, ResGetText(177)));
    EXPECT_TRUE(printers_.made.empty());
    // Without a document nothing is said.
    window_.CloseDocument();
    EXPECT_FALSE(window_.PrintDocument(0, u"", 0, 0, true));
    EXPECT_EQ(boxes().size(), 2u);
}

TEST_F(PrintTest, PrinterNamesAndMissingPrinters) {
    // Blanks around a name still find it; the host's printer is the one used.
    ASSERT_TRUE(window_.PrintDocument(1, u"  Basement ", 1, 1, false));
    EXPECT_EQ(printers_.made, std::vector<int>{1});
    EXPECT_EQ(printers_.current, 1);
    EXPECT_FALSE(window_.PrintDocument(1, u"Attic", 1, 1, false));
    printers_.printers.clear();
    EXPECT_FALSE(window_.PrintDocument(1, u"", 1, 1, true));
    EXPECT_EQ(printers_.shown, 0);
    EXPECT_EQ(boxes(),
              (std::vector<std::u16string>{ResFormatText(262, {u"Attic"}), ResGetText(261)}));
    EXPECT_EQ(printers_.made.size(), 1u);
}

// In each language every caption of the print dialog shows whole.
TEST_F(PrintTest, EveryTextOfTheDialogShowsInEachLanguage) {
    for (const std::u16string& language : test::textLanguages()) {
        SCOPED_TRACE(test::u8(language));
        ASSERT_TRUE(ResSelectLanguage(language));
        TfrmPrinter d(&printers_);
        d.show();
        ASSERT_TRUE(QTest::qWaitForWindowExposed(&d));
        EXPECT_EQ(test::clippedTexts(&d), std::vector<std::string>{});
        for (QLineEdit* edit : {d.edtStartPage, d.edtEndPage})
            EXPECT_GE(edit->height(), edit->sizeHint().height());
        // The note on copies names the most the box takes.
        auto* note = d.findChild<QLabel*>("Label1");
        ASSERT_NE(note, nullptr);
        EXPECT_TRUE(note->text().contains(QString::number(d.udnCopies->maximum())));
    }
}

TEST_F(PrintTest, TheDialogStartsAsTheHostAskedAndItsChoicesPrint) {
    // The person's choice: pages 2..3, manual duplex, two copies.
    printers_.script = [](TfrmPrinter& d) {
        EXPECT_TRUE(d.rbAllPage->isChecked());
        EXPECT_FALSE(d.edtStartPage->isEnabled());
        EXPECT_TRUE(d.udnCopies->isEnabled());
        EXPECT_TRUE(d.cbbPrint->isEnabled());
        EXPECT_EQ(d.cbbPrint->count(), 2);
        EXPECT_FALSE(d.chkZoom->isChecked());
        EXPECT_FALSE(d.chkDoubleFace->isChecked());
        EXPECT_EQ(d.windowTitle().toStdU16String(), ResGetText(246));
        d.rbPages->click();
        EXPECT_TRUE(d.edtStartPage->isEnabled());
        d.edtStartPage->setText("2");
        d.edtEndPage->setText("3");
        d.udnCopies->setValue(2);
        d.chkDoubleFace->setChecked(true);
        d.btnOK->click();
    };
    ASSERT_TRUE(window_.PrintDocument(0, u"", 0, 0, true));
    // 2, pause, 3 twice; the paper is turned over once a copy.
    EXPECT_EQ(printers_.paper.pageCount(), 4);
    EXPECT_EQ(boxes(), std::vector<std::u16string>(2, ResGetText(265)));

    // The host's range and copies are fixed; its printer cannot be changed.
    printers_.script = [](TfrmPrinter& d) {
        EXPECT_TRUE(d.rbPages->isChecked());
        EXPECT_FALSE(d.rbAllPage->isEnabled());
        EXPECT_EQ(d.edtStartPage->text(), "2");
        EXPECT_EQ(d.edtEndPage->text(), "3");
        d.rbPages->click();
        EXPECT_FALSE(d.edtStartPage->isEnabled());
        EXPECT_FALSE(d.udnCopies->isEnabled());
        EXPECT_EQ(d.udnCopies->value(), 3);
        EXPECT_FALSE(d.cbbPrint->isEnabled());
        EXPECT_EQ(d.cbbPrint->currentText(), "Basement");
        d.btnOK->click();
    };
    const int before = printers_.paper.pageCount();
    ASSERT_TRUE(window_.PrintDocument(3, u"Basement", 2, 5, true));
    EXPECT_EQ(printers_.paper.pageCount() - before, 6);

    // Cancelled, or a range the document does not have: nothing printed.
    printers_.script = nullptr;
    EXPECT_FALSE(window_.PrintDocument(0, u"", 0, 0, true));
    printers_.script = [](TfrmPrinter& d) {
        d.rbPages->click();
        d.edtStartPage->setText("3");
        d.edtEndPage->setText("1");
        d.btnOK->click();
    };
    EXPECT_FALSE(window_.PrintDocument(0, u"", 0, 0, true));
    EXPECT_EQ(boxes().back(), ResGetText(178));
    EXPECT_EQ(printers_.paper.pageCount() - before, 6);
}

TEST_F(PrintTest, ARunningJobCanBeCancelled) {
    // Cancelled while the first page prints: the job ends after it.
    QTimer::singleShot(0, &window_, [this] { window_.CancelPrint(); });
    EXPECT_FALSE(window_.PrintDocument(5, u"", 0, 0, false));
    EXPECT_EQ(printers_.paper.pageCount(), 1);
    // The next job runs to its end.
    ASSERT_TRUE(window_.PrintDocument(1, u"", 0, 0, false));
    EXPECT_EQ(printers_.paper.pageCount(), 4);
}

}  // namespace
}  // namespace quillon
