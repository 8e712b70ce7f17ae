/*
 * Backs the handwriting component with a parameter map of texts held in a private State. HandWrite
 * and HandWriteInRect each open a modal pen window and, on success, store the pad's picture as
 * Base64 GIF in "SignatureValue", together with the pen choices or the picture's screen position.
 * StraddleSetup edits straddle settings that live in the settings store, and GetParameter reads
 * those back fresh from the store. Only one window can be open at a time: every opening method
 * refuses while `open` is set, and Cancel rejects that window. RunPrintProcess forwards to the
 * print event source.
 */
#include "ui/pen/QtHandwriting.h"

#include <QApplication>
#include <QCheckBox>
#include <QFont>
#include <QFontDatabase>
#include <QGuiApplication>
#include <QImage>
#include <QLineEdit>
#include <QScreen>
#include <QSpinBox>
#include <QWidget>
#include <algorithm>
#include <cstdint>
#include <optional>

#include "core/base/CheckedInt.h"
#include "core/crypto/Base64.h"
#include "core/settings/TResManager.h"
#include "platform/sealkit/GifWriter.h"
#include "platform/sealkit/RgbImage.h"
#include "ui/pen/PenPad.h"
#include "ui/pen/PenParameters.h"
#include "ui/pen/PrintEventSource.h"
#include "ui/pen/fHandWriteRectWnd.h"
#include "ui/pen/fHandWriteWnd.h"
#include "ui/pen/fStraddleSetWnd.h"

namespace quillon {

namespace {

// The colour the settings start with, 255 as the host writes it.
const QColor kDefaultColour(255, 0, 0);
// Defaults used when a parameter is missing or is not a number.
constexpr int kDefaultWidthEntry = 4;
constexpr int kDefaultSensitivity = 150;
constexpr int kDefaultFontSize = 9;
constexpr int kMaxFontSize = 200;
constexpr int kDefaultFirstRate = 60;
// The first page's share the dialog takes, in percent.
constexpr int kMinFirstRate = 1;
constexpr int kMaxFirstRate = 99;
const QSize kDefaultPadSize(480, 240);
// White round the ink of a picture, in pixels.
constexpr int kPictureMargin = 4;

// Straddle keys that GetParameter answers from the settings store instead of from the parameter
// map.
constexpr const char* kBisect = "Straddle_BilateralBisect";
constexpr const char* kFirstRate = "Straddle_FirstPageRate";
constexpr const char* kRateList = "Straddle_PerPageRateList";

// The picture as the seal object takes it: a GIF in standard Base64; empty
// when there is no picture or it cannot be written.
std::string signatureValue(const QImage& picture) {
    // A null picture gives an empty value, which callers treat as failure.
    if (picture.isNull()) return {};
    const QImage rgb = picture.convertToFormat(QImage::Format_RGB888);
    RgbImage image;
    image.width = rgb.width();
    image.height = rgb.height();
    // Qt pads scanlines to four bytes, so rows are copied one by one at exactly width times three
    // bytes. For example, width 5 gives 15 bytes copied out of a 16-byte scanline.
    const size_t rowBytes = static_cast<size_t>(rgb.width()) * 3;
    image.rgb.resize(rowBytes * static_cast<size_t>(rgb.height()));
    for (int y = 0; y < rgb.height(); ++y)
        std::copy_n(rgb.constScanLine(y), rowBytes, image.rgb.data() + rowBytes * y);
    const std::string gif = writeGif(image);
    // If the GIF could not be written, the value is empty rather than a Base64 of nothing.
    if (gif.empty()) return {};
    return EncodeBase64(gif, standardBase64Alphabet);
}

// The screen the middle of rect lies on; the first one when none is.
QScreen* screenFor(const QRect& rect) {
    if (QScreen* s = QGuiApplication::screenAt(rect.center())) return s;
    return QGuiApplication::primaryScreen();
}

QSize screenSize(const QWidget* owner) {
    // Falls back to the primary screen, and to the default pad size when there is no screen at
    // all.
    const QScreen* s = owner ? owner->screen() : QGuiApplication::primaryScreen();
    return s ? s->geometry().size() : kDefaultPadSize;
}

// The straddle settings as kept in the settings store.
struct StraddleSettings {
    bool bisect = false;
    int firstRate = kDefaultFirstRate;
    std::u16string rateList;

