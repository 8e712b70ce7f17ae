/*
 * Builds the watermark dialog and checks its input before a line of text is put on the document's
 * pages. The constructor creates the widgets and layouts, sets the starting states, and only then
 * connects the handlers and loads the captions. Each slider is paired with a digits-only edit:
 * moving the slider rewrites the edit, and typing in the edit clamps the number and moves the
 * slider. OK runs the checks in a fixed order and stops at the first problem, reporting it and
 * leaving the dialog open. When every check passes, it hands the text and settings to the window
 * info and accepts only if that returns nonzero.
 */
#include "ui/dialogs/fWateMarkWnd.h"

#include <QButtonGroup>
#include <QComboBox>
#include <QFrame>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QRegularExpressionValidator>
#include <QSlider>
#include <QVBoxLayout>
#include <exception>
#include <string>

#include "core/base/CheckedInt.h"
#include "core/base/GString.h"
#include "core/pdf/TPDFViewer.h"
#include "core/settings/TResManager.h"
#include "document/PdfEngine.h"
#include "document/WindowInfo.h"
#include "platform/AnsiCodePage.h"

namespace quillon {

namespace {

// Looks up resource text by number and turns its UTF-16 into a QString.
QString text(int number) {
    return QString::fromStdU16String(ResGetText(number));
}

// A number typed into an edit or the size box, read as a decimal integer;
// 0 when the text is not one (empty, not digits, or beyond an int).
int decimalOrZero(const QString& typed) {
    // Callers that need a size or a page of at least 1 see this 0 as a refusal, but for the X and
    // Y edits a 0 is a real position, so an empty position edit places the text at 0.
    bool ok = false;
    const int value = typed.toInt(&ok, 10);
    return ok ? value : 0;
}

// An edit that takes digits only, up to what an int holds.
QLineEdit* numericEdit(QWidget* parent, const char* name, const QString& initial) {
    auto* edit = new QLineEdit(initial, parent);
    edit->setObjectName(name);
    // At most nine digits gives at most 999,999,999, which an int holds, so text typed here always
    // converts. No minus sign can be typed, and an empty text is allowed.
    edit->setValidator(new QRegularExpressionValidator(QRegularExpression("[0-9]{0,9}"), edit));
    edit->setMaximumWidth(60);
    return edit;
}

QRadioButton* radio(QWidget* parent, const char* name, bool checked) {
    auto* button = new QRadioButton(parent);
    button->setObjectName(name);
    button->setChecked(checked);
    return button;
}

QLabel* label(QWidget* parent, const char* name) {
    auto* l = new QLabel(parent);
    l->setObjectName(name);
    return l;
}

// The step is how far one arrow key moves the bar, for example 3 degrees on the rotation bar.
QSlider* trackBar(QWidget* parent, const char* name, int high, int step, int at) {
    auto* bar = new QSlider(Qt::Horizontal, parent);
    bar->setObjectName(name);
    bar->setRange(0, high);
    bar->setSingleStep(step);
    bar->setValue(at);
    return bar;
}

// What edtNstrokChange and edtRotateChange share: an empty or negative text
// becomes "0", one above high becomes high, and the track bar follows.
void keepWithin(QLineEdit* edit, QSlider* bar, int high) {
    // Example: typing "400" into the rotation edit (high 360) rewrites it to "360" and moves the
    // bar to 360. Clearing the edit puts "0" back at once. The rewrite fires textChanged again,
    // but that second pass finds the value in range.
    bool ok = false;
    int value = edit->text().toInt(&ok, 10);
    if (!ok || value < 0) {
        value = 0;
        edit->setText(QStringLiteral("0"));
    } else if (value > high) {
        value = high;
        edit->setText(QString::number(high));
    }
    bar->setValue(value);
}

// The dialog's designed size, which it grows from when its texts need more.
constexpr int kWidth = 543;
constexpr int kHeight = 334;

// The size box's sizes after the one that fits the page, whose caption
// LoadCaptions replaces.
const char* const kFontSizes[] = {"7", "9", "11", "14", "18", "22", "24", "28", "32", "50", "64"};

}  // namespace

// The widget tree is built first; connections come after the starting check states are set, so no
// handler runs during construction.
TfrmWateMark::TfrmWateMark(QWidget* owner, WindowInfo* info, TPDFViewer* viewer)
    : TfrmBasic(owner), viewer_(viewer), info_(info) {
    setObjectName("frmWateMark");
    setFixedDialog(kWidth, kHeight);
    // With no info or engine, pageCount_ stays 0, the end-page edit starts at "0", and OK always
    // refuses with a page out of range.
    if (info_ && info_->getEngine()) pageCount_ = info_->getEngine()->getPageCount();

    pnl3 = new QFrame(this);
    pnl3->setObjectName("pnl3");

    grpText = new QGroupBox(pnl3);
    grpText->setObjectName("grpText");
    lblText = label(grpText, "lblText");
    edtText = new QLineEdit(grpText);
    edtText->setObjectName("edtText");
    lblFontSize = label(grpText, "lblFontSize");
    cbbFontSize = new QComboBox(grpText);
    cbbFontSize->setObjectName("cbbFontSize");
    cbbFontSize->setEditable(true);
    // A typed size is read from the box's text; it is not kept as an item.
    cbbFontSize->setInsertPolicy(QComboBox::NoInsert);
    // Item 0 is the fit-to-page size. OK recognises it by index and text, and LoadCaptions
    // rewrites its caption.
    cbbFontSize->addItem(text(421));
    for (const char* size : kFontSizes) cbbFontSize->addItem(QString::fromLatin1(size));
    cbbFontSize->setCurrentIndex(0);
    auto* textGrid = new QGridLayout(grpText);
    textGrid->addWidget(lblText, 0, 0);
    textGrid->addWidget(edtText, 0, 1);
    textGrid->addWidget(lblFontSize, 1, 0);
    textGrid->addWidget(cbbFontSize, 1, 1, Qt::AlignLeft);
    textGrid->setColumnStretch(1, 1);

    grpType = new QGroupBox(pnl3);
    grpType->setObjectName("grpType");
    rbBackType = radio(grpType, "rbBackType", false);
    rbWateMark = radio(grpType, "rbWateMark", true);
    auto* typeColumn = new QVBoxLayout(grpType);
    typeColumn->addWidget(rbBackType);
    typeColumn->addWidget(rbWateMark);

    grpRange = new QGroupBox(pnl3);
    grpRange->setObjectName("grpRange");
    rbAllPages = radio(grpRange, "rbAllPages", true);
    rbPages = radio(grpRange, "rbPages", false);
    pnlRange = new QFrame(grpRange);
    pnlRange->setObjectName("pnlRange");
    edtStartPage = numericEdit(pnlRange, "edtStartPage", "1");
    lblTo = label(pnlRange, "lblTo");
    edtEndPage = numericEdit(pnlRange, "edtEndPage", QString::number(pageCount_));
    // Starts disabled because "all pages" is checked; rbAllPagesClick enables it while rbPages is
    // checked.
    pnlRange->setEnabled(false);
    auto* rangeRow = new QHBoxLayout(pnlRange);
    rangeRow->setContentsMargins(0, 0, 0, 0);
    rangeRow->addWidget(edtStartPage);
    rangeRow->addWidget(lblTo);
    rangeRow->addWidget(edtEndPage);
    auto* rangeGrid = new QGridLayout(grpRange);
    rangeGrid->addWidget(rbAllPages, 0, 0, 1, 2);
    rangeGrid->addWidget(rbPages, 1, 0);
    rangeGrid->addWidget(pnlRange, 1, 1, Qt::AlignLeft);

    grpPosition = new QGroupBox(pnl3);
    grpPosition->setObjectName("grpPosition");
    lblHPosition = label(grpPosition, "lblHPosition");
    rbHCenter = radio(grpPosition, "rbHCenter", false);
    rbHCustom = radio(grpPosition, "rbHCustom", false);
    edtXPosition = numericEdit(grpPosition, "edtXPosition", "0");
    // Stays disabled while centred is chosen on this axis; rbHCenterClick follows the choice.
    edtXPosition->setEnabled(false);
    lblVPosition = label(grpPosition, "lblVPosition");
    rbVCenter = radio(grpPosition, "rbVCenter", false);
    rbVCustom = radio(grpPosition, "rbVCustom", false);
    edtYPosition = numericEdit(grpPosition, "edtYPosition", "0");
    edtYPosition->setEnabled(false);
    // The two rows share one group box but are chosen apart: grouped before
    // either is checked, or checking one row's button would clear the other.
    horizontal_ = new QButtonGroup(this);
    horizontal_->addButton(rbHCenter);
    horizontal_->addButton(rbHCustom);
    vertical_ = new QButtonGroup(this);
    vertical_->addButton(rbVCenter);
    vertical_->addButton(rbVCustom);
    rbHCenter->setChecked(true);
    rbVCenter->setChecked(true);
    lblNstrok = label(grpPosition, "lblNstrok");
    // The first bar runs 0 to 100 and starts at 100, and its edit starts at "100" to match. The
    // rotation bar runs 0 to 360 in steps of 3, from 0.
    tckNstrok = trackBar(grpPosition, "tckNstrok", 100, 1, 100);
    edtNstrok = numericEdit(grpPosition, "edtNstrok", "100");
    lblRotate = label(grpPosition, "lblRotate");
    tckRotate = trackBar(grpPosition, "tckRotate", 360, 3, 0);
    edtRotate = numericEdit(grpPosition, "edtRotate", "0");
    auto* positionGrid = new QGridLayout(grpPosition);
    positionGrid->addWidget(lblHPosition, 0, 0);
    positionGrid->addWidget(rbHCenter, 0, 1);
    positionGrid->addWidget(rbHCustom, 0, 2);
    positionGrid->addWidget(edtXPosition, 0, 3);
    positionGrid->addWidget(lblVPosition, 1, 0);
    positionGrid->addWidget(rbVCenter, 1, 1);
    positionGrid->addWidget(rbVCustom, 1, 2);
    positionGrid->addWidget(edtYPosition, 1, 3);
    positionGrid->addWidget(lblNstrok, 2, 0);
    positionGrid->addWidget(tckNstrok, 2, 1, 1, 2);
    positionGrid->addWidget(edtNstrok, 2, 3);
    positionGrid->addWidget(lblRotate, 3, 0);
    positionGrid->addWidget(tckRotate, 3, 1, 1, 2);
    positionGrid->addWidget(edtRotate, 3, 3);
    positionGrid->setColumnStretch(2, 1);

    btnOK = new QPushButton(pnl3);
    btnOK->setObjectName("btnOK");
    btnOK->setDefault(true);
    // Cancel closes the dialog as rejected without running any check.
    btnCancel = closingButton("btnCancel", QDialog::Rejected);

    auto* panel = new QGridLayout(pnl3);
    panel->addWidget(grpText, 0, 0, 1, 2);
    panel->addWidget(grpType, 1, 0);
    panel->addWidget(grpRange, 1, 1);
    panel->addWidget(grpPosition, 2, 0, 1, 2);
    panel->addLayout(buttonRow({btnOK, btnCancel}), 3, 0, 1, 2);
    panel->setColumnStretch(1, 1);
    auto* all = new QVBoxLayout(this);
    all->setContentsMargins(0, 0, 0, 0);
    all->addWidget(pnl3);

    // toggled fires for the button that is cleared and for the one that is checked, so each
    // handler runs twice per switch. Each reads the current check state, so both runs give the
    // same result.
    for (QRadioButton* b : {rbAllPages, rbPages, rbBackType, rbWateMark})
        connect(b, &QRadioButton::toggled, this, [this] { rbAllPagesClick(); });
    for (QRadioButton* b : {rbHCenter, rbHCustom})
        connect(b, &QRadioButton::toggled, this, [this] { rbHCenterClick(); });
    for (QRadioButton* b : {rbVCenter, rbVCustom})
        connect(b, &QRadioButton::toggled, this, [this] { rbVCenterClick(); });
    // Slider and edit drive each other: the slider writes its value as text, and the edit clamps
    // that text and sets the slider.
    connect(tckNstrok, &QSlider::valueChanged, this, [this] { tckNstrokChange(); });
    connect(edtNstrok, &QLineEdit::textChanged, this, [this] { edtNstrokChange(); });
    connect(tckRotate, &QSlider::valueChanged, this, [this] { tckRotateChange(); });
    connect(edtRotate, &QLineEdit::textChanged, this, [this] { edtRotateChange(); });
    connect(btnOK, &QPushButton::clicked, this, [this] { btnOKClick(); });

    // Called last, because it sets texts on every widget and then grows the dialog to fit them.
    LoadCaptions();
}

// Can run again after construction. It puts the size box back on the fit-to-page item, so a size
// the person typed is lost.
void TfrmWateMark::LoadCaptions() {
    setWindowTitle(text(418));
    btnOK->setText(text(43));
    btnCancel->setText(text(45));
    lblText->setText(text(419));
    lblFontSize->setText(text(420));
    cbbFontSize->setItemText(0, text(421));
    cbbFontSize->setCurrentIndex(0);
    // Makes the box show the new caption even when its index was already 0, since OK compares the
    // shown text with item 0.
    cbbFontSize->setEditText(cbbFontSize->itemText(0));
    grpRange->setTitle(text(422));
    rbAllPages->setText(text(423));
    rbPages->setText(text(424));
    lblTo->setText(text(425));
    grpPosition->setTitle(text(426));
    lblHPosition->setText(text(427));
    lblVPosition->setText(text(428));
    rbHCenter->setText(text(429));
    rbVCenter->setText(text(429));
    rbHCustom->setText(text(430));
    rbVCustom->setText(text(430));
    lblNstrok->setText(text(431));
    lblRotate->setText(text(432));
    grpText->setTitle(text(433));
    grpType->setTitle(text(434));
    rbBackType->setText(text(435));
    rbWateMark->setText(text(436));
    // Grows the dialog from its designed size when a caption needs more room.
    fitToTexts(kWidth, kHeight);
}

void TfrmWateMark::rbAllPagesClick() {
    pnlRange->setEnabled(rbPages->isChecked());
}

void TfrmWateMark::rbHCenterClick() {
    edtXPosition->setEnabled(rbHCustom->isChecked());
}

void TfrmWateMark::rbVCenterClick() {
    edtYPosition->setEnabled(rbVCustom->isChecked());
}

void TfrmWateMark::tckNstrokChange() {
    edtNstrok->setText(QString::number(tckNstrok->value()));
}

void TfrmWateMark::edtNstrokChange() {
    keepWithin(edtNstrok, tckNstrok, 100);
}

void TfrmWateMark::tckRotateChange() {
    edtRotate->setText(QString::number(tckRotate->value()));
}

void TfrmWateMark::edtRotateChange() {
    keepWithin(edtRotate, tckRotate, 360);
}

// With a null viewer nothing is shown, but the focus still moves.
void TfrmWateMark::refuse(int textId, QWidget* box) {
    if (viewer_) viewer_->ShowMessage(textId, true, false);
    if (box) box->setFocus();
}

// The checks run in order (text, size, end page, start page, order of the two), and the first
// failure returns with the dialog still open.
void TfrmWateMark::btnOKClick() {
    if (edtText->text().isEmpty()) return refuse(kTextEmpty, edtText);
    // The first size fits the text to the page width, which places it
    // centred; it cannot go with a position of the person's own.
    const bool fitted =
        cbbFontSize->currentIndex() == 0 && cbbFontSize->currentText() == cbbFontSize->itemText(0);
    if (fitted && (!rbHCenter->isChecked() || !rbVCenter->isChecked()))
        return refuse(kTextAutoSizeNeedsCentre, cbbFontSize);
    // A fitted text is passed on as size 0.
    const int size = fitted ? 0 : decimalOrZero(cbbFontSize->currentText());
    if (!fitted && size < 1) return refuse(kTextSizeNotPositive, cbbFontSize);

    // The page edits are checked whichever range is chosen.
    const int end = decimalOrZero(edtEndPage->text());
    // Example with 10 pages: an end of "12" is reset to "10" and refused. A start of "0" is then
    // replaced by the end page's text.
    if (end > pageCount_ || end < 1) {
        edtEndPage->setText(QString::number(pageCount_));
        return refuse(kTextPageOutOfRange, edtEndPage);
    }
    const int start = decimalOrZero(edtStartPage->text());
    if (start > pageCount_ || start < 1) {
        edtStartPage->setText(edtEndPage->text());
        return refuse(kTextPageOutOfRange, edtStartPage);
    }
    // Example: start 8 and end 5 puts "5" into the start edit and refuses, so pressing OK again
    // passes this check.
    if (end < start) {
        edtStartPage->setText(edtEndPage->text());
        return refuse(kTextStartAfterEnd, edtStartPage);
    }

    const bool pages = rbPages->isChecked();
    const int first = pages ? start : 1;
    const int last = pages ? end : pageCount_;
    // -1 on an axis stands for centred; a custom position is read from its edit.
    const int x = rbHCustom->isChecked() ? decimalOrZero(edtXPosition->text()) : -1;
    const int y = rbVCustom->isChecked() ? decimalOrZero(edtYPosition->text()) : -1;
    int added = 0;
    try {
        // The engine takes text in the system code page.
        const std::string bytes = WideToAnsi(edtText->text().toStdU16String());
        int length = 0;
        // If the byte count does not fit an int, or info_ is null, added stays 0 and the failure
        // is reported.
        if (info_ && checkedCast(bytes.size(), &length)) {
            const GString mark(bytes.data(), length, 0);
            // Passes the page range, the first bar's value, the size, the rotation, whether the
            // text goes under the content, and the position.
            added = info_->addTextWatermark(first, last, &mark, tckNstrok->value(), size,
                                            tckRotate->value(), rbBackType->isChecked(), x, y);
        }
    } catch (const std::exception&) {
        // Not through the toolkit's event loop: the pages that took the
        // text keep it, and the person hears that it failed.
        added = 0;
    }
    // Only a nonzero result closes the dialog. Otherwise the failure is reported with no focus
    // change and the dialog stays open.
    if (added != 0) {
        accept();
        return;
    }
    refuse(kTextFailed, nullptr);
}

}  // namespace quillon
