#pragma once
// The one lock type of the engine. Like the critical section it stands for it
// may be entered again by the thread that holds it; each lock() needs its own
// unlock().

#include <mutex>

namespace quillon {

class Mutex {
  public:
    Mutex() = default;
    Mutex(const Mutex&) = delete;
    Mutex& operator=(const Mutex&) = delete;

    void lock() { m_.lock(); }
    void unlock() { m_.unlock(); }
    bool try_lock() { return m_.try_lock(); }

  private:
    std::recursive_mutex m_;
};

// Holds a Mutex for one scope.
class MutexLocker {
  public:
    explicit MutexLocker(Mutex& m) : m_(m) { m_.lock(); }
    ~MutexLocker() { m_.unlock(); }
    MutexLocker(const MutexLocker&) = delete;
    MutexLocker& operator=(const MutexLocker&) = delete;

  private:
    Mutex& m_;
};

// Holds the lock of an object that has lock() and unlock() (a document's
// table, the PDF library's view of it) for one scope; nothing without one.
template <typename Lockable>
class LockIfAny {
  public:
    explicit LockIfAny(Lockable* l) : l_(l) {
        if (l_) l_->lock();
    }
    ~LockIfAny() {
        if (l_) l_->unlock();
    }
    LockIfAny(const LockIfAny&) = delete;
    LockIfAny& operator=(const LockIfAny&) = delete;

  private:
    Lockable* l_;
};

}  // namespace quillon
