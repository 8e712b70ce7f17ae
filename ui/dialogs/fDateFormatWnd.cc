/*
 * Builds a dialog for choosing how a date stamp looks: a list of format samples, a font family, a
 * size, a colour and two alignments. showChoice loads a DateFormatChoice into the controls and
 * takeChoice reads it back. Between them they convert the choice's packed alignment and colour
 * values to and from the boxes' indexes. Colours are stored as 0x00BBGGRR item data on the colour
 * box, which ends with a Custom entry that opens the colour picker; a colour not yet listed gets
 * its own entry. OK first repairs empty or unreadable entries and then accepts, so takeChoice
 * after acceptance reads a complete choice.
 */
#include "ui/dialogs/fDateFormatWnd.h"

#include <QColor>
#include <QColorDialog>
#include <QComboBox>
#include <QFontDatabase>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPixmap>
#include <QPushButton>
#include <QVBoxLayout>
#include <algorithm>
#include <utility>

#include "core/settings/TResManager.h"
#include "ui/dialogs/fBasicWnd.h"

namespace quillon {

namespace {

QString text(int number) {
    return QString::fromStdU16String(ResGetText(number));
}

// The sizes offered; any other can be typed.
constexpr const char* kSizes[] = {"8",  "9",  "10", "11", "12", "14", "16", "20",
                                  "22", "24", "26", "28", "36", "48", "72"};

// The sixteen standard colours, 0x00BBGGRR.
constexpr struct {
    std::uint32_t color;
    const char* name;
} kColors[] = {
    {0x000000, "Black"},  {0x000080, "Maroon"},  {0x008000, "Green"}, {0x008080, "Olive"},
    {0x800000, "Navy"},   {0x800080, "Purple"},  {0x808000, "Teal"},  {0x808080, "Gray"},
    {0xC0C0C0, "Silver"}, {0x0000FF, "Red"},     {0x00FF00, "Lime"},  {0x00FFFF, "Yellow"},
    {0xFF0000, "Blue"},   {0xFF00FF, "Fuchsia"}, {0xFFFF00, "Aqua"},  {0xFFFFFF, "White"},
};

// Unpacks 0x00BBGGRR: 0x123456 gives red 0x56, green 0x34 and blue 0x12. toBgr below packs them
// back the same way.
QColor fromBgr(std::uint32_t bgr) {
    return QColor(static_cast<int>(bgr & 0xFF), static_cast<int>((bgr >> 8) & 0xFF),
                  static_cast<int>((bgr >> 16) & 0xFF));
}

std::uint32_t toBgr(const QColor& c) {
    return static_cast<std::uint32_t>(c.red()) | static_cast<std::uint32_t>(c.green()) << 8 |
           static_cast<std::uint32_t>(c.blue()) << 16;
}

QPixmap swatch(const QColor& color) {
    QPixmap p(16, 12);
    p.fill(color);
    return p;
}

// What the size box lets through as typed: digits, control codes (editing
// keys, Enter) and whatever lies beyond ASCII; other printable ASCII is
// dropped, since a size is a number.
bool sizeKeyPasses(char16_t c) {
    return c < 20 || (c >= u'0' && c <= u'9') || c > 127;
}

}  // namespace

TfrmDateFmt::TfrmDateFmt(QWidget* parent) : QDialog(parent) {
    setObjectName("frmDateFmt");
    // The object name serves as the title until LoadCaptions replaces it at the end of the
    // constructor.
    setWindowTitle("frmDateFmt");
    resize(414, 338);
    setMinimumSize(414, 338);

    lblFmt = new QLabel(this);
    lblFmt->setObjectName("lblFmt");
    lstFmts = new QListWidget(this);
    lstFmts->setObjectName("lstFmts");
    lstFmts->setSelectionMode(QAbstractItemView::SingleSelection);
    lblFontName = new QLabel(this);
    lblFontName->setObjectName("lblFontName");
    cbbFontName = new QComboBox(this);
    cbbFontName->setObjectName("cbbFontName");
    lblFontSize = new QLabel(this);
    lblFontSize->setObjectName("lblFontSize");
    cbbFontSize = new QComboBox(this);
    cbbFontSize->setObjectName("cbbFontSize");
    cbbFontSize->setEditable(true);
    // A typed size is read at OK; it never becomes an entry.
    cbbFontSize->setInsertPolicy(QComboBox::NoInsert);
    // The automatic size is entry 0, the one that showChoice and btnOkClick fall back to.
    cbbFontSize->addItem(kAutoSize);
    for (const char* size : kSizes) cbbFontSize->addItem(size);
    cbbFontSize->setCurrentIndex(0);
    // Key presses in the size's text go through eventFilter, which drops printable ASCII other
    // than digits.
    cbbFontSize->lineEdit()->installEventFilter(this);
    lblFontColor = new QLabel(this);
    lblFontColor->setObjectName("lblFontColor");
    cbbFontColor = new QComboBox(this);
    cbbFontColor->setObjectName("cbbFontColor");
    for (const auto& c : kColors) addColor(c.color, c.name);
    // Custom's index is 16, after the standard colours. addColor inserts later colours before it
    // and raises this index by one each time.
    customEntry_ = cbbFontColor->count();
    cbbFontColor->addItem("Custom...");
    cbbFontColor->setCurrentIndex(0);
    connect(cbbFontColor, &QComboBox::currentIndexChanged, this,
            [this](int index) { cbbFontColorChange(index); });
    lblFontHPos = new QLabel(this);
    lblFontHPos->setObjectName("lblFontHPos");
    cbbFontHAlign = new QComboBox(this);
    cbbFontHAlign->setObjectName("cbbFontHAlign");
    lblFontVPos = new QLabel(this);
    lblFontVPos->setObjectName("lblFontVPos");
    cbbFontVAlign = new QComboBox(this);
    cbbFontVAlign->setObjectName("cbbFontVAlign");
    btnOk = new QPushButton(this);
    btnOk->setObjectName("btnOk");
    btnOk->setDefault(true);
    connect(btnOk, &QPushButton::clicked, this, [this] { accept(); });
    btnCancel = new QPushButton(this);
    btnCancel->setObjectName("btnCancel");
    connect(btnCancel, &QPushButton::clicked, this, [this] { reject(); });

    // Every family the font database knows, each once, in code-unit order.
    for (const QString& family : QFontDatabase::families()) EnumFontProc(family);

    auto* fields = new QGridLayout;
    int row = 0;
    // Each label goes beside its box, one pair per row. The row after the last one stretches,
    // keeping the pairs at the top.
    for (auto [label, field] : {std::pair<QLabel*, QWidget*>{lblFontName, cbbFontName},
                                {lblFontSize, cbbFontSize},
                                {lblFontColor, cbbFontColor},
                                {lblFontHPos, cbbFontHAlign},
                                {lblFontVPos, cbbFontVAlign}}) {
        fields->addWidget(label, row, 0);
        fields->addWidget(field, row, 1);
        ++row;
    }
    fields->setRowStretch(row, 1);
    auto* formats = new QVBoxLayout;
    formats->addWidget(lblFmt);
    formats->addWidget(lstFmts, 1);
    auto* body = new QHBoxLayout;
    body->addLayout(formats, 1);
    body->addLayout(fields, 1);
    auto* buttons = new QHBoxLayout;
    buttons->addStretch();
    buttons->addWidget(btnOk);
    buttons->addWidget(btnCancel);
    auto* all = new QVBoxLayout(this);
    all->addLayout(body, 1);
    all->addLayout(buttons);
    // Called here rather than from a showEvent, because this dialog derives from QDialog directly
    // and its buttons already exist.
    keepDefaultButton(this);

    LoadCaptions();
}

void TfrmDateFmt::LoadCaptions() {
    setWindowTitle(text(350));
    btnOk->setText(text(43));
    btnCancel->setText(text(45));
    lblFmt->setText(text(351));
    lblFontName->setText(text(352));
    lblFontSize->setText(text(353));
    lblFontColor->setText(text(354));
    lblFontVPos->setText(text(355));
    lblFontHPos->setText(text(362));
    // The alignment indexes are saved across the refill; before anything is chosen they are -1 and
    // become 0.
    const int v = cbbFontVAlign->currentIndex(), h = cbbFontHAlign->currentIndex();
    cbbFontVAlign->clear();
    for (int number : {356, 357, 358}) cbbFontVAlign->addItem(text(number));
    cbbFontHAlign->clear();
    for (int number : {359, 360, 361}) cbbFontHAlign->addItem(text(number));
    cbbFontVAlign->setCurrentIndex(std::max(v, 0));
    cbbFontHAlign->setCurrentIndex(std::max(h, 0));
}

void TfrmDateFmt::EnumFontProc(const QString& fullName) {
    // QString's ordering is by UTF-16 code unit.
    int at = 0;
    const int n = cbbFontName->count();
    // Walks past every entry not greater than the new name; meeting an equal one means a
    // duplicate, and nothing is added. With Arial and Courier listed, Bookman stops at index 1 and
    // goes between them.
    while (at < n && !(fullName < cbbFontName->itemText(at))) {
        if (cbbFontName->itemText(at) == fullName) return;
        ++at;
    }
    cbbFontName->insertItem(at, fullName);
}

void TfrmDateFmt::showChoice(const DateFormatChoice& choice) {
    lstFmts->clear();
    for (const std::u16string& sample : choice.samples)
        lstFmts->addItem(QString::fromStdU16String(sample));
    // An out-of-range format leaves no row selected; btnOkClick picks one at OK.
    if (choice.format >= 0 && choice.format < lstFmts->count())
        lstFmts->setCurrentRow(choice.format);
    const int font = cbbFontName->findText(QString::fromStdU16String(choice.fontName),
                                           Qt::MatchExactly | Qt::MatchCaseSensitive);
    // A family that is not offered falls back to the first entry.
    cbbFontName->setCurrentIndex(font >= 0 ? font : 0);
    // A size of 0 means automatic. Any other number is put into the edit text with no entry
    // current, and takeChoice parses that text.
    if (choice.fontSize != 0) {
        cbbFontSize->setCurrentIndex(-1);
        cbbFontSize->setEditText(QString::number(choice.fontSize));
    } else {
        cbbFontSize->setCurrentIndex(0);
        cbbFontSize->setEditText(QLatin1String(kAutoSize));
    }
    selectColor(choice.color);
    // Vertical 0 top, 1 centre, 2 bottom; horizontal 1 left, 2 right, any
    // other centred, as the stamp is drawn.
    const int vertical = choice.align % 10, horizontal = choice.align / 10;
    cbbFontVAlign->setCurrentIndex(vertical >= 0 && vertical <= 2 ? vertical : 1);
    // Horizontal code 1 maps to index 0 and code 2 to index 2; every other code, 0 included, maps
    // to index 1.
    cbbFontHAlign->setCurrentIndex(horizontal == 1 ? 0 : horizontal == 2 ? 2 : 1);
}

void TfrmDateFmt::takeChoice(DateFormatChoice& choice) const {
    // The selected entry: the list's current row may be one that focus put
    // there without choosing it.
    const QList<QListWidgetItem*> selected = lstFmts->selectedItems();
    // -1 when nothing is selected.
    choice.format = selected.isEmpty() ? -1 : lstFmts->row(selected.front());
    choice.fontName = cbbFontName->currentText().toStdU16String();
    if (autoSize()) {
        choice.fontSize = 0;
    } else {
        bool number = false;
        const int size = cbbFontSize->currentText().toInt(&number);
        // Text that is not a number leaves fontSize as it was. btnOkClick resets such text to
        // automatic before accepting.
        if (number) choice.fontSize = size;
    }
    choice.color = selectedColor();
    const int h = cbbFontHAlign->currentIndex();
    // The inverse of showChoice: the vertical index plus 10 for horizontal index 0, or 20 for
    // index 2. Vertical index 1 with horizontal index 2 gives 21.
    choice.align = std::max(cbbFontVAlign->currentIndex(), 0) + (h == 0 ? 10 : h == 2 ? 20 : 0);
}

int TfrmDateFmt::addColor(std::uint32_t color, const QString& name) {
    // While customEntry_ is negative, colours are appended. Once it is set, they go just before
    // Custom, which moves up by one.
    const int at = customEntry_ < 0 ? cbbFontColor->count() : customEntry_;
    cbbFontColor->insertItem(at, swatch(fromBgr(color)), name, QVariant::fromValue(color));
    if (customEntry_ >= 0) ++customEntry_;
    return at;
}

void TfrmDateFmt::selectColor(std::uint32_t color) {
    int at = -1;
    // Skips Custom, whose item data holds no colour and would read as 0, the value of black.
    for (int i = 0; i < cbbFontColor->count() && at < 0; ++i)
        if (i != customEntry_ && cbbFontColor->itemData(i).value<std::uint32_t>() == color) at = i;
    if (at < 0) {
        const QColor c = fromBgr(color);
        // A colour that is not listed gets an entry named by its uppercase hex code, such as
        // #A1B2C3.
        at = addColor(color, c.name(QColor::HexRgb).toUpper());
    }
    // Remembered so that a cancelled custom pick can return to it.
    lastColorIndex_ = at;
    cbbFontColor->setCurrentIndex(at);
}

std::uint32_t TfrmDateFmt::selectedColor() const {
    const int i = cbbFontColor->currentIndex();
    // Returns 0 when no entry is current or when Custom is.
    return i >= 0 && i != customEntry_ ? cbbFontColor->itemData(i).value<std::uint32_t>() : 0;
}

void TfrmDateFmt::cbbFontColorChange(int index) {
    // No entry is current, so there is nothing to record.
    if (index < 0) return;
    if (index != customEntry_) {
        lastColorIndex_ = index;
        return;
    }
    // Opens the picker at the last real colour. Picking a colour selects or adds its entry;
    // cancelling returns to that last entry. Either change re-enters here with a non-custom index,
    // which only records it.
    const QColor chosen = QColorDialog::getColor(
        fromBgr(cbbFontColor->itemData(lastColorIndex_).value<std::uint32_t>()), this);
    if (chosen.isValid())
        selectColor(toBgr(chosen));
    else
        cbbFontColor->setCurrentIndex(lastColorIndex_);
}

bool TfrmDateFmt::autoSize() const {
    return cbbFontSize->currentText() == QLatin1String(kAutoSize);
}

void TfrmDateFmt::btnOkClick() {
    // With nothing selected, row 8 is chosen when there are more than eight samples, otherwise row
    // 0: twelve samples give row 8, five give row 0.
    if (lstFmts->selectedItems().isEmpty() && lstFmts->count() > 0)
        lstFmts->setCurrentRow(lstFmts->count() > 8 ? 8 : 0);
    if (cbbFontName->currentIndex() < 0 && cbbFontName->count() > 0)
        cbbFontName->setCurrentIndex(0);
    bool number = false;
    cbbFontSize->currentText().toInt(&number);
    // A size that is neither automatic nor a number is reset to automatic, so takeChoice always
    // sees one of the two.
    if (!autoSize() && !number) {
        cbbFontSize->setCurrentIndex(0);
        cbbFontSize->setEditText(QLatin1String(kAutoSize));
    }
}

// OK, and Enter through the default button, both arrive here, so the repairs run before the dialog
// closes.
void TfrmDateFmt::accept() {
    btnOkClick();
    QDialog::accept();
}

bool TfrmDateFmt::eventFilter(QObject* watched, QEvent* event) {
    if (watched == cbbFontSize->lineEdit() && event->type() == QEvent::KeyPress) {
        const QString typed = static_cast<QKeyEvent*>(event)->text();
        // Only single-character key texts are tested, and returning true swallows the key; texts
        // of any other length pass untouched.
        if (typed.size() == 1 && !sizeKeyPasses(typed.at(0).unicode())) return true;
    }
    return QDialog::eventFilter(watched, event);
}

}  // namespace quillon
