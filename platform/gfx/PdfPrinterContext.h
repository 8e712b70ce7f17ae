#pragma once
// A printer that prints into a PDF file held in memory: what the tool and
// the tests print to (the window prints to a real printer). Every job
// started on it goes into the same file, page after page, so a job of
// several copies or a manual-duplex job that restarts gives one file of all
// its pages. The paper is A4 (portrait unless asked otherwise) at the given
// resolution, printable to its edges.

#include <memory>
#include <string>

#include "platform/gfx/PrinterContext.h"

namespace quillon {

class PdfPrinterContext final : public PrinterContext {
  public:
    explicit PdfPrinterContext(int dpi = 300, bool landscape = false);
    ~PdfPrinterContext() override;
    PdfPrinterContext(const PdfPrinterContext&) = delete;
    PdfPrinterContext& operator=(const PdfPrinterContext&) = delete;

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
    void invertRect(int x, int y, int w, int h) override;
    bool copyArea(int x, int y, int w, int h, Picture* out) override;

    bool startDoc(const std::string& name) override;
    bool endDoc() override;
    void abortDoc() override;
    bool startPage() override;
    bool endPage() override;
    int physicalOffsetX() const override { return 0; }
    int physicalOffsetY() const override { return 0; }

    // Pages printed so far.
    int pageCount() const;
    // Ends the file and hands its bytes over; empty when no page was
    // printed. Nothing can be printed afterwards.
    std::string finish();

  private:
    struct Impl;
    std::unique_ptr<Impl> impl_;
};

}  // namespace quillon
