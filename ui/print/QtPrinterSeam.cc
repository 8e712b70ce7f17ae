/*
 * Answers the printer seam over Qt's printing classes. printerNames rebuilds names_, and every
 * index the other methods take refers to that latest list. settings_ keeps one QPrinter of chosen
 * properties per printer name for as long as the seam lives. showProperties edits those kept
 * settings through a copy. makePrinter builds a fresh single-copy QPrinter from them for each job
 * and wraps it in a QPrinterContext. When a job is on the PDF entry, makePrinter asks the chooser
 * for a file and prints into that file.
 */
#include "ui/print/QtPrinterSeam.h"

#include <QPageSetupDialog>
#include <QPrintDialog>
#include <QPrinterInfo>
#include <algorithm>

#include "ui/print/QPrinterContext.h"
#include "ui/print/fPrinterWnd.h"
#include "ui/seam/UiSeam.h"

namespace quillon {

QtPrinterSeam::QtPrinterSeam(PdfFileChooser chooser) : chooser_(std::move(chooser)) {
    // An empty chooser is replaced, so chooser_ is always callable in makePrinter.
    if (!chooser_) {
        // The window's own Save As dialog (the desktop's in the viewer, a
        // host's to answer inside one), modal to the window that prints;
        // replacing a file there is asked as for any save.
        chooser_ = [](QWidget* window) {
            UiSeam* seam = uiSeamOf(window);
            std::u16string path;
            // A window without a seam, or a dialog that is cancelled, gives an empty name, which
            // makes makePrinter return no device.
            if (!seam || !seam->saveFileName(pdfFileEntry().toStdU16String(), u"PDF (*.pdf)",
                                             std::u16string_view(), &path))
                return QString();
            QString name = QString::fromStdU16String(path);
            // The extension is added only when missing, ignoring case: "report" becomes
            // "report.pdf", while "A.PDF" is kept.
            if (!name.isEmpty() && !name.endsWith(QStringLiteral(".pdf"), Qt::CaseInsensitive))
                name += QStringLiteral(".pdf");
            return name;
        };
    }
}

QString QtPrinterSeam::pdfFileEntry() {
    // The desktop print dialog's own words, so that Qt's translations give
    // them in the chosen language.
    return QPrintDialog::tr("Print to File (PDF)");
}

std::vector<std::string> QtPrinterSeam::printerNames() {
    // Cleared each call, so indices from an earlier list may now name a different printer.
    names_.clear();
    for (const QString& name : QPrinterInfo::availablePrinterNames())
        names_.push_back(name.toStdString());
    // The PDF entry appears only when the system lists no printer, and it is then the only entry,
    // at index 0.
    pdfEntry_ = names_.empty();
    if (pdfEntry_) names_.push_back(pdfFileEntry().toStdString());
    return names_;
}

bool QtPrinterSeam::isPdfEntry(int index) const {
    return pdfEntry_ && index == static_cast<int>(names_.size()) - 1;
}

int QtPrinterSeam::currentPrinter() {
    // With the PDF entry shown, it is the only entry, so it is current.
    if (pdfEntry_) return static_cast<int>(names_.size()) - 1;
    // The system default is read only while no printer has been chosen; a current name that is not
    // in the list answers -1.
    if (current_.empty()) current_ = QPrinterInfo::defaultPrinterName().toStdString();
    const auto at = std::find(names_.begin(), names_.end(), current_);
    return at == names_.end() ? -1 : static_cast<int>(at - names_.begin());
}

void QtPrinterSeam::setCurrentPrinter(int index) {
    // An index outside the latest list leaves the current printer as it was.
    if (index >= 0 && index < static_cast<int>(names_.size()))
        current_ = names_[static_cast<size_t>(index)];
}

QPrinter& QtPrinterSeam::settingsOf(const std::string& name) {
    // operator[] adds a null entry for a new name, which is filled once here, so properties chosen
    // for a printer last for every later job on it.
    std::unique_ptr<QPrinter>& printer = settings_[name];
    if (!printer) {
        printer = std::make_unique<QPrinter>(QPrinter::HighResolution);
        // The PDF entry's settings print to PDF; any other name is a system printer.
        if (pdfEntry_ && !names_.empty() && name == names_.back())
            printer->setOutputFormat(QPrinter::PdfFormat);
        else
            printer->setPrinterName(QString::fromStdString(name));
    }
    return *printer;
}

void QtPrinterSeam::showProperties(int index, QWidget* owner) {
    if (index < 0 || index >= static_cast<int>(names_.size())) return;
    // The dialog works on a copy of the kept settings; only a confirmed
    // dialog replaces them.
    QPrinter& kept = settingsOf(names_[static_cast<size_t>(index)]);
    // The copy carries only the printer or format, page layout, duplex and colour mode, and only
    // those three are written back.
    QPrinter copy(QPrinter::HighResolution);
    if (kept.outputFormat() == QPrinter::PdfFormat)
        copy.setOutputFormat(QPrinter::PdfFormat);
    else
        copy.setPrinterName(kept.printerName());
    copy.setPageLayout(kept.pageLayout());
    copy.setDuplex(kept.duplex());
    copy.setColorMode(kept.colorMode());
    QPageSetupDialog dialog(&copy, owner);
    // A cancelled dialog leaves the kept settings as they were.
    if (dialog.exec() != QDialog::Accepted) return;
    kept.setPageLayout(copy.pageLayout());
    kept.setDuplex(copy.duplex());
    kept.setColorMode(copy.colorMode());
}

std::unique_ptr<PrinterContext> QtPrinterSeam::makePrinter(int index, QWidget* window) {
    if (index < 0 || index >= static_cast<int>(names_.size())) return nullptr;
    const QPrinter& kept = settingsOf(names_[static_cast<size_t>(index)]);
    // A new QPrinter for each job, so one job's state never carries into the next.
    auto printer = std::make_unique<QPrinter>(QPrinter::HighResolution);
    QString file;
    if (isPdfEntry(index)) {
        // The file is asked for at every job, so each run on the PDF entry can go to a different
        // file.
        file = chooser_(window);
        // No file chosen: no job.
        if (file.isEmpty()) return nullptr;
        printer->setOutputFormat(QPrinter::PdfFormat);
    } else {
        printer->setPrinterName(kept.printerName());
    }
    printer->setPageLayout(kept.pageLayout());
    printer->setDuplex(kept.duplex());
    printer->setColorMode(kept.colorMode());
    // The print loop makes the copies: the device prints each page once.
    printer->setCopyCount(1);
    if (!file.isEmpty()) {
        auto context = std::make_unique<QPrinterContext>(std::move(printer), file);
        // The hidden file beside the target could not be created, so there is no device.
        if (!context->isOk()) return nullptr;
        return context;
    }
    // A printer Qt cannot use gives no device rather than a job that fails later.
    if (!printer->isValid()) return nullptr;
    return std::make_unique<QPrinterContext>(std::move(printer));
}

int QtPrinterSeam::execDialog(TfrmPrinter& dialog) {
    return dialog.exec();
}

}  // namespace quillon
