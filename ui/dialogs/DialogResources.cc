/*
 * Loads dialog pictures from resources, optionally turning every pixel of the bottom-left pixel's
 * colour transparent, and turns resource texts into file-dialog filters.
 */
#include "ui/dialogs/DialogResources.h"

#include <QImage>
#include <QString>
#include <climits>
#include <cstddef>

#include "core/settings/TResManager.h"

namespace quillon {

QPixmap DialogPicture(const char* type, std::u16string_view name, bool transparent) {
    const unsigned char* bytes = nullptr;
    std::size_t size = 0;
    // The length check is needed because loadFromData takes the length as an int.
    if (!ResFindPicture(type, name, &bytes, &size) || size > INT_MAX) return {};
    QImage image;
    if (!image.loadFromData(bytes, static_cast<int>(size))) return {};
    if (transparent) {
        image = image.convertToFormat(QImage::Format_ARGB32);
        // Alpha is masked off, so pixels match on colour alone; each match becomes fully
        // transparent.
        const QRgb key = image.pixel(0, image.height() - 1) & 0xFFFFFF;
        for (int y = 0; y < image.height(); ++y)
            for (int x = 0; x < image.width(); ++x)
                if ((image.pixel(x, y) & 0xFFFFFF) == key) image.setPixel(x, y, 0);
    }
    return QPixmap::fromImage(image);
}

std::u16string DialogFileFilter(int number) {
    const QString filter = QString::fromStdU16String(ResGetText(number));
    // "Pictures|*.png;*.jpg" becomes "Pictures (*.png *.jpg)"; text without a bar is returned
    // unchanged.
    const qsizetype bar = filter.indexOf(u'|');
    if (bar < 0) return filter.toStdU16String();
    QString patterns = filter.mid(bar + 1);
    patterns.replace(u';', u' ');
    return (filter.left(bar) + " (" + patterns + ")").toStdU16String();
}

}  // namespace quillon
