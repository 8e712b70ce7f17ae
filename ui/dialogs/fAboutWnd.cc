/*
 * Builds the about box as a fixed-size dialog: a centred title row of the product name and
 * version, then stacked labels and one closing button. The constructor lays out the widgets.
 * LoadCaptions fills every label from the language texts, and FormCreate adds the version text of
 * the settings store. Clicks on the address label reach lblCompanyIPClick through this dialog's
 * event filter, which is installed on that label.
 */
#include "ui/dialogs/fAboutWnd.h"

#include <QEvent>
#include <QFrame>
#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QVBoxLayout>

#include "core/settings/TResManager.h"
#include "platform/UrlOpener.h"

namespace quillon {

namespace {

QString text(int number) {
    return QString::fromStdU16String(ResGetText(number));
}

}  // namespace

TfrmAbout::TfrmAbout(QWidget* parent) : TfrmBasic(parent) {
    setObjectName("frmAbout");
    setFixedDialog(402, 253);

    lbl1 = new QLabel("Quillon", this);
    lbl1->setObjectName("lbl1");
    QFont big = lbl1->font();
    big.setFamily("SimSun");
    big.setPixelSize(29);
    big.setBold(true);
    lbl1->setFont(big);
    lblVer = new QLabel(this);
    lblVer->setObjectName("lblVer");
    lblCopyright = new QLabel(this);
    lblCopyright->setObjectName("lblCopyright");
    lblCopyright->setStyleSheet("color: blue");
    lblDescript = new QLabel(this);
    lblDescript->setObjectName("lblDescript");
    lblDescript->setWordWrap(true);
    lbl4 = new QLabel(this);
    lbl4->setObjectName("lbl4");
    lbl4->setWordWrap(true);
    bvl1 = new QFrame(this);
    bvl1->setObjectName("bvl1");
    bvl1->setFrameShape(QFrame::HLine);
    bvl1->setFrameShadow(QFrame::Sunken);
    lblCompanyName = new QLabel(this);
    lblCompanyName->setObjectName("lblCompanyName");
    lblCompanyName->setAlignment(Qt::AlignRight);
    // The address of the developers' site; empty until one is published, and
    // then opened with the desktop's own opener (web addresses only).
    lblCompanyIP = new QLabel(this);
    lblCompanyIP->setObjectName("lblCompanyIP");
    lblCompanyIP->setAlignment(Qt::AlignRight);
    lblCompanyIP->setCursor(Qt::PointingHandCursor);
    // A QLabel has no click signal, so a mouse release on it is caught in eventFilter instead.
    lblCompanyIP->installEventFilter(this);
    lblCompanySuppot = new QLabel(this);
    lblCompanySuppot->setObjectName("lblCompanySuppot");
    // An Accepted closing button made default, so Enter closes the box as accepted.
    btn1 = closingButton("btn1", QDialog::Accepted);
    btn1->setDefault(true);

    auto* title = new QHBoxLayout;
    title->addStretch();
    title->addWidget(lbl1);
    title->addWidget(lblVer);
    title->addStretch();
    auto* all = new QVBoxLayout(this);
    all->addLayout(title);
    all->addWidget(lblCopyright);
    all->addWidget(lblDescript);
    all->addWidget(lbl4);
    all->addWidget(bvl1);
    all->addWidget(lblCompanyName);
    all->addWidget(lblCompanyIP);
    all->addWidget(lblCompanySuppot);
    all->addLayout(buttonRow({btn1}));

    LoadCaptions();
    FormCreate();
}

// Sets only the texts that come from the language table and leaves the version label to
// FormCreate, so calling this again does not clear the version.
void TfrmAbout::LoadCaptions() {
    setWindowTitle(text(278));
    lblCopyright->setText(text(279));
    lblDescript->setText(text(kTextDescription));
    lbl4->setText(text(kTextProtected));
    lblCompanyName->setText(text(280));
    lblCompanySuppot->setText(text(281));
    btn1->setText(text(43));
}

void TfrmAbout::FormCreate() {
    lblVer->setText(QString::fromStdU16String(ResGetVersionText(0)));
}

// Only a mouse release on the address label acts here. Every event, that one included, still goes
// on to TfrmBasic's filter, so nothing is swallowed.
bool TfrmAbout::eventFilter(QObject* watched, QEvent* event) {
    if (watched == lblCompanyIP && event->type() == QEvent::MouseButtonRelease) lblCompanyIPClick();
    return TfrmBasic::eventFilter(watched, event);
}

void TfrmAbout::lblCompanyIPClick() {
    // A failure to start the browser is not worth a message.
    openUrlInDesktop(lblCompanyIP->text().toStdString());
}

}  // namespace quillon
