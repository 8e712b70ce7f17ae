/*
 * Gives scripts the dialog driver. onNext queues a function with DialogDriver::whenModal so that
 * it gets a DialogHandle once a modal dialog shows. active wraps a dialog found by object name in
 * a handle, and click sends a mouse click to a widget inside the control's widget. alive_ is
 * shared with each queued callback through a weak pointer; the destructor clears it and calls
 * clearModal, and a callback that then runs does nothing.
 */
#include "tools/quillon-host/DialogBridge.h"

#include <memory>
#include <utility>

#include "tools/quillon-host/DialogHandle.h"
#include "ui/dialogs/DialogDriver.h"

namespace quillon::host {

namespace {

// The names match in any letter case; any other name, such as middle, makes click answer false.
bool buttonOf(const QString& name, Qt::MouseButton* button) {
    if (name.compare(QLatin1String("left"), Qt::CaseInsensitive) == 0) {
        *button = Qt::LeftButton;
    } else if (name.compare(QLatin1String("right"), Qt::CaseInsensitive) == 0) {
        *button = Qt::RightButton;
    } else {
        return false;
    }
    return true;
}

// "ctrl+shift" and the like; "" for none.
bool modifiersOf(const QString& text, Qt::KeyboardModifiers* modifiers) {
    *modifiers = Qt::NoModifier;
    // SkipEmptyParts makes "" and a trailing "+" add nothing; "Ctrl + Shift" gives Control and
    // Shift after trimming, and one unknown part such as "meta" fails the whole text.
    for (const QString& part : text.split(u'+', Qt::SkipEmptyParts)) {
        const QString key = part.trimmed().toLower();
        if (key == QLatin1String("ctrl"))
            *modifiers |= Qt::ControlModifier;
        else if (key == QLatin1String("shift"))
            *modifiers |= Qt::ShiftModifier;
        else if (key == QLatin1String("alt"))
            *modifiers |= Qt::AltModifier;
        else
            return false;
    }
    return true;
}

}  // namespace

DialogBridge::DialogBridge(QJSEngine* engine, std::function<void(const QJSValue&)> failed)
    : engine_(engine), failed_(std::move(failed)), alive_(std::make_shared<bool>(true)) {}

DialogBridge::~DialogBridge() {
    *alive_ = false;
    DialogDriver::clearModal();
}

void DialogBridge::onNext(const QJSValue& function) {
    if (!function.isCallable()) {
        engine_->throwError(QJSValue::TypeError, QStringLiteral("dialogs.onNext takes a function"));
        return;
    }
    // A weak copy, so a queued callback does not keep the flag alive and can tell when the bridge
    // has gone.
    std::weak_ptr<bool> alive = alive_;
    DialogDriver::whenModal([this, alive, function](DialogDriver& driver) {
        const std::shared_ptr<bool> still = alive.lock();
        // The callback returns when the flag is gone or when the destructor has cleared it.
        if (!still || !*still) return;
        // The handle has no parent, so newQObject gives ownership of it to the JavaScript engine.
        QJSValue handle = engine_->newQObject(new DialogHandle(engine_, driver));
        const QJSValue result = QJSValue(function).call({handle});
        // The error is not thrown into the script; it is handed to the owner through failed_.
        if (result.isError()) failed_(result);
    });
}

int DialogBridge::pending() const {
    return DialogDriver::pendingModal();
}

QJSValue DialogBridge::active(const QString& objectName) {
    DialogDriver driver = DialogDriver::find(objectName);
    if (!driver.valid()) return QJSValue(QJSValue::NullValue);
    return engine_->newQObject(new DialogHandle(engine_, driver));
}

bool DialogBridge::click(const QString& objectName, int x, int y, const QString& button,
                         const QString& modifiers) {
    Qt::MouseButton mouse = Qt::NoButton;
    Qt::KeyboardModifiers keys;
    // control_ is a QPointer, so a widget destroyed since setControlWidget reads as null and click
    // answers false.
    if (!control_ || !buttonOf(button, &mouse) || !modifiersOf(modifiers, &keys)) return false;
    QWidget* target =
        objectName.isEmpty() ? control_.data() : control_->findChild<QWidget*>(objectName);
    return DialogDriver::clickAt(target, QPoint(x, y), mouse, keys);
}

}  // namespace quillon::host
