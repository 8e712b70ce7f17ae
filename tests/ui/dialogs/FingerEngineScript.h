/*
 * Shared state in FingerScript lets the test thread steer CheckFingerprint calls that block on
 * another thread. Each call updates the counters under the shared mutex, notifies, and then sleeps
 * on the condition variable until give queues an answer or release is called. The test uses
 * waitFor on the counters to know when a call has started or returned, or when an engine is gone.
 * FingerFactory hands every key engine the same FingerScript. All other engine methods and factory
 * components come from the scripted versions unchanged.
 */
#pragma once
// A key engine whose fingerprint check the test drives: each call takes the
// next answer the test gave and waits while there is none, until the test
// releases it. Everything else is the scripted engine of the seal suites.

#include <chrono>
#include <condition_variable>
#include <deque>
#include <memory>
#include <mutex>

#include "seals/SealComponentsScript.h"

namespace quillon::test {

// All fields are read and written only under lock. calls and returned count entries to and exits
// from CheckFingerprint; inCall counts calls blocked right now across all engines; liveEngines is
// engines constructed minus engines destroyed.
struct FingerScript {
    std::mutex lock;
    std::condition_variable changed;
    std::deque<int> answers;
    // Calls waiting without an answer return 1 (no match) from now on.
    bool released = false;
    int calls = 0;
    int returned = 0;
    int inCall = 0;
    int liveEngines = 0;
    bool destroyedInCall = false;

    // Answers form a FIFO queue, and each call consumes one. Answers given before any call stay
    // queued for later calls.
    void give(int answer) {
        std::lock_guard<std::mutex> hold(lock);
        answers.push_back(answer);
        changed.notify_all();
    }
    // release is never undone, so every later call with an empty queue returns at once. Queued
    // answers are still served first.
    void release() {
        std::lock_guard<std::mutex> hold(lock);
        released = true;
        changed.notify_all();
    }
    // Waits (a bounded time) until pred holds; whether it does.
    template <typename Pred>
    bool waitFor(Pred pred, int ms = 5000) {
        // pred runs with lock held, so it can read the counters directly but must not lock again.
        // The result is false only if pred is still false when the time runs out.
        std::unique_lock<std::mutex> hold(lock);
        return changed.wait_for(hold, std::chrono::milliseconds(ms), pred);
    }
};

class FingerEngine final : public SealKeyEngine {
  public:
    FingerEngine(std::shared_ptr<SealScript> s, std::shared_ptr<FingerScript> f)
        : base_(std::move(s)), f_(std::move(f)) {
        std::lock_guard<std::mutex> hold(f_->lock);
        ++f_->liveEngines;
    }
    // Notifying here wakes a test waiting for liveEngines to drop. destroyedInCall records an
    // engine destroyed while its own call was still blocked.
    ~FingerEngine() override {
        std::lock_guard<std::mutex> hold(f_->lock);
        if (inCall_) f_->destroyedInCall = true;
        --f_->liveEngines;
        f_->changed.notify_all();
    }
    int CheckFingerprint() override {
        std::unique_lock<std::mutex> hold(f_->lock);
        ++f_->calls;
        // The counters change and waiters are notified before the wait, so a test waiting on calls
        // or inCall sees the call as soon as it blocks.
        ++f_->inCall;
        inCall_ = true;
        f_->changed.notify_all();
        // wait releases the lock while asleep, which lets give and release run. The predicate also
        // guards against spurious wakeups.
        f_->changed.wait(hold, [&] { return !f_->answers.empty() || f_->released; });
        int answer = 1;
        if (!f_->answers.empty()) {
            answer = f_->answers.front();
            f_->answers.pop_front();
        }
        inCall_ = false;
        --f_->inCall;
        ++f_->returned;
        f_->changed.notify_all();
        return answer;
    }

    // Every other call goes to the ScriptedEngine unchanged, so only the fingerprint check differs
    // from the seal suites.
    bool Answers(std::string_view name) const override { return base_.Answers(name); }
    void SetServerUrl(const std::string& url) override { base_.SetServerUrl(url); }
    int Status() override { return base_.Status(); }
    void SetKeyLocation(const std::string& path) override { base_.SetKeyLocation(path); }
    bool KeySerial(std::string* serial) override { return base_.KeySerial(serial); }
    int OpenKey(bool items) override { return base_.OpenKey(items); }
    int OpenKeyEx(bool items, int extra) override { return base_.OpenKeyEx(items, extra); }
    bool ItemCount(int* count) override { return base_.ItemCount(count); }
    bool GetItem(int index, SealKeyItem* item) override { return base_.GetItem(index, item); }
    std::string Picture(const std::string& ref) override { return base_.Picture(ref); }
    bool CheckPin(const std::string& pin, int reserved, int* result) override {
        return base_.CheckPin(pin, reserved, result);
    }
    int SavePin(const std::string& pin) override { return base_.SavePin(pin); }
    std::string LoadPin() override { return base_.LoadPin(); }
    int SetPinTag() override { return base_.SetPinTag(); }
    bool HasPinTag() override { return base_.HasPinTag(); }
    int ClearPinTag() override { return base_.ClearPinTag(); }
    int KeyCount() override { return base_.KeyCount(); }

  private:
    ScriptedEngine base_;
    std::shared_ptr<FingerScript> f_;
    // inCall_ belongs to this engine alone, unlike the shared f_->inCall, and is only touched
    // under f_->lock.
    bool inCall_ = false;
};

class FingerFactory final : public SealComponentFactory {
  public:
    // Members are initialised in declaration order. s_ comes before rest_, so s_ copies s before
    // rest_ takes it by move.
    FingerFactory(std::shared_ptr<SealScript> s, std::shared_ptr<FingerScript> f)
        : s_(s), f_(std::move(f)), rest_(std::move(s)) {}
    std::unique_ptr<SealKeyEngine> CreateKeyEngine(const SealKitOptions&) override {
        // The options are ignored. Each engine shares both scripts, so answers and counters span
        // all engines.
        return std::make_unique<FingerEngine>(s_, f_);
    }
    std::unique_ptr<SealImageComponent> CreateImageComponent() override {
        return rest_.CreateImageComponent();
    }
    std::unique_ptr<HandwritingComponent> CreateHandwriting() override {
        return rest_.CreateHandwriting();
    }
    std::unique_ptr<CertificateComponent> CreateCertificateComponent(
        const SealKitOptions& options, const std::string& certificate) override {
        return rest_.CreateCertificateComponent(options, certificate);
    }

  private:
    std::shared_ptr<SealScript> s_;
    std::shared_ptr<FingerScript> f_;
    ScriptedFactory rest_;
};

}  // namespace quillon::test
