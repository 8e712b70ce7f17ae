#include "ui/print/QPrinterContext.h"

#include <QString>

#include "platform/gfx/PainterOps.h"

namespace quillon {

QPrinterContext::QPrinterContext(std::unique_ptr<QPrinter> printer)
    : printer_(std::move(printer)) {}

QPrinterContext::~QPrinterContext() {
    if (painter_.isActive()) painter_.end();
}

int QPrinterContext::width() const {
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
    if (painter_.isActive()) return false;
    printer_->setDocName(QString::fromStdString(name));
    if (!painter_.begin(printer_.get())) return false;
    freshPage_ = true;
    return true;
}

bool QPrinterContext::endDoc() {
    if (!painter_.isActive()) return false;
    inPage_ = false;
    return painter_.end();
}

void QPrinterContext::abortDoc() {
    inPage_ = false;
    if (!painter_.isActive()) return;
    printer_->abort();
    painter_.end();
}

bool QPrinterContext::startPage() {
    if (!painter_.isActive() || inPage_) return false;
    if (!freshPage_ && !printer_->newPage()) return false;
    freshPage_ = false;
    inPage_ = true;
    return true;
}

bool QPrinterContext::endPage() {
    if (!inPage_) return false;
    inPage_ = false;
    return true;
}

}  // namespace quillon
