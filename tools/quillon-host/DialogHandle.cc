/*
 * Wraps one DialogDriver for scripts, passing each widget's object name on to the driver. It
 * converts only where script values and driver types differ: select chooses by position or by
 * text, stroke turns an array of [x, y] pairs into a list of points, and text and state build
 * script values.
 */
#include "tools/quillon-host/DialogHandle.h"

namespace quillon::host {

QString DialogHandle::name() const {
    // valid() is checked before dialog() is used, so a dialog that is gone answers "".
    return driver_.valid() ? driver_.dialog()->objectName() : QString();
}

bool DialogHandle::set(const QString& widget, const QString& text) {
    return driver_.setText(widget, text);
}

bool DialogHandle::check(const QString& widget, bool on) {
    return driver_.check(widget, on);
}

bool DialogHandle::checkRow(const QString& widget, int row, bool on) {
    return driver_.checkRow(widget, row, on);
}

bool DialogHandle::select(const QString& widget, const QJSValue& entry) {
    // A number selects by position, with toInt truncating 1.7 to 1; a string or any other value
    // selects by its text.
    if (entry.isNumber()) return driver_.select(widget, entry.toInt());
    return driver_.select(widget, entry.toString());
}

bool DialogHandle::click(const QString& widget) {
    return driver_.click(widget);
}

bool DialogHandle::stroke(const QString& widget, const QJSValue& points, bool pen,
                          double pressure) {
    if (!points.isArray()) return false;
    const int count = points.property(QStringLiteral("length")).toInt();
    // A stroke is a gesture, not a picture: a bounded number of points.
    constexpr int kMaxPoints = 10000;
    // Zero points or more than 10000 are refused before any point is read.
    if (count < 1 || count > kMaxPoints) return false;
    QList<QPointF> path;
    for (int i = 0; i < count; ++i) {
        const QJSValue pair = points.property(static_cast<quint32>(i));
        const QJSValue x = pair.property(0), y = pair.property(1);
        // One bad pair rejects the whole stroke, so the driver never gets part of a path.
        if (!pair.isArray() || !x.isNumber() || !y.isNumber()) return false;
        path.append(QPointF(x.toNumber(), y.toNumber()));
    }
    return driver_.stroke(widget, path, pen, pressure);
}

QJSValue DialogHandle::text(const QString& widget) const {
    const std::optional<QString> shown = driver_.text(widget);
    // A missing widget answers null rather than "", so a script can tell it from an empty text.
    return shown ? QJSValue(*shown) : QJSValue(QJSValue::NullValue);
}

QJSValue DialogHandle::state(const QString& widget) const {
    const DialogDriver::State s = driver_.state(widget);
    QJSValue value = engine_->newObject();
    value.setProperty(QStringLiteral("found"), s.found);
    value.setProperty(QStringLiteral("enabled"), s.enabled);
    value.setProperty(QStringLiteral("visible"), s.visible);
    value.setProperty(QStringLiteral("checkable"), s.checkable);
    value.setProperty(QStringLiteral("checked"), s.checked);
    value.setProperty(QStringLiteral("index"), s.index);
    return value;
}

QStringList DialogHandle::children() const {
    return driver_.children();
}

bool DialogHandle::close(bool accept) {
    return driver_.close(accept);
}

}  // namespace quillon::host
