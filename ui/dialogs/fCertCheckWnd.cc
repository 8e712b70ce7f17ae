/*
 * Builds the signature-check dialog as two pages in one body: an input page of three optional
 * checks and a result page of three picture-and-text groups, with only one page shown at a time.
 * The constructor loads the certificate into the component to learn whether its root is installed.
 * That answer sets the root box's caption, its starting tick and needsRootFile_. OK validates the
 * named files, runs the ticked checks through the component, fills every result group, then hides
 * the input page and OK, leaving one button that closes. Messages and file choosers go through the
 * seam found for the dialog; with none, they do nothing.
 */
#include "ui/dialogs/fCertCheckWnd.h"

#include <QCheckBox>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QVBoxLayout>
#include <filesystem>
#include <system_error>

#include "core/settings/TResManager.h"
#include "platform/sealkit/CertificateComponent.h"
#include "ui/dialogs/DialogResources.h"
#include "ui/seam/UiSeam.h"

namespace quillon {

namespace {

// A language text as a QString; every caption and result text in this dialog comes through it.
QString text(int number) {
    return QString::fromStdU16String(ResGetText(number));
}

// The file a person named, as this system names files (UTF-8).
std::string fileName(const QLineEdit* edit) {
    // toStdString gives UTF-8, and these are the bytes that fileExists and the component receive.
    return edit->text().toStdString();
}

// Whether a named file is there to be read. A folder is no such file: it
// is said to be missing rather than handed to the checks, which would take
// an unreadable list for a revocation.
bool fileExists(const std::string& name) {
    // The error_code overload makes a path that cannot be examined yield false instead of
    // throwing, so it is reported as missing.
    std::error_code ec;
    return std::filesystem::is_regular_file(std::filesystem::path(name), ec);
}

// Resource names of the result pictures, passed to DialogPicture and stored on the picture label
// so pictureOf can read them back.
constexpr const char16_t* kPassed = u"CERSUCCES";
constexpr const char16_t* kFailed = u"CERUNSUCCES";
constexpr const char16_t* kNotChosen = u"CERUNSELECT";

}  // namespace

TfrmCertCheck::TfrmCertCheck(QWidget* owner, CertificateComponent& component, bool good,
                             const std::string& certificate)
    : TfrmBasic(owner), component_(component), certificate_(certificate), good_(good) {
    setObjectName("frmCertCheck");
    // Starts at 507 x 397 and never gets smaller, with the system menu and close box as its only
    // title-bar controls.
    setFixedDialog(507, 397);

    imghead = headerBand("imghead");

    // The input page.
    pnlCertCheck = new QWidget(this);
    pnlCertCheck->setObjectName("pnlCertCheck");
    // Names a label and hands it back, so each label is created and named in one expression.
    auto named = [](QLabel* label, const char* name) {
        label->setObjectName(name);
        return label;
    };
    lbl8 = named(new QLabel(pnlCertCheck), "lbl8");
    lbl5 = named(new QLabel("1.", pnlCertCheck), "lbl5");
    lbl9 = named(new QLabel(pnlCertCheck), "lbl9");
    lbl6 = named(new QLabel("2.", pnlCertCheck), "lbl6");
    lbl10 = named(new QLabel(pnlCertCheck), "lbl10");
    lbl7 = named(new QLabel("3.", pnlCertCheck), "lbl7");
    lbl11 = named(new QLabel(pnlCertCheck), "lbl11");
    grpCertCheck = new QGroupBox(pnlCertCheck);
    grpCertCheck->setObjectName("grpCertCheck");
    chkRootCert = new QCheckBox(grpCertCheck);
    chkRootCert->setObjectName("chkRootCert");
    edtRootCert = new QLineEdit(grpCertCheck);
    edtRootCert->setObjectName("edtRootCert");
    btnSelRoot = new QPushButton(grpCertCheck);
    btnSelRoot->setObjectName("btnSelRoot");
    // The chooser buttons never become the default while focused, so Enter keeps meaning OK.
    btnSelRoot->setAutoDefault(false);
    chkRevokeList = new QCheckBox(grpCertCheck);
    chkRevokeList->setObjectName("chkRevokeList");
    edtRevokeList = new QLineEdit(grpCertCheck);
    edtRevokeList->setObjectName("edtRevokeList");
    btnSelRevoke = new QPushButton(grpCertCheck);
    btnSelRevoke->setObjectName("btnSelRevoke");
    btnSelRevoke->setAutoDefault(false);
    chkCertCheck = new QCheckBox(grpCertCheck);
    chkCertCheck->setObjectName("chkCertCheck");
    // The signature's own verdict starts ticked; the root and revocation boxes get their state at
    // the end of the constructor.
    chkCertCheck->setChecked(true);
    lbl2 = named(new QLabel(grpCertCheck), "lbl2");
    lbl3 = named(new QLabel(grpCertCheck), "lbl3");
    lbl4 = named(new QLabel(grpCertCheck), "lbl4");
    // Toggling either box re-runs its handler, so the file field under it follows the tick.
    connect(chkRootCert, &QCheckBox::toggled, this, [this] { chkRootCertClick(); });
    connect(chkRevokeList, &QCheckBox::toggled, this, [this] { chkRevokeListClick(); });
    connect(btnSelRoot, &QPushButton::clicked, this, [this] { btnSelRootClick(); });
    connect(btnSelRevoke, &QPushButton::clicked, this, [this] { btnSelRevokeClick(); });

    // The result page, shown after OK.
    pnlResult = new QWidget(this);
    pnlResult->setObjectName("pnlResult");
    // Builds one result group: a 32 x 32 picture at the left and a word-wrapped text taking the
    // rest. Both are returned through image and label, so each group's pair lands in its own
    // members.
    auto group = [this, named](const char* name, const char* imageName, const char* labelName,
                               QLabel** image, QLabel** label) {
        auto* g = new QGroupBox(pnlResult);
        g->setObjectName(name);
        *image = named(new QLabel(g), imageName);
        (*image)->setFixedSize(32, 32);
        *label = named(new QLabel(g), labelName);
        (*label)->setWordWrap(true);
        auto* row = new QHBoxLayout(g);
        row->addWidget(*image);
        row->addWidget(*label, 1);
        return g;
    };
    grpRootResult =
        group("grpRootResult", "imgRootCheck", "lblRootCheck", &imgRootCheck, &lblRootCheck);
    grpRevokeResult = group("grpRevokeResult", "imgRevokeCheck", "lblRevokeCheck", &imgRevokeCheck,
                            &lblRevokeCheck);
    grpCertResult =
        group("grpCertResult", "imgCertCheck", "lblCertCheck", &imgCertCheck, &lblCertCheck);
    // Hidden until OK succeeds. showsResults reads this explicit hidden flag, so it answers
    // correctly even before the dialog is shown.
    pnlResult->hide();

    pnlLogo = named(new QLabel(this), "pnlLogo");
    btnOk = new QPushButton(this);
    btnOk->setObjectName("btnOk");
    // Enter runs the checks. OK calls btnOkClick rather than accept, so it never closes the
    // dialog.
    btnOk->setDefault(true);
    connect(btnOk, &QPushButton::clicked, this, [this] { btnOkClick(); });
    // Cancel goes through reject, so on either page it ends the dialog the same way the close box
    // does.
    btnCancel = closingButton("btnCancel", QDialog::Rejected);

    // Each tick box spans the full width; under it sit its caption, path field and chooser. Column
    // 1 stretches, so the paths take the spare width.
    auto* checks = new QGridLayout(grpCertCheck);
    checks->addWidget(chkRootCert, 0, 0, 1, 3);
    checks->addWidget(lbl2, 1, 0);
    checks->addWidget(edtRootCert, 1, 1);
    checks->addWidget(btnSelRoot, 1, 2);
    checks->addWidget(chkRevokeList, 2, 0, 1, 3);
    checks->addWidget(lbl3, 3, 0);
    checks->addWidget(edtRevokeList, 3, 1);
    checks->addWidget(btnSelRevoke, 3, 2);
    checks->addWidget(chkCertCheck, 4, 0, 1, 3);
    checks->addWidget(lbl4, 5, 0, 1, 3);
    checks->setColumnStretch(1, 1);
    // The numbered steps: the numbers 1. to 3. in column 0 and their texts in the stretching
    // column 1.
    auto* steps = new QGridLayout;
    steps->addWidget(lbl8, 0, 0, 1, 2);
    steps->addWidget(lbl5, 1, 0);
    steps->addWidget(lbl9, 1, 1);
    steps->addWidget(lbl6, 2, 0);
    steps->addWidget(lbl10, 2, 1);
    steps->addWidget(lbl7, 3, 0);
    steps->addWidget(lbl11, 3, 1);
    steps->setColumnStretch(1, 1);
    auto* input = new QVBoxLayout(pnlCertCheck);
    input->addLayout(steps);
    input->addWidget(grpCertCheck);
    input->addStretch();
    auto* results = new QVBoxLayout(pnlResult);
    results->addWidget(grpRootResult);
    results->addWidget(grpRevokeResult);
    results->addWidget(grpCertResult);
    results->addStretch();
    // The logo is inserted before the row's leading stretch, so it sits at the left and the
    // buttons at the right.
    auto* bottom = buttonRow({btnOk, btnCancel});
    bottom->insertWidget(0, pnlLogo);
    auto* all = new QVBoxLayout(this);
    all->setContentsMargins(0, 0, 0, 8);
    all->addWidget(imghead);
    // Both pages share the body with equal stretch; since one is always hidden, the shown one
    // takes all the room.
    auto* body = new QVBoxLayout;
    body->setContentsMargins(8, 0, 8, 0);
    body->addWidget(pnlCertCheck, 1);
    body->addWidget(pnlResult, 1);
    body->addLayout(bottom);
    all->addLayout(body, 1);

    // Captions come first. The root box's caption is set right after, because it depends on the
    // component's answer.
    LoadCaptions();
    // Short-circuit: the root is asked about only when the certificate loads. A certificate that
    // does not load counts as a root that is not installed.
    const bool installed =
        component_.LoadCertificateForCheck(certificate_) && component_.RootInstalled();
    needsRootFile_ = !installed;
    // An installed root starts ticked with its file field disabled, since there is nothing to
    // install. Otherwise the box starts unticked, and ticking it enables the path and chooser.
    chkRootCert->setText(text(installed ? 371 : 372));
    chkRootCert->setChecked(installed);
    // Called directly because setChecked emits toggled only on a change: a box that stays unticked
    // would otherwise leave its fields enabled.
    chkRootCertClick();
    chkRevokeListClick();
}

void TfrmCertCheck::LoadCaptions() {
    setWindowTitle(text(364));
    btnOk->setText(text(43));
    // The text depends on the page, so reloading captions after the results are shown keeps the
    // text that btnOkClick set.
    btnCancel->setText(text(showsResults() ? 41 : 45));
    lbl8->setText(text(374));
    lbl9->setText(text(375));
    lbl10->setText(text(376));
    lbl11->setText(text(377));
    chkRevokeList->setText(text(373));
    chkCertCheck->setText(text(381));
    lbl2->setText(text(378));
    lbl3->setText(text(379));
    lbl4->setText(text(380));
    btnSelRoot->setText(text(42));
    btnSelRevoke->setText(text(42));
    pnlLogo->setText(text(46));
    grpRootResult->setTitle(text(382));
    grpRevokeResult->setTitle(text(383));
    grpCertResult->setTitle(text(384));
}

bool TfrmCertCheck::showsResults() const {
    return !pnlResult->isHidden();
}

// Reads back the name showResult stored. A label never passed to showResult has no such property,
// and the invalid variant gives an empty string.
QString TfrmCertCheck::pictureOf(const QLabel* image) {
    return image->property("picture").toString();
}

void TfrmCertCheck::chkRootCertClick() {
    // The path and chooser are usable only when the root check is ticked and a root file is
    // needed. With the root already installed they stay disabled even when ticked.
    const bool on = chkRootCert->isChecked() && needsRootFile_;
    edtRootCert->setEnabled(on);
    btnSelRoot->setEnabled(on);
}

void TfrmCertCheck::chkRevokeListClick() {
    const bool on = chkRevokeList->isChecked();
    edtRevokeList->setEnabled(on);
    btnSelRevoke->setEnabled(on);
}

void TfrmCertCheck::btnSelRootClick() {
    UiSeam* seam = uiSeamOf(this);
    std::u16string path;
    // A cancelled chooser, or no seam at all, leaves the field as it was.
    if (seam && seam->openFileName(u"", DialogFileFilter(396), &path))
        edtRootCert->setText(QString::fromStdU16String(path));
}

void TfrmCertCheck::btnSelRevokeClick() {
    UiSeam* seam = uiSeamOf(this);
    std::u16string path;
    if (seam && seam->openFileName(u"", DialogFileFilter(397), &path))
        edtRevokeList->setText(QString::fromStdU16String(path));
}

void TfrmCertCheck::say(int number) {
    // The message box is titled with the dialog's current title. Without a seam nothing is shown
    // and the dialog carries on.
    if (UiSeam* seam = uiSeamOf(this))
        seam->messageBox(ResGetText(number), windowTitle().toStdU16String(), UiSeam::kButtonsOk, 0);
}

void TfrmCertCheck::showResult(QLabel* image, QLabel* label, const char16_t* name, int number) {
    // The picture is fetched by resource name, and the name is kept as a property; pictureOf uses
    // it later to tell which result is shown.
    image->setPixmap(DialogPicture("BITMAP", name, true));
    image->setProperty("picture", QString::fromUtf16(name));
    label->setText(text(number));
}

// Validates first, then fills all three result groups, then switches pages. Each failed validation
// returns through say, so the input page stays up for correction.
void TfrmCertCheck::btnOkClick() {
    // What must be there before anything is checked.
    if (chkRootCert->isChecked() && needsRootFile_) {
        // Checked in order: a non-empty path, a regular file, then installation. The root is
        // installed before any check runs, so RootCheck below sees the new root.
        const std::string root = fileName(edtRootCert);
        if (root.empty()) return say(365);
        if (!fileExists(root)) return say(366);
        if (!component_.InstallRoot(root)) return say(367);
    }
    // Read outside the test because RevocationCheck below needs it.
    const std::string crl = fileName(edtRevokeList);
    if (chkRevokeList->isChecked()) {
        if (crl.empty()) return say(369);
        if (!fileExists(crl)) return say(370);
    }

    if (chkRootCert->isChecked()) {
        // When the root was already installed and the box is still ticked, the check runs
        // directly, with no file.
        switch (component_.RootCheck()) {
            case kRootNone:
                showResult(imgRootCheck, lblRootCheck, kFailed, 386);
                break;
            case kRootTrusted:
                showResult(imgRootCheck, lblRootCheck, kPassed, 387);
                break;
            case kRootUntrusted:
                showResult(imgRootCheck, lblRootCheck, kFailed, 388);
                break;
            case kRootTimeInvalid:
                showResult(imgRootCheck, lblRootCheck, kFailed, 389);
                break;
            default:
                // An answer the dialog has no words for leaves the group empty.
                break;
        }
    } else {
        // Unticked: the group shows the not-chosen picture rather than staying empty.
        showResult(imgRootCheck, lblRootCheck, kNotChosen, 385);
    }

    if (chkRevokeList->isChecked()) {
        const bool kept = component_.RevocationCheck(crl);
        // A true answer shows the passed picture with text 390; false shows the failed picture
        // with text 391.
        showResult(imgRevokeCheck, lblRevokeCheck, kept ? kPassed : kFailed, kept ? 390 : 391);
    } else {
        showResult(imgRevokeCheck, lblRevokeCheck, kNotChosen, 392);
    }

    // No component call here: the verdict is the good flag the dialog was built with.
    if (!chkCertCheck->isChecked())
        showResult(imgCertCheck, lblCertCheck, kNotChosen, 395);
    else
        showResult(imgCertCheck, lblCertCheck, good_ ? kPassed : kFailed, good_ ? 393 : 394);

    // The results replace the input page. OK is hidden, so only the relabelled Cancel remains to
    // close the dialog.
    pnlResult->show();
    pnlCertCheck->hide();
    btnOk->hide();
    btnCancel->setText(text(41));
}

}  // namespace quillon
