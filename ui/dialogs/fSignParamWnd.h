#pragma once
// TfrmSignParam: the seal options a person may switch: document protection,
// digital signing after sealing, the date stamp (with its setup dialog) and
// turning seals with the page. Each box shows its setting and is enabled by
// the setting's "Enabled" attribute; OK writes the four settings, Cancel
// none (the date setup writes its own settings when it is closed with OK).

#include "ui/dialogs/fBasicWnd.h"

class QCheckBox;
class QFrame;
class QLabel;
class QLineEdit;
class QPushButton;
class QTabWidget;
class QWidget;

namespace quillon {

class TSignature;

class TfrmSignParam final : public TfrmBasic {
    Q_OBJECT

  public:
    // sealObject (not owned, may be null) answers the date setup button.
    TfrmSignParam(QWidget* owner, TSignature* sealObject);

    void LoadCaptions();
    void accept() override;

    QLabel* imghead = nullptr;
    QTabWidget* TabControl1 = nullptr;
    QLabel* lbl1 = nullptr;
    QLabel* imgTag = nullptr;
    QFrame* pnl1 = nullptr;
    QCheckBox* chkProtectedDoc = nullptr;
    QCheckBox* chkAutoCert = nullptr;
    QCheckBox* chkShowDate = nullptr;
    QPushButton* btnDateSet = nullptr;
    QCheckBox* chkAutoRotate = nullptr;
    // The key-file row: kept hidden, since the seal key is found where the
    // seal object looks for it and a file chosen here would be used nowhere.
    QLabel* lblKeyFile = nullptr;
    QLineEdit* edtKeyFile = nullptr;
    QPushButton* btnSelPath = nullptr;
    QPushButton* btnOk = nullptr;
    QPushButton* btnCancel = nullptr;
    QLabel* pnlLogo = nullptr;

  private:
    void btnSelPathClick();
    void chkShowDateClick();
    void btnDateSetClick();
    void btnOkClick();

    TSignature* sealObject_;
};

}  // namespace quillon