    static StraddleSettings stored() {
        StraddleSettings s;
        s.bisect = ResGetSettingBool(u"Straddle_BilateralBisect", false);
        // A stored rate outside 1..99 is held to that range, so 0 becomes 1 and 150 becomes 99.
        s.firstRate = std::clamp(ResGetSettingInt(u"Straddle_FirstPageRate", kDefaultFirstRate),
                                 kMinFirstRate, kMaxFirstRate);
        s.rateList = ResGetSetting(u"Straddle_PerPageRateList", u"");
        return s;
    }
    void store() const {
        ResSetSetting(u"Straddle_BilateralBisect", bisect ? u"true" : u"false");
        ResSetSettingInt(u"Straddle_FirstPageRate", firstRate);
        ResSetSetting(u"Straddle_PerPageRateList", rateList);
    }
};

// The rate list as the settings keep it: the entries without the blanks
// round them.
std::u16string tidyRateList(const QString& list) {
    // A blank list is stored as empty. Otherwise only blanks around entries go, and empty entries
    // stay, so " 30, ,40 " becomes "30,,40".
    if (list.trimmed().isEmpty()) return {};
    QStringList entries = list.split(QLatin1Char(','));
    for (QString& e : entries) e = e.trimmed();
    return entries.join(QLatin1Char(',')).toStdU16String();
}

}  // namespace

struct QtHandwriting::State {
    // Guarded pointer: it becomes null if the owner widget is destroyed while the component lives.
    QPointer<QWidget> owner;
    std::map<std::string, std::string> parameters;
    // The pen window or straddle dialog while one is open.
    QPointer<QDialog> open;
    PrintEventSource printEvents;

