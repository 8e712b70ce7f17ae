/*
 * Builds the straddle seal's settings dialog and keeps it open until its list of shares is one the
 * settings take. The constructor makes the widgets, limits the first share to 1..99 and lays them
 * out with a hidden red message under the fields. LoadCaptions sets the texts and remembers the
 * language, which accept later uses for its refusal message. accept checks the list against the
 * page count given at construction and closes only when it passes. Editing the list hides the
 * message again.
 */
#include "ui/pen/fStraddleSetWnd.h"

#include <QCheckBox>
#include <QFormLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QSpinBox>
#include <QVBoxLayout>

#include "ui/pen/PenCaptions.h"
#include "ui/pen/PenParameters.h"

namespace quillon {

namespace {

// A first share of 0 or 100 percent would leave a page without its part.
constexpr int kMinFirstRate = 1;
constexpr int kMaxFirstRate = 99;

}  // namespace

TfrmStraddleSet::TfrmStraddleSet(int totalPages, QWidget* parent)
    : TfrmBasic(parent), totalPages_(totalPages) {
    setObjectName("frmStraddleSet");
    setFixedDialog(320, 150);

    chkBisect = new QCheckBox(this);
    chkBisect->setObjectName("chkBisect");
    lblFirstRate = new QLabel(this);
    lblFirstRate->setObjectName("lblFirstRate");
    edtFirstRate = new QSpinBox(this);
    edtFirstRate->setObjectName("edtFirstRate");
    edtFirstRate->setRange(kMinFirstRate, kMaxFirstRate);
    lblRateList = new QLabel(this);
    lblRateList->setObjectName("lblRateList");
    edtRateList = new QLineEdit(this);
    edtRateList->setObjectName("edtRateList");
    lblMessage = new QLabel(this);
    lblMessage->setObjectName("lblMessage");
    lblMessage->setWordWrap(true);
    lblMessage->setStyleSheet("color: #c00000");
    // Hidden until accept refuses a list, so a fresh dialog shows no message row.
    lblMessage->hide();
    btnOk = closingButton("btnOk", QDialog::Accepted);
    btnCancel = closingButton("btnCancel", QDialog::Rejected);
    // A changed list is checked again at the next OK.
    connect(edtRateList, &QLineEdit::textChanged, lblMessage, &QLabel::hide);

    auto* fields = new QFormLayout;
    fields->addRow(chkBisect);
    fields->addRow(lblFirstRate, edtFirstRate);
    fields->addRow(lblRateList, edtRateList);
    auto* all = new QVBoxLayout(this);
    all->addLayout(fields);
    all->addWidget(lblMessage);
    all->addStretch();
    all->addLayout(buttonRow({btnOk, btnCancel}));
}

void TfrmStraddleSet::LoadCaptions(int language) {
    // Kept for accept, which writes the refusal in this language; before any call to LoadCaptions
    // it is 0.
    language_ = language;
    setWindowTitle(penTableText(458));
    chkBisect->setText(penText(PenText::Bisect, language));
    lblFirstRate->setText(penText(PenText::FirstRate, language));
    lblRateList->setText(penText(PenText::RateList, language));
    btnOk->setText(penTableText(43));
    btnCancel->setText(penTableText(45));
}

void TfrmStraddleSet::accept() {
    // The page count fixed at construction bounds the list, so a dialog must be made anew for a
    // document of another length.
    if (!validRateList(edtRateList->text(), totalPages_)) {
        lblMessage->setText(penText(PenText::RateListRefused, language_));
        lblMessage->show();
        // Focus goes to the list so the person can correct it at once; the dialog stays open
        // because accept returns before the base accept.
        edtRateList->setFocus();
        return;
    }
    // Only a list that passed reaches the base accept, which ends the dialog as accepted.
    TfrmBasic::accept();
}

}  // namespace quillon
