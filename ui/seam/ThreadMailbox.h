#pragma once
// Calls made on any thread, run in order on the thread the mailbox lives on.
//
// A queued call whose functor a worker thread builds is read on the receiving
// thread with no synchronisation a race checker can see: Qt's event queue
// synchronises inside a library that is not built for it. The mailbox holds
// the calls under a lock of its own and wakes its thread with a call that Qt
// builds and reads itself, so every hand-off is one the checker sees.
//
// Calls still waiting when the mailbox goes are dropped with it; an owner
// that posts from a worker stops that worker before the mailbox goes.

#include <QObject>
#include <deque>
#include <functional>
#include <mutex>

namespace quillon {

class ThreadMailbox final : public QObject {
    Q_OBJECT

  public:
    // Lives on the thread that makes it.
    explicit ThreadMailbox(QObject* parent = nullptr);

    // From any thread.
    void post(std::function<void()> call);

  private:
    Q_INVOKABLE void deliver();

    std::mutex lock_;
    std::deque<std::function<void()>> calls_;
};

}  // namespace quillon
