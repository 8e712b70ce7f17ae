#pragma once
// A printer seam for tests: printers by name, each job printed into one PDF
// file the test reads back, and the print dialog answered by a script.

#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "platform/gfx/PdfPrinterContext.h"
#include "ui/print/PrinterSeam.h"
#include "ui/print/fPrinterWnd.h"

namespace quillon {

// The resolution of the paper the seam prints on.
inline constexpr int kScriptedPrinterDpi = 100;

// Hands the print command a device that prints into the seam's PDF file,
// which outlives the job.
class ForwardingPrinter final : public PrinterContext {
  public:
    explicit ForwardingPrinter(PdfPrinterContext* to) : to_(to) {}
    int width() const override { return to_->width(); }
    int height() const override { return to_->height(); }
    int dpiX() const override { return to_->dpiX(); }
    int dpiY() const override { return to_->dpiY(); }
    void fillRect(int x, int y, int w, int h, uint32_t rgb) override {
        to_->fillRect(x, y, w, h, rgb);
    }
    void drawLine(int x0, int y0, int x1, int y1, uint32_t rgb) override {
        to_->drawLine(x0, y0, x1, y1, rgb);
    }
    void drawCenteredText(int x, int y, int w, int h, const std::string& utf8, const char* font,
                          int points, uint32_t rgb) override {
        to_->drawCenteredText(x, y, w, h, utf8, font, points, rgb);
    }
    void drawBgrBitmap(const unsigned char* data, int bw, int bh, int rowSize, int sx, int sy,
                       int sw, int sh, int dx, int dy, int dw, int dh) override {
        to_->drawBgrBitmap(data, bw, bh, rowSize, sx, sy, sw, sh, dx, dy, dw, dh);
    }
    void invertRect(int x, int y, int w, int h) override { to_->invertRect(x, y, w, h); }
    bool copyArea(int x, int y, int w, int h, Picture* out) override {
        return to_->copyArea(x, y, w, h, out);
    }
    bool startDoc(const std::string& name) override { return to_->startDoc(name); }
    bool endDoc() override { return to_->endDoc(); }
    void abortDoc() override { to_->abortDoc(); }
    bool startPage() override { return to_->startPage(); }
    bool endPage() override { return to_->endPage(); }
    int physicalOffsetX() const override { return 0; }
    int physicalOffsetY() const override { return 0; }

  private:
    PdfPrinterContext* to_;
};

// Printers by name; the dialog answered by a script (none: cancelled).
class ScriptedPrinterSeam final : public PrinterSeam {
  public:
    std::vector<std::string> printers{"Office", "Basement"};
    int current = 0;
    std::function<void(TfrmPrinter&)> script;
    int shown = 0;
    std::vector<int> made;  // the printer index of each device made
    std::vector<QWidget*> madeFor;  // the window each device was made for
    PdfPrinterContext paper{kScriptedPrinterDpi};

    std::vector<std::string> printerNames() override { return printers; }
    int currentPrinter() override { return printers.empty() ? -1 : current; }
    void setCurrentPrinter(int index) override { current = index; }
    void showProperties(int, QWidget*) override {}
    std::unique_ptr<PrinterContext> makePrinter(int index, QWidget* window) override {
        made.push_back(index);
        madeFor.push_back(window);
        return std::make_unique<ForwardingPrinter>(&paper);
    }
    int execDialog(TfrmPrinter& dialog) override {
        ++shown;
        if (!script) return QDialog::Rejected;
        script(dialog);
        return dialog.result();
    }
};

class ScopedPrinterSeam {
  public:
    explicit ScopedPrinterSeam(PrinterSeam* seam) : old_(setPrinterSeam(seam)) {}
    ~ScopedPrinterSeam() { setPrinterSeam(old_); }
    ScopedPrinterSeam(const ScopedPrinterSeam&) = delete;
    ScopedPrinterSeam& operator=(const ScopedPrinterSeam&) = delete;

  private:
    PrinterSeam* old_;
};

}  // namespace quillon
