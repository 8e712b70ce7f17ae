#include "ui/dialogs/fAreaWnd.h"

namespace quillon {

TfrmArea::TfrmArea(PDFDoc*, Annot*, TPDFViewer*, TSignature*, QWidget* parent)
    : TfrmBasic(parent) {}

TfrmArea::~TfrmArea() = default;

std::string TfrmArea::GetProtectText() const {
    return {};
}

}  // namespace quillon
