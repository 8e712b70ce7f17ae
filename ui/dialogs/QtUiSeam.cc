#include "ui/dialogs/QtUiSeam.h"

#include <QAbstractButton>
#include <QCoreApplication>
#include <QDialogButtonBox>
#include <QFileDialog>
#include <QFileInfo>
#include <QLabel>
#include <QMessageBox>
#include <QPushButton>
#include <QString>

#include "ui/dialogs/fInputBoxWnd.h"

namespace quillon {

namespace {

QString qs(std::u16string_view text) {
    return QString::fromUtf16(text.data(), static_cast<qsizetype>(text.size()));
}

QMessageBox::Icon iconOf(int icon) {
    switch (icon) {
        case UiSeam::kIconError:
            return QMessageBox::Critical;
        case UiSeam::kIconQuestion:
            return QMessageBox::Question;
        case UiSeam::kIconWarning:
            return QMessageBox::Warning;
        case UiSeam::kIconInformation:
            return QMessageBox::Information;
        default:
            return QMessageBox::NoIcon;
    }
}

QMessageBox::StandardButtons buttonsOf(int buttons) {
    switch (buttons) {
        case UiSeam::kButtonsOkCancel:
            return QMessageBox::Ok | QMessageBox::Cancel;
        case UiSeam::kButtonsYesNoCancel:
            return QMessageBox::Yes | QMessageBox::No | QMessageBox::Cancel;
        case UiSeam::kButtonsYesNo:
            return QMessageBox::Yes | QMessageBox::No;
        default:
            return QMessageBox::Ok;
    }
}

// The object names a host finds the standard buttons by.
void nameButtons(QAbstractButton* ok, QAbstractButton* cancel,
                 QAbstractButton* yes, QAbstractButton* no) {
    if (ok) ok->setObjectName(QStringLiteral("btnOk"));
    if (cancel) cancel->setObjectName(QStringLiteral("btnCancel"));
    if (yes) yes->setObjectName(QStringLiteral("btnYes"));
    if (no) no->setObjectName(QStringLiteral("btnNo"));
}

// A file dialog of the toolkit's own widgets rather than the desktop's
// native one, so that every part of it is a widget of this process that a
// host can reach by name (fileNameEdit, fileTypeCombo, lookInCombo,
// listView, btnOk, btnCancel).
void prepareFileDialog(QFileDialog* dialog, const char* name, QFileDialog::AcceptMode mode) {
    dialog->setObjectName(QLatin1String(name));
    dialog->setOption(QFileDialog::DontUseNativeDialog);
    // The replacement of an existing file is asked in the control's own box
    // (saveFileName), whose buttons have names; the toolkit's would not.
    dialog->setOption(QFileDialog::DontConfirmOverwrite);
    dialog->setAcceptMode(mode);
    dialog->setWindowModality(Qt::WindowModal);
    if (auto* box = dialog->findChild<QDialogButtonBox*>(QStringLiteral("buttonBox"))) {
        QAbstractButton* accept =
            box->button(mode == QFileDialog::AcceptSave ? QDialogButtonBox::Save
                                                        : QDialogButtonBox::Open);
        nameButtons(accept, box->button(QDialogButtonBox::Cancel), nullptr, nullptr);
    }
}

}  // namespace

int QtUiSeam::messageBox(std::u16string_view text, std::u16string_view caption, int buttons,
                         int icon) {
    QMessageBox box(iconOf(icon), qs(caption), qs(text), buttonsOf(buttons), parent_);
    box.setObjectName(QStringLiteral("MessageBox"));
    box.setWindowModality(Qt::WindowModal);
    box.setWindowFlag(Qt::WindowStaysOnTopHint);
    nameButtons(box.button(QMessageBox::Ok), box.button(QMessageBox::Cancel),
                box.button(QMessageBox::Yes), box.button(QMessageBox::No));
    // The toolkit names the label of the text for itself; a host reads the
    // message by a name of ours.
    if (auto* label = box.findChild<QLabel*>(QStringLiteral("qt_msgbox_label")))
        label->setObjectName(QStringLiteral("lblMessage"));
    switch (box.exec()) {
        case QMessageBox::Ok:
            return kAnswerOk;
        case QMessageBox::Yes:
            return kAnswerYes;
        case QMessageBox::No:
            return kAnswerNo;
        default:
            // A box of one button closed with Escape or the close box is
            // still an OK; others count as cancelled.
            return buttons == kButtonsOk ? kAnswerOk : kAnswerCancel;
    }
}

bool QtUiSeam::openFileName(std::u16string_view caption, std::u16string_view filter,
                            std::u16string* path) {
    QFileDialog dialog(parent_, qs(caption), {}, qs(filter));
    prepareFileDialog(&dialog, "OpenFileDialog", QFileDialog::AcceptOpen);
    dialog.setFileMode(QFileDialog::ExistingFile);
    if (dialog.exec() != QDialog::Accepted || dialog.selectedFiles().isEmpty()) return false;
    const QString chosen = dialog.selectedFiles().constFirst();
    if (chosen.isEmpty()) return false;
    if (path) *path = chosen.toStdU16String();
    return true;
}

bool QtUiSeam::saveFileName(std::u16string_view caption, std::u16string_view filter,
                            std::u16string_view suggested, std::u16string* path) {
    QFileDialog dialog(parent_, qs(caption), qs(suggested), qs(filter));
    prepareFileDialog(&dialog, "SaveFileDialog", QFileDialog::AcceptSave);
    dialog.setFileMode(QFileDialog::AnyFile);
    dialog.setDefaultSuffix(QStringLiteral("pdf"));
    for (;;) {
        if (dialog.exec() != QDialog::Accepted || dialog.selectedFiles().isEmpty()) return false;
        const QString chosen = dialog.selectedFiles().constFirst();
        if (chosen.isEmpty()) return false;
        const QFileInfo file(chosen);
        // An existing file is replaced only when the person says so; a No
        // goes back to the dialog to choose another name.
        if (file.exists()) {
            const QString question =
                QCoreApplication::translate("QFileDialog",
                                            "%1 already exists.\nDo you want to replace it?")
                    .arg(file.fileName());
            if (messageBox(question.toStdU16String(), caption, kButtonsYesNo, kIconWarning) !=
                kAnswerYes)
                continue;
        }
        if (path) *path = chosen.toStdU16String();
        return true;
    }
}

bool QtUiSeam::passwordBox(std::u16string_view caption, std::u16string_view prompt,
                           std::string* password) {
    return ShowPasswordBox(caption, prompt, password, parent_);
}

}  // namespace quillon
