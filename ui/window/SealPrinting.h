#pragma once
// The window's side of the seal object's print events: the print dialog, the
// printers of the print seam and the window's document state. A print the
// component asks for honours the same rights as the window's own print
// command: the host's print right and the document's print permission.

#include "seals/SealPrintHost.h"

namespace quillon {

class TfrmMain;

class SealPrinting final : public SealPrintHost {
  public:
    explicit SealPrinting(TfrmMain& window) : window_(window) {}

    PDFDoc* PrintDocument() override;
    int PrintPageCount() override;
    bool ChoosePrint(int pageCount, SealPrintJob* job) override;
    int FindPrinter(const std::string& name) override;
    bool Print(const SealPrintJob& job) override;

  private:
    TfrmMain& window_;
};

}  // namespace quillon
