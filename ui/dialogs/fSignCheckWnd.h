#pragma once
// TfrmSignCheck: what checking the seals of the open document found. In
// batch mode it lists every seal of the seal list with its state, counts the
// valid, invalid and unprotected ones and shows the details of the selected
// seal; in single mode, in a smaller window, the details of one seal alone.
//
// A seal's state, its result picture and text come from the seal check
// (verifySeals), the one rule the command-line tool and the host answer by,
// never from the validity flag the seal's own record carries: whoever edits
// the file controls that flag. Each result names the check's reasons.

#include <QString>
#include <vector>

#include "seals/record/SealInfo.h"
#include "seals/verify/SealVerdict.h"
#include "ui/dialogs/fBasicWnd.h"

class QFrame;
class QGroupBox;
class QLabel;
class QLineEdit;
class QListWidget;
class QListWidgetItem;
class QPixmap;
class QPlainTextEdit;
class QPushButton;
class QWidget;

namespace quillon {

class Annot;
class PDFDoc;
class TPDFViewer;
class TSignature;

class TfrmSignCheck final : public TfrmBasic {
    Q_OBJECT

  public:
    // The states of a seal, which are also the indexes of the list's icons:
    // valid (intact and signed by a trusted signer), invalid (it does not
    // hold), and neither (unsigned, its signer not trusted, checked without
    // the file's history, or protecting nothing), counted with the
    // unprotected ones.
    enum SealState { kStateValid = 0, kStateInvalid = 1, kStateUnprotected = 2 };
    // The role under which each row of lvSign keeps its state.
    static constexpr int kStateRole = Qt::UserRole + 1;

    // Batch mode: every seal of sealObject's seal list. None of the pointers
    // is owned; all outlive the dialog.
    TfrmSignCheck(PDFDoc* document, TPDFViewer* viewer, TSignature* sealObject,
                  QWidget* parent = nullptr);
    // Single mode: the one seal of the annotation given (a straddle part
    // stands for its seal).
    TfrmSignCheck(PDFDoc* document, Annot* seal, TPDFViewer* viewer, TSignature* sealObject,
                  QWidget* parent = nullptr);
    ~TfrmSignCheck() override;

    void LoadCaptions();
    // The bitmap resource imgCheck shows ("CERSUCCES", "CERUNSUCCES",
    // "CERUNSELECT"); empty before a seal was shown.
    const QString& resultPicture() const { return resultPicture_; }

    QFrame* pnlTop = nullptr;
    QLabel* img1 = nullptr;
    QLabel* imghead = nullptr;
    QGroupBox* grpCheckinfo = nullptr;
    QLabel *lblSigntxt = nullptr, *lblSigntxt1 = nullptr, *lblSigntxt2 = nullptr,
           *lblSigntxt3 = nullptr;
    QLabel *imgValid = nullptr, *imgInvalid = nullptr, *imgUnprotected = nullptr;
    QListWidget* lvSign = nullptr;
    QFrame* pnlSealInfo = nullptr;
    QLabel* imgCheck = nullptr;
    QLabel* lblCheck = nullptr;
    QLineEdit* edtChecked = nullptr;
    // The check's reasons for the result: what it found of the integrity,
    // then of the signature, a line each.
    QPlainTextEdit* edtReasons = nullptr;
    QLabel *lbl1 = nullptr, *lbl2 = nullptr, *lbl3 = nullptr, *lbl4 = nullptr, *lbl5 = nullptr,
           *lbl6 = nullptr, *lbl7 = nullptr, *lbl8 = nullptr, *lbl9 = nullptr,
           *lblProtectArea = nullptr;
    QLineEdit *edtVer = nullptr, *edtProtectArea = nullptr, *edtFileName = nullptr,
              *edtCompName = nullptr, *edtUserName = nullptr, *edtKeySerial = nullptr,
              *edtKeyName = nullptr, *edtCreateTime = nullptr, *edtSealSerial = nullptr,
              *edtLocalIP = nullptr;
    QFrame* pnlLine = nullptr;
    QPushButton* btnProtectType = nullptr;
    QPushButton* btnViewCert = nullptr;
    QPushButton* btnClose = nullptr;

  protected:
    void showEvent(QShowEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;

  private:
    void build();
    void commonFilling();
    void lvSignSelectItem();
    // Reads the seal's record again with verification (which marks a
    // change of its validity as the window does), checks the document and
    // shows the seal: details, result, buttons.
    void showSeal(Annot* seal);
    void FillSealDetails(const SealInfo& record, const SealVerdict* verdict);
    // Places the panels and buttons for the form's size and mode.
    // The client size of the mode, grown as the details need.
    void fitClient(int width, int height);
    void layoutForm();
    void placeButtons();
    void btnViewCertClick();
    void btnProtectTypeClick();

    PDFDoc* document_ = nullptr;
    TPDFViewer* viewer_ = nullptr;
    TSignature* sealObject_ = nullptr;
    bool single_ = false;
    // The seal the buttons act on; null before one is shown.
    Annot* current_ = nullptr;
    QString resultPicture_;
};

}  // namespace quillon
