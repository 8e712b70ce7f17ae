#pragma once
// TfrmCertCheck: the check of a seal's digital signature. It opens with the
// checks a person may add (the signer's root certificate, a revocation list)
// and the signature's own verdict; OK runs the chosen checks through the
// certificate component and turns the dialog into a page of results. A file
// that is missing, or a root that does not install, is said in a message box
// and leaves the dialog as it was, for a correction.

#include <string>

#include "ui/dialogs/fBasicWnd.h"

class QCheckBox;
class QGroupBox;
class QLabel;
class QLineEdit;
class QPushButton;
class QWidget;

namespace quillon {

class CertificateComponent;

class TfrmCertCheck final : public TfrmBasic {
    Q_OBJECT

  public:
    // component (not owned) holds the seal's certificate; good: whether the
    // signature verified over the document as it stands; certificate: the
    // certificate's bytes (DER). The component and the bytes outlive the
    // dialog.
    TfrmCertCheck(QWidget* owner, CertificateComponent& component, bool good,
                  const std::string& certificate);

    void LoadCaptions();
    void btnOkClick();
    // Whether the dialog shows the results.
    bool showsResults() const;

    // The resource name of the picture a result label's group shows; empty
    // when none has been set.
    static QString pictureOf(const QLabel* image);

    QLabel* imghead = nullptr;
    QWidget* pnlCertCheck = nullptr;
    QLabel *lbl5 = nullptr, *lbl6 = nullptr, *lbl7 = nullptr;
    QLabel *lbl8 = nullptr, *lbl9 = nullptr, *lbl10 = nullptr, *lbl11 = nullptr;
    QGroupBox* grpCertCheck = nullptr;
    QCheckBox* chkRootCert = nullptr;
    QLineEdit* edtRootCert = nullptr;
    QPushButton* btnSelRoot = nullptr;
    QCheckBox* chkRevokeList = nullptr;
    QLineEdit* edtRevokeList = nullptr;
    QPushButton* btnSelRevoke = nullptr;
    QCheckBox* chkCertCheck = nullptr;
    QLabel *lbl2 = nullptr, *lbl3 = nullptr, *lbl4 = nullptr;
    QWidget* pnlResult = nullptr;
    QGroupBox* grpRootResult = nullptr;
    QGroupBox* grpRevokeResult = nullptr;
    QGroupBox* grpCertResult = nullptr;
    QLabel* imgRootCheck = nullptr;
    QLabel* imgRevokeCheck = nullptr;
    QLabel* imgCertCheck = nullptr;
    QLabel* lblRootCheck = nullptr;
    QLabel* lblRevokeCheck = nullptr;
    QLabel* lblCertCheck = nullptr;
    QLabel* pnlLogo = nullptr;
    QPushButton* btnOk = nullptr;
    QPushButton* btnCancel = nullptr;

  private:
    void chkRootCertClick();
    void chkRevokeListClick();
    void btnSelRootClick();
    void btnSelRevokeClick();
    // A plain message box with a language text.
    void say(int number);
    // A result group's picture and text.
    void showResult(QLabel* image, QLabel* label, const char16_t* picture, int number);

    CertificateComponent& component_;
    const std::string& certificate_;
    bool good_;
    // The root is not installed: the check needs a root file first.
    bool needsRootFile_ = false;
};

}  // namespace quillon
