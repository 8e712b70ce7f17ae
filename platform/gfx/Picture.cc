#include "platform/gfx/Picture.h"

#include <strings.h>

#include <QImage>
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
    for (const auto& f : kFormats)
        if (strcasecmp(format, f.ours) == 0) return f.library;
    return nullptr;
}

}  // namespace

struct Picture::Impl {
    QImage image;
};

Picture::Picture() : impl_(std::make_unique<Impl>()) {}

Picture::Picture(int width, int height) : Picture() {
    if (width <= 0 || height <= 0) return;
    impl_->image = QImage(width, height, kFormat);
    impl_->image.fill(0);
}

Picture::~Picture() = default;

Picture::Picture(const Picture& other) : impl_(std::make_unique<Impl>(*other.impl_)) {}

Picture& Picture::operator=(const Picture& other) {
    if (this != &other) *impl_ = *other.impl_;
    return *this;
}

Picture::Picture(Picture&& other) noexcept : Picture() {
    std::swap(impl_, other.impl_);
}

Picture& Picture::operator=(Picture&& other) noexcept {
    std::swap(impl_, other.impl_);
    return *this;
}

bool Picture::loadFromBytes(const void* bytes, size_t size, const char* format) {
    if (!bytes || size == 0 || size > static_cast<size_t>(INT_MAX)) return false;
    const char* wanted = nullptr;
    if (format) {
        wanted = libraryFormat(format);
        if (!wanted) return false;
    }
    QImage loaded;
    if (!loaded.loadFromData(static_cast<const uchar*>(bytes), static_cast<int>(size), wanted) ||
        loaded.isNull())
        return false;
    impl_->image = loaded.convertToFormat(kFormat);
    return !impl_->image.isNull();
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
    const QRgb key = image.pixel(0, image.height() - 1);
    for (int y = 0; y < image.height(); ++y) {
        auto* row = reinterpret_cast<QRgb*>(image.scanLine(y));
        for (int x = 0; x < image.width(); ++x)
            if (row[x] == key) row[x] = 0;
    }
}

}  // namespace quillon
