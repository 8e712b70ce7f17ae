#pragma once
// Runs a function for each event of one object, before the object sees it:
// the function says whether it took the event. The hook is a child of the
// watched object and goes with it.

#include <QEvent>
#include <QObject>
#include <functional>
#include <utility>

namespace quillon {

class EventHook final : public QObject {
  public:
    EventHook(QObject* watched, std::function<bool(QEvent*)> onEvent)
        : QObject(watched), onEvent_(std::move(onEvent)) {
        watched->installEventFilter(this);
    }

  protected:
    bool eventFilter(QObject*, QEvent* event) override { return onEvent_(event); }

  private:
    std::function<bool(QEvent*)> onEvent_;
};

}  // namespace quillon
