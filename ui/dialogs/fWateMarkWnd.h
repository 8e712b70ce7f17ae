#pragma once
// TfrmWateMark: a line of text put on a range of pages of the open document,
// over the page content (a watermark) or under it (background text), with a
// font size (or one that fits the page), an opacity, a rotation and a
// position (centred, or at a point). OK checks what was typed, reports each
// problem on the viewer's status and stays open until the pages took the
// text; Cancel changes nothing.

#include "ui/dialogs/fBasicWnd.h"

class QButtonGroup;
class QComboBox;
class QFrame;
class QGroupBox;
class QLabel;
class QLineEdit;
class QPushButton;
class QRadioButton;
class QSlider;

namespace quillon {

class TPDFViewer;
class WindowInfo;

class TfrmWateMark final : public TfrmBasic {
    Q_OBJECT

  public:
    // Text numbers of the problems OK reports: no text; a size that fits
    // the page while a position is not centred; a size below 1; a start
    // page after the end page; a page outside the document; the pages did
    // not take the text.
    static constexpr int kTextEmpty = 437;
    static constexpr int kTextAutoSizeNeedsCentre = 438;
    static constexpr int kTextSizeNotPositive = 439;
    static constexpr int kTextStartAfterEnd = 440;
    static constexpr int kTextPageOutOfRange = 441;
    static constexpr int kTextFailed = 442;

    // info and viewer are not owned and outlive the dialog; either may be
    // null (no pages; nothing reported). The page count is read here, once.
    TfrmWateMark(QWidget* owner, WindowInfo* info, TPDFViewer* viewer);

    void LoadCaptions();
    int pageCount() const { return pageCount_; }

    QFrame* pnl3 = nullptr;
    QGroupBox* grpText = nullptr;
    QLabel* lblText = nullptr;
    QLineEdit* edtText = nullptr;
    QLabel* lblFontSize = nullptr;
    QComboBox* cbbFontSize = nullptr;
    QGroupBox* grpType = nullptr;
    QRadioButton* rbBackType = nullptr;
    QRadioButton* rbWateMark = nullptr;
    QGroupBox* grpRange = nullptr;
    QRadioButton* rbAllPages = nullptr;
    QRadioButton* rbPages = nullptr;
    QFrame* pnlRange = nullptr;
    QLineEdit* edtStartPage = nullptr;
    QLabel* lblTo = nullptr;
    QLineEdit* edtEndPage = nullptr;
    QGroupBox* grpPosition = nullptr;
    QLabel* lblHPosition = nullptr;
    QRadioButton* rbHCenter = nullptr;
    QRadioButton* rbHCustom = nullptr;
    QLineEdit* edtXPosition = nullptr;
    QLabel* lblVPosition = nullptr;
    QRadioButton* rbVCenter = nullptr;
    QRadioButton* rbVCustom = nullptr;
    QLineEdit* edtYPosition = nullptr;
    QLabel* lblNstrok = nullptr;
    QSlider* tckNstrok = nullptr;
    QLineEdit* edtNstrok = nullptr;
    QLabel* lblRotate = nullptr;
    QSlider* tckRotate = nullptr;
    QLineEdit* edtRotate = nullptr;
    QPushButton* btnOK = nullptr;
    QPushButton* btnCancel = nullptr;

  private:
    void rbAllPagesClick();
    void rbHCenterClick();
    void rbVCenterClick();
    void tckNstrokChange();
    void edtNstrokChange();
    void tckRotateChange();
    void edtRotateChange();
    void btnOKClick();

    // Reports textId on the viewer's status and puts the focus on box.
    void refuse(int textId, QWidget* box);

    QButtonGroup* horizontal_ = nullptr;
    QButtonGroup* vertical_ = nullptr;
    TPDFViewer* viewer_;
    WindowInfo* info_;
    int pageCount_ = 0;
};

}  // namespace quillon
