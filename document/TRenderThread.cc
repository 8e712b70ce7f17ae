#include "document/TRenderThread.h"

#include <chrono>
#include <memory>
#include <mutex>

#include "document/DisplayModel.h"
#include "document/WindowInfo.h"

namespace quillon {

bool isRenderAborted(void* data) {
    return data && static_cast<RenderRequest*>(data)->abort.load() != 0;
}

TRenderThread::TRenderThread(WindowInfo* win) : win_(win) {
    worker_ = std::thread([this] { run(); });
}

TRenderThread::~TRenderThread() {
    {
        MutexLocker hold(lock_);
        stop_ = true;
        count_ = 0;
        if (current_) current_->abort.store(1);
        wakeWorker();
    }
    changed_.notify_all();
    if (worker_.joinable()) worker_.join();
}

void TRenderThread::wakeWorker() {
    if (pendingWakes_ >= 1000) return;
    ++pendingWakes_;
    wake_.release();
}

void TRenderThread::enqueue(int page, DisplayModel* view) {
    if (!view || !win_) return;
    PdfEngine* engine = win_->getEngine();
    if (!engine || !engine->validPageNo(page)) return;

    MutexLocker hold(lock_);
    const double zoom = view->getZoomReal();
    const int rotation = normalizeRotation(view->getRotation());
    if (win_->isPageCached(page, zoom, rotation)) return;

    if (current_ && current_->page == page && current_->view == view) {
        // The running render gives this bitmap, unless it was stopped (the
        // page changed under it): its result is then thrown away, and the
        // page needs a render of its own.
        if (current_->zoom == zoom && current_->rotation == rotation &&
            current_->abort.load() == 0)
            return;
        current_->abort.store(1);
    }

    for (int k = 0; k < count_; ++k) {
        RenderRequest& q = queue_[k];
        if (q.page != page || q.view != view) continue;
        if (q.zoom == zoom && q.rotation == rotation) {
            std::swap(q, queue_[count_ - 1]);
        } else {
            q.zoom = zoom;
            q.rotation = rotation;
        }
        return;
    }

    if (count_ == kQueueSize) {
        for (int k = 1; k < kQueueSize; ++k) queue_[k - 1] = queue_[k];
        --count_;
    }
    RenderRequest& r = queue_[count_++];
    r.view = view;
    r.page = page;
    r.zoom = zoom;
    r.rotation = rotation;
    r.abort.store(0);
    wakeWorker();
}

bool TRenderThread::popNewest(RenderRequest* out) {
    MutexLocker hold(lock_);
    if (count_ == 0) return false;
    --count_;
    if (out) *out = queue_[count_];
    return true;
}

void TRenderThread::clearQueue() {
    MutexLocker hold(lock_);
    count_ = 0;
}

void TRenderThread::cancelRunning() {
    if (onWorker()) return;
    std::unique_lock<Mutex> hold(lock_);
    while (current_) {
        current_->abort.store(1);
        changed_.wait(hold);
    }
}

void TRenderThread::abortPage(int page) {
    MutexLocker hold(lock_);
    if (current_ && current_->page == page) current_->abort.store(1);
}

void TRenderThread::beginBusy() {
    std::unique_lock<Mutex> hold(lock_);
    ++busy_;
    count_ = 0;
    // The worker itself (a viewer call made during a render) must not wait
    // for its own render to end; it holds still after it anyway.
    if (onWorker()) return;
    while (current_) {
        current_->abort.store(1);
        changed_.wait(hold);
    }
}

void TRenderThread::endBusy() {
    {
        MutexLocker hold(lock_);
        if (busy_ == 0) return;
        --busy_;
    }
    changed_.notify_all();
}

int TRenderThread::getQueueCount() {
    MutexLocker hold(lock_);
    return count_;
}

RenderRequest TRenderThread::getQueued(int k) {
    MutexLocker hold(lock_);
    if (k < 0 || k >= count_) return {};
    return queue_[k];
}

bool TRenderThread::isRendering() {
    MutexLocker hold(lock_);
    return current_ != nullptr;
}

bool TRenderThread::isBusy() {
    MutexLocker hold(lock_);
    return busy_ > 0;
}

void TRenderThread::run() {
    workerId_.store(std::this_thread::get_id());
    for (;;) {
        std::unique_lock<Mutex> hold(lock_);
        current_ = nullptr;
        changed_.notify_all();
        if (stop_) return;
        if (count_ == 0) {
            hold.unlock();
            wake_.acquire();
            hold.lock();
            if (pendingWakes_ > 0) --pendingWakes_;
            continue;
        }
        changed_.wait(hold, [this] { return busy_ == 0 || stop_; });
        if (stop_) return;
        if (!popNewest(&running_)) continue;
        current_ = &running_;
        DisplayModel* view = running_.view;
        if (!view->isPageOrNeighbourVisible(running_.page)) continue;
        PdfEngine* engine = win_->getEngine();
        if (!engine) continue;
        hold.unlock();

        const auto start = std::chrono::steady_clock::now();
        std::unique_ptr<RenderedBitmap> bitmap(engine->renderBitmap(
            running_.page, running_.zoom, running_.rotation, isRenderAborted, &running_, nullptr));
        const std::chrono::duration<double, std::milli> elapsed =
            std::chrono::steady_clock::now() - start;

        // Checked and kept under the lock, so that an abortPage between the
        // two cannot let a stale bitmap in.
        hold.lock();
        const bool keep = running_.abort.load() == 0;
        if (keep)
            view->addCachedBitmap(running_.page, running_.zoom, running_.rotation,
                                  std::move(bitmap), elapsed.count());
        hold.unlock();
        if (keep) win_->requestRepaint(true);
        // The current request is cleared at the top of the loop, under the
        // lock, only now: a cancelRunning that finds none knows that the
        // worker no longer touches any view.
    }
}

}  // namespace quillon
