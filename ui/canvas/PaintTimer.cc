/*
 * Repaints are deferred here: request hands arm to the mailbox, and arm fires onFire at once when
 * the urgent test says so, or else starts the single-shot timer only if it is idle.
 */
#include "ui/canvas/PaintTimer.h"


namespace quillon {

PaintTimer::PaintTimer(std::function<void()> onFire, QObject* parent)
    : QObject(parent), onFire_(std::move(onFire)) {
    timer_.setSingleShot(true);
    timer_.setInterval(kDefaultIntervalMs);
    connect(&timer_, &QTimer::timeout, this, [this] {
        if (onFire_) onFire_();
    });
}

void PaintTimer::request() {
    mailbox_.post([this] { arm(); });
}

void PaintTimer::arm() {
    if (urgent_ && urgent_()) {
        if (onFire_) onFire_();
        return;
    }
    if (!timer_.isActive()) timer_.start();
}

}  // namespace quillon
