/*
 * Builds a small tool window that stays on top, with a prompt label, a password-echo line edit and
 * OK and Cancel buttons. ShowPasswordBox creates it for one prompt, runs it modally and hands back
 * the typed text. Enter in the edit accepts the box as OK does.
 */
#include "ui/dialogs/fInputBoxWnd.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QVBoxLayout>
#include <memory>

#include "core/settings/TResManager.h"

namespace quillon {

TfrmInputBox::TfrmInputBox(QWidget* parent) : TfrmBasic(parent) {
    setObjectName("frmInputBox");
    resize(398, 115);
    setMinimumSize(398, 115);
    setWindowFlags(Qt::Tool | Qt::WindowSystemMenuHint | Qt::WindowCloseButtonHint |
                   Qt::WindowStaysOnTopHint);

    lbl1 = new QLabel(this);
    lbl1->setObjectName("lbl1");
    QFont f = lbl1->font();
    f.setFamily("SimSun");
    f.setPixelSize(13);
    lbl1->setFont(f);
    edtValue = new QLineEdit(this);
    edtValue->setObjectName("edtValue");
    edtValue->setEchoMode(QLineEdit::Password);
    // Enter in the edit closes the box as OK.
    connect(edtValue, &QLineEdit::returnPressed, this, &QDialog::accept);
    btnOk = closingButton("btnOk", QDialog::Accepted);
    // Neither button takes the auto-default role, so pressing Enter is handled by the edit's
    // returnPressed connection.
    btnOk->setAutoDefault(false);
    btnCancel = closingButton("btnCancel", QDialog::Rejected);
    btnCancel->setAutoDefault(false);
    auto* all = new QVBoxLayout(this);
    all->addWidget(lbl1);
    all->addWidget(edtValue);
    all->addLayout(buttonRow({btnOk, btnCancel}));
    LoadCaptions();
}

void TfrmInputBox::LoadCaptions() {
    btnOk->setText(QString::fromStdU16String(ResGetText(43)));
    btnCancel->setText(QString::fromStdU16String(ResGetText(45)));
}

bool ShowPasswordBox(std::u16string_view caption, std::u16string_view prompt, std::string* text,
                     QWidget* parent) {
    auto box = std::make_unique<TfrmInputBox>(parent);
    // Window modality applies only with a parent. Without one, exec blocks the whole application.
    if (parent) box->setWindowModality(Qt::WindowModal);
    box->setWindowTitle(QString::fromUtf16(caption.data(), static_cast<qsizetype>(caption.size())));
    box->lbl1->setText(QString::fromUtf16(prompt.data(), static_cast<qsizetype>(prompt.size())));
    const bool ok = box->exec() == QDialog::Accepted;
    // toStdString gives UTF-8. Any close other than accept yields an empty string, whatever was
    // typed.
    if (text) *text = ok ? box->edtValue->text().toStdString() : std::string();
    // The edit is emptied once its text has been read; the box itself is freed when box leaves
    // scope.
    box->edtValue->clear();
    return ok;
}

}  // namespace quillon
