#pragma once
// TfrmArea: the pages a seal protects. In selection mode (no seal given) the
// person chooses what a new seal protects: the whole document content, all
// pages, or chosen pages; in check mode (a seal given whose record names its
// pages) it shows, page by page, whether each protected page is intact.

#include <array>
#include <string>
#include <vector>

#include "ui/dialogs/fBasicWnd.h"

class QButtonGroup;
class QGroupBox;
class QLabel;
class QPushButton;
class QRadioButton;
class QTreeWidget;

namespace quillon {

class Annot;
class PDFDoc;
class TPDFViewer;
class TSignature;

class TfrmArea final : public TfrmBasic {
    Q_OBJECT

  public:
    // The list's columns: the check box (in check mode the page's state),
    // the page number, the page ID shaped as a GUID, and the ID itself
    // (hidden).
    enum Column { kColState = 0, kColPage = 1, kColGuid = 2, kColId = 3 };
    // The state pictures of check mode.
    enum PageState { kIntact = 0, kTampered = 1, kUnprotected = 2 };

    // seal: null for selection mode. None of the pointers is owned.
    TfrmArea(PDFDoc* document, Annot* seal, TPDFViewer* viewer, TSignature* sealObject,
             QWidget* parent = nullptr);
    ~TfrmArea() override;

    // Empty for the whole document content; otherwise the page numbers of
    // the checked rows in list order. Numbers, not IDs: a page that has no
    // ID is given one only when the seal protecting it is made.
    std::vector<int> GetProtectedPages() const;

    void LoadCaptions();
    // The chosen protection: 0 document content, 1 all pages, 2 chosen
    // pages.
    int protectType() const;
    // Whether the dialog shows a seal's pages with their states.
    bool checkMode() const { return checkMode_; }
    // The page ID as the list shows it: its decoded bytes laid out as a
    // GUID, or the ID itself when it does not decode to 16 bytes.
    static std::string GuidText(const std::string& id);

    QLabel* imghead = nullptr;
    QGroupBox* grpProtectType = nullptr;
    std::array<QRadioButton*, 3> grpProtectTypeItems{};
    QGroupBox* grpProtectArea = nullptr;
    QTreeWidget* lvProtectArea = nullptr;
    QPushButton* btnOk = nullptr;
    QPushButton* btnCancel = nullptr;

  protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

  private:
    void FillList();
    void CheckSeal(Annot* seal);
    void grpProtectTypeClick(int item);
    // True when the key was the space key and was handled.
    bool lvProtectAreaKeyDown(int key);
    void btnOkClick();

    PDFDoc* document_ = nullptr;
    TPDFViewer* viewer_ = nullptr;
    TSignature* sealObject_ = nullptr;
    QButtonGroup* protectTypes_ = nullptr;
    bool checkMode_ = false;
};

}  // namespace quillon
