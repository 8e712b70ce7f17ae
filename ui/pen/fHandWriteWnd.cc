/*
 * Builds the page-mode pen window: colour, width and phrase boxes above a pen pad, with Clear, OK
 * and Cancel below. Each box's change feeds straight into the pad, so the ink always matches what
 * the boxes show, and choosing a phrase writes it onto the pad. The constructor ends with the
 * default widths and red, so the pad has ink before any setter runs.
 */
#include "ui/pen/fHandWriteWnd.h"

#include <QComboBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QPixmap>
#include <QPushButton>
#include <QSignalBlocker>
#include <QVBoxLayout>
#include <algorithm>

#include "ui/pen/PenCaptions.h"
#include "ui/pen/PenPad.h"
#include "ui/pen/PenParameters.h"

namespace quillon {

namespace {

// The colours offered; the colour handed over joins them when it is none
// of these.
const QRgb kOfferedColours[] = {0x000000, 0xFF0000, 0x0000FF, 0x008000, 0x800080};
// The number of entries offered when the given width list is empty.
constexpr int kDefaultWidthEntries = 5;
constexpr int kSwatch = 12;

// A small square of solid colour, used as a combo entry's icon.
QIcon swatch(const QColor& colour) {
    QPixmap p(kSwatch, kSwatch);
    p.fill(colour);
    return QIcon(p);
}

}  // namespace

TfrmHandWrite::TfrmHandWrite(QWidget* parent) : TfrmBasic(parent) {
    setObjectName("frmHandWrite");
    setWindowFlags(Qt::Dialog | Qt::WindowSystemMenuHint | Qt::WindowCloseButtonHint);

    pad = new PenPad(this);
    lblColor = new QLabel(this);
    lblColor->setObjectName("lblColor");
    cbbColor = new QComboBox(this);
    cbbColor->setObjectName("cbbColor");
    for (QRgb rgb : kOfferedColours) {
        const QColor c(rgb);
        // Each entry keeps its QColor as item data, which is what setColour's lookup and colour()
        // rely on.
        cbbColor->addItem(swatch(c), c.name(), c);
    }
    lblWidth = new QLabel(this);
    lblWidth->setObjectName("lblWidth");
    cbbWidth = new QComboBox(this);
    cbbWidth->setObjectName("cbbWidth");
    lblUsually = new QLabel(this);
    lblUsually->setObjectName("lblUsually");
    cbbUsually = new QComboBox(this);
    cbbUsually->setObjectName("cbbUsually");
    btnClear = new QPushButton(this);
    btnClear->setObjectName("btnClear");
    btnClear->setAutoDefault(false);
    btnOk = closingButton("btnOk", QDialog::Accepted);
    btnOk->setAutoDefault(false);
    btnCancel = closingButton("btnCancel", QDialog::Rejected);
    btnCancel->setAutoDefault(false);

    connect(cbbColor, &QComboBox::currentIndexChanged, this,
            [this] { pad->setInkColour(colour()); });
    connect(cbbWidth, &QComboBox::currentIndexChanged, this,
            [this](int index) { pad->setInkWidth(penWidthOfEntry(index)); });
    connect(cbbUsually, &QComboBox::currentIndexChanged, this, &TfrmHandWrite::phraseChosen);
    connect(btnClear, &QPushButton::clicked, pad, &PenPad::clear);

    auto* tools = new QHBoxLayout;
    tools->addWidget(lblColor);
    tools->addWidget(cbbColor);
    tools->addWidget(lblWidth);
    tools->addWidget(cbbWidth);
    tools->addWidget(lblUsually);
    tools->addWidget(cbbUsually, 1);
    auto* all = new QVBoxLayout(this);
    all->addLayout(tools);
    all->addWidget(pad, 0, Qt::AlignCenter);
    all->addLayout(buttonRow({btnClear, btnOk, btnCancel}));
    // The window takes a fixed size from its contents, so it follows the pad size that setPadSize
    // sets.
    all->setSizeConstraint(QLayout::SetFixedSize);

    setWidths({}, 0);
    setColour(Qt::red);
}

void TfrmHandWrite::LoadCaptions(int language) {
    setWindowTitle(penTableText(114));
    lblColor->setText(penText(PenText::Colour, language));
    lblWidth->setText(penText(PenText::Width, language));
    lblUsually->setText(penText(PenText::Phrases, language));
    btnClear->setText(penText(PenText::Clear, language));
    btnOk->setText(penTableText(43));
    btnCancel->setText(penTableText(45));
}

void TfrmHandWrite::setColour(const QColor& colour) {
    // A colour not already offered is appended. For example, grey 0x808080 becomes a sixth entry
    // and is selected.
    int index = cbbColor->findData(colour);
    if (index < 0) {
        cbbColor->addItem(swatch(colour), colour.name(), colour);
        index = cbbColor->count() - 1;
    }
    cbbColor->setCurrentIndex(index);
    // The ink is set explicitly because the index-change signal does not fire when the index is
    // already current.
    pad->setInkColour(this->colour());
}

QColor TfrmHandWrite::colour() const {
    return cbbColor->currentData().value<QColor>();
}

void TfrmHandWrite::setWidths(const QStringList& names, int chosen) {
    QStringList entries = names;
    // Empty names are dropped first. A list made only of empty lines therefore gets the default
    // entries "1" to "5".
    entries.removeAll(QString());
    if (entries.isEmpty()) {
        for (int i = 1; i <= kDefaultWidthEntries; ++i) entries.push_back(QString::number(i));
    }
    {
        // The signal is blocked so that clearing and refilling the box does not push interim
        // widths to the pad.
        const QSignalBlocker quiet(cbbWidth);
        cbbWidth->clear();
        cbbWidth->addItems(entries);
    }
    // The chosen entry is held to the list. For example, 4 with three entries selects 2, and -1
    // selects 0.
    cbbWidth->setCurrentIndex(std::clamp(chosen, 0, static_cast<int>(entries.size()) - 1));
    // The width is set explicitly because the index may not have changed and then no signal fires.
    pad->setInkWidth(penWidthOfEntry(cbbWidth->currentIndex()));
}

int TfrmHandWrite::chosenWidth() const {
    return cbbWidth->currentIndex();
}

void TfrmHandWrite::setPhrases(const QStringList& phrases, const QFont& font) {
    phraseFont_ = font;
    const QSignalBlocker quiet(cbbUsually);
    cbbUsually->clear();
    // The first entry writes nothing: the box shows it between phrases.
    cbbUsually->addItem(QString());
    for (const QString& phrase : phrases) {
        if (!phrase.isEmpty()) cbbUsually->addItem(phrase);
    }
    // The box is disabled when only the empty first entry is in it.
    cbbUsually->setEnabled(cbbUsually->count() > 1);
}

void TfrmHandWrite::setPadSize(QSize size) {
    pad->setFixedSize(size);
}

void TfrmHandWrite::phraseChosen(int index) {
    // Index 0 is the empty entry and -1 means no selection, so neither writes anything.
    if (index <= 0) return;
    pad->writeText(cbbUsually->itemText(index), phraseFont_);
    // Back to the empty entry, so the same phrase can be chosen again.
    const QSignalBlocker quiet(cbbUsually);
    // The reset is silenced so it does not call back into this method.
    cbbUsually->setCurrentIndex(0);
}

}  // namespace quillon
