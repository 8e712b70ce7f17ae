#include "ui/dialogs/fBasicWnd.h"

#include <QFont>
#include <QShowEvent>
#include <QHBoxLayout>
#include <QLabel>
#include <QLayout>
#include <QPushButton>
#include <algorithm>

#include "core/settings/TResManager.h"
#include "ui/dialogs/DialogResources.h"

namespace quillon {

TfrmBasic::TfrmBasic(QWidget* parent) : QDialog(parent) {
    setObjectName("frmBasic");
    setWindowTitle(productCaption());
    resize(426, 287);
    QFont f = font();
    f.setFamily("Tahoma");
    // Where that face is not installed, a sans-serif one like it, not the
    // serif face a bare family name falls back to.
    f.setStyleHint(QFont::SansSerif);
    f.setPointSize(8);
    setFont(f);
}

void keepDefaultButton(QDialog* dialog) {
    const QList<QPushButton*> buttons = dialog->findChildren<QPushButton*>();
    const bool hasDefault =
        std::any_of(buttons.begin(), buttons.end(), [](QPushButton* b) { return b->isDefault(); });
    if (hasDefault)
        for (QPushButton* b : buttons)
            if (!b->isDefault()) b->setAutoDefault(false);
}

void TfrmBasic::showEvent(QShowEvent* event) {
    // The buttons are there by now: the derived dialogs make them.
    keepDefaultButton(this);
    QDialog::showEvent(event);
}

QString TfrmBasic::productCaption() {
    return QString::fromStdU16String(ResGetText(kTextProduct));
}

void TfrmBasic::setFixedDialog(int width, int height) {
    resize(width, height);
    setMinimumSize(width, height);
    setWindowFlags(Qt::Dialog | Qt::WindowSystemMenuHint | Qt::WindowCloseButtonHint);
}

void TfrmBasic::fitToTexts(int width, int height) {
    if (QLayout* l = layout()) {
        l->invalidate();
        l->activate();
    }
    const QSize need = sizeHint().expandedTo(QSize(width, height));
    setMinimumSize(need);
    resize(size().expandedTo(need));
}

QLabel* TfrmBasic::headerBand(const char* name) {
    auto* band = new QLabel(this);
    band->setObjectName(name);
    band->setFixedHeight(22);
    band->setPixmap(DialogPicture("JPEG", u"FORMHEADBMP", false));
    return band;
}

QHBoxLayout* TfrmBasic::buttonRow(std::initializer_list<QPushButton*> buttons) {
    auto* row = new QHBoxLayout;
    row->addStretch();
    for (QPushButton* b : buttons) row->addWidget(b);
    return row;
}

QPushButton* TfrmBasic::closingButton(const char* name, int result) {
    auto* button = new QPushButton(this);
    button->setObjectName(name);
    // Through accept and reject, so a dialog that overrides them sees the
    // buttons as it sees Enter, Escape and the close box.
    connect(button, &QPushButton::clicked, this, [this, result] {
        if (result == QDialog::Accepted)
            accept();
        else
            reject();
    });
    return button;
}

}  // namespace quillon
