// TfrmMain's print command: the host's right and the document's permission
// checked, the printer and range chosen through the print dialog, and the
// pages printed by the document state with a cancel button beside the job.

#include <QCoreApplication>
#include <QProgressDialog>
#include <algorithm>
#include <memory>

#include "core/settings/TResManager.h"
#include "document/DisplayModelSplash.h"
#include "document/PDFDoc.h"
#include "document/PrintOptions.h"
#include "document/WindowInfo.h"
#include "ui/print/PrintPages.h"
#include "ui/print/PrinterSeam.h"
#include "ui/print/fPrinterWnd.h"
#include "ui/window/fMainWnd.h"

namespace quillon {

namespace {

// No right to print; the range is not one of the document's; printing.
constexpr int kTextNoPrintRight = 177;
constexpr int kTextBadRange = 178;
constexpr int kTextCancel = 45;

}  // namespace

bool TfrmMain::PrintDocument(int copies, const std::u16string& printerName, int first, int last,
                             bool show) {
    if (!IsOpen()) return false;
    const int pageCount = session_->state().getDoc()->getNumPages();
    const bool allPages = PrintPages::clampRange(&first, &last, pageCount);
    // The host's right and the document's own permission both hold, for the
    // host's call as for the menu.
    if (!session_->host().PrintRight || !session_->state().okToPrint()) {
        ShowMessage(kTextNoPrintRight, true, false);
        return false;
    }
    PrinterSeam* seam = currentPrinterSeam();
    int manualDuplex = 0, fitToPaper = 1;
    const int index = SelectPrinter(seam, printerName, &first, &last, &copies, show, allPages,
                                    &manualDuplex, &fitToPaper, this);
    if (index < 0) return false;
    if (!PrintPages::validRange(first, last, pageCount)) {
        ShowMessage(kTextBadRange, true, false);
        return false;
    }
    seam->setCurrentPrinter(index);
    std::unique_ptr<PrinterContext> printer = seam->makePrinter(index, this);
    if (!printer) return false;
    PrintOptions options;
    options.annotFilter = 0;
    options.printing = 1;
    options.fitToPaper = fitToPaper;
    const PDFPrintInfo list = PrintPages::list(first, last, manualDuplex != 0);

    // A cancel button beside the job; while it shows, the window takes no
    // input, so nothing closes the document under the job.
    QProgressDialog progress(QString(), QString::fromStdU16String(ResGetText(kTextCancel)), 0,
                             static_cast<int>(list.pages.size()) * std::max(copies, 1), this);
    progress.setObjectName("dlgPrintCancel");
    progress.setWindowModality(Qt::WindowModal);
    progress.setMinimumDuration(0);
    int printed = 0;
    printCancelled_ = false;
    session_->state().setPrintCancelCheck([this, &progress, &printed] {
        progress.setValue(++printed);
        QCoreApplication::processEvents();
        return printCancelled_ || progress.wasCanceled();
    });
    const bool done = session_->state().print(printer.get(), &list, copies, &options);
    session_->state().setPrintCancelCheck(nullptr);
    return done;
}

}  // namespace quillon
