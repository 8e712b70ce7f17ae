#include "ui/window/fSearchWnd.h"

#include <QCheckBox>
#include <QGridLayout>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QVBoxLayout>

#include "core/pdf/TPDFViewer.h"
#include "core/settings/TResManager.h"
#include "ui/canvas/uCanvas.h"
#include "ui/seam/UiSeam.h"

namespace quillon {

namespace {

QString text(int number) {
    return QString::fromStdU16String(ResGetText(number));
}

}  // namespace

TfrmSearch* TfrmSearch::of(TViewCanvas* canvas, TPDFViewer* viewer) {
    if (!canvas) return nullptr;
    if (auto* made = canvas->findChild<TfrmSearch*>(QString(), Qt::FindDirectChildrenOnly))
        return made;
    // Owned by the canvas: it goes with it.
    return new TfrmSearch(canvas, viewer);
}

int TfrmSearch::showFor(TViewCanvas* canvas, TPDFViewer* viewer) {
    TfrmSearch* dialog = of(canvas, viewer);
    if (!dialog || dialog->isVisible()) return 0;
    dialog->LoadCaptions();
    dialog->chkCase->setChecked(canvas->matchCase());
    dialog->chkAll->setChecked(canvas->wholeDocument());
    dialog->edtSearch->setText(QString::fromStdU16String(canvas->searchText()));
    dialog->show();
    dialog->edtSearch->setFocus();
    return 1;
}

TfrmSearch::TfrmSearch(TViewCanvas* canvas, TPDFViewer* viewer)
    : TfrmBasic(canvas), canvas_(canvas), viewer_(viewer) {
    setObjectName("frmSearch");
    setWindowFlags(Qt::Dialog | Qt::MSWindowsFixedSizeDialogHint | Qt::WindowSystemMenuHint |
                   Qt::WindowCloseButtonHint);
    setModal(false);
    resize(387, 126);

    grp1 = new QGroupBox(this);
    grp1->setObjectName("grp1");
    Label1 = new QLabel(grp1);
    Label1->setObjectName("Label1");
    edtSearch = new QLineEdit(grp1);
    edtSearch->setObjectName("edtSearch");
    chkCase = new QCheckBox(grp1);
    chkCase->setObjectName("chkCase");
    chkAll = new QCheckBox(grp1);
    chkAll->setObjectName("chkAll");
    auto* fields = new QGridLayout(grp1);
    fields->addWidget(Label1, 0, 0);
    fields->addWidget(edtSearch, 0, 1);
    fields->addWidget(chkCase, 1, 0, 1, 2);
    fields->addWidget(chkAll, 2, 0, 1, 2);

    btnNext = new QPushButton(this);
    btnNext->setObjectName("btnNext");
    btnNext->setDefault(true);
    btnPrev = new QPushButton(this);
    btnPrev->setObjectName("btnPrev");
    btnCancel = closingButton("btnCancel", QDialog::Rejected);
    lblText4 = new QLabel(this);
    lblText4->setObjectName("lblText4");

    auto* buttons = new QVBoxLayout;
    buttons->addWidget(btnNext);
    buttons->addWidget(btnPrev);
    buttons->addWidget(btnCancel);
    buttons->addStretch();
    auto* row = new QHBoxLayout;
    row->addWidget(grp1, 1);
    row->addLayout(buttons);
    auto* column = new QVBoxLayout(this);
    column->addLayout(row);
    column->addWidget(lblText4);

    connect(btnNext, &QPushButton::clicked, this, [this] { btnNextClick(); });
    connect(btnPrev, &QPushButton::clicked, this, [this] { btnPrevClick(); });
    LoadCaptions();
}

void TfrmSearch::LoadCaptions() {
    setWindowTitle(text(kTextCaption));
    btnCancel->setText(text(kTextCancel));
    chkCase->setText(text(kTextMatchCase));
    chkAll->setText(text(kTextWholeDocument));
    btnNext->setText(text(kTextFindDown));
    btnPrev->setText(text(kTextFindUp));
    Label1->setText(text(kTextFindWhat));
}

void TfrmSearch::btnNextClick() {
    search(true);
}

void TfrmSearch::btnPrevClick() {
    search(false);
}

void TfrmSearch::search(bool down) {
    const std::u16string typed = edtSearch->text().toStdU16String();
    if (typed.empty()) {
        // A plain box of the dialog's own, not a status of the control.
        if (UiSeam* seam = currentUiSeam())
            seam->messageBox(ResGetText(kTextEmpty), windowTitle().toStdU16String(),
                             UiSeam::kButtonsOk, UiSeam::kIconInformation);
        return;
    }
    canvas_->SearchText(typed, chkCase->isChecked(), chkAll->isChecked(), down);
    lblText4->setText(QString::fromStdU16String(ResFormatText(kTextCount, {canvas_->findCount()})));
    // "Find next" has something to go on now.
    if (viewer_) viewer_->RefreshActions(false);
}

}  // namespace quillon
