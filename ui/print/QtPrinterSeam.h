#pragma once
// The desktop's printers through Qt's print support (CUPS): the printer list
// from QPrinterInfo, a QPrinter per printer that keeps the properties chosen
// in QPageSetupDialog, and the print dialog run with exec.

#include <QPrinter>
#include <map>
#include <memory>

#include "ui/print/PrinterSeam.h"

namespace quillon {

class QtPrinterSeam final : public PrinterSeam {
  public:
    std::vector<std::string> printerNames() override;
    int currentPrinter() override;
    void setCurrentPrinter(int index) override;
    void showProperties(int index, QWidget* owner) override;
    std::unique_ptr<PrinterContext> makePrinter(int index) override;
    int execDialog(TfrmPrinter& dialog) override;

  private:
    // The settings kept for the printer of that name.
    QPrinter& settingsOf(const std::string& name);

    std::vector<std::string> names_;
    std::string current_;
    std::map<std::string, std::unique_ptr<QPrinter>> settings_;
};

}  // namespace quillon
