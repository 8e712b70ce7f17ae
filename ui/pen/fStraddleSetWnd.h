#pragma once
// TfrmStraddleSet: the straddle seal's settings: whether the seal is split
// in two halves across each pair of pages, the first page's share in that
// form, and otherwise each page's share as a list of percentages. OK keeps
// the dialog open with a message while the list is not one the settings
// may keep.

#include "ui/dialogs/fBasicWnd.h"

class QCheckBox;
class QLabel;
class QLineEdit;
class QSpinBox;

namespace quillon {

class TfrmStraddleSet final : public TfrmBasic {
    Q_OBJECT

  public:
    // totalPages: the document's page count, the longest list taken (no
    // limit when not positive).
    explicit TfrmStraddleSet(int totalPages, QWidget* parent = nullptr);

    // language: as penLanguage answers it.
    void LoadCaptions(int language);

    void accept() override;

    QCheckBox* chkBisect = nullptr;
    QLabel* lblFirstRate = nullptr;
    QSpinBox* edtFirstRate = nullptr;
    QLabel* lblRateList = nullptr;
    QLineEdit* edtRateList = nullptr;
    QLabel* lblMessage = nullptr;
    QPushButton* btnOk = nullptr;
    QPushButton* btnCancel = nullptr;

  private:
    int totalPages_;
    int language_ = 0;
};

}  // namespace quillon
