#pragma once
// TfrmPrinter: the print dialog (printer, page range, copies, manual duplex,
// fit to paper), and SelectPrinter, which fills it, shows it when asked and
// reads the choice back; shared by the window's print command and the seal
// object's print events.

#include <string>
#include <string_view>

#include "document/WindowInfo.h"
#include "ui/dialogs/fBasicWnd.h"

class QCheckBox;
class QComboBox;
class QGroupBox;
class QLabel;
class QLineEdit;
class QPushButton;
class QRadioButton;
class QSpinBox;

namespace quillon {

class PrinterSeam;

class TfrmPrinter final : public TfrmBasic {
    Q_OBJECT

  public:
    // Text numbers: no printer installed; the named printer is not installed.
    static constexpr int kTextNoPrinter = 261;
    static constexpr int kTextNoSuchPrinter = 262;
    // The most copies the up-down gives: as many as one print job makes.
    static constexpr int kMaxCopies = WindowInfo::kMaxPrintCopies;

    TfrmPrinter(PrinterSeam* seam, QWidget* parent = nullptr);

    // Loads the captions from the language texts.
    void TntFormCreate();
    // The range edits are enabled exactly when rbPages is checked.
    void rbPagesClick();
    // The chosen printer becomes current; accepted when it is one.
    void btnOKClick();
    // The chosen printer's driver properties.
    void btnPropertyClick();
    // The printer index of the selected item; -1 without one.
    int chosenPrinter() const;

    QComboBox* cbbPrint;
    QPushButton* btnProperty;
    QGroupBox* grp1;
    QRadioButton* rbAllPage;
    QRadioButton* rbPages;
    QLineEdit* edtStartPage;
    QLineEdit* edtEndPage;
    QGroupBox* grp2;
    QSpinBox* udnCopies;
    QCheckBox* chkDoubleFace;
    QCheckBox* chkZoom;
    QPushButton* btnOK;
    QPushButton* btnNo;

  private:
    PrinterSeam* seam_;
    QLabel* lbl1_;
    QLabel* lbl2_;
    QLabel* Label1_;
    QLabel* lbl3_;
};

// Fills the dialog for printerName (the host's choice, trimmed; empty: the
// current printer, changeable), the range *first..*last (fixed unless
// allPages) and *copies (fixed unless 0), shows it when show is set, and
// reads the choice back into *first, *last, *copies, *manualDuplex and
// *fitToPaper. A dialog that is not shown leaves *manualDuplex and
// *fitToPaper as the caller set them. The chosen printer's index, or -1
// when there is no printer, the named one is not installed (each reported
// in a box) or the dialog was cancelled. window: the window asking, which
// the dialog and its boxes belong to (they ask through its seam); null:
// the process's.
int SelectPrinter(PrinterSeam* seam, std::u16string_view printerName, int* first, int* last,
                  int* copies, bool show, bool allPages, int* manualDuplex, int* fitToPaper,
                  QWidget* window = nullptr);

}  // namespace quillon
