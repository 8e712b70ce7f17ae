/*
 * A test engine that reports fixed page sizes and rotations and records every render, so tests can
 * stall renders and watch their order and aborts. One mutex and condition variable are shared by
 * all the control methods and by renderBitmap. After hold(true), each render waits inside
 * renderBitmap until release() grants a pass or its abort callback fires. started_ and calls_
 * record progress, and waitStarted and waitFinished block on them. Each release() is one pass used
 * up by one held render, and passes granted while no render is held are kept for later ones.
 */
#pragma once
// An engine over pages of given sizes whose renders can be held until the
// test releases them, so the order of renders and their aborts can be
// watched.

#include <chrono>
#include <condition_variable>
#include <functional>
#include <mutex>
#include <vector>

#include "document/PdfEngine.h"
#include "document/WindowInfo.h"

namespace quillon::test {

// One page's reported size and rotation; at() looks pages up by 1-based number.
struct ScriptedPage {
    double width, height;
    int rotation;
};

// A 1 x 1 bitmap of four zero bytes that remembers the page it was rendered for, so tests can tell
// results apart.
class FakeBitmap final : public RenderedBitmap {
  public:
    explicit FakeBitmap(int page) : page_(page) {}
    int getWidth() const override { return 1; }
    int getHeight() const override { return 1; }
    int getRowSize() const override { return 4; }
    const unsigned char* getData() const override { return data_; }
    int page() const { return page_; }

  private:
    int page_;
    unsigned char data_[4] = {};
};

// One finished render, kept in the order renders finished; aborted renders are recorded too, and
// they still return a bitmap.
struct RenderCall {
    int page;
    double zoom;
    int rotation;
    bool aborted;  // the render saw its abort flag
};

class ScriptedEngine final : public PdfEngine {
  public:
    explicit ScriptedEngine(std::vector<ScriptedPage> pages) : pages_(std::move(pages)) {}

    // While holding, a render waits until release() or its abort flag.
    void hold(bool on) {
        {
            std::lock_guard<std::mutex> g(m_);
            holding_ = on;
        }
        // The notify comes after the lock is dropped; a held render also re-checks its condition
        // every millisecond on its own.
        cv_.notify_all();
    }
    void release() {
        {
            std::lock_guard<std::mutex> g(m_);
            // A pass counts even when no render is waiting, so the next held render goes straight
            // through.
            ++releases_;
        }
        cv_.notify_all();
    }
    // Waits until n renders have started; false after 10 s.
    bool waitStarted(size_t n) {
        std::unique_lock<std::mutex> g(m_);
        return cv_.wait_for(g, std::chrono::seconds(10), [&] { return started_ >= n; });
    }
    // Waits until n renders have finished; false after 10 s.
    bool waitFinished(size_t n) {
        std::unique_lock<std::mutex> g(m_);
        // Aborted renders count as finished here too, since every render appends to calls_.
        return cv_.wait_for(g, std::chrono::seconds(10), [&] { return calls_.size() >= n; });
    }
    std::vector<RenderCall> calls() {
        std::lock_guard<std::mutex> g(m_);
        // Returned by value under the lock, so the caller can inspect the list while the worker
        // keeps rendering.
        return calls_;
    }
    // Called on the worker at the start of every render, outside the
    // engine's own lock.
    std::function<void()> duringRender;

    size_t started() {
        std::lock_guard<std::mutex> g(m_);
        return started_;
    }

    const char16_t* getFileName() const override { return nullptr; }
    bool validPageNo(int page) const override { return page >= 1 && page <= getPageCount(); }
    int getPageCount() const override { return static_cast<int>(pages_.size()); }
    bool load(const char16_t*, WindowInfo*, const char*) override { return true; }
    bool loadStream(VirtualMemStream*, WindowInfo*, const char*) override { return true; }
    int getPageRotation(int page) const override { return at(page).rotation; }
    PageSize getPageSize(int page) const override { return {at(page).width, at(page).height}; }
    RenderedBitmap* renderBitmap(int page, double zoom, int rotation, AbortCheckFn abortCheck,
                                 void* abortData, const PrintOptions*) override {
        // Runs before the lock is taken, so the hook may call hold() or release() without
        // deadlocking on m_.
        if (duringRender) duringRender();
        std::unique_lock<std::mutex> g(m_);
        ++started_;
        cv_.notify_all();
        bool aborted = false;
        // The abort flag is polled, not signalled, so the wait is cut into 1 ms slices; with
        // holding_ false the loop is skipped entirely.
        while (holding_ && releases_ == 0) {
            if (abortCheck && abortCheck(abortData)) {
                aborted = true;
                break;
            }
            cv_.wait_for(g, std::chrono::milliseconds(1));
        }
        // Only a held render that was not aborted uses up a pass; an aborted one leaves it for the
        // next render.
        if (!aborted && holding_) --releases_;
        calls_.push_back({page, zoom, rotation, aborted});
        cv_.notify_all();
        // The caller owns the returned bitmap.
        return new FakeBitmap(page);
    }
    bool okToPrint() const override { return true; }
    int getLinkCount(int) override { return 0; }
    const char* getLinkType(int, int) override { return nullptr; }
    const PageLinks* getLinks(int) override { return nullptr; }
    double getPageMediaWidth(int page) const override { return at(page).width; }
    double getPageMediaHeight(int page) const override { return at(page).height; }
    double getPageCropWidth(int page) const override { return at(page).width; }
    double getPageCropHeight(int page) const override { return at(page).height; }

  private:
    const ScriptedPage& at(int page) const {
        // A shared zero page for numbers outside 1..count, so size queries on them answer 0 x 0
        // with rotation 0.
        static const ScriptedPage none{0, 0, 0};
        return validPageNo(page) ? pages_[static_cast<size_t>(page - 1)] : none;
    }

    std::vector<ScriptedPage> pages_;
    // Guards holding_, releases_, started_ and calls_; pages_ is set in the constructor and read
    // without it.
    std::mutex m_;
    std::condition_variable cv_;
    bool holding_ = false;
    int releases_ = 0;
    size_t started_ = 0;
    std::vector<RenderCall> calls_;
};

}  // namespace quillon::test
