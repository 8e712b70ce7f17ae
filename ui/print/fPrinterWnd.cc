/*
 * Builds the print dialog and SelectPrinter, which drives it. The constructor lays out the widgets
 * and connects them. The radio buttons enable the range edits, OK checks the chosen entry against
 * the seam's list before accepting, and the properties button opens the driver dialog.
 * SelectPrinter fills the combo box from the seam's list, storing each position as item data. It
 * applies the host's fixed printer, range and copies, runs the dialog through the seam when asked,
 * and reads the choice back. Messages go through the asking window's UI seam.
 */
#include "ui/print/fPrinterWnd.h"

#include <QCheckBox>
#include <QComboBox>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QIntValidator>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QSpinBox>
#include <QVBoxLayout>
#include <memory>
#include <string>
#include <vector>

#include "core/settings/TResManager.h"
#include "ui/print/PrinterSeam.h"
#include "ui/seam/UiSeam.h"

namespace quillon {

namespace {

// The caption of the printer boxes.
constexpr int kTextCaption = 40;
// The dialog's designed size, which it grows from when its texts need more.
constexpr int kWidth = 483;
constexpr int kHeight = 253;

// Sets the object name and hands the widget back, so widgets are created and named in one
// expression.
template <class T>
T* named(T* widget, const char* name) {
    widget->setObjectName(name);
    return widget;
}

QString text(int number) {
    return QString::fromStdU16String(ResGetText(number));
}

QLineEdit* pageEdit(QWidget* parent, const char* name) {
    auto* edit = named(new QLineEdit(QStringLiteral("0"), parent), name);
    edit->setAlignment(Qt::AlignCenter);
    // Only whole numbers from 0 to 2^30 can be typed, so a negative page never reaches the caller;
    // 0 is the edits' starting text.
    edit->setValidator(new QIntValidator(0, 1 << 30, edit));
    // Disabled until rbPages is checked, through rbPagesClick.
    edit->setEnabled(false);
    return edit;
}

void box(const QWidget* window, const std::u16string& message) {
    // Without a UI seam for the window, no message is shown.
    if (UiSeam* seam = uiSeamOf(window))
        seam->messageBox(message, ResGetText(kTextCaption), UiSeam::kButtonsOk,
                         UiSeam::kIconInformation);
}

}  // namespace

TfrmPrinter::TfrmPrinter(PrinterSeam* seam, QWidget* parent) : TfrmBasic(parent), seam_(seam) {
    setObjectName("frmPrinter");
    setMinimumSize(kWidth, kHeight);
    resize(kWidth, kHeight);
    auto* column = new QVBoxLayout(this);

    auto* printerRow = new QHBoxLayout();
    lbl1_ = named(new QLabel(this), "lbl1");
    cbbPrint = named(new QComboBox(this), "cbbPrint");
    cbbPrint->setSizeAdjustPolicy(QComboBox::AdjustToMinimumContentsLengthWithIcon);
    btnProperty = named(new QPushButton(this), "btnProperty");
    printerRow->addWidget(lbl1_);
    printerRow->addWidget(cbbPrint, 1);
    printerRow->addWidget(btnProperty);
    column->addLayout(printerRow);

    auto* groups = new QHBoxLayout();
    grp1 = named(new QGroupBox(this), "grp1");
    auto* range = new QGridLayout(grp1);
    rbAllPage = named(new QRadioButton(grp1), "rbAllPage");
    rbAllPage->setChecked(true);
    rbPages = named(new QRadioButton(grp1), "rbPages");
    edtStartPage = pageEdit(grp1, "edtStartPage");
    lbl2_ = named(new QLabel(grp1), "lbl2");
    edtEndPage = pageEdit(grp1, "edtEndPage");
    range->addWidget(rbAllPage, 0, 0, 1, 4);
    range->addWidget(rbPages, 1, 0);
    range->addWidget(edtStartPage, 1, 1);
    range->addWidget(lbl2_, 1, 2);
    range->addWidget(edtEndPage, 1, 3);
    grp2 = named(new QGroupBox(this), "grp2");
    auto* copies = new QGridLayout(grp2);
    Label1_ = named(new QLabel(grp2), "Label1");
    lbl3_ = named(new QLabel(grp2), "lbl3");
    // The edit and its up-down are one spin box here.
    udnCopies = named(new QSpinBox(grp2), "udnCopies");
    udnCopies->setRange(1, kMaxCopies);
    udnCopies->setValue(1);
    udnCopies->setEnabled(false);
    copies->addWidget(Label1_, 0, 0, 1, 2);
    copies->addWidget(lbl3_, 1, 0);
    copies->addWidget(udnCopies, 1, 1);
    groups->addWidget(grp1);
    groups->addWidget(grp2);
    column->addLayout(groups);

    auto* bottom = new QHBoxLayout();
    chkDoubleFace = named(new QCheckBox(this), "chkDoubleFace");
    chkZoom = named(new QCheckBox(this), "chkZoom");
    btnOK = named(new QPushButton(this), "btnOK");
    btnOK->setDefault(true);
    // Cancel closes the dialog at once, while OK goes through btnOKClick, which checks the choice
    // first.
    btnNo = closingButton("btnNo", QDialog::Rejected);
    bottom->addWidget(chkDoubleFace);
    bottom->addWidget(chkZoom);
    bottom->addStretch(1);
    bottom->addWidget(btnOK);
    bottom->addWidget(btnNo);
    column->addLayout(bottom);

    // Both radio buttons run the same handler, which reads rbPages alone to enable or disable the
    // range edits.
    connect(rbAllPage, &QRadioButton::clicked, this, [this] { rbPagesClick(); });
    connect(rbPages, &QRadioButton::clicked, this, [this] { rbPagesClick(); });
    connect(btnOK, &QPushButton::clicked, this, [this] { btnOKClick(); });
    connect(btnProperty, &QPushButton::clicked, this, [this] { btnPropertyClick(); });
    TntFormCreate();
}

void TfrmPrinter::TntFormCreate() {
    setWindowTitle(text(246));
    lbl1_->setText(text(247));
    rbAllPage->setText(text(248));
    rbPages->setText(text(249));
    lbl2_->setText(text(250));
    Label1_->setText(text(251));
    lbl3_->setText(text(252));
    chkDoubleFace->setText(text(253));
    chkZoom->setText(text(254));
    btnProperty->setText(text(255));
    btnOK->setText(text(256));
    btnNo->setText(text(45));
    grp1->setTitle(text(266));
    grp2->setTitle(text(267));
    fitToTexts(kWidth, kHeight);
}

void TfrmPrinter::rbPagesClick() {
    const bool pages = rbPages->isChecked();
    edtStartPage->setEnabled(pages);
    edtEndPage->setEnabled(pages);
}

int TfrmPrinter::chosenPrinter() const {
    const int item = cbbPrint->currentIndex();
    // The item data is the seam's index, set from the position in the list when SelectPrinter
    // fills the box.
    return item < 0 ? -1 : cbbPrint->itemData(item).toInt();
}

void TfrmPrinter::btnOKClick() {
    const int index = chosenPrinter();
    // The list is read again here, so an index beyond a list that has since shrunk rejects the
    // dialog rather than choosing a wrong printer.
    const int count = static_cast<int>(seam_->printerNames().size());
    if (index >= 0 && index < count) {
        seam_->setCurrentPrinter(index);
        accept();
    } else {
        // Rejecting makes SelectPrinter answer -1, as a cancel does.
        reject();
    }
}

void TfrmPrinter::btnPropertyClick() {
    const int index = chosenPrinter();
    if (index < 0) return;
    seam_->setCurrentPrinter(index);
    // The printer becomes current even if the person then cancels the print dialog.
    seam_->showProperties(index, this);
}

int SelectPrinter(PrinterSeam* seam, std::u16string_view printerName, int* first, int* last,
                  int* copies, bool show, bool allPages, int* manualDuplex, int* fitToPaper,
                  QWidget* window) {
    if (!seam) return -1;
    TfrmPrinter dialog(seam, window);
    const std::string name =
        QString::fromUtf16(printerName.data(), printerName.size()).trimmed().toStdString();
    const std::vector<std::string> printers = seam->printerNames();
    // Only a seam that answers no names reaches this; QtPrinterSeam always lists at least its PDF
    // entry.
    if (printers.empty()) {
        box(window, ResGetText(TfrmPrinter::kTextNoPrinter));
        return -1;
    }
    for (size_t i = 0; i < printers.size(); ++i)
        dialog.cbbPrint->addItem(QString::fromStdString(printers[i]), static_cast<int>(i));
    // currentPrinter may answer -1, which leaves no item selected until the first item is chosen
    // below.
    dialog.cbbPrint->setCurrentIndex(seam->currentPrinter());
    if (!name.empty()) {
        // findText matches the whole name exactly and with case, so a name differing only in case
        // is reported as not installed.
        const int found = dialog.cbbPrint->findText(QString::fromStdString(name));
        if (found < 0) {
            box(window, ResFormatText(TfrmPrinter::kTextNoSuchPrinter, {ResUtf8ToWide(name)}));
            return -1;
        }
        // The host chose the printer.
        dialog.cbbPrint->setCurrentIndex(found);
        dialog.cbbPrint->setEnabled(false);
    }
    dialog.edtStartPage->setText(QString::number(*first));
    dialog.edtEndPage->setText(QString::number(*last));
    if (!allPages) {
        // The host fixed the range: it shows and cannot be changed.
        dialog.rbPages->setChecked(true);
        // Disconnecting rbPages, together with disabling rbAllPage, keeps the range edits
        // disabled, so the fixed range shows but cannot be edited.
        dialog.rbPages->disconnect();
        dialog.rbAllPage->setEnabled(false);
    }
    if (*copies != 0) {
        // QSpinBox keeps the value within 1..kMaxCopies, so a negative count shows as 1. A fixed
        // count leaves the spin box disabled, as the constructor made it.
        dialog.udnCopies->setValue(std::min(*copies, TfrmPrinter::kMaxCopies));
    } else {
        // A count of 0 lets the person choose, starting from 1.
        dialog.udnCopies->setEnabled(true);
    }
    if (dialog.cbbPrint->currentIndex() < 0) dialog.cbbPrint->setCurrentIndex(0);
    // A dialog that is not shown skips OK's check, so the answer is simply the printer selected
    // above.
    if (show) {
        if (seam->execDialog(dialog) != QDialog::Accepted) return -1;
        *manualDuplex = dialog.chkDoubleFace->isChecked() ? 1 : 0;
        *fitToPaper = dialog.chkZoom->isChecked() ? 1 : 0;
    }
    // With all pages chosen, *first and *last keep the values the caller passed.
    if (dialog.rbPages->isChecked()) {
        *first = dialog.edtStartPage->text().toInt();
        *last = dialog.edtEndPage->text().toInt();
    }
    *copies = dialog.udnCopies->value();
    // With the dialog shown, OK accepts only a valid index. A dialog that is not shown answers the
    // selected item's index without that check.
    return dialog.chosenPrinter();
}

}  // namespace quillon
