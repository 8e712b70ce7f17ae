#pragma once
// TfrmInputBox: the modal prompt for one hidden line of text, and the
// password box the engine's password prompt shows through it.

#include <string>
#include <string_view>

#include "ui/dialogs/fBasicWnd.h"

class QLabel;
class QLineEdit;
class QPushButton;

namespace quillon {

class TfrmInputBox final : public TfrmBasic {
    Q_OBJECT

  public:
    explicit TfrmInputBox(QWidget* parent = nullptr);

    void LoadCaptions();

    QLabel* lbl1 = nullptr;
    QLineEdit* edtValue = nullptr;
    QPushButton* btnOk = nullptr;
    QPushButton* btnCancel = nullptr;
};

// Shows the box with caption and prompt until it is closed, modal to
// parent's window when given (else to the whole application); true with the
// typed text (UTF-8) when it was closed with OK or Enter. A box closed any
// other way answers false and hands back an empty text, never what was
// partly typed.
bool ShowPasswordBox(std::u16string_view caption, std::u16string_view prompt, std::string* text,
                     QWidget* parent = nullptr);

}  // namespace quillon
