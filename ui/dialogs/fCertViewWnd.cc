/*
 * Builds a read-only, resizable view of a certificate: five labelled, read-only line edits in a
 * form above a single OK button. The constructor lays out the fields and loads the captions. It
 * then asks the component to describe the certificate and fills the fields from the summary; if
 * the description fails, the fields stay empty.
 */
#include "ui/dialogs/fCertViewWnd.h"

#include <QFormLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QVBoxLayout>

#include "core/settings/TResManager.h"
#include "platform/sealkit/CertificateComponent.h"

namespace quillon {

TfrmCertView::TfrmCertView(QWidget* owner, CertificateComponent& component,
                           const std::string& certificate)
    : TfrmBasic(owner) {
    setObjectName("frmCertView");
    resize(460, 200);
    // These are the same title-bar controls as setFixedDialog, but with no minimum size, so the
    // window can shrink below 460 x 200.
    setWindowFlags(Qt::Dialog | Qt::WindowSystemMenuHint | Qt::WindowCloseButtonHint);

    auto* fields = new QFormLayout;
    // Creates one label and read-only edit pair, stores them through the out-parameters and adds
    // them as a form row, so the rows appear in the order of the calls below.
    auto field = [this, fields](const char* labelName, const char* editName, QLabel** label,
                                QLineEdit** edit) {
        *label = new QLabel(this);
        (*label)->setObjectName(labelName);
        *edit = new QLineEdit(this);
        (*edit)->setObjectName(editName);
        (*edit)->setReadOnly(true);
        fields->addRow(*label, *edit);
    };
    field("lblSubject", "edtSubject", &lblSubject, &edtSubject);
    field("lblIssuer", "edtIssuer", &lblIssuer, &edtIssuer);
    field("lblSerial", "edtSerial", &lblSerial, &edtSerial);
    field("lblValidFrom", "edtValidFrom", &lblValidFrom, &edtValidFrom);
    field("lblValidTo", "edtValidTo", &lblValidTo, &edtValidTo);
    // Closes through accept; as the default button it also answers Enter.
    btnOk = closingButton("btnOk", QDialog::Accepted);
    btnOk->setDefault(true);
    auto* all = new QVBoxLayout(this);
    all->addLayout(fields);
    all->addStretch();
    all->addLayout(buttonRow({btnOk}));
    LoadCaptions();

    CertificateSummary summary;
    // Captions are already loaded, so an early return still leaves a titled dialog with empty
    // fields.
    if (!component.Describe(certificate, &summary)) return;
    edtSubject->setText(QString::fromStdString(summary.subject));
    edtIssuer->setText(QString::fromStdString(summary.issuer));
    edtSerial->setText(QString::fromStdString(summary.serial));
    // The times are given in UTC, and said to be.
    edtValidFrom->setText(QString::fromStdString(summary.notBefore + " UTC"));
    edtValidTo->setText(QString::fromStdString(summary.notAfter + " UTC"));
}

void TfrmCertView::LoadCaptions() {
    setWindowTitle(QString::fromStdU16String(ResGetText(150)));
    btnOk->setText(QString::fromStdU16String(ResGetText(43)));
    // No language text names these fields; they keep the names the
    // certificate's own fields have.
    lblSubject->setText("Subject:");
    lblIssuer->setText("Issuer:");
    lblSerial->setText("Serial number:");
    lblValidFrom->setText("Valid from:");
    lblValidTo->setText("Valid to:");
}

}  // namespace quillon
