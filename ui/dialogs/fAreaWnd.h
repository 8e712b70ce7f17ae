#pragma once
// TfrmArea: the pages a seal protects. In selection mode (no seal given) the
// person chooses what a new seal protects: the whole document content, all
// pages, or chosen pages; in check mode (a seal given whose record names its
// pages) it shows, page by page, whether each protected page is intact.

#include <string>

#include "ui/dialogs/fBasicWnd.h"

namespace quillon {

class Annot;
class PDFDoc;
class TPDFViewer;
class TSignature;

class TfrmArea final : public TfrmBasic {
    Q_OBJECT

  public:
    // seal: null for selection mode. None of the pointers is owned.
    TfrmArea(PDFDoc* document, Annot* seal, TPDFViewer* viewer, TSignature* sealObject,
             QWidget* parent = nullptr);
    ~TfrmArea() override;

    // Empty for the whole document content; otherwise the page IDs of the
    // checked rows in list order, each followed by "$".
    std::string GetProtectText() const;
};

}  // namespace quillon
