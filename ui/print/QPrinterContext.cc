/*
 * Prints through one QPrinter and a QPainter that this object holds. startDoc, startPage, endPage
 * and endDoc bracket each job, and the inDoc_ and inPage_ flags make every drawing call outside a
 * page do nothing. Printing on a printer ends the painter session at each endDoc. Printing into a
 * file keeps one session open across every job and writes everything to a hidden temporary file.
 * endRun then renames that file onto the target, while abortDoc or the destructor delete it.
 */
#include "ui/print/QPrinterContext.h"

#include <QFile>
#include <QFileInfo>
#include <QString>
#include <QTemporaryFile>
#include <cstdio>

#include "platform/gfx/PainterOps.h"

namespace quillon {

QPrinterContext::QPrinterContext(std::unique_ptr<QPrinter> printer)
    : printer_(std::move(printer)) {}

QPrinterContext::QPrinterContext(std::unique_ptr<QPrinter> printer, const QString& target)
    : printer_(std::move(printer)), target_(target) {
    const QFileInfo where(target);
    // The hidden name is made from the target's directory, a dot, the target's name and a random
    // suffix. Keeping it in the same directory lets endRun's rename replace the target in place,
    // since rename cannot move a file across file systems.
    QTemporaryFile file(where.absolutePath() + QStringLiteral("/.") + where.fileName() +
                        QStringLiteral(".XXXXXX"));
    // Without this, the QTemporaryFile would delete the file when it goes out of scope at the end
    // of the constructor; dropTemporary removes it instead.
    file.setAutoRemove(false);
    ok_ = file.open();
    // On failure ok_ is false and temporary_ stays empty, so startDoc refuses every job.
    if (!ok_) return;
    // A printout is readable by others, as any file the person saves.
    file.setPermissions(QFileDevice::ReadOwner | QFileDevice::WriteOwner |
                        QFileDevice::ReadGroup | QFileDevice::ReadOther);
    temporary_ = file.fileName();
    // Closed here so that the QPrinter can open the file by name and write to it.
    file.close();
    printer_->setOutputFormat(QPrinter::PdfFormat);
    printer_->setOutputFileName(temporary_);
}

QPrinterContext::~QPrinterContext() {
    // The painter is ended before the file is removed, so no write goes to a deleted file.
    if (painter_.isActive()) painter_.end();
    dropTemporary();
}

void QPrinterContext::dropTemporary() {
    if (!temporary_.isEmpty()) QFile::remove(temporary_);
    temporary_.clear();
}

int QPrinterContext::width() const {
    // The page's paint rectangle in device pixels at the printer's resolution; the height uses the
    // same rectangle.
    return printer_->pageLayout().paintRectPixels(printer_->resolution()).width();
}

int QPrinterContext::height() const {
    return printer_->pageLayout().paintRectPixels(printer_->resolution()).height();
}

int QPrinterContext::dpiX() const {
    return printer_->resolution();
}

int QPrinterContext::dpiY() const {
    return printer_->resolution();
}

// The painter's origin is already the printable area's corner.
int QPrinterContext::physicalOffsetX() const {
    return 0;
}

int QPrinterContext::physicalOffsetY() const {
    return 0;
}

void QPrinterContext::fillRect(int x, int y, int w, int h, uint32_t rgb) {
    // Drawing outside startPage..endPage is dropped, so a caller drawing between pages leaves no
    // marks.
    if (inPage_) painter_ops::fillRect(painter_, x, y, w, h, rgb);
}

void QPrinterContext::drawLine(int x0, int y0, int x1, int y1, uint32_t rgb) {
    if (inPage_) painter_ops::drawLine(painter_, x0, y0, x1, y1, rgb);
}

void QPrinterContext::drawCenteredText(int x, int y, int w, int h, const std::string& utf8,
                                       const char* font, int points, uint32_t rgb) {
    if (inPage_)
        painter_ops::drawCenteredText(painter_, dpiY(), x, y, w, h, utf8, font, points, rgb);
}

void QPrinterContext::drawBgrBitmap(const unsigned char* data, int bw, int bh, int rowSize, int sx,
                                    int sy, int sw, int sh, int dx, int dy, int dw, int dh) {
    if (inPage_)
        painter_ops::drawBgrBitmap(painter_, data, bw, bh, rowSize, sx, sy, sw, sh, dx, dy, dw, dh);
}

bool QPrinterContext::startDoc(const std::string& name) {
    // A second startDoc without endDoc is refused.
    if (inDoc_) return false;
    if (!painter_.isActive()) {
        // A file whose run was ended or dropped takes no more jobs.
        if (gathers() && temporary_.isEmpty()) return false;
        printer_->setDocName(QString::fromStdString(name));
        if (!painter_.begin(printer_.get())) return false;
        // QPainter::begin opens the first page itself, so startPage must not call newPage for it.
        freshPage_ = true;
    }
    // In a file, a job after the first goes on in the same painter, from a
    // new page.
    inDoc_ = true;
    return true;
}

bool QPrinterContext::endDoc() {
    if (!inDoc_) return false;
    inDoc_ = false;
    // Any open page is closed with the job, so a later startPage is not refused.
    inPage_ = false;
    // A printer's job goes to the printer now; a file waits for the run.
    return gathers() || painter_.end();
}

bool QPrinterContext::endRun() {
    // On a printer each endDoc has already ended its session, so there is nothing left to finish.
    if (!gathers()) return true;
    inDoc_ = false;
    inPage_ = false;
    // No painter session or no hidden file means no job was started, or the run was already ended
    // or aborted.
    if (!painter_.isActive() || temporary_.isEmpty()) return false;
    bool ended = painter_.end();
    // Replaces the target in one step, as a save does.
    ended = ended && std::rename(QFile::encodeName(temporary_).constData(),
                                 QFile::encodeName(target_).constData()) == 0;
    // Clearing temporary_ first keeps dropTemporary from deleting the renamed file. When ending or
    // renaming fails, the hidden file is removed and the target keeps its old contents.
    if (ended) temporary_.clear();
    dropTemporary();
    return ended;
}

void QPrinterContext::abortDoc() {
    inDoc_ = false;
    inPage_ = false;
    if (painter_.isActive()) {
        // The printer is told to abort before the painter ends, so ending the session does not
        // send the partial job.
        printer_->abort();
        painter_.end();
    }
    // With the hidden file gone, startDoc refuses any further job of this run.
    if (gathers()) dropTemporary();
}

bool QPrinterContext::startPage() {
    if (!painter_.isActive() || !inDoc_ || inPage_) return false;
    // Every page after the first of a painter session needs newPage, which also starts the second
    // job of a file run on a new page.
    if (!freshPage_ && !printer_->newPage()) return false;
    freshPage_ = false;
    inPage_ = true;
    return true;
}

bool QPrinterContext::endPage() {
    // Ending a page only closes the flag; the page break comes with the next startPage.
    if (!inPage_) return false;
    inPage_ = false;
    return true;
}

}  // namespace quillon
