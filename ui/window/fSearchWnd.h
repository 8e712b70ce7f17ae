#pragma once
// TfrmSearch: the search dialog of one page canvas, modeless, made the first
// time it is asked for and freed with its canvas. "Find down" and "find up"
// search the canvas's view for the typed text (with match case and whole
// document as ticked) and show how many hits the search counted.

#include "ui/dialogs/fBasicWnd.h"

class QCheckBox;
class QGroupBox;
class QLabel;
class QLineEdit;
class QPushButton;

namespace quillon {

class TPDFViewer;
class TViewCanvas;

class TfrmSearch final : public TfrmBasic {
    Q_OBJECT

  public:
    // Text numbers: the captions, the count of hits, an empty search text.
    static constexpr int kTextCaption = 268;
    static constexpr int kTextMatchCase = 269;
    static constexpr int kTextWholeDocument = 270;
    static constexpr int kTextFindDown = 271;
    static constexpr int kTextFindUp = 272;
    static constexpr int kTextFindWhat = 273;
    static constexpr int kTextCount = 276;
    static constexpr int kTextEmpty = 277;
    static constexpr int kTextCancel = 45;

    // The dialog of canvas, made when it has none; viewer hears that the
    // actions may change after a search.
    static TfrmSearch* of(TViewCanvas* canvas, TPDFViewer* viewer);
    // Shows the dialog with the canvas's last search; 0 when it is already
    // shown, else 1.
    static int showFor(TViewCanvas* canvas, TPDFViewer* viewer);

    void LoadCaptions();
    void btnNextClick();
    void btnPrevClick();

    QGroupBox* grp1 = nullptr;
    QLabel* Label1 = nullptr;
    QLineEdit* edtSearch = nullptr;
    QCheckBox* chkCase = nullptr;
    QCheckBox* chkAll = nullptr;
    QPushButton* btnNext = nullptr;
    QPushButton* btnPrev = nullptr;
    QPushButton* btnCancel = nullptr;
    QLabel* lblText4 = nullptr;

  private:
    TfrmSearch(TViewCanvas* canvas, TPDFViewer* viewer);
    void search(bool down);

    TViewCanvas* canvas_;
    TPDFViewer* viewer_;
};

}  // namespace quillon
