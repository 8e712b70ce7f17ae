/*
 * Builds one tab of option boxes with captions from numbered resource texts, then sets each box
 * from its stored setting. Toggling the date box enables or disables the date setup button. OK
 * goes through accept, which writes the four box states back before the dialog closes; Cancel
 * rejects and writes nothing.
 */
#include "ui/dialogs/fSignParamWnd.h"

#include <QCheckBox>
#include <QFrame>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QTabWidget>
#include <QVBoxLayout>
#include <string>

#include "core/settings/TResManager.h"
#include "seals/TSignature.h"
#include "ui/dialogs/DialogResources.h"
#include "ui/seam/UiSeam.h"

namespace quillon {

namespace {

// Looks up a numbered resource text and converts it from UTF-16 to a QString.
QString text(int number) {
    return QString::fromStdU16String(ResGetText(number));
}

}  // namespace

TfrmSignParam::TfrmSignParam(QWidget* owner, TSignature* sealObject)
    : TfrmBasic(owner), sealObject_(sealObject) {
    setObjectName("frmSignParam");
    setFixedDialog(512, 363);

    imghead = headerBand("imghead");
    TabControl1 = new QTabWidget(this);
    TabControl1->setObjectName("TabControl1");
    auto* page = new QWidget;
    lbl1 = new QLabel(page);
    lbl1->setObjectName("lbl1");
    imgTag = new QLabel(page);
    imgTag->setObjectName("imgTag");
    imgTag->setPixmap(DialogPicture("BITMAP", u"CERUNSELECT", true));
    pnl1 = new QFrame(page);
    pnl1->setObjectName("pnl1");
    pnl1->setFrameShape(QFrame::StyledPanel);
    chkProtectedDoc = new QCheckBox(pnl1);
    chkProtectedDoc->setObjectName("chkProtectedDoc");
    chkAutoCert = new QCheckBox(pnl1);
    chkAutoCert->setObjectName("chkAutoCert");
    chkShowDate = new QCheckBox(pnl1);
    chkShowDate->setObjectName("chkShowDate");
    connect(chkShowDate, &QCheckBox::toggled, this, [this] { chkShowDateClick(); });
    btnDateSet = new QPushButton(pnl1);
    btnDateSet->setObjectName("btnDateSet");
    // Buttons inside the panel take no Enter, so Enter reaches btnOk, the one default button.
    btnDateSet->setAutoDefault(false);
    connect(btnDateSet, &QPushButton::clicked, this, [this] { btnDateSetClick(); });
    chkAutoRotate = new QCheckBox(pnl1);
    chkAutoRotate->setObjectName("chkAutoRotate");
    lblKeyFile = new QLabel(pnl1);
    lblKeyFile->setObjectName("lblKeyFile");
    edtKeyFile = new QLineEdit(pnl1);
    edtKeyFile->setObjectName("edtKeyFile");
    edtKeyFile->setReadOnly(true);
    btnSelPath = new QPushButton(pnl1);
    btnSelPath->setObjectName("btnSelPath");
    btnSelPath->setAutoDefault(false);
    connect(btnSelPath, &QPushButton::clicked, this, [this] { btnSelPathClick(); });
    lblKeyFile->hide();
    edtKeyFile->hide();
    btnSelPath->hide();
    // Closing with Accepted goes through the accept override below, so this button saves the
    // settings.
    btnOk = closingButton("btnOk", QDialog::Accepted);
    btnOk->setDefault(true);
    btnCancel = closingButton("btnCancel", QDialog::Rejected);
    pnlLogo = new QLabel(this);
    pnlLogo->setObjectName("pnlLogo");

    // Column 1 stretches, so the key-file edit takes the spare width while the date button and the
    // path button stay in column 2.
    auto* boxes = new QGridLayout(pnl1);
    boxes->addWidget(chkProtectedDoc, 0, 0, 1, 3);
    boxes->addWidget(chkAutoCert, 1, 0, 1, 3);
    boxes->addWidget(chkShowDate, 2, 0, 1, 2);
    boxes->addWidget(btnDateSet, 2, 2);
    boxes->addWidget(chkAutoRotate, 3, 0, 1, 3);
    boxes->addWidget(lblKeyFile, 4, 0);
    boxes->addWidget(edtKeyFile, 4, 1);
    boxes->addWidget(btnSelPath, 4, 2);
    boxes->setColumnStretch(1, 1);
    auto* heading = new QHBoxLayout;
    heading->addWidget(imgTag);
    heading->addWidget(lbl1, 1);
    auto* pageLayout = new QVBoxLayout(page);
    pageLayout->addLayout(heading);
    pageLayout->addWidget(pnl1);
    pageLayout->addStretch();
    TabControl1->addTab(page, QString());
    auto* bottom = buttonRow({btnOk, btnCancel});
    bottom->insertWidget(0, pnlLogo);
    auto* all = new QVBoxLayout(this);
    all->setContentsMargins(0, 0, 0, 8);
    all->addWidget(imghead);
    auto* body = new QVBoxLayout;
    body->setContentsMargins(8, 0, 8, 0);
    body->addWidget(TabControl1, 1);
    body->addLayout(bottom);
    all->addLayout(body, 1);

    LoadCaptions();

    // Each box shows its setting; a setting marked as not to be changed
    // keeps its box disabled.
    const struct {
        QCheckBox* box;
        const char16_t* leaf;
    } settings[] = {{chkAutoCert, u"AutoCertificate"},
                    {chkProtectedDoc, u"ProtectedDoc"},
                    {chkShowDate, u"DateCheck"},
                    {chkAutoRotate, u"AutoRotate"}};
    for (const auto& s : settings) {
        s.box->setChecked(ResGetSettingBool(s.leaf, true));
        s.box->setEnabled(ResGetSettingAttrBool(s.leaf, u"Enabled", true));
    }
    // Needed at load: if the setting is false, setChecked(false) leaves an unchecked box unchanged
    // and emits no toggled signal, so without this line the date button would stay enabled.
    btnDateSet->setEnabled(chkShowDate->isChecked());
}

void TfrmSignParam::LoadCaptions() {
    setWindowTitle(text(398));
    TabControl1->setTabText(0, text(398));
    btnOk->setText(text(43));
    btnCancel->setText(text(45));
    pnlLogo->setText(text(46));
    lbl1->setText(text(400));
    chkProtectedDoc->setText(text(401));
    chkAutoCert->setText(text(402));
    lblKeyFile->setText(text(403));
    chkShowDate->setText(text(405));
    btnDateSet->setText(text(406));
    chkAutoRotate->setText(text(407));
    btnSelPath->setText(text(42));
}

// Runs on every toggle, including toggles made by code, which keeps the date button in step with
// its box.
void TfrmSignParam::chkShowDateClick() {
    btnDateSet->setEnabled(chkShowDate->isChecked());
}

void TfrmSignParam::btnDateSetClick() {
    // With no seal object, the date button does nothing.
    if (sealObject_) sealObject_->DateSetClick();
}

void TfrmSignParam::btnSelPathClick() {
    UiSeam* seam = uiSeamOf(this);
    std::u16string path;
    // The edit changes only when a seam exists and a file is chosen. Cancelling the file dialog
    // keeps the old text, and the path is written to no setting.
    if (seam && seam->openFileName(u"", DialogFileFilter(399), &path))
        edtKeyFile->setText(QString::fromStdU16String(path));
}

// All four settings are written, including those whose boxes are disabled; a disabled box still
// holds its loaded value, so that setting is rewritten unchanged.
void TfrmSignParam::btnOkClick() {
    ResSetSettingBool(u"ProtectedDoc", chkProtectedDoc->isChecked());
    ResSetSettingBool(u"AutoCertificate", chkAutoCert->isChecked());
    ResSetSettingBool(u"DateCheck", chkShowDate->isChecked());
    ResSetSettingBool(u"AutoRotate", chkAutoRotate->isChecked());
}

// The settings are written before the base accept closes the dialog, so they are stored by the
// time exec returns Accepted.
void TfrmSignParam::accept() {
    btnOkClick();
    TfrmBasic::accept();
}

}  // namespace quillon
