#pragma once
// The worker that renders pages for the views of one WindowInfo. Views queue
// the pages they show; the worker takes the newest request first, renders it
// without holding any lock of ours, puts the bitmap into the requesting
// view's cache and asks the main window for a deferred repaint.
//
// The queue lock also guards every view's bitmap cache, the abort flags, the
// current request and the visible flags of the views' page records (the
// worker reads those to skip pages scrolled out of view).

#include <array>
#include <atomic>
#include <condition_variable>
#include <semaphore>
#include <thread>

#include "core/base/Mutex.h"
#include "document/RenderRequest.h"

namespace quillon {

class DisplayModel;
class WindowInfo;

class TRenderThread {
  public:
    static constexpr int kQueueSize = 8;

    explicit TRenderThread(WindowInfo* win);
    // Stops the worker and waits for it; a render that runs is aborted.
    ~TRenderThread();
    TRenderThread(const TRenderThread&) = delete;
    TRenderThread& operator=(const TRenderThread&) = delete;

    void enqueue(int page, DisplayModel* view);
    // Removes and returns the newest entry; false when the queue is empty.
    bool popNewest(RenderRequest* out);
    // Empties the queue; a render that runs goes on.
    void clearQueue();
    // Aborts the running render and returns once the worker no longer
    // touches any view. From the worker itself it returns at once.
    void cancelRunning();
    // Aborts a running render of page without waiting: its bitmap would show
    // what the page held before a change. Taken with the lock held together
    // with the dropping of the page's bitmaps, no stale bitmap is kept.
    void abortPage(int page);

    void lock() { lock_.lock(); }
    void unlock() { lock_.unlock(); }

    // Between these the worker renders nothing: beginBusy empties the queue,
    // cancels the running render and holds the worker until the matching
    // endBusy, so a page-tree edit or the closing of a document cannot free
    // pages under a render. They nest. Requests queued meanwhile wait.
    void beginBusy();
    void endBusy();

    // What the queue holds, oldest first (for the tests and the tool).
    int getQueueCount();
    RenderRequest getQueued(int k);
    bool isRendering();
    bool isBusy();

  private:
    void run();
    bool onWorker() const { return std::this_thread::get_id() == workerId_.load(); }
    // Under the lock: one more wake-up for the worker, unless 1000 are
    // already pending (the semaphore's maximum; more would be undefined).
    void wakeWorker();

    WindowInfo* win_;
    Mutex lock_;
    // Signals the end of a render and a change of the busy count.
    std::condition_variable_any changed_;
    std::counting_semaphore<1000> wake_{0};
    std::array<RenderRequest, kQueueSize> queue_;
    int count_ = 0;
    RenderRequest running_;
    RenderRequest* current_ = nullptr;
    int busy_ = 0;
    int pendingWakes_ = 0;
    bool stop_ = false;
    std::atomic<std::thread::id> workerId_{};
    std::thread worker_;
};

// The abort check handed to the renderer: data is the worker's RenderRequest.
bool isRenderAborted(void* data);

}  // namespace quillon
