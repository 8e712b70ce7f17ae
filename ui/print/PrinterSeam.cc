#include "ui/print/PrinterSeam.h"

#include "ui/print/QtPrinterSeam.h"

namespace quillon {

namespace {

PrinterSeam* installed = nullptr;

// Never destroyed: the printers it keeps must not go after the application
// object that their print plugin belongs to.
PrinterSeam* desktop() {
    static PrinterSeam* const seam = new QtPrinterSeam();
    return seam;
}

}  // namespace

PrinterSeam* currentPrinterSeam() {
    return installed ? installed : desktop();
}

PrinterSeam* setPrinterSeam(PrinterSeam* seam) {
    PrinterSeam* old = installed;
    installed = seam;
    return old;
}

}  // namespace quillon
