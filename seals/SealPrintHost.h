#pragma once
// How the seal object prints when the handwriting component's print process
// asks it to (print event 202). The seal object stays free of the toolkit:
// the window that shows the document answers these calls with its print
// dialog, its printers and its document state; without one nothing prints.

#include <string>

#include "document/PrintOptions.h"

namespace quillon {

class PDFDoc;

// One print job the seal object asks for.
struct SealPrintJob {
    // The pages in the order they print (with the manual-duplex pause when
    // the person chose it in the dialog).
    PDFPrintInfo pages;
    int copies = 1;
    PrintOptions options;
    // The printer, as the host's printer list numbers it; -1 for none.
    int printer = -1;
};

class SealPrintHost {
  public:
    virtual ~SealPrintHost() = default;
    // The open document; null without one. The seal object reads its seals
    // again before they print.
    virtual PDFDoc* PrintDocument() = 0;
    // The open document's page count; 0 without a document that can print.
    virtual int PrintPageCount() = 0;
    // Shows the print dialog for pages 1 to pageCount, all pages chosen.
    // False when the person cancelled; else job receives the printer, the
    // copies, the fit-to-paper choice and the pages of the range and duplex
    // chosen.
    virtual bool ChoosePrint(int pageCount, SealPrintJob* job) = 0;
    // The index of the printer named name (letter case ignored); -1 when no
    // printer has that name.
    virtual int FindPrinter(const std::string& name) = 0;
    // Prints the job on its printer; true only when every page printed.
    virtual bool Print(const SealPrintJob& job) = 0;

  protected:
    SealPrintHost() = default;
    SealPrintHost(const SealPrintHost&) = default;
    SealPrintHost& operator=(const SealPrintHost&) = default;
};

}  // namespace quillon
