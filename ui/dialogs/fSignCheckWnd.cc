#include "ui/dialogs/fSignCheckWnd.h"

#include <QFont>
#include <QFrame>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QImage>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPixmap>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QResizeEvent>
#include <QShowEvent>
#include <QVBoxLayout>
#include <string>

#include "core/settings/TResManager.h"
#include "document/Annot.h"
#include "document/Annots.h"
#include "document/Catalog.h"
#include "document/PDFDoc.h"
#include "document/Page.h"
#include "platform/AnsiCodePage.h"
#include "platform/HostInfo.h"
#include "seals/TSignature.h"
#include "seals/verify/SealVerifier.h"
#include "ui/dialogs/DialogResources.h"
#include "ui/dialogs/fAreaWnd.h"

namespace quillon {

namespace {

// The form's measures: the client area of each mode, the margin, the header
// band, the buttons and the gap between two of them.
constexpr int kBatchWidth = 606, kBatchHeight = 428;
constexpr int kSingleWidth = 519, kSingleHeight = 388;
constexpr int kMargin = 8, kHeaderHeight = 21, kStatsHeight = 46, kListWidth = 185;
constexpr int kButtonWidth = 75, kButtonHeight = 25, kButtonStep = 80;
// From the bottom of the form: the rule above the buttons, the buttons.
constexpr int kLineFromBottom = 42, kButtonsFromBottom = 33;

constexpr const char16_t* kPictureValid = u"CERSUCCES";
constexpr const char16_t* kPictureInvalid = u"CERUNSUCCES";
constexpr const char16_t* kPictureNeutral = u"CERUNSELECT";

// Language texts of the results.
constexpr int kTextUnreadable = 342, kTextOldVersion = 343, kTextIntact = 344, kTextTampered = 345,
              kTextNotProtected = 346, kTextNewVersion = 349;

QString text(int number) {
    return QString::fromStdU16String(ResGetText(number));
}

QString formatted(int number, int value) {
    return QString::fromStdU16String(ResFormatText(number, {value}));
}

// A text of a seal record (the system code page).
QString recordText(const std::string& ansi) {
    return QString::fromStdU16String(AnsiToWide(ansi));
}

QPixmap bitmapResource(const char16_t* name) {
    return DialogPicture("BITMAP", name, true);
}

// The small icon of a seal state (ilSignState): the result pictures, made
// small.
QPixmap stateIcon(int state) {
    const char16_t* name = state == TfrmSignCheck::kStateValid     ? kPictureValid
                           : state == TfrmSignCheck::kStateInvalid ? kPictureInvalid
                                                                   : kPictureNeutral;
    const QPixmap picture = bitmapResource(name);
    return picture.isNull() ? picture
                            : picture.scaled(16, 16, Qt::KeepAspectRatio, Qt::SmoothTransformation);
}

// What tells one seal record from another in a verdict: every field the
// record stores, and the version its annotation gives.
std::string recordKey(const SealInfo& record) {
    return std::to_string(record.proVersion) + '\n' + record.ComposeBaseInfo();
}

// The verdict of seal (whose record is record) among verdicts: the one of
// the same page and record, the n-th such when the page holds n seals before
// it with an equal record (the check keeps seals with equal records in page
// order). Null when the check did not find it. Reads the records of the
// page's other seals into sealObject's current record.
const SealVerdict* verdictOf(const std::vector<SealVerdict>& verdicts, PDFDoc* document,
                             TSignature& sealObject, Annot* seal, const SealInfo& record) {
    Page* page = seal ? seal->getPage() : nullptr;
    if (!page) return nullptr;
    const std::string key = recordKey(record);
    int before = 0;
    Annots* annots = page->getAnnots();
    for (int i = 0; annots && i < annots->getNumAnnots(); ++i) {
        Annot* other = annots->getAnnot(i);
        if (other == seal) break;
        if (TSignature::IsSealAnnot(other) && TSignature::SealOf(other) == other &&
            sealObject.ReadSealRecord(document, other) && recordKey(sealObject.record()) == key)
            ++before;
    }
    for (const SealVerdict& v : verdicts) {
        // A seal the document no longer holds has no row.
        if (v.index < 0 || v.removedAfter >= 0 || v.page != page->getNum() ||
            recordKey(v.record) != key)
            continue;
        if (before-- == 0) return &v;
    }
    return nullptr;
}

// The state the check gives a seal: one that does not hold (changed, not
// readable or checkable, or signed with a signature that does not hold) is
// invalid, as the tool says; valid is kept for a seal the tool finds whole
// (intact, signed by a trusted signer its record names, nothing warned of);
// any other seal (unsigned, its signer not trusted, checked without the
// file's history, protecting nothing) is neither. A seal the check did not
// find is invalid.
int stateOf(const SealVerdict* verdict) {
    if (!verdict || sealBroken(*verdict)) return TfrmSignCheck::kStateInvalid;
    if (verdictStatus({*verdict}) == 0) return TfrmSignCheck::kStateValid;
    return TfrmSignCheck::kStateUnprotected;
}

// The verdict in its own words, as the tool words them: "intact, unsigned",
// "changed, signed, signature valid, signer untrusted".
std::string verdictWords(const SealVerdict& verdict) {
    std::string words = integrityWord(verdict.integrity.state);
    const SignatureVerdict& s = verdict.signature;
    if (s.signature == SealSignatureState::kNone) return words + ", unsigned";
    words += std::string(", signed, signature ") + signatureWord(s.signature);
    if (s.signer != SealSignerState::kNone) words += std::string(", signer ") + signerWord(s.signer);
    return words;
}

struct Result {
    const char16_t* picture;
    int text;
};

// The result shown, the first rule that applies. A change comes before the
// version rules: a record edited to claim a version that is not checked must
// not hide what was done.
Result resultOf(const SealInfo& record, const SealVerdict* verdict) {
    if (!verdict || verdict->integrity.state == SealIntegrity::kUnreadable)
        return {kPictureInvalid, kTextUnreadable};
    const int state = stateOf(verdict);
    if (state == TfrmSignCheck::kStateInvalid) return {kPictureInvalid, kTextTampered};
    if (record.proVersion <= 2) return {kPictureNeutral, kTextOldVersion};
    if (record.proVersion >= 11) return {kPictureNeutral, kTextNewVersion};
    if (verdict->integrity.state == SealIntegrity::kNotProtecting)
        return {kPictureNeutral, kTextNotProtected};
    if (state == TfrmSignCheck::kStateUnprotected) return {kPictureNeutral, kTextIntact};
    return {kPictureValid, kTextIntact};
}

QLabel* namedLabel(QWidget* parent, const char* name) {
    auto* label = new QLabel(parent);
    label->setObjectName(name);
    return label;
}

QLineEdit* readOnlyEdit(QWidget* parent, const char* name) {
    auto* edit = new QLineEdit(parent);
    edit->setObjectName(name);
    edit->setReadOnly(true);
    return edit;
}

}  // namespace

TfrmSignCheck::TfrmSignCheck(PDFDoc* document, TPDFViewer* viewer, TSignature* sealObject,
                             QWidget* parent)
    : TfrmBasic(parent), document_(document), viewer_(viewer), sealObject_(sealObject) {
    build();
    commonFilling();
    int valid = 0, invalid = 0, unprotected = 0, total = 0;
    if (sealObject_) {
        // A copy: reading seals may rebuild nothing, but the list is the
        // seal object's.
        const std::vector<DocumentSealEntry> list = sealObject_->sealList();
        total = static_cast<int>(list.size());
        Catalog* catalog = document_ ? document_->getCatalog() : nullptr;
        struct Row {
            QListWidgetItem* item;
            Annot* seal;
            SealInfo record;
        };
        std::vector<Row> rows;
        for (const DocumentSealEntry& entry : list) {
            Annot* seal =
                catalog ? TSignature::SealOf(catalog->findAnnot(entry.annotation)) : nullptr;
            if (!seal || !sealObject_->ReadSealRecord(document_, seal)) continue;
            auto* item = new QListWidgetItem(QString::fromStdU16String(entry.text), lvSign);
            item->setData(Qt::UserRole, QVariant::fromValue(static_cast<void*>(seal)));
            rows.push_back({item, seal, sealObject_->record()});
        }
        // One check for every row: the file's history is read once.
        const std::vector<SealVerdict> verdicts = verifySeals(document_, *sealObject_, {});
        QPixmap icons[3] = {stateIcon(kStateValid), stateIcon(kStateInvalid),
                            stateIcon(kStateUnprotected)};
        for (Row& row : rows) {
            const int state =
                stateOf(verdictOf(verdicts, document_, *sealObject_, row.seal, row.record));
            row.item->setIcon(icons[state]);
            row.item->setData(kStateRole, state);
            (state == kStateValid ? valid : state == kStateInvalid ? invalid : unprotected)++;
        }
        imgValid->setPixmap(icons[kStateValid]);
        imgInvalid->setPixmap(icons[kStateInvalid]);
        imgUnprotected->setPixmap(icons[kStateUnprotected]);
    }
    lblSigntxt->setText(formatted(329, total));
    lblSigntxt1->setText(formatted(330, valid));
    lblSigntxt2->setText(formatted(331, invalid));
    lblSigntxt3->setText(formatted(332, unprotected));
    LoadCaptions();
    fitClient(kBatchWidth, kBatchHeight);
}

TfrmSignCheck::TfrmSignCheck(PDFDoc* document, Annot* seal, TPDFViewer* viewer,
                             TSignature* sealObject, QWidget* parent)
    : TfrmBasic(parent),
      document_(document),
      viewer_(viewer),
      sealObject_(sealObject),
      single_(true) {
    build();
    commonFilling();
    lvSign->hide();
    grpCheckinfo->hide();
    pnlLine->hide();
    pnlSealInfo->setFrameStyle(QFrame::Panel | QFrame::Raised);
    showSeal(TSignature::SealOf(seal));
    LoadCaptions();
    fitClient(kSingleWidth, kSingleHeight);
}

TfrmSignCheck::~TfrmSignCheck() = default;

void TfrmSignCheck::build() {
    setObjectName("frmSignCheck");
    setWindowFlags(Qt::Dialog | Qt::WindowSystemMenuHint | Qt::WindowCloseButtonHint);
    QFont f = font();
    f.setFamily("SimSun");
    f.setPixelSize(13);
    setFont(f);
    // The sizes are of the client area: the toolkit leaves the frame out.
    setMinimumSize(kBatchWidth, kBatchHeight);
    resize(kBatchWidth, kBatchHeight);

    pnlTop = new QFrame(this);
    pnlTop->setObjectName("pnlTop");
    auto* top = new QHBoxLayout(pnlTop);
    top->setContentsMargins(0, 0, 0, 0);
    top->setSpacing(0);
    img1 = namedLabel(pnlTop, "img1");
    imghead = namedLabel(pnlTop, "imghead");
    imghead->setScaledContents(true);
    top->addWidget(img1);
    top->addWidget(imghead, 1);

    grpCheckinfo = new QGroupBox(this);
    grpCheckinfo->setObjectName("grpCheckinfo");
    auto* stats = new QHBoxLayout(grpCheckinfo);
    stats->setContentsMargins(8, 2, 8, 2);
    lblSigntxt = namedLabel(grpCheckinfo, "lblSigntxt");
    imgValid = namedLabel(grpCheckinfo, "imgValid");
    lblSigntxt1 = namedLabel(grpCheckinfo, "lblSigntxt1");
    imgInvalid = namedLabel(grpCheckinfo, "imgInvalid");
    lblSigntxt2 = namedLabel(grpCheckinfo, "lblSigntxt2");
    imgUnprotected = namedLabel(grpCheckinfo, "imgUnprotected");
    lblSigntxt3 = namedLabel(grpCheckinfo, "lblSigntxt3");
    stats->addWidget(lblSigntxt, 1);
    for (QLabel* icon : {imgValid, imgInvalid, imgUnprotected}) icon->setFixedSize(16, 16);
    for (auto [icon, label] : {std::pair{imgValid, lblSigntxt1}, std::pair{imgInvalid, lblSigntxt2},
                               std::pair{imgUnprotected, lblSigntxt3}}) {
        stats->addWidget(icon);
        stats->addWidget(label, 1);
    }

    lvSign = new QListWidget(this);
    lvSign->setObjectName("lvSign");
    lvSign->setViewMode(QListView::ListMode);
    lvSign->setIconSize(QSize(16, 16));
    lvSign->setSelectionMode(QAbstractItemView::SingleSelection);
    lvSign->setEditTriggers(QAbstractItemView::NoEditTriggers);
    connect(lvSign, &QListWidget::itemSelectionChanged, this, &TfrmSignCheck::lvSignSelectItem);

    pnlSealInfo = new QFrame(this);
    pnlSealInfo->setObjectName("pnlSealInfo");
    auto* info = new QGridLayout(pnlSealInfo);
    info->setContentsMargins(6, 6, 6, 6);
    info->setVerticalSpacing(2);
    imgCheck = namedLabel(pnlSealInfo, "imgCheck");
    imgCheck->setFixedSize(47, 47);
    imgCheck->setAlignment(Qt::AlignCenter);
    lblCheck = namedLabel(pnlSealInfo, "lblCheck");
    edtChecked = readOnlyEdit(pnlSealInfo, "edtChecked");
    edtReasons = new QPlainTextEdit(pnlSealInfo);
    edtReasons->setObjectName("edtReasons");
    edtReasons->setReadOnly(true);
    edtReasons->setFixedHeight(2 * f.pixelSize() + 14);
    auto* result = new QGridLayout;
    result->addWidget(imgCheck, 0, 0, 2, 1, Qt::AlignTop);
    result->addWidget(lblCheck, 0, 1);
    result->addWidget(edtChecked, 0, 2);
    result->addWidget(edtReasons, 1, 1, 1, 2);
    info->addLayout(result, 0, 0, 1, 2);
    int row = 1;
    auto detail = [&](QLabel*& label, const char* labelName, QLineEdit*& edit,
                      const char* editName) {
        label = namedLabel(pnlSealInfo, labelName);
        edit = readOnlyEdit(pnlSealInfo, editName);
        label->setBuddy(edit);
        info->addWidget(label, row, 0);
        info->addWidget(edit, row, 1);
        ++row;
    };
    detail(lbl1, "lbl1", edtVer, "edtVer");
    detail(lblProtectArea, "lblProtectArea", edtProtectArea, "edtProtectArea");
    detail(lbl2, "lbl2", edtFileName, "edtFileName");
    detail(lbl3, "lbl3", edtCompName, "edtCompName");
    detail(lbl4, "lbl4", edtUserName, "edtUserName");
    detail(lbl5, "lbl5", edtKeySerial, "edtKeySerial");
    detail(lbl6, "lbl6", edtKeyName, "edtKeyName");
    detail(lbl7, "lbl7", edtCreateTime, "edtCreateTime");
    detail(lbl8, "lbl8", edtSealSerial, "edtSealSerial");
    detail(lbl9, "lbl9", edtLocalIP, "edtLocalIP");
    info->setRowStretch(row, 1);

    pnlLine = new QFrame(this);
    pnlLine->setObjectName("pnlLine");
    pnlLine->setFrameStyle(QFrame::HLine | QFrame::Sunken);

    btnProtectType = new QPushButton(this);
    btnProtectType->setObjectName("btnProtectType");
    connect(btnProtectType, &QPushButton::clicked, this, &TfrmSignCheck::btnProtectTypeClick);
    btnViewCert = new QPushButton(this);
    btnViewCert->setObjectName("btnViewCert");
    btnViewCert->hide();
    connect(btnViewCert, &QPushButton::clicked, this, &TfrmSignCheck::btnViewCertClick);
    btnClose = closingButton("btnClose", QDialog::Accepted);
    btnClose->setDefault(true);
}

void TfrmSignCheck::commonFilling() {
    const char16_t* name = document_ ? document_->getFileName() : nullptr;
    QString file = name ? QString::fromStdU16String(name) : QString();
    edtFileName->setText(file.mid(file.lastIndexOf('/') + 1));
    edtLocalIP->setText(QString::fromStdU16String(GetLocalIP()));
    const QPixmap header = DialogPicture("JPEG", u"FORMHEADBMP", false);
    img1->setPixmap(header);
    imghead->setPixmap(header);
}

void TfrmSignCheck::LoadCaptions() {
    setWindowTitle(text(single_ ? 328 : 327));
    btnClose->setText(text(41));
    lblCheck->setText(text(347));
    grpCheckinfo->setTitle(text(348));
    btnViewCert->setText(text(150));
    int number = 333;
    for (QLabel* label : {lbl1, lbl2, lbl3, lbl4, lbl5, lbl6, lbl7, lbl8, lbl9})
        label->setText(text(number++));
    btnProtectType->setText(text(452));
    lblProtectArea->setText(text(444) + ":");
}

void TfrmSignCheck::showEvent(QShowEvent* event) {
    TfrmBasic::showEvent(event);
    if (!event->spontaneous() && lvSign->count() > 0 && lvSign->selectedItems().isEmpty())
        lvSign->setCurrentRow(0);
}

void TfrmSignCheck::resizeEvent(QResizeEvent* event) {
    TfrmBasic::resizeEvent(event);
    layoutForm();
}

void TfrmSignCheck::fitClient(int width, int height) {
    // The reasons box is more than the form was drawn for: the form grows
    // by what the details need beyond the room they get, so no row covers
    // another.
    setMinimumSize(width, height);
    resize(width, height);
    layoutForm();
    const int missing = pnlSealInfo->layout()->minimumSize().height() - pnlSealInfo->height();
    if (missing > 0) {
        setMinimumSize(width, height + missing);
        resize(width, height + missing);
    }
    // Placed now: a window not shown yet hears of no resize.
    layoutForm();
}

void TfrmSignCheck::layoutForm() {
    const int w = width(), h = height();
    pnlTop->setGeometry(0, 0, w, kHeaderHeight);
    const int lineTop = h - kLineFromBottom;
    pnlLine->setGeometry(kMargin, lineTop, w - 2 * kMargin, 3);
    if (single_) {
        const int top = kHeaderHeight + 4;
        pnlSealInfo->setGeometry(kMargin, top, w - 2 * kMargin, lineTop - top);
    } else {
        grpCheckinfo->setGeometry(kMargin, kHeaderHeight + 4, w - 2 * kMargin, kStatsHeight);
        const int top = kHeaderHeight + 4 + kStatsHeight + 4;
        lvSign->setGeometry(kMargin, top, kListWidth, lineTop - 4 - top);
        const int left = kMargin + kListWidth + 6;
        pnlSealInfo->setGeometry(left, top, w - kMargin - left, lineTop - 4 - top);
    }
    placeButtons();
}

void TfrmSignCheck::placeButtons() {
    const int y = height() - kButtonsFromBottom;
    const int closeLeft = width() - kMargin - kButtonWidth;
    btnClose->setGeometry(closeLeft, y, kButtonWidth, kButtonHeight);
    btnViewCert->setGeometry(closeLeft - kButtonStep, y, kButtonWidth, kButtonHeight);
    // The page validation button takes the certificate button's place when
    // that one is hidden.
    const int protectLeft =
        btnViewCert->isHidden() ? btnViewCert->x() : btnViewCert->x() - kButtonStep;
    btnProtectType->setGeometry(protectLeft, y, kButtonWidth, kButtonHeight);
}

void TfrmSignCheck::lvSignSelectItem() {
    const QList<QListWidgetItem*> selected = lvSign->selectedItems();
    if (selected.isEmpty()) return;
    showSeal(static_cast<Annot*>(selected.front()->data(Qt::UserRole).value<void*>()));
}

void TfrmSignCheck::showSeal(Annot* seal) {
    current_ = seal;
    SealInfo record;
    record.Clear();
    const SealVerdict* verdict = nullptr;
    std::vector<SealVerdict> verdicts;
    // Looking only reads: the marks of a seal that does not hold are the
    // window's reading's, never the dialog's.
    if (sealObject_ && seal && sealObject_->ReadSealRecord(document_, seal)) {
        record = sealObject_->record();
        verdicts = verifySeals(document_, *sealObject_, {});
        verdict = verdictOf(verdicts, document_, *sealObject_, seal, record);
        // The seal shown stays the seal object's current record.
        sealObject_->SetRecord(record);
    }
    FillSealDetails(record, verdict);
    btnViewCert->setVisible(verdict && record.bCertSign != 0);
    btnProtectType->setVisible(verdict && record.bProtectDoc != 0 && !record.IDS.empty());
    placeButtons();
}

void TfrmSignCheck::FillSealDetails(const SealInfo& record, const SealVerdict* verdict) {
    edtVer->setText(!record.AppName.empty()
                        ? recordText(record.AppName)
                        : QString::fromStdU16String(ResGetVersionText(record.proVersion)));
    edtCompName->setText(recordText(record.CompName));
    edtKeyName->setText(recordText(record.KeyName));
    edtCreateTime->setText(recordText(record.CreateTime));
    edtKeySerial->setText(recordText(record.KeySerial));
    edtSealSerial->setText(recordText(record.SealSerial));
    edtUserName->setText(recordText(record.UserName));

    const Result result = resultOf(record, verdict);
    resultPicture_ = QString::fromStdU16String(result.picture);
    imgCheck->setPixmap(bitmapResource(result.picture));
    edtChecked->setText(verdict ? text(result.text) + QStringLiteral(" (") +
                                      QString::fromStdString(verdictWords(*verdict)) +
                                      QStringLiteral(")")
                                : text(result.text));
    edtChecked->setCursorPosition(0);
    edtReasons->setPlainText(
        verdict ? QString::fromStdString(describeIntegrity(verdict->integrity) + "\n" +
                                         describeSignature(verdict->signature))
                : QStringLiteral("not found by the seal check"));

    edtProtectArea->setText(
        record.bProtectDoc && sealObject_
            ? QString::fromStdU16String(sealObject_->ProtectAreaText(document_, record))
            : QStringLiteral("---"));
}

void TfrmSignCheck::btnViewCertClick() {
    if (current_ && sealObject_) sealObject_->ViewCertificate(document_, current_);
}

void TfrmSignCheck::btnProtectTypeClick() {
    if (!current_) return;
    TfrmArea area(document_, current_, viewer_, sealObject_, this);
    area.exec();
}

}  // namespace quillon
