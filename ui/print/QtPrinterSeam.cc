#include "ui/print/QtPrinterSeam.h"

#include <QPageSetupDialog>
#include <QPrinterInfo>
#include <algorithm>

#include "ui/print/QPrinterContext.h"
#include "ui/print/fPrinterWnd.h"

namespace quillon {

std::vector<std::string> QtPrinterSeam::printerNames() {
    names_.clear();
    for (const QString& name : QPrinterInfo::availablePrinterNames())
        names_.push_back(name.toStdString());
    return names_;
}

int QtPrinterSeam::currentPrinter() {
    if (current_.empty()) current_ = QPrinterInfo::defaultPrinterName().toStdString();
    const auto at = std::find(names_.begin(), names_.end(), current_);
    return at == names_.end() ? -1 : static_cast<int>(at - names_.begin());
}

void QtPrinterSeam::setCurrentPrinter(int index) {
    if (index >= 0 && index < static_cast<int>(names_.size()))
        current_ = names_[static_cast<size_t>(index)];
}

QPrinter& QtPrinterSeam::settingsOf(const std::string& name) {
    std::unique_ptr<QPrinter>& printer = settings_[name];
    if (!printer) {
        printer = std::make_unique<QPrinter>(QPrinter::HighResolution);
        printer->setPrinterName(QString::fromStdString(name));
    }
    return *printer;
}

void QtPrinterSeam::showProperties(int index, QWidget* owner) {
    if (index < 0 || index >= static_cast<int>(names_.size())) return;
    // The dialog works on a copy of the kept settings; only a confirmed
    // dialog replaces them.
    QPrinter& kept = settingsOf(names_[static_cast<size_t>(index)]);
    QPrinter copy(QPrinter::HighResolution);
    copy.setPrinterName(kept.printerName());
    copy.setPageLayout(kept.pageLayout());
    copy.setDuplex(kept.duplex());
    copy.setColorMode(kept.colorMode());
    QPageSetupDialog dialog(&copy, owner);
    if (dialog.exec() != QDialog::Accepted) return;
    kept.setPageLayout(copy.pageLayout());
    kept.setDuplex(copy.duplex());
    kept.setColorMode(copy.colorMode());
}

std::unique_ptr<PrinterContext> QtPrinterSeam::makePrinter(int index) {
    if (index < 0 || index >= static_cast<int>(names_.size())) return nullptr;
    const QPrinter& kept = settingsOf(names_[static_cast<size_t>(index)]);
    auto printer = std::make_unique<QPrinter>(QPrinter::HighResolution);
    printer->setPrinterName(kept.printerName());
    printer->setPageLayout(kept.pageLayout());
    printer->setDuplex(kept.duplex());
    printer->setColorMode(kept.colorMode());
    // The print loop makes the copies: the device prints each page once.
    printer->setCopyCount(1);
    if (!printer->isValid()) return nullptr;
    return std::make_unique<QPrinterContext>(std::move(printer));
}

int QtPrinterSeam::execDialog(TfrmPrinter& dialog) {
    return dialog.exec();
}

}  // namespace quillon
