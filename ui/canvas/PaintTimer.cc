#include "ui/canvas/PaintTimer.h"

#include <QCoreApplication>
#include <QMetaObject>

namespace quillon {

PaintTimer::PaintTimer(std::function<void()> onFire, QObject* parent)
    : QObject(parent), onFire_(std::move(onFire)), self_(this) {
    timer_.setSingleShot(true);
    timer_.setInterval(kDefaultIntervalMs);
    connect(&timer_, &QTimer::timeout, this, [this] {
        if (onFire_) onFire_();
    });
}

void PaintTimer::request() {
    // The application object lives on the user-interface thread for the
    // whole program; the guard tells whether this timer still exists when
    // the call runs there.
    QMetaObject::invokeMethod(
        QCoreApplication::instance(),
        [self = self_] {
            if (self) self->arm();
        },
        Qt::QueuedConnection);
}

void PaintTimer::arm() {
    if (urgent_ && urgent_()) {
        if (onFire_) onFire_();
        return;
    }
    if (!timer_.isActive()) timer_.start();
}

}  // namespace quillon
