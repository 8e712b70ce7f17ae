#pragma once
// A printer device over a QPrinter: each job is one QPainter session on the
// printer, its pages the printer's pages. The printable area is the page's
// paint rectangle at the printer's resolution; the painter's origin is its
// corner.

#include <QPainter>
#include <QPrinter>
#include <QString>
#include <memory>

#include "platform/gfx/PrinterContext.h"

namespace quillon {

class QPrinterContext final : public PrinterContext {
  public:
    // Prints on printer (owned).
    explicit QPrinterContext(std::unique_ptr<QPrinter> printer);
    // Prints into the PDF file `target`: every job of the run (each copy,
    // each pass of a manual duplex) goes on in one hidden file beside it,
    // which takes the target's name only when the run ends well (endRun),
    // so that a cancelled or failed run leaves the target as it was (it may
    // be the very document being printed) and nothing beside it. A job
    // aborted drops the whole run. Check isOk().
    QPrinterContext(std::unique_ptr<QPrinter> printer, const QString& target);
    ~QPrinterContext() override;
    QPrinterContext(const QPrinterContext&) = delete;
    QPrinterContext& operator=(const QPrinterContext&) = delete;

    int width() const override;
    int height() const override;
    int dpiX() const override;
    int dpiY() const override;
    void fillRect(int x, int y, int w, int h, uint32_t rgb) override;
    void drawLine(int x0, int y0, int x1, int y1, uint32_t rgb) override;
    void drawCenteredText(int x, int y, int w, int h, const std::string& utf8, const char* font,
                          int points, uint32_t rgb) override;
    void drawBgrBitmap(const unsigned char* data, int bw, int bh, int rowSize, int sx, int sy,
                       int sw, int sh, int dx, int dy, int dw, int dh) override;
    void invertRect(int, int, int, int) override {}
    bool copyArea(int, int, int, int, Picture*) override { return false; }

    bool startDoc(const std::string& name) override;
    bool endDoc() override;
    void abortDoc() override;
    bool endRun() override;
    bool startPage() override;
    bool endPage() override;
    int physicalOffsetX() const override;
    int physicalOffsetY() const override;

    // False when the file to print into could not be made.
    bool isOk() const { return ok_; }

  private:
    // Whether the device prints into a file of the run's jobs.
    bool gathers() const { return !target_.isEmpty(); }
    // The hidden file goes unless the run ended well.
    void dropTemporary();

    std::unique_ptr<QPrinter> printer_;
    QString target_, temporary_;
    bool ok_ = true;
    QPainter painter_;
    bool inDoc_ = false;
    bool inPage_ = false;
    bool freshPage_ = false;
};

}  // namespace quillon
