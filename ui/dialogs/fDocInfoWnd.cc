/*
 * Builds the document properties dialog: two tabs of labelled read-only or editable line edits,
 * the first holding the file's name and folder, the information dictionary entries, PDF version,
 * first page size and page count, the second the security method and permissions. The constructor
 * creates the widgets, then fill reads the document once and LoadCaptions sets every visible text,
 * finding each label by its edit's object name plus "Label". fill ends by clearing every edit's
 * modified flag, and btnOkClick writes back only the edits from kEdited that were typed in since,
 * through the same info_ pointer fill read from. With a null document every field stays empty and
 * OK only closes.
 */
#include "ui/dialogs/fDocInfoWnd.h"

#include <QFormLayout>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QTabWidget>
#include <QVBoxLayout>
#include <cstdio>
#include <string>

#include "core/base/GString.h"
#include "core/base/GWideString.h"
#include "core/pdf/Object.h"
#include "core/pdf/XRef.h"
#include "core/settings/TResManager.h"
#include "document/PDFDoc.h"

namespace quillon {

namespace {

// Looks up a language text by its number and converts it from UTF-16.
QString text(int number) {
    return QString::fromStdU16String(ResGetText(number));
}

// An edit and its label, on the left of it, in form layout.
QLineEdit* labelledEdit(QWidget* group, QFormLayout* form, const char* name, bool readOnly) {
    auto* edit = new QLineEdit(group);
    edit->setObjectName(name);
    edit->setReadOnly(readOnly);
    auto* label = new QLabel(group);
    // This naming is the link LoadCaptions relies on to find the label of each edit. The buddy
    // lets the label's mnemonic move focus to the edit.
    label->setObjectName(QString(name) + "Label");
    label->setBuddy(edit);
    form->addRow(label, edit);
    return edit;
}

// Empty when there is no information dictionary or getString answers false for the key. The text
// is built from the stored length, not from a terminator.
QString infoString(PDFDocInfo* info, const char* key) {
    GWideString value;
    if (!info || !info->getString(key, &value)) return QString();
    return QString::fromUtf16(value.getCString(), value.getLength());
}

// A date entry as the engine hands it back, read as Latin-1 bytes. It is empty on the same
// conditions as infoString.
QString infoDate(PDFDocInfo* info, const char* key) {
    GString value;
    if (!info || !info->getDate(key, &value)) return QString();
    return QString::fromLatin1(value.getCString(), value.getLength());
}

// The pattern must take exactly two doubles. Output longer than the 64-byte buffer is cut short by
// snprintf, and the bytes are read as UTF-8 so a non-ASCII sign in the pattern survives.
QString format2(const char* pattern, double a, double b) {
    char out[64];
    std::snprintf(out, sizeof out, pattern, a, b);
    return QString::fromUtf8(out);
}

// The edits whose text a person may change, with the entry each writes, in
// the order OK writes them.
struct EditedEntry {
    // A pointer to member, so the one static table can reach the edits of whichever dialog
    // btnOkClick runs on.
    QLineEdit* TfrmDocInfo::*edit;
    const char* key;
};
const EditedEntry kEdited[] = {
    {&TfrmDocInfo::edtTitle, "Title"},       {&TfrmDocInfo::edtAuthor, "Author"},
    {&TfrmDocInfo::edtProducer, "Producer"}, {&TfrmDocInfo::edtKeywords, "Keywords"},
    {&TfrmDocInfo::edtSubject, "Subject"},
};

}  // namespace

// info_ is taken once here and is null when doc is null, so fill and btnOkClick both skip the
// dictionary then.
TfrmDocInfo::TfrmDocInfo(QWidget* owner, PDFDoc* doc)
    : TfrmBasic(owner), info_(doc ? doc->getDocInfo() : nullptr) {
    setObjectName("frmDocInfo");
    resize(570, 519);
    setMinimumSize(576, 550);

    pgc1 = new QTabWidget(this);
    pgc1->setObjectName("pgc1");
    ts1 = new QWidget(pgc1);
    ts1->setObjectName("ts1");
    ts2 = new QWidget(pgc1);
    ts2->setObjectName("ts2");
    pgc1->addTab(ts1, QString());
    pgc1->addTab(ts2, QString());

    grp1 = new QGroupBox(ts1);
    grp1->setObjectName("grp1");
    auto* f1 = new QFormLayout(grp1);
    edtFileName = labelledEdit(grp1, f1, "edtFileName", true);
    edtTitle = labelledEdit(grp1, f1, "edtTitle", false);
    edtAuthor = labelledEdit(grp1, f1, "edtAuthor", false);
    edtSubject = labelledEdit(grp1, f1, "edtSubject", false);
    edtKeywords = labelledEdit(grp1, f1, "edtKeywords", false);
    edtKeywords->setFixedHeight(50);
    edtCreationDate = labelledEdit(grp1, f1, "edtCreationDate", true);
    edtModDate = labelledEdit(grp1, f1, "edtModDate", true);
    edtCreator = labelledEdit(grp1, f1, "edtCreator", true);
    grp2 = new QGroupBox(ts1);
    grp2->setObjectName("grp2");
    auto* f2 = new QFormLayout(grp2);
    edtProducer = labelledEdit(grp2, f2, "edtProducer", true);
    edtVersion = labelledEdit(grp2, f2, "edtVersion", true);
    edtPath = labelledEdit(grp2, f2, "edtPath", true);
    edtPageSize = labelledEdit(grp2, f2, "edtPageSize", true);
    edtPageCount = labelledEdit(grp2, f2, "edtPageCount", true);
    auto* c1 = new QVBoxLayout(ts1);
    c1->addWidget(grp1);
    c1->addWidget(grp2);

    grp4 = new QGroupBox(ts2);
    grp4->setObjectName("grp4");
    auto* f4 = new QFormLayout(grp4);
    lbl1 = new QLabel(grp4);
    lbl1->setObjectName("lbl1");
    lbl1->setWordWrap(true);
    f4->addRow(lbl1);
    edtSecname = labelledEdit(grp4, f4, "edtSecname", true);
    grp3 = new QGroupBox(ts2);
    grp3->setObjectName("grp3");
    auto* f3 = new QFormLayout(grp3);
    edtPremPrint = labelledEdit(grp3, f3, "edtPremPrint", true);
    edtPremChange = labelledEdit(grp3, f3, "edtPremChange", true);
    edtPremCompages = labelledEdit(grp3, f3, "edtPremCompages", true);
    edtPremCopy = labelledEdit(grp3, f3, "edtPremCopy", true);
    edtPremDistill = labelledEdit(grp3, f3, "edtPremDistill", true);
    edtPremNote = labelledEdit(grp3, f3, "edtPremNote", true);
    edtPremForm = labelledEdit(grp3, f3, "edtPremForm", true);
    edtPremSign = labelledEdit(grp3, f3, "edtPremSign", true);
    edtPremTem = labelledEdit(grp3, f3, "edtPremTem", true);
    auto* c2 = new QVBoxLayout(ts2);
    c2->addWidget(grp4);
    c2->addWidget(grp3);
    // The stretch keeps both groups at the top of the second tab as the window grows.
    c2->addStretch(1);

    btnOk = closingButton("btnOk", QDialog::Accepted);
    btnCancel = closingButton("btnCancel", QDialog::Rejected);
    // OK writes before the dialog closes.
    disconnect(btnOk, &QPushButton::clicked, nullptr, nullptr);
    // The clicked signal has just lost every connection, so this lambda is its only handler:
    // nothing closes the dialog before btnOkClick has written.
    connect(btnOk, &QPushButton::clicked, this, [this] { btnOkClick(); });
    auto* all = new QVBoxLayout(this);
    all->addWidget(pgc1, 1);
    all->addLayout(buttonRow({btnOk, btnCancel}));

    // fill needs every edit created above, and it must run before any user input, because it
    // clears the modified flags that btnOkClick reads.
    fill(doc);
    LoadCaptions();
}

void TfrmDocInfo::fill(PDFDoc* doc) {
    if (!doc) return;
    // The path is split at its last '/'. For "/home/a/b.pdf" the name is "b.pdf" and the folder
    // "/home/a/". With no slash, lastIndexOf gives -1, so the name is the whole text and the
    // folder is empty.
    if (const char16_t* name = doc->getFileName(); name && *name) {
        const QString path = QString::fromStdU16String(name);
        const qsizetype slash = path.lastIndexOf('/');
        edtFileName->setText(path.mid(slash + 1));
        edtPath->setText(path.left(slash + 1));
    }
    edtTitle->setText(infoString(info_, "Title"));
    edtAuthor->setText(infoString(info_, "Author"));
    edtProducer->setText(infoString(info_, "Producer"));
    edtKeywords->setText(infoString(info_, "Keywords"));
    edtSubject->setText(infoString(info_, "Subject"));
    edtCreator->setText(infoString(info_, "Creator"));
    edtModDate->setText(infoDate(info_, "ModDate"));
    edtCreationDate->setText(infoDate(info_, "CreationDate"));
    char version[32];
    // The version with one decimal, e.g. 1.7 shows as "1.7".
    std::snprintf(version, sizeof version, "%.1f", doc->getPDFVersion());
    edtVersion->setText(QString::fromLatin1(version));
    // The first page's crop box is given in inches at 72 points each: 612 by 792 points shows as
    // "8.50×11.00". A document with no pages leaves the field empty.
    if (doc->getNumPages() >= 1)
        edtPageSize->setText(format2("%.2f×%.2f", doc->getPageCropWidth(1) / 72.0,
                                     doc->getPageCropHeight(1) / 72.0));
    edtPageCount->setText(QString::number(doc->getNumPages()));

    const XRef* xref = doc->getXRef();
    auto allowed = [](bool yes) { return text(yes ? kTextAllow : kTextNotAllowed); };
    // Each permission edit is paired with the XRef test whose answer it shows, and every test is
    // called with false.
    const struct {
        QLineEdit* edit;
        bool (XRef::*test)(bool) const;
    } permissions[] = {
        {edtPremPrint, &XRef::okToPrint},           {edtPremCopy, &XRef::okToCopy},
        {edtPremChange, &XRef::okToChange},         {edtPremCompages, &XRef::okToAssemble},
        {edtPremDistill, &XRef::okToAccessibility}, {edtPremNote, &XRef::okToAddNotes},
        {edtPremForm, &XRef::okToFillForm},         {edtPremSign, &XRef::okToFillForm},
        {edtPremTem, &XRef::okToFillForm},
    };
    // Without an xref every permission shows as not allowed.
    for (const auto& p : permissions) p.edit->setText(allowed(xref && (xref->*p.test)(false)));

    // With no encryption dictionary the edit shows no security. A Filter named Standard shows the
    // password security text, and any other name shows that name as is. A Filter that is not a
    // name leaves the edit empty.
    Object* encrypt = xref ? xref->getEncryptDict() : nullptr;
    if (encrypt && encrypt->isDict()) {
        Object* filter = encrypt->dictGet("Filter");
        if (filter->isNameNamed("Standard"))
            edtSecname->setText(text(kTextPasswordSecurity));
        else if (filter->isName())
            edtSecname->setText(QString::fromUtf8(filter->getName()));
    } else {
        edtSecname->setText(text(kTextNoSecurity));
    }
    // Only what the person types from here on is written.
    for (QLineEdit* e : findChildren<QLineEdit*>()) e->setModified(false);
}

void TfrmDocInfo::LoadCaptions() {
    setWindowTitle(text(211));
    btnOk->setText(text(43));
    btnCancel->setText(text(45));
    const struct {
        const char* edit;
        int number;
    } labels[] = {
        {"edtFileName", 212},    {"edtTitle", 213},        {"edtAuthor", 214},
        {"edtSubject", 215},     {"edtKeywords", 216},     {"edtCreationDate", 217},
        {"edtModDate", 218},     {"edtCreator", 219},      {"edtProducer", 220},
        {"edtVersion", 221},     {"edtPath", 222},         {"edtPageSize", 223},
        {"edtPageCount", 224},   {"edtSecname", 225},      {"edtPremPrint", 226},
        {"edtPremChange", 227},  {"edtPremCompages", 228}, {"edtPremCopy", 229},
        {"edtPremDistill", 230}, {"edtPremNote", 231},     {"edtPremForm", 232},
        {"edtPremSign", 233},    {"edtPremTem", 234},
    };
    // A label that cannot be found by name is skipped, so an edit missing from this table keeps an
    // empty caption.
    for (const auto& l : labels)
        if (auto* label = findChild<QLabel*>(QString(l.edit) + "Label"))
            label->setText(text(l.number));
    lbl1->setText(text(237));
    pgc1->setTabText(0, text(235));
    pgc1->setTabText(1, text(236));
    grp1->setTitle(text(242));
    grp2->setTitle(text(243));
    grp3->setTitle(text(244));
    grp4->setTitle(text(245));
}

// findChild searches all descendants and tries a line edit before a label, so an edit wins when
// both share a name.
QString TfrmDocInfo::fieldText(const char* name) const {
    if (auto* edit = findChild<QLineEdit*>(name)) return edit->text();
    if (auto* label = findChild<QLabel*>(name)) return label->text();
    return QString();
}

// Edits are written in the order of kEdited, each only when its modified flag is set. Typing the
// old text back still counts as modified. With no dictionary nothing is written, but the dialog is
// still accepted.
void TfrmDocInfo::btnOkClick() {
    if (info_) {
        for (const EditedEntry& e : kEdited) {
            QLineEdit* edit = this->*e.edit;
            if (!edit->isModified()) continue;
            // The UTF-16 buffer is a temporary, so the pointer is valid only for the duration of
            // this call.
            info_->setString(e.key, edit->text().toStdU16String().c_str());
        }
    }
    accept();
}

}  // namespace quillon
