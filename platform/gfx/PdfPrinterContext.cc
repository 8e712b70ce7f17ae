/*
 * Prints into a PDF kept in memory: a QPdfWriter writes into a QBuffer over a byte array, and a
 * single QPainter, begun on the first startDoc, draws every page of every job. startDoc,
 * startPage, endPage and endDoc mostly move the inDoc and inPage flags, and startPage calls
 * newPage for each page after the first. Drawing calls made outside a page are dropped. finish
 * ends the painter, drops the writer, closes the buffer and hands over the bytes; after it, no job
 * can start again.
 */
#include "platform/gfx/PdfPrinterContext.h"

#include <QBuffer>
#include <QMarginsF>
#include <QPageLayout>
#include <QPageSize>
#include <QPainter>
#include <QPdfWriter>
#include <QString>
#include <algorithm>

#include "platform/gfx/PainterOps.h"

namespace quillon {

struct PdfPrinterContext::Impl {
    QByteArray bytes;
    // The buffer writes into bytes, so finish can still read the file after the writer is gone.
    QBuffer buffer{&bytes};
    std::unique_ptr<QPdfWriter> writer;
    std::unique_ptr<QPainter> painter;
    int dpi = 300;
    int width = 0, height = 0;
    bool inDoc = false, inPage = false, finished = false;
    int pages = 0;
    // A page is begun by the painter itself; each later one needs newPage.
    bool painterOnFreshPage = false;
};

PdfPrinterContext::PdfPrinterContext(int dpi, bool landscape) : impl_(std::make_unique<Impl>()) {
    // The resolution is held to 36..1200 dpi; for example, 20 becomes 36 and 2400 becomes 1200.
    impl_->dpi = std::clamp(dpi, 36, 1200);
    impl_->buffer.open(QIODevice::WriteOnly);
    impl_->writer = std::make_unique<QPdfWriter>(&impl_->buffer);
    impl_->writer->setResolution(impl_->dpi);
    // A4 with zero margins, so the printable rect is the whole sheet, which matches the physical
    // offsets of 0.
    impl_->writer->setPageLayout(QPageLayout(
        QPageSize(QPageSize::A4), landscape ? QPageLayout::Landscape : QPageLayout::Portrait,
        QMarginsF(0, 0, 0, 0)));
    // The sheet's size in device pixels at the chosen resolution; portrait A4 at 300 dpi comes to
    // about 2480 x 3508.
    const QRect r = impl_->writer->pageLayout().fullRectPixels(impl_->dpi);
    impl_->width = r.width();
    impl_->height = r.height();
}

PdfPrinterContext::~PdfPrinterContext() {
    // Ending the painter here completes the file before the writer and buffer go; the bytes are
    // then dropped with the Impl.
    finish();
}

int PdfPrinterContext::width() const {
    return impl_->width;
}

int PdfPrinterContext::height() const {
    return impl_->height;
}

int PdfPrinterContext::dpiX() const {
    return impl_->dpi;
}

int PdfPrinterContext::dpiY() const {
    return impl_->dpi;
}

void PdfPrinterContext::fillRect(int x, int y, int w, int h, uint32_t rgb) {
    if (impl_->inPage) painter_ops::fillRect(*impl_->painter, x, y, w, h, rgb);
}

void PdfPrinterContext::drawLine(int x0, int y0, int x1, int y1, uint32_t rgb) {
    if (impl_->inPage) painter_ops::drawLine(*impl_->painter, x0, y0, x1, y1, rgb);
}

void PdfPrinterContext::drawCenteredText(int x, int y, int w, int h, const std::string& utf8,
                                         const char* font, int points, uint32_t rgb) {
    if (impl_->inPage)
        painter_ops::drawCenteredText(*impl_->painter, impl_->dpi, x, y, w, h, utf8, font, points,
                                      rgb);
}

void PdfPrinterContext::drawBgrBitmap(const unsigned char* data, int bw, int bh, int rowSize,
                                      int sx, int sy, int sw, int sh, int dx, int dy, int dw,
                                      int dh) {
    if (impl_->inPage)
        painter_ops::drawBgrBitmap(*impl_->painter, data, bw, bh, rowSize, sx, sy, sw, sh, dx, dy,
                                   dw, dh);
}

void PdfPrinterContext::invertRect(int, int, int, int) {
    // Paper cannot be read back, so there is nothing to invert.
}

bool PdfPrinterContext::copyArea(int, int, int, int, Picture*) {
    // Paper cannot be read back, so there is never an area to copy.
    return false;
}

bool PdfPrinterContext::startDoc(const std::string&) {
    // A finished file takes no new job, and a job that is already open is not started twice.
    if (impl_->finished || impl_->inDoc) return false;
    // The painter is begun only once, so later jobs such as copies or duplex restarts go on
    // drawing into the same file.
    if (!impl_->painter) {
        impl_->painter = std::make_unique<QPainter>();
        // Beginning on the writer opens the first page; when it fails, the painter is dropped so
        // that a later startDoc can try again.
        if (!impl_->painter->begin(impl_->writer.get())) {
            impl_->painter.reset();
            return false;
        }
        impl_->painterOnFreshPage = true;
    }
    impl_->inDoc = true;
    return true;
}

bool PdfPrinterContext::endDoc() {
    if (!impl_->inDoc) return false;
    // An open page is closed, and so counted, before the job ends.
    if (impl_->inPage) endPage();
    impl_->inDoc = false;
    return true;
}

void PdfPrinterContext::abortDoc() {
    // A file cannot take back pages it holds; the job just ends.
    impl_->inPage = false;
    impl_->inDoc = false;
}

bool PdfPrinterContext::startPage() {
    if (!impl_->inDoc || impl_->inPage) return false;
    // The first page is the one the painter opened when it began; every later page needs newPage,
    // and a failing newPage leaves the job with no open page.
    if (!impl_->painterOnFreshPage && !impl_->writer->newPage()) return false;
    impl_->painterOnFreshPage = false;
    impl_->inPage = true;
    // Paper is white; the page starts blank.
    return true;
}

bool PdfPrinterContext::endPage() {
    if (!impl_->inPage) return false;
    impl_->inPage = false;
    // Only pages ended here are counted; a page cut off by abortDoc or finish is not.
    ++impl_->pages;
    return true;
}

int PdfPrinterContext::pageCount() const {
    return impl_->pages;
}

std::string PdfPrinterContext::finish() {
    if (impl_->finished) return {};
    impl_->finished = true;
    impl_->inDoc = impl_->inPage = false;
    // No job ever began the painter, so there is no file to hand over.
    if (!impl_->painter) return {};
    // The painter must end before the writer is destroyed, so that the whole PDF reaches the
    // buffer.
    impl_->painter->end();
    impl_->painter.reset();
    impl_->writer.reset();
    impl_->buffer.close();
    // Even when pages were opened, the result is empty if none of them was ended.
    if (impl_->pages == 0) return {};
    return std::string(impl_->bytes.constData(), static_cast<size_t>(impl_->bytes.size()));
}

}  // namespace quillon
