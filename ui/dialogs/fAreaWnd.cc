/*
 * Builds the page-protection dialog and runs it in one of two modes. The constructor lists the
 * document's pages, each with a check box, through FillList. When a seal is given, CheckSeal reads
 * that seal's stored record and, if the record names pages, switches to check mode, replacing each
 * check box with a state picture and text. LoadCaptions runs last because the first column's
 * header depends on checkMode_. In selection mode, the radio group, the space-key filter and
 * btnOkClick decide which rows stay checked, and GetProtectedPages reads the result back.
 */
#include "ui/dialogs/fAreaWnd.h"

#include <QButtonGroup>
#include <QEvent>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QKeyEvent>
#include <QLabel>
#include <QPixmap>
#include <QPushButton>
#include <QRadioButton>
#include <QTreeWidget>
#include <QVBoxLayout>
#include <algorithm>
#include <array>
#include <cstdio>
#include <limits>
#include <vector>

#include "core/base/GString.h"
#include "core/crypto/Base64.h"
#include "core/pdf/TPDFViewer.h"
#include "core/settings/TResManager.h"
#include "document/PDFDoc.h"
#include "document/Page.h"
#include "seals/TSignature.h"
#include "ui/dialogs/DialogResources.h"

namespace quillon {

namespace {

QString text(int number) {
    return QString::fromStdU16String(ResGetText(number));
}

// "Please select at least one protection item!"
constexpr int kTextChooseProtection = 451;
constexpr int kTextPageStatus = 453;
constexpr int kTextPageUnprotected = 454;
constexpr int kTextPageIntact = 455;
constexpr int kTextPageTampered = 456;

// The pieces of a list of texts each followed by "$"; an empty last piece is
// no piece.
std::vector<std::string> splitDollar(const std::string& list) {
    // Pieces are cut at each '$': "a$b$" gives {"a","b"}, "a$$b" gives {"a","","b"}, and an empty
    // list gives none. Text after the last '$' is kept as a piece.
    std::vector<std::string> pieces;
    size_t from = 0;
    while (from < list.size()) {
        const size_t at = list.find('$', from);
        if (at == std::string::npos) {
            pieces.push_back(list.substr(from));
            break;
        }
        pieces.push_back(list.substr(from, at - from));
        from = at + 1;
    }
    return pieces;
}

QPixmap statePicture(int state) {
    static const char16_t* const names[] = {u"CERSUCCES", u"CERUNSUCCES", u"CERUNSELECT"};
    // The index follows PageState (intact, tampered, unprotected); any other value gives a null
    // picture.
    return state >= 0 && state < 3 ? DialogPicture("BITMAP", names[state], true) : QPixmap();
}

// Page IDs are bytes of the document: kept byte for byte in the list.
QString latin1(const std::string& bytes) {
    return QString::fromLatin1(bytes.data(), static_cast<qsizetype>(bytes.size()));
}

// A null ID gives an empty string, which the list treats as a page with no ID.
std::string idText(const GString* id) {
    return id ? std::string(id->getCString(), static_cast<size_t>(id->getLength())) : std::string();
}

}  // namespace

TfrmArea::TfrmArea(PDFDoc* document, Annot* seal, TPDFViewer* viewer, TSignature* sealObject,
                   QWidget* parent)
    : TfrmBasic(parent), document_(document), viewer_(viewer), sealObject_(sealObject) {
    setObjectName("frmArea");
    resize(497, 361);
    setMinimumSize(497, 361);

    imghead = new QLabel(this);
    imghead->setObjectName("imghead");
    imghead->setFixedHeight(22);
    grpProtectType = new QGroupBox(this);
    grpProtectType->setObjectName("grpProtectType");
    protectTypes_ = new QButtonGroup(this);
    auto* types = new QHBoxLayout(grpProtectType);
    for (int i = 0; i < 3; ++i) {
        grpProtectTypeItems[i] = new QRadioButton(grpProtectType);
        grpProtectTypeItems[i]->setObjectName(QString("grpProtectTypeItem%1").arg(i));
        protectTypes_->addButton(grpProtectTypeItems[i], i);
        types->addWidget(grpProtectTypeItems[i]);
    }
    // The first choice, the whole document content, is the default. idClicked passes the button's
    // id, 0 to 2, to grpProtectTypeClick.
    grpProtectTypeItems[0]->setChecked(true);
    connect(protectTypes_, &QButtonGroup::idClicked, this,
            [this](int item) { grpProtectTypeClick(item); });

    grpProtectArea = new QGroupBox(this);
    grpProtectArea->setObjectName("grpProtectArea");
    lvProtectArea = new QTreeWidget(grpProtectArea);
    lvProtectArea->setObjectName("lvProtectArea");
    lvProtectArea->setColumnCount(4);
    lvProtectArea->setRootIsDecorated(false);
    lvProtectArea->setSelectionMode(QAbstractItemView::ExtendedSelection);
    lvProtectArea->setSelectionBehavior(QAbstractItemView::SelectRows);
    lvProtectArea->setEditTriggers(QAbstractItemView::NoEditTriggers);
    lvProtectArea->setColumnWidth(kColState, 20);
    lvProtectArea->setColumnWidth(kColGuid, 300);
    lvProtectArea->setColumnHidden(kColId, true);
    // The list stays disabled until chosen pages is picked or check mode opens it.
    lvProtectArea->setEnabled(false);
    // The filter lets the space key toggle every selected row at once; see lvProtectAreaKeyDown.
    lvProtectArea->installEventFilter(this);
    auto* area = new QVBoxLayout(grpProtectArea);
    area->addWidget(lvProtectArea);

    btnOk = new QPushButton(this);
    btnOk->setObjectName("btnOk");
    // This is not a closing button: btnOkClick checks the choice before accepting.
    connect(btnOk, &QPushButton::clicked, this, [this] { btnOkClick(); });
    btnCancel = closingButton("btnCancel", QDialog::Rejected);

    auto* all = new QVBoxLayout(this);
    all->setContentsMargins(0, 0, 0, 0);
    all->addWidget(imghead);
    auto* body = new QVBoxLayout;
    body->setContentsMargins(9, 9, 9, 9);
    body->addWidget(grpProtectType);
    body->addWidget(grpProtectArea, 1);
    body->addLayout(buttonRow({btnOk, btnCancel}));
    all->addLayout(body, 1);

    imghead->setPixmap(DialogPicture("JPEG", u"FORMHEADBMP", false));

    // Looking gives no page an ID, in either mode: the pages chosen get
    // theirs only with the seal that protects them.
    FillList();
    if (seal) CheckSeal(seal);
    LoadCaptions();
}

TfrmArea::~TfrmArea() = default;

void TfrmArea::LoadCaptions() {
    setWindowTitle(text(444));
    grpProtectType->setTitle(text(445));
    for (int i = 0; i < 3; ++i) grpProtectTypeItems[i]->setText(text(446 + i));
    grpProtectArea->setTitle(text(449));
    lvProtectArea->setHeaderLabels(
        {checkMode_ ? text(kTextPageStatus) : QString("V"), text(450), "GUID", "ID"});
    btnOk->setText(text(43));
    btnCancel->setText(text(45));
}

int TfrmArea::protectType() const {
    // checkedId is -1 when no button is checked, and that is clamped to 0.
    return std::max(0, protectTypes_->checkedId());
}

std::string TfrmArea::GuidText(const std::string& id) {
    // A page ID is the text of a 16-byte digest: 24 characters at most are
    // decoded, so a longer text cannot run past the bytes kept.
    constexpr size_t kIdChars = 24;
    // Four characters decode to three bytes, so 24 characters fit the 18 bytes of b. Fewer than 16
    // decoded bytes leaves the ID as it is.
    std::array<unsigned char, kIdChars / 4 * 3> b{};
    const size_t n = base64DecodeCustom(id.data(), std::min(id.size(), kIdChars), b.data(),
                                        b.size(), digestAlphabet);
    if (n < 16) return id;
    char guid[64];
    // The first three groups read their bytes little-endian and the rest in order: bytes 01 02 03
    // 04 give 04030201 as the first group.
    std::snprintf(
        guid, sizeof guid, "{%08X-%04X-%04x-%02X%02X-%02X%02X%02X%02X%02X%02X}",
        unsigned(b[0]) | unsigned(b[1]) << 8 | unsigned(b[2]) << 16 | unsigned(b[3]) << 24,
        unsigned(b[4]) | unsigned(b[5]) << 8, unsigned(b[6]) | unsigned(b[7]) << 8, b[8], b[9],
        b[10], b[11], b[12], b[13], b[14], b[15]);
    return guid;
}

void TfrmArea::FillList() {
    const int pages = document_ ? document_->getNumPages() : 0;
    // Pages are numbered from 1, and a page the document cannot give is skipped. A row's position
    // therefore need not match its page number, which is why the number is stored in kColPage.
    for (int n = 1; n <= pages; ++n) {
        Page* page = document_->getPage(n);
        if (!page) continue;
        // As stored: a page without an ID shows none until a seal that
        // protects it is made.
        const std::string id = idText(page->peekPageID());
        auto* row = new QTreeWidgetItem(lvProtectArea);
        row->setText(kColPage, QString::number(n));
        row->setText(kColGuid, latin1(GuidText(id)));
        // The raw ID is kept in the hidden column as Latin-1, one character per byte, so CheckSeal
        // can turn it back into the same bytes.
        row->setText(kColId, latin1(id));
        row->setFlags(row->flags() | Qt::ItemIsUserCheckable);
        // Every page starts checked, which is also what the all-pages choice means.
        row->setCheckState(kColState, Qt::Checked);
    }
}

void TfrmArea::CheckSeal(Annot* seal) {
    if (!sealObject_ || !document_) return;
    try {
        // The record as stored: verifying it here would mark the seal in the
        // document.
        if (!sealObject_->ReadSealRecord(document_, seal)) return;
        const SealInfo& record = sealObject_->record();
        // A record naming no pages leaves the dialog in selection mode.
        if (record.IDS.empty()) return;
        // l1 holds the page IDs, l2 the digests stored for them and l3 the digests computed now.
        // The three lists are matched by index.
        std::vector<std::string> l1 = splitDollar(record.IDS);
        std::vector<std::string> l2 = splitDollar(record.strMd5);
        // A seal whose fingerprint is not kept page by page has nothing to
        // show per page.
        if (l2.size() < l1.size()) return;
        // The current digests, with the pages named as stored (a page
        // without an ID is named by no piece of the record).
        std::vector<std::string> l3 = splitDollar(
            sealObject_->PageFingerprints(document_, TSignature::SealOf(seal), record.IDS));

        checkMode_ = true;
        grpProtectType->hide();
        btnOk->hide();
        lvProtectArea->setEnabled(true);
        lvProtectArea->setColumnWidth(kColState, 100);
        // Turns a row into a state row: the check box is removed and the picture, text and state
        // value are set. The text is taken by the same index as the picture.
        auto show = [](QTreeWidgetItem* row, int state) {
            static const int texts[] = {kTextPageIntact, kTextPageTampered, kTextPageUnprotected};
            row->setData(kColState, Qt::CheckStateRole, QVariant());
            row->setFlags(row->flags() & ~Qt::ItemIsUserCheckable);
            row->setIcon(kColState, statePicture(state));
            row->setText(kColState, text(texts[state]));
            row->setData(kColState, Qt::UserRole, state);
        };
        for (int i = 0; i < lvProtectArea->topLevelItemCount(); ++i) {
            QTreeWidgetItem* row = lvProtectArea->topLevelItem(i);
            const std::string id = row->text(kColId).toLatin1().toStdString();
            size_t c = 0;
            while (c < l1.size() && (id.empty() || l1[c] != id)) ++c;
            if (c == l1.size()) {
                show(row, kUnprotected);
                continue;
            }
            // A digest missing from the current list counts as changed.
            show(row, c < l3.size() && l2[c] == l3[c] ? kIntact : kTampered);
            // Every entry with this ID is removed from all three lists, walking from the end so
            // the indices still to visit stay valid. A later row with the same ID then finds no
            // entry and shows as unprotected, and what remains in l1 are IDs no row claimed.
            for (size_t k = l1.size(); k-- > 0;) {
                if (l1[k] != id) continue;
                l1.erase(l1.begin() + static_cast<std::ptrdiff_t>(k));
                l2.erase(l2.begin() + static_cast<std::ptrdiff_t>(k));
                if (k < l3.size()) l3.erase(l3.begin() + static_cast<std::ptrdiff_t>(k));
            }
        }
        // Pages the seal protects that the document no longer has.
        for (const std::string& id : l1) {
            auto* row = new QTreeWidgetItem(lvProtectArea);
            row->setText(kColPage, "-");
            row->setText(kColGuid, latin1(GuidText(id)));
            row->setText(kColId, latin1(id));
            show(row, kTampered);
        }
    } catch (...) {
        // What was shown so far stays.
    }
}

void TfrmArea::grpProtectTypeClick(int item) {
    // Only the third choice, chosen pages, opens the list. Leaving it checks every row again, so
    // the list is fully checked whenever it cannot be edited.
    const bool chosen = item == 2;
    lvProtectArea->setEnabled(chosen);
    if (chosen) return;
    for (int i = 0; i < lvProtectArea->topLevelItemCount(); ++i)
        lvProtectArea->topLevelItem(i)->setCheckState(kColState, Qt::Checked);
}

bool TfrmArea::eventFilter(QObject* watched, QEvent* event) {
    if (watched == lvProtectArea && event->type() == QEvent::KeyPress &&
        lvProtectAreaKeyDown(static_cast<QKeyEvent*>(event)->key()))
        return true;
    return TfrmBasic::eventFilter(watched, event);
}

bool TfrmArea::lvProtectAreaKeyDown(int key) {
    // Space is ignored in check mode, where rows have no check box.
    if (key != Qt::Key_Space || checkMode_) return false;
    QTreeWidgetItem* first = nullptr;
    for (int i = 0; i < lvProtectArea->topLevelItemCount() && !first; ++i)
        if (lvProtectArea->topLevelItem(i)->isSelected()) first = lvProtectArea->topLevelItem(i);
    if (!first) return false;
    // All selected rows take the opposite of the first selected row's state. With rows 2 (checked)
    // and 5 (unchecked) selected, both become unchecked.
    const Qt::CheckState state =
        first->checkState(kColState) == Qt::Checked ? Qt::Unchecked : Qt::Checked;
    for (int i = 0; i < lvProtectArea->topLevelItemCount(); ++i) {
        QTreeWidgetItem* row = lvProtectArea->topLevelItem(i);
        if (row->isSelected()) row->setCheckState(kColState, state);
    }
    return true;
}

void TfrmArea::btnOkClick() {
    bool anyChecked = false;
    for (int i = 0; i < lvProtectArea->topLevelItemCount() && !anyChecked; ++i)
        anyChecked = lvProtectArea->topLevelItem(i)->checkState(kColState) == Qt::Checked;
    // Document content needs no page. The other two choices need at least one checked row;
    // otherwise the viewer shows the message and the dialog stays open.
    if (protectType() != 0 && !anyChecked) {
        if (viewer_) viewer_->ShowMessage(kTextChooseProtection, true, false);
        return;
    }
    accept();
}

std::vector<int> TfrmArea::GetProtectedPages() const {
    // An empty result stands for document content. Otherwise the pages are read from the check
    // states, so after choice 1 every row is included.
    if (protectType() == 0) return {};
    std::vector<int> pages;
    for (int i = 0; i < lvProtectArea->topLevelItemCount(); ++i) {
        QTreeWidgetItem* row = lvProtectArea->topLevelItem(i);
        if (row->checkState(kColState) == Qt::Checked)
            pages.push_back(row->text(kColPage).toInt());
    }
    return pages;
}

}  // namespace quillon
