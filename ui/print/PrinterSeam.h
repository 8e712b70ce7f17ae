#pragma once
// How the control reaches printers: the system's printer list and its
// current printer, a printer's driver properties, a device to print on, and
// the print dialog run modally. The window goes through the seam in use; the
// desktop's (QtPrinterSeam) answers over QPrinter, tests install one that
// prints into PDF files and answers the dialog from a script.

#include <memory>
#include <string>
#include <vector>

#include "platform/gfx/PrinterContext.h"

class QWidget;

namespace quillon {

class TfrmPrinter;

class PrinterSeam {
  public:
    virtual ~PrinterSeam() = default;

    // The installed printers' names, read again from the system.
    virtual std::vector<std::string> printerNames() = 0;
    // The index of the current printer in that list; -1 without one.
    virtual int currentPrinter() = 0;
    virtual void setCurrentPrinter(int index) = 0;
    // Shows the driver's properties of that printer; what the person
    // confirms is kept for the next job on it.
    virtual void showProperties(int index, QWidget* owner) = 0;
    // A device printing on that printer, one copy a job (the print loop
    // makes the copies); null when it cannot be made. window: the window
    // printing, whose seam asks whatever the device needs to know (where a
    // printout into a file goes); null: the process's.
    virtual std::unique_ptr<PrinterContext> makePrinter(int index, QWidget* window) = 0;
    // Runs the dialog modally; its result (QDialog::Accepted or Rejected).
    virtual int execDialog(TfrmPrinter& dialog) = 0;

  protected:
    PrinterSeam() = default;
    PrinterSeam(const PrinterSeam&) = default;
    PrinterSeam& operator=(const PrinterSeam&) = default;
};

// The seam in use (not owned); the desktop's until another is installed.
PrinterSeam* currentPrinterSeam();
// Installs seam (null puts the desktop's back) and answers the one it
// replaces (null for the desktop's).
PrinterSeam* setPrinterSeam(PrinterSeam* seam);

}  // namespace quillon
