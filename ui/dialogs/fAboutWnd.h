#pragma once
// TfrmAbout: the about box. The product name, the version text of the
// settings store, and language texts for everything else: the copyright,
// what the product is, the notice on copying it, the developers and the
// support line.

#include "ui/dialogs/fBasicWnd.h"

class QFrame;
class QLabel;
class QPushButton;

namespace quillon {

class TfrmAbout final : public TfrmBasic {
    Q_OBJECT

  public:
    // Language texts: what the product is, and the notice on copying it.
    static constexpr int kTextDescription = 282;
    static constexpr int kTextProtected = 165;

    explicit TfrmAbout(QWidget* parent = nullptr);

    void LoadCaptions();

    QLabel* lbl1 = nullptr;
    QLabel* lblVer = nullptr;
    QLabel* lblCopyright = nullptr;
    QLabel* lblDescript = nullptr;
    QLabel* lbl4 = nullptr;
    QFrame* bvl1 = nullptr;
    QLabel* lblCompanyName = nullptr;
    QLabel* lblCompanyIP = nullptr;
    QLabel* lblCompanySuppot = nullptr;
    QPushButton* btn1 = nullptr;

  protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

  private:
    void FormCreate();
    void lblCompanyIPClick();
};

}  // namespace quillon
