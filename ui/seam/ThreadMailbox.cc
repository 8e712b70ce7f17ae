#include "ui/seam/ThreadMailbox.h"

#include <QMetaObject>
#include <utility>

namespace quillon {

ThreadMailbox::ThreadMailbox(QObject* parent) : QObject(parent) {}

void ThreadMailbox::post(std::function<void()> call) {
    bool wake = false;
    {
        std::lock_guard<std::mutex> hold(lock_);
        wake = calls_.empty();
        calls_.push_back(std::move(call));
    }
    // One wake-up per batch: a wake-up already on its way takes this call
    // too.
    if (wake) QMetaObject::invokeMethod(this, "deliver", Qt::QueuedConnection);
}

void ThreadMailbox::deliver() {
    std::deque<std::function<void()>> due;
    {
        std::lock_guard<std::mutex> hold(lock_);
        due.swap(calls_);
    }
    for (auto& call : due) call();
}

}  // namespace quillon
