/*
 * Keeps a picture as a QImage in ARGB32 inside an Impl; copying copies the Impl, and moving swaps
 * the Impl pointers. Loading uses QImage, or QImageReader for bounded loads so the header's size
 * is checked before decoding. Every loaded, scaled or copied image is converted to that one
 * format, so a pixel reads back as it was set and makeTransparent can walk scan lines as 32-bit
 * words. The noResolution flag, set only by loadBounded, makes dotsPerInch report 0. Drawing and
 * measuring text need a QGuiApplication and do nothing without one.
 */
#include "platform/gfx/Picture.h"

#include <strings.h>

#include <QBuffer>
#include <QByteArray>
#include <QFont>
#include <QFontMetrics>
#include <QGuiApplication>
#include <QImage>
#include <QImageReader>
#include <QPainter>
#include <algorithm>
#include <climits>
#include <cstring>
#include <utility>

namespace quillon {

namespace {

// The form every picture is kept in: 0xAARRGGBB words, alpha not
// premultiplied, so a pixel reads back as it was set.
constexpr QImage::Format kFormat = QImage::Format_ARGB32;

// The format names the graphics library knows for ours.
const char* libraryFormat(const char* format) {
    static const struct {
        const char* ours;
        const char* library;
    } kFormats[] = {
        {"JPEG", "JPG"}, {"JPG", "JPG"}, {"BMP", "BMP"}, {"PNG", "PNG"}, {"GIF", "GIF"}};
    // Case is ignored, so "png" matches; an unlisted name gives null, which loadFromBytes takes as
    // a refusal rather than as any format.
    for (const auto& f : kFormats)
        if (strcasecmp(format, f.ours) == 0) return f.library;
    return nullptr;
}

// Metres per inch, for the resolution QImage keeps in dots per metre.
constexpr double kInchesPerMetre = 39.37007874015748;

QFont fontOf(const char* font, int pixelSize) {
    // A null font name is read as an empty family name; a size of 0 or less keeps QFont's default
    // size.
    QFont f(QString::fromUtf8(font ? font : ""));
    if (pixelSize > 0) f.setPixelSize(pixelSize);
    return f;
}

}  // namespace

struct Picture::Impl {
    QImage image;
    // Set when the file the picture came from stored no resolution.
    bool noResolution = false;
};

Picture::Picture() : impl_(std::make_unique<Impl>()) {}

Picture::Picture(int width, int height) : Picture() {
    // A size of 0 or less leaves the null image from the delegated constructor.
    if (width <= 0 || height <= 0) return;
    impl_->image = QImage(width, height, kFormat);
    impl_->image.fill(0);
}

Picture::~Picture() = default;

// The image and the noResolution flag are carried over together.
Picture::Picture(const Picture& other) : impl_(std::make_unique<Impl>(*other.impl_)) {}

Picture& Picture::operator=(const Picture& other) {
    if (this != &other) *impl_ = *other.impl_;
    return *this;
}

// Starts from an empty Impl and swaps, so the moved-from picture is left empty but usable; move
// assignment instead hands it the old picture.
Picture::Picture(Picture&& other) noexcept : Picture() {
    std::swap(impl_, other.impl_);
}

Picture& Picture::operator=(Picture&& other) noexcept {
    std::swap(impl_, other.impl_);
    return *this;
}

bool Picture::loadFromBytes(const void* bytes, size_t size, const char* format) {
    // The size must fit the int that QImage::loadFromData takes; null or empty input is refused.
    if (!bytes || size == 0 || size > static_cast<size_t>(INT_MAX)) return false;
    const char* wanted = nullptr;
    if (format) {
        wanted = libraryFormat(format);
        if (!wanted) return false;
    }
    // Decoding into a local image leaves the picture as it was when decoding fails.
    QImage loaded;
    if (!loaded.loadFromData(static_cast<const uchar*>(bytes), static_cast<int>(size), wanted) ||
        loaded.isNull())
        return false;
    impl_->image = loaded.convertToFormat(kFormat);
    // With the flag cleared, dotsPerInch reports whatever the QImage holds, even for a file that
    // stored no resolution.
    impl_->noResolution = false;
    return !impl_->image.isNull();
}

bool Picture::loadBounded(const void* bytes, size_t size, int maxSide) {
    if (!bytes || size == 0 || size > static_cast<size_t>(INT_MAX) || maxSide < 1) return false;
    QByteArray data =
        QByteArray::fromRawData(static_cast<const char*>(bytes), static_cast<qsizetype>(size));
    QBuffer buffer(&data);
    if (!buffer.open(QIODevice::ReadOnly)) return false;
    QImageReader reader(&buffer);
    // The size the header claims, before any pixel is decoded: a small file
    // may announce a huge picture.
    const QSize claimed = reader.size();
    // For example, with maxSide 4000, a header claiming 5000 x 10 is refused before any pixel is
    // decoded.
    if (!claimed.isValid() || claimed.width() < 1 || claimed.height() < 1 ||
        claimed.width() > maxSide || claimed.height() > maxSide)
        return false;
    QImage loaded = reader.read();
    // Checked again after decoding, because the decoded size need not equal the one the header
    // claimed.
    if (loaded.isNull() || loaded.width() > maxSide || loaded.height() > maxSide) return false;
    impl_->image = loaded.convertToFormat(kFormat);
    // A file without a resolution (GIF never has one) leaves the library's
    // default in the picture, which depends on the screen: report none.
    const QImage fresh(1, 1, kFormat);
    impl_->noResolution = loaded.dotsPerMeterX() == fresh.dotsPerMeterX() &&
                          loaded.dotsPerMeterY() == fresh.dotsPerMeterY();
    return !impl_->image.isNull();
}

double Picture::dotsPerInchX() const {
    // For example, 11811 dots per metre divided by 39.37 gives about 300 dpi.
    const int dpm = impl_->image.isNull() || impl_->noResolution ? 0 : impl_->image.dotsPerMeterX();
    return dpm > 0 ? dpm / kInchesPerMetre : 0.0;
}

double Picture::dotsPerInchY() const {
    const int dpm = impl_->image.isNull() || impl_->noResolution ? 0 : impl_->image.dotsPerMeterY();
    return dpm > 0 ? dpm / kInchesPerMetre : 0.0;
}

void Picture::fill(uint32_t argb) {
    if (!impl_->image.isNull()) impl_->image.fill(argb);
}

Picture Picture::scaled(int width, int height, bool smooth) const {
    Picture result;
    if (impl_->image.isNull() || width <= 0 || height <= 0) return result;
    // The aspect ratio is ignored, so scaling 100 x 50 to 20 x 20 squashes the picture.
    result.impl_->image = impl_->image
                              .scaled(width, height, Qt::IgnoreAspectRatio,
                                      smooth ? Qt::SmoothTransformation : Qt::FastTransformation)
                              .convertToFormat(kFormat);
    return result;
}

Picture Picture::copied(int x, int y, int width, int height) const {
    Picture result;
    const QImage& image = impl_->image;
    // The bounds are written as a difference so that x + width cannot overflow; for example, on a
    // 10-wide picture, x 8 with width 3 gives 3 > 2 and is refused.
    if (image.isNull() || x < 0 || y < 0 || width <= 0 || height <= 0 ||
        width > image.width() - x || height > image.height() - y)
        return result;
    result.impl_->image = image.copy(x, y, width, height).convertToFormat(kFormat);
    return result;
}

bool Picture::encodePng(std::string* out) const {
    // out must not be null, since it is cleared at once; a failure leaves it empty.
    out->clear();
    if (impl_->image.isNull()) return false;
    QByteArray data;
    QBuffer buffer(&data);
    if (!buffer.open(QIODevice::WriteOnly) || !impl_->image.save(&buffer, "PNG")) return false;
    out->assign(data.constData(), static_cast<size_t>(data.size()));
    return true;
}

void Picture::drawText(int x, int y, int w, int h, int align, const std::string& utf8,
                       const char* font, int pixelSize, uint32_t rgb) {
    // Fonts need the application object; without one there is no text.
    if (impl_->image.isNull() || utf8.empty() || !qGuiApp) return;
    // With TextDontClip, the text may spill outside its rectangle.
    int flags = Qt::TextSingleLine | Qt::TextDontClip;
    // Left wins over right, and right over centre; no horizontal bit also gives centre, so
    // kAlignLeft | kAlignRight lays the text to the left.
    flags |= (align & kAlignLeft)    ? Qt::AlignLeft
             : (align & kAlignRight) ? Qt::AlignRight
                                     : Qt::AlignHCenter;
    flags |= (align & kAlignTop)      ? Qt::AlignTop
             : (align & kAlignBottom) ? Qt::AlignBottom
                                      : Qt::AlignVCenter;
    QPainter p(&impl_->image);
    p.setFont(fontOf(font, pixelSize));
    // The alpha is forced to opaque, so any top byte in rgb is ignored.
    p.setPen(QColor::fromRgb(static_cast<QRgb>(rgb | 0xFF000000u)));
    // A negative width or height is taken as 0.
    p.drawText(QRect(x, y, std::max(w, 0), std::max(h, 0)), flags, QString::fromUtf8(utf8.c_str()));
}

bool Picture::measureText(const std::string& utf8, const char* font, int pixelSize, int* cx,
                          int* cy) {
    *cx = *cy = 0;
    // Without the application object, both outputs stay 0.
    if (!qGuiApp) return false;
    const QFontMetrics metrics(fontOf(font, pixelSize));
    *cx = metrics.horizontalAdvance(QString::fromUtf8(utf8.c_str()));
    *cy = metrics.height();
    return true;
}

bool Picture::isNull() const {
    return impl_->image.isNull();
}

int Picture::width() const {
    return impl_->image.width();
}

int Picture::height() const {
    return impl_->image.height();
}

uint32_t Picture::pixel(int x, int y) const {
    if (!impl_->image.valid(x, y)) return 0;
    return impl_->image.pixel(x, y);
}

void Picture::setPixel(int x, int y, uint32_t argb) {
    if (!impl_->image.valid(x, y)) return;
    impl_->image.setPixel(x, y, argb);
}

void Picture::makeTransparent() {
    QImage& image = impl_->image;
    if (image.isNull()) return;
    // y counts from the top, so height - 1 is the bottom row; the whole ARGB value is compared,
    // alpha included, and matching pixels become 0.
    const QRgb key = image.pixel(0, image.height() - 1);
    for (int y = 0; y < image.height(); ++y) {
        auto* row = reinterpret_cast<QRgb*>(image.scanLine(y));
        for (int x = 0; x < image.width(); ++x)
            if (row[x] == key) row[x] = 0;
    }
}

}  // namespace quillon
