#pragma once
// The desktop's printers through Qt's print support (CUPS): the printer list
// from QPrinterInfo, a QPrinter per printer that keeps the properties chosen
// in QPageSetupDialog, and the print dialog run with exec. A machine without
// any printer gets one entry that prints into a PDF file, as the desktop's
// own print dialogs offer; its file is asked for when a job starts, in the
// Save As dialog of the window that prints (through that window's seam), so
// that the question belongs to that window and a host can answer it.

#include <QPrinter>
#include <QString>
#include <functional>
#include <map>
#include <memory>

#include "ui/print/PrinterSeam.h"

namespace quillon {

class QtPrinterSeam final : public PrinterSeam {
  public:
    // Asks where a job on the PDF-file entry goes, for the window printing
    // (null: the process's); an empty name cancels the job.
    using PdfFileChooser = std::function<QString(QWidget* window)>;
    // By default the window's seam asks for the name to save under.
    explicit QtPrinterSeam(PdfFileChooser chooser = {});

    // The PDF-file entry's name, in the language of Qt's translations.
    static QString pdfFileEntry();

    std::vector<std::string> printerNames() override;
    int currentPrinter() override;
    void setCurrentPrinter(int index) override;
    void showProperties(int index, QWidget* owner) override;
    std::unique_ptr<PrinterContext> makePrinter(int index, QWidget* window) override;
    int execDialog(TfrmPrinter& dialog) override;

  private:
    // The settings kept for the printer of that name.
    QPrinter& settingsOf(const std::string& name);
    // Whether the entry at index is the PDF-file entry.
    bool isPdfEntry(int index) const;

    PdfFileChooser chooser_;
    bool pdfEntry_ = false;
    std::vector<std::string> names_;
    std::string current_;
    std::map<std::string, std::unique_ptr<QPrinter>> settings_;
};

}  // namespace quillon
