/*
 * Builds the options dialog (a hidden file association box, a language list and a print-screen
 * box) and ShowSetupDialog, which runs it. LoadCaptions sets the texts and refills the language
 * list from ResGetLanguages. Picking a language selects it at once and reloads the captions, while
 * loading_ keeps the refill itself from counting as a pick. The constructor records the language
 * in use, and reject selects it again.
 */
#include "ui/dialogs/fSetupWnd.h"

#include <QCheckBox>
#include <QComboBox>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QVBoxLayout>
#include <memory>
#include <vector>

#include "core/settings/TResManager.h"

namespace quillon {

namespace {

QString text(int number) {
    return QString::fromStdU16String(ResGetText(number));
}

// ResGetLanguages fills names and answers the index of the current language. An index outside the
// list, such as -1, gives an empty string.
std::u16string currentLanguage() {
    std::vector<std::u16string> names;
    const int k = ResGetLanguages(names);
    return k >= 0 && k < static_cast<int>(names.size()) ? names[static_cast<size_t>(k)]
                                                        : std::u16string();
}

}  // namespace

// The language is read before any widget exists, so it is the one in use when the dialog opened.
TfrmSetup::TfrmSetup(QWidget* parent) : TfrmBasic(parent), languageAtOpening_(currentLanguage()) {
    setObjectName("frmSetup");
    resize(409, 218);
    setMinimumSize(409, 218);

    grp1 = new QGroupBox(this);
    grp1->setObjectName("grp1");
    chkRelating = new QCheckBox(grp1);
    chkRelating->setObjectName("chkRelating");
    chkRelating->setChecked(true);
    // File association is not offered.
    chkRelating->hide();
    lblLang = new QLabel(grp1);
    lblLang->setObjectName("lblLang");
    cbbLangName = new QComboBox(grp1);
    cbbLangName->setObjectName("cbbLangName");
    connect(cbbLangName, &QComboBox::currentIndexChanged, this,
            [this](int index) { cbbLangNameChange(index); });
    chkSysRq = new QCheckBox(grp1);
    chkSysRq->setObjectName("chkSysRq");
    chkSysRq->setChecked(true);
    btnOk = closingButton("btnOk", QDialog::Accepted);
    btnCancel = closingButton("btnCancel", QDialog::Rejected);

    auto* language = new QHBoxLayout;
    language->addWidget(lblLang);
    language->addWidget(cbbLangName, 1);
    auto* group = new QVBoxLayout(grp1);
    group->addWidget(chkRelating);
    group->addLayout(language);
    group->addWidget(chkSysRq, 0, Qt::AlignHCenter);
    auto* all = new QVBoxLayout(this);
    all->addWidget(grp1);
    all->addLayout(buttonRow({btnOk, btnCancel}));
    LoadCaptions();
}

void TfrmSetup::LoadCaptions() {
    setWindowTitle(text(207));
    btnOk->setText(text(43));
    btnCancel->setText(text(45));
    chkRelating->setText(text(208));
    lblLang->setText(text(209));
    chkSysRq->setText(text(210));
    // Refilling the list is not a choice of the person's.
    loading_ = true;
    cbbLangName->clear();
    std::vector<std::u16string> names;
    const int current = ResGetLanguages(names);
    for (const std::u16string& name : names) cbbLangName->addItem(QString::fromStdU16String(name));
    // An index of -1 leaves no entry selected. Neither this call nor clear above is taken as a
    // pick, because loading_ is set.
    cbbLangName->setCurrentIndex(current);
    loading_ = false;
    // The list is disabled when the setting says so; an absent setting counts as enabled.
    cbbLangName->setEnabled(ResGetSettingAttrBool(u"CurLang", u"Enabled", true));
}

void TfrmSetup::cbbLangNameChange(int index) {
    // Selecting a language calls LoadCaptions, which refills this same list; loading_ stops that
    // refill from coming back here.
    if (loading_ || index < 0) return;
    ResSelectLanguage(cbbLangName->itemText(index).toStdU16String());
    LoadCaptions();
}

void TfrmSetup::reject() {
    // Cancel, Escape and the close box all come through reject. If the dialog opened in language A
    // and B was picked, A is selected again. Nothing is restored when the opening language was
    // unknown.
    if (!languageAtOpening_.empty() && currentLanguage() != languageAtOpening_)
        ResSelectLanguage(languageAtOpening_);
    TfrmBasic::reject();
}

bool ShowSetupDialog(QWidget* owner, bool* printScreenBlocked) {
    auto dialog = std::make_unique<TfrmSetup>(owner);
    // The box shows the blocking as it is, not as the layout has it.
    if (printScreenBlocked) dialog->chkSysRq->setChecked(*printScreenBlocked);
    // Not accepted: *printScreenBlocked is left untouched, and reject has already put the language
    // back.
    if (dialog->exec() != QDialog::Accepted) return false;
    if (printScreenBlocked) *printScreenBlocked = dialog->chkSysRq->isChecked();
    return true;
}

}  // namespace quillon
