// The handwriting component's print process through the window: print
// event 202 reaches the seal object on the component's connection point,
// which prints through the window's printers into PDF files (pdfinfo counts
// the pages). The component chooses the printer, range and copies, or the
// print dialog does; the host's print right holds either way.

#include <gtest/gtest.h>

#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QSpinBox>
#include <string>
#include <vector>

#include "seals/TSignature.h"
#include "support/Oracles.h"
#include "ui/MainWindowFixture.h"
#include "ui/pen/QtHandwriting.h"
#include "ui/print/ScriptedPrinterSeam.h"

namespace quillon {
namespace {

namespace fs = std::filesystem;

class SealPrintEventTest : public test::MainWindowFixture {
  protected:
    SealPrintEventTest() : MainWindowFixture(800, 600) {}

    void SetUp() override {
        MainWindowFixture::SetUp();
        // Ten pages, for ranges that reach past the document.
        std::vector<test::WordsPage> pages;
        for (int i = 1; i <= 10; ++i)
            pages.push_back(test::WordsPage({"page " + std::to_string(i)}));
        ten_ = dir_ / "ten.pdf";
        test::writeFile(ten_, test::wordsPdf(pages));
        ASSERT_TRUE(openAndWait(ten_));
        pen_ = dynamic_cast<QtHandwriting*>(window_.GetSignature()->handwriter());
        ASSERT_NE(pen_, nullptr);
        ASSERT_NE(window_.GetSignature()->printEventCookie(), 0u);
    }

    // The component's print process with the printing in its hands.
    bool printByComponent(const std::string& range, const std::string& copies,
                          const std::string& printer) {
        pen_->SetParameter("PRNACS_SYSTEMCONTROL", "TRUE");
        pen_->SetParameter("PRNACS_PRINTPAGERANGE", range);
        pen_->SetParameter("PRNACS_PRINTCOPIES", copies);
        pen_->SetParameter("PRNACS_SELECTPRINTERNAME", printer);
        return pen_->RunPrintProcess();
    }
    // The pages put on paper since the last call.
    int printedPages() {
        const int now = printers_.paper.pageCount();
        const int added = now - counted_;
        counted_ = now;
        return added;
    }
    // Every page on paper, as pdfinfo counts them in the printed file.
    int pagesInPrintedFile() {
        const fs::path out = dir_ / "printed.pdf";
        test::writeFile(out, printers_.paper.finish());
        return std::stoi(test::pdfinfoField(out, "Pages"));
    }

    fs::path ten_;
    QtHandwriting* pen_ = nullptr;
    ScriptedPrinterSeam printers_;
    ScopedPrinterSeam installed_{&printers_};
    int counted_ = 0;
};

TEST_F(SealPrintEventTest, TheComponentsRangeCopiesAndPrinterPrint) {
    struct Case {
        const char* range;
        const char* copies;
        const char* printer;
        bool printed;
        int pages;
    } const cases[] = {
        {"5-3", "1", "Office", true, 3},
        {"0-20", "1", "office", true, 10},
        {"", "2", "BASEMENT", true, 20},
        // Each item lists its pages, however often they repeat.
        {"1-10,1-10", "1", "Office", true, 20},
        {"2 4 \"6-7\"", "1", "Office", true, 4},
        // Nothing to print, and what the component may not ask for.
        {"12", "1", "Office", false, 0},
        {"1-2", "x", "Office", false, 0},
        {"1-2", "0", "Office", false, 0},
        {"1-2", "1000", "Office", false, 0},
        {"1-2", "1", "Attic", false, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.range) + " x" + c.copies + " on " + c.printer);
        EXPECT_EQ(printByComponent(c.range, c.copies, c.printer), c.printed);
        EXPECT_EQ(printedPages(), c.pages);
    }
    EXPECT_EQ(printers_.shown, 0);
    EXPECT_EQ(pagesInPrintedFile(), 3 + 10 + 20 + 20 + 4);
}

TEST_F(SealPrintEventTest, OtherwiseThePrintDialogChoosesAndTheHostsRightHolds) {
    // "true" in lower case is not the component's control: the dialog shows,
    // and the range and copies chosen there print, whatever the component
    // named.
    printers_.script = [this](TfrmPrinter& d) {
        // The window's own dialog, as for its print command.
        EXPECT_EQ(d.parentWidget(), &window_);
        d.rbPages->click();
        d.edtStartPage->setText("2");
        d.edtEndPage->setText("4");
        d.udnCopies->setValue(2);
        d.btnOK->click();
    };
    pen_->SetParameter("PRNACS_SYSTEMCONTROL", "true");
    pen_->SetParameter("PRNACS_PRINTPAGERANGE", "1-10");
    pen_->SetParameter("PRNACS_SELECTPRINTERNAME", "Attic");
    EXPECT_TRUE(pen_->RunPrintProcess());
    EXPECT_EQ(printers_.shown, 1);
    EXPECT_EQ(printedPages(), 6);
    // The device, and what it asks (the file of a printout), is the window's.
    EXPECT_EQ(printers_.madeFor, std::vector<QWidget*>{&window_});
    // Cancelled in the dialog: nothing.
    printers_.script = nullptr;
    EXPECT_FALSE(pen_->RunPrintProcess());
    EXPECT_EQ(printedPages(), 0);

    // The host took the right to print away: the component cannot print
    // either, and the person is told why.
    window_.SetPrintRight(false);
    EXPECT_FALSE(printByComponent("1-2", "1", "Office"));
    EXPECT_EQ(printedPages(), 0);
    EXPECT_EQ(boxes().back(), text(177));
}

}  // namespace
}  // namespace quillon
