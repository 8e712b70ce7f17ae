#pragma once
// The window's one-shot paint timer. The render thread asks for a repaint
// each time a page bitmap is ready; the request is handed to the
// user-interface thread as a queued call, which arms the timer there, so a
// burst of requests gives one repaint when the timer fires and no widget is
// touched off that thread. Where the screen shows a page still waiting for
// its bitmap (the urgent test, asked on that thread), a request repaints at
// once instead: the page shows as soon as it is ready.

#include <QObject>
#include <QTimer>
#include <functional>

#include "ui/seam/ThreadMailbox.h"

namespace quillon {

class PaintTimer final : public QObject {
    Q_OBJECT

  public:
    static constexpr int kDefaultIntervalMs = 400;

    // onFire runs on the user-interface thread when the timer fires.
    explicit PaintTimer(std::function<void()> onFire, QObject* parent = nullptr);

    // From any thread: arms the timer on the thread this object lives on.
    // An armed timer is not restarted, so steady requests still paint.
    void request();
    void setInterval(int ms) { timer_.setInterval(ms); }
    // Asked on the user-interface thread for each request; true repaints at
    // once.
    void setUrgent(std::function<bool()> urgent) { urgent_ = std::move(urgent); }
    bool isArmed() const { return timer_.isActive(); }

  private:
    void arm();

    QTimer timer_;
    std::function<void()> onFire_;
    std::function<bool()> urgent_;
    // A request still on its way when the timer goes goes with it.
    ThreadMailbox mailbox_;
};

}  // namespace quillon
