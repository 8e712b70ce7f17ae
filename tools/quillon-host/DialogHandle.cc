#include "tools/quillon-host/DialogHandle.h"

namespace quillon::host {

QString DialogHandle::name() const {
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
    if (entry.isNumber()) return driver_.select(widget, entry.toInt());
    return driver_.select(widget, entry.toString());
}

bool DialogHandle::click(const QString& widget) {
    return driver_.click(widget);
}

QJSValue DialogHandle::text(const QString& widget) const {
    const std::optional<QString> shown = driver_.text(widget);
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
