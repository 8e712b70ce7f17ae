#include "ui/dialogs/QtUiSeam.h"

#include <QFileDialog>
#include <QMessageBox>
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

}  // namespace

int QtUiSeam::messageBox(std::u16string_view text, std::u16string_view caption, int buttons,
                         int icon) {
    QMessageBox box(iconOf(icon), qs(caption), qs(text), buttonsOf(buttons), parent_);
    box.setWindowFlag(Qt::WindowStaysOnTopHint);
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
    const QString chosen = QFileDialog::getOpenFileName(parent_, qs(caption), {}, qs(filter));
    if (chosen.isEmpty()) return false;
    if (path) *path = chosen.toStdU16String();
    return true;
}

bool QtUiSeam::saveFileName(std::u16string_view caption, std::u16string_view filter,
                            std::u16string_view suggested, std::u16string* path) {
    const QString chosen =
        QFileDialog::getSaveFileName(parent_, qs(caption), qs(suggested), qs(filter));
    if (chosen.isEmpty()) return false;
    if (path) *path = chosen.toStdU16String();
    return true;
}

bool QtUiSeam::passwordBox(std::u16string_view caption, std::u16string_view prompt,
                           std::string* password) {
    return ShowPasswordBox(caption, prompt, password);
}

}  // namespace quillon
