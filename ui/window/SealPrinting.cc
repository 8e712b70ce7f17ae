/*
 * Serves the seal object's print requests from the main window. The document comes from the
 * window's WindowInfo, ChoosePrint fills a job from the print dialog, FindPrinter looks a name up
 * among the seam's printers, and Print sends a job to a printer the seam makes. Print checks the
 * print right and the document's permission on every call, so a job filled earlier is still
 * refused once either is lost.
 */
#include "ui/window/SealPrinting.h"

#include <QString>
#include <memory>

#include "document/PDFDoc.h"
#include "document/WindowInfo.h"
#include "ui/print/PrintPages.h"
#include "ui/print/PrinterSeam.h"
#include "ui/print/fPrinterWnd.h"
#include "ui/window/fMainWnd.h"

namespace quillon {

namespace {

// No right to print; the range is not one of the document's.
constexpr int kTextNoPrintRight = 177;
constexpr int kTextBadRange = 178;

}  // namespace

PDFDoc* SealPrinting::PrintDocument() {
    WindowInfo* win = window_.GetWindowInfo();
    // A window that has WindowInfo but no open document still gives no document.
    return window_.IsOpen() && win ? win->getDoc() : nullptr;
}

int SealPrinting::PrintPageCount() {
    PDFDoc* doc = PrintDocument();
    return doc ? doc->getNumPages() : 0;
}

bool SealPrinting::ChoosePrint(int pageCount, SealPrintJob* job) {
    int first = 1, last = pageCount, copies = 0, manualDuplex = 0, fitToPaper = 1;
    PrinterSeam* seam = currentPrinterSeam();
    // The dialog, its boxes and the printout's file belong to the window
    // whose seal object asks, as for the window's own print command.
    const int index = SelectPrinter(seam, u"", &first, &last, &copies, true, true, &manualDuplex,
                                    &fitToPaper, &window_);
    // A negative index is taken as no choice, and the job is left untouched; the same holds for a
    // bad range below.
    if (index < 0) return false;
    if (!PrintPages::validRange(first, last, pageCount)) {
        window_.ShowMessage(kTextBadRange, true, false);
        return false;
    }
    job->printer = index;
    job->copies = copies;
    job->options.fitToPaper = fitToPaper;
    job->pages = PrintPages::list(first, last, manualDuplex != 0);
    return true;
}

int SealPrinting::FindPrinter(const std::string& name) {
    const QString wanted = QString::fromStdString(name);
    const std::vector<std::string> names = currentPrinterSeam()->printerNames();
    // The first case-insensitive match wins. The result indexes printerNames(), and -1 means none,
    // which Print refuses.
    for (size_t i = 0; i < names.size(); ++i)
        if (QString::fromStdString(names[i]).compare(wanted, Qt::CaseInsensitive) == 0)
            return static_cast<int>(i);
    return -1;
}

bool SealPrinting::Print(const SealPrintJob& job) {
    WindowInfo* win = window_.GetWindowInfo();
    if (!window_.IsOpen() || !win || job.printer < 0) return false;
    if (!window_.PrintRight() || !win->okToPrint()) {
        window_.ShowMessage(kTextNoPrintRight, true, false);
        return false;
    }
    PrinterSeam* seam = currentPrinterSeam();
    seam->setCurrentPrinter(job.printer);
    // The seam's current printer is set before the context is made, and a null context fails the
    // print.
    std::unique_ptr<PrinterContext> printer = seam->makePrinter(job.printer, &window_);
    return printer && win->print(printer.get(), &job.pages, job.copies, &job.options);
}

}  // namespace quillon
