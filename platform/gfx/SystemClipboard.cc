/*
 * Puts text and pictures on the QGuiApplication clipboard and reads text from it. systemClipboard
 * gives null when no application object exists, and every call then fails or returns empty.
 */
#include "platform/gfx/SystemClipboard.h"

#include <QClipboard>
#include <QGuiApplication>
#include <QImage>
#include <QString>

#include "platform/gfx/Picture.h"

namespace quillon {

namespace {

QClipboard* systemClipboard() {
    return qGuiApp ? QGuiApplication::clipboard() : nullptr;
}

}  // namespace

bool SystemClipboard::setText(const std::string& utf8) {
    QClipboard* c = systemClipboard();
    if (!c) return false;
    c->setText(QString::fromUtf8(utf8.data(), static_cast<qsizetype>(utf8.size())));
    return true;
}

bool SystemClipboard::setPicture(const Picture& picture) {
    QClipboard* c = systemClipboard();
    if (!c || picture.isNull()) return false;
    // The picture is copied pixel by pixel into an ARGB32 QImage, since Picture exposes only its
    // pixels.
    QImage image(picture.width(), picture.height(), QImage::Format_ARGB32);
    for (int y = 0; y < picture.height(); ++y)
        for (int x = 0; x < picture.width(); ++x) image.setPixel(x, y, picture.pixel(x, y));
    c->setImage(image);
    return true;
}

std::string SystemClipboard::text() {
    QClipboard* c = systemClipboard();
    // toStdString returns the text as UTF-8.
    return c ? c->text().toStdString() : std::string();
}

}  // namespace quillon
