#pragma once
// TfrmSetup: the options dialog, with the interface language and the
// blocking of the print-screen keys. A language chosen in the list shows at
// once; closing the dialog any way but OK puts the language back as it was.

#include <string>

#include "ui/dialogs/fBasicWnd.h"

class QCheckBox;
class QComboBox;
class QGroupBox;
class QLabel;
class QPushButton;

namespace quillon {

class TfrmSetup final : public TfrmBasic {
    Q_OBJECT

  public:
    explicit TfrmSetup(QWidget* parent = nullptr);

    void LoadCaptions();
    // Closed any way but OK: the language of the opening comes back.
    void reject() override;

    QGroupBox* grp1 = nullptr;
    QCheckBox* chkRelating = nullptr;
    QLabel* lblLang = nullptr;
    QComboBox* cbbLangName = nullptr;
    QCheckBox* chkSysRq = nullptr;
    QPushButton* btnOk = nullptr;
    QPushButton* btnCancel = nullptr;

  private:
    void cbbLangNameChange(int index);

    std::u16string languageAtOpening_;
    bool loading_ = false;
};

// The options action: shows the dialog with the print-screen box as
// *printScreenBlocked says, and on OK stores the box's state there and keeps
// the language chosen. True when the dialog was closed with OK; otherwise
// nothing has changed.
bool ShowSetupDialog(QWidget* owner, bool* printScreenBlocked);

}  // namespace quillon