    std::string text(const std::string& name) const {
        const auto it = parameters.find(name);
        return it == parameters.end() ? std::string() : it->second;
    }
    int number(const std::string& name, int fallback) const {
        // A text that is not a number, or a missing parameter, gives the fallback.
        return penNumber(text(name)).value_or(fallback);
    }
    int language() const { return penLanguage(text("Language")); }
    QColor colour() const { return colourFromColorRef(text("HandPenColor"), kDefaultColour); }
    // Called at the start of every pen call, so a refused or cancelled call leaves no result from
    // an earlier one.
    void forgetResult() {
        parameters.erase("SignatureValue");
        parameters.erase("PointX");
        parameters.erase("PointY");
    }
    // Centres window on the owner's window, else on the screen.
    void centre(QWidget* window) const {
        // The window is sized first so that its frame geometry is final before it is centred.
        window->adjustSize();
        const QWidget* over = owner ? owner->window() : nullptr;
        QRect around;
        if (over && over->isVisible()) {
            around = over->frameGeometry();
        } else if (const QScreen* s = QGuiApplication::primaryScreen()) {
            around = s->availableGeometry();
        }
        // With no visible owner and no screen there is nothing to centre on, and the window keeps
        // its place.
        if (!around.isValid()) return;
        QRect placed = window->frameGeometry();
        placed.moveCenter(around.center());
        // On the screen, as far as it fits: an owner near an edge does not
        // push the window off it.
        if (const QScreen* s = screenFor(placed)) {
            const QRect room = s->availableGeometry();
            // Each axis is clamped into the screen. For example, on a screen spanning 0..1919 a
            // 400-wide window with left 1700 moves to left 1520, and a window wider than the
            // screen is pinned to the screen's left.
            placed.moveLeft(
                std::max(room.left(), std::min(placed.left(), room.right() + 1 - placed.width())));
            placed.moveTop(
                std::max(room.top(), std::min(placed.top(), room.bottom() + 1 - placed.height())));
        }
        window->move(placed.topLeft());
    }
};

QtHandwriting::QtHandwriting(QWidget* owner) : d_(std::make_unique<State>()) {
    d_->owner = owner;
}

QtHandwriting::~QtHandwriting() = default;

// Only the format "PDF" is accepted.
bool QtHandwriting::SetFormat(const std::string& format) {
    return format == "PDF";
}

bool QtHandwriting::Answers(std::string_view name) const {
    return name == "ExecuteFSHandWrite" || name == "ExecuteStraddleSignatureSet" ||
           name == "ExecutePrintProcess";
}

IConnectionPoint* QtHandwriting::PrintEvents() {
    return d_->printEvents.point();
}

bool QtHandwriting::SetParameter(const std::string& name, const std::string& value) {
    d_->parameters[name] = value;
    return true;
}

std::string QtHandwriting::GetParameter(const std::string& name) {
    // Straddle values come from the store on every call, so they reflect the last StraddleSetup
    // and not any SetParameter with the same name.
    if (name == kBisect) return StraddleSettings::stored().bisect ? "true" : "false";
    if (name == kFirstRate) return std::to_string(StraddleSettings::stored().firstRate);
    if (name == kRateList) return ResWideToUtf8(StraddleSettings::stored().rateList);
    return d_->text(name);
}

int QtHandwriting::HandWrite() {
    // Results are cleared even when the call is refused because a window is already open.
    d_->forgetResult();
    if (d_->open) return 0;
    TfrmHandWrite window;
    window.LoadCaptions(d_->language());
    window.setColour(d_->colour());
    window.setWidths(listFromBase64(d_->text("PenWidthList")),
                     d_->number("HandPenWidth", kDefaultWidthEntry));
    window.pad->setSensitivity(d_->number("PenPressure", kDefaultSensitivity));
    // A family fontconfig does not know is the default font.
    QFont font = QApplication::font();
    const QString family = QString::fromStdString(d_->text("FontName"));
    if (!family.isEmpty() && QFontDatabase::families().contains(family)) font.setFamily(family);
    // The point size is held to 1..200, so a size of 0 or below gives 1.
    font.setPointSize(std::clamp(d_->number("FontSize", kDefaultFontSize), 1, kMaxFontSize));
    window.setPhrases(listFromBase64(d_->text("UsuallyList")), font);
    const int width = d_->number("HandWriteWidth", 0);
    const int height = d_->number("HandWriteHeight", 0);
    // Each side falls back on its own. For example, width 0 and height 300 give 480x300, which is
    // then shrunk to fit the owner's screen.
    const QSize wanted(width > 0 ? width : kDefaultPadSize.width(),
                       height > 0 ? height : kDefaultPadSize.height());
    window.setPadSize(wanted.boundedTo(screenSize(d_->owner)));
    d_->centre(&window);

    // While exec runs, `open` lets Cancel reject this window and blocks a second opening call.
    d_->open = &window;
    const bool accepted = window.exec() == QDialog::Accepted;
    d_->open = nullptr;
    // A cancelled window or an empty pad counts as no signature.
    if (!accepted || window.pad->blank()) return 0;
    const std::string value = signatureValue(window.pad->picture(kPictureMargin));
    if (value.empty()) return 0;
    d_->parameters["SignatureValue"] = value;
    // The colour and width entry the person finally chose are reported back in place of the values
    // that were set.
    d_->parameters["HandPenColor"] = colorRefText(window.colour());
    d_->parameters["HandPenWidth"] = std::to_string(window.chosenWidth());
    return 1;
}

int QtHandwriting::HandWriteInRect() {
    d_->forgetResult();
    if (d_->open) return 0;
    const std::optional<int> left = penNumber(d_->text("ALeft"));
    const std::optional<int> top = penNumber(d_->text("ATop"));
    const std::optional<int> right = penNumber(d_->text("ARight"));
    const std::optional<int> bottom = penNumber(d_->text("ABottom"));
    // All four edges must be numbers, or nothing opens.
    if (!left || !top || !right || !bottom) return 0;
    int width = 0, height = 0;
    // Sizes are edge differences with an overflow check. For example, ALeft 100 and ARight 400
    // give width 300, while reversed edges give a width of zero or less and are refused.
    if (!checkedSub(*right, *left, &width) || !checkedSub(*bottom, *top, &height)) return 0;
    if (width <= 0 || height <= 0) return 0;
    // The window lies on one screen at the most.
    QRect area(*left, *top, width, height);
    // The rectangle is cut to the screen under its centre, so a rectangle crossing two screens
    // keeps only its part on that screen.
    if (const QScreen* s = screenFor(area)) area &= s->geometry();
    if (area.isEmpty()) return 0;

    TfrmHandWriteRect window(area);
    window.LoadCaptions(d_->language());
    window.pad->setInkColour(d_->colour());
    window.pad->setInkWidth(penWidthOfEntry(d_->number("HandPenWidth", kDefaultWidthEntry)));
    window.pad->setSensitivity(d_->number("PenPressure", kDefaultSensitivity));

    d_->open = &window;
    const bool accepted = window.exec() == QDialog::Accepted;
    d_->open = nullptr;
    if (!accepted || window.pad->blank()) return 0;
    // The ink bounds use the same margin as the picture, so their corner is the picture's corner
    // within the pad.
    const QRect cropped = window.pad->inkBounds(kPictureMargin);
    const std::string value = signatureValue(window.pad->picture(kPictureMargin));
    if (value.empty()) return 0;
    d_->parameters["SignatureValue"] = value;
    // The reported point is the picture's top-left on the screen. For example, area left 100 plus
    // crop left 37 gives PointX 137.
    d_->parameters["PointX"] = std::to_string(area.left() + cropped.left());
    d_->parameters["PointY"] = std::to_string(area.top() + cropped.top());
    return 1;
}

int QtHandwriting::StraddleSetup() {
    // Only a non-zero number asks for the dialog; otherwise the settings
    // stored are the answer.
    if (d_->number("Straddle_ShowStraddleWindows", 0) == 0) return 1;
    if (d_->open) return 0;
    // A missing page count is passed to the dialog as 0.
    TfrmStraddleSet dialog(d_->number("Straddle_TotalPages", 0));
    dialog.LoadCaptions(d_->language());
    const StraddleSettings stored = StraddleSettings::stored();
    dialog.chkBisect->setChecked(stored.bisect);
    dialog.edtFirstRate->setValue(stored.firstRate);
    dialog.edtRateList->setText(QString::fromStdU16String(stored.rateList));
    d_->centre(&dialog);

    d_->open = &dialog;
    const bool accepted = dialog.exec() == QDialog::Accepted;
    d_->open = nullptr;
    // On cancel nothing is stored, and the stored settings stay as they were.
    if (!accepted) return 0;
    StraddleSettings edited;
    edited.bisect = dialog.chkBisect->isChecked();
    edited.firstRate = dialog.edtFirstRate->value();
    // The rate list is tidied before storing, in the same form GetParameter later answers.
    edited.rateList = tidyRateList(dialog.edtRateList->text());
    edited.store();
    return 1;
}

void QtHandwriting::Cancel() {
    // Rejecting ends the open exec, so the pending call returns 0.
    if (d_->open) d_->open->reject();
}

std::string QtHandwriting::RaycodePicture(const std::string&, const std::string&) {
    return {};
}

bool QtHandwriting::RunPrintProcess() {
    return d_->printEvents.run();
}

}  // namespace quillon
