#pragma once
// TfrmCertView: a seal's certificate for reading: who it names, who issued
// it, its serial number and when it is valid, as the certificate component
// describes it. Nothing in it can be changed.

#include <string>

#include "ui/dialogs/fBasicWnd.h"

class QLabel;
class QLineEdit;
class QPushButton;

namespace quillon {

class CertificateComponent;

class TfrmCertView final : public TfrmBasic {
    Q_OBJECT

  public:
    // certificate: DER or PEM; a certificate the component cannot describe
    // leaves the fields empty.
    TfrmCertView(QWidget* owner, CertificateComponent& component, const std::string& certificate);

    void LoadCaptions();

    QLabel* lblSubject = nullptr;
    QLineEdit* edtSubject = nullptr;
    QLabel* lblIssuer = nullptr;
    QLineEdit* edtIssuer = nullptr;
    QLabel* lblSerial = nullptr;
    QLineEdit* edtSerial = nullptr;
    QLabel* lblValidFrom = nullptr;
    QLineEdit* edtValidFrom = nullptr;
    QLabel* lblValidTo = nullptr;
    QLineEdit* edtValidTo = nullptr;
    QPushButton* btnOk = nullptr;
};

}  // namespace quillon
