// The render queue and the views' caches, watched through an engine whose
// renders wait until the test lets them finish.

#include <gtest/gtest.h>

#include <chrono>
#include <thread>

#include "document/DisplayModel.h"
#include "document/LayoutOnlyView.h"
#include "document/TRenderThread.h"
#include "document/ViewerLog.h"
#include "document/WindowInfo.h"
#include "document/render/ScriptedEngine.h"

namespace quillon {
namespace {

using test::FakeBitmap;
using test::ScriptedEngine;
using test::ScriptedPage;

class RenderThreadTest : public ::testing::Test {
  protected:
    // pages square pages of 100 points; every one is visible in a
    // continuous view of 200 x 2000 pixels at zoom 100.
    void open(int pages) {
        win_ = std::make_unique<WindowInfo>(&viewer_);
        auto engine = std::make_unique<ScriptedEngine>(
            std::vector<ScriptedPage>(static_cast<size_t>(pages), ScriptedPage{100, 100, 0}));
        engine_ = engine.get();
        ASSERT_TRUE(win_->openEngine(std::move(engine)));
        win_->setViewFactory(LayoutOnlyView::factory());
        rt_ = win_->getRenderThread();
    }
    DisplayModel* view(int mode, double zoom = 100) {
        return win_->createView(200, 2000, zoom, 0, mode);
    }
    // Until the worker has nothing queued and renders nothing.
    void settle() {
        for (int i = 0; i < 10000 && (rt_->isRendering() || rt_->getQueueCount() > 0); ++i)
            std::this_thread::sleep_for(std::chrono::milliseconds(1));
        ASSERT_FALSE(rt_->isRendering());
        ASSERT_EQ(rt_->getQueueCount(), 0);
    }
    std::vector<int> queuedPages() {
        std::vector<int> out;
        for (int k = 0; k < rt_->getQueueCount(); ++k) out.push_back(rt_->getQueued(k).page);
        return out;
    }
    std::vector<int> renderedPages() {
        std::vector<int> out;
        for (const auto& c : engine_->calls()) out.push_back(c.page);
        return out;
    }
    static std::vector<int> cachedPages(DisplayModel* v) {
        std::vector<int> out;
        for (int k = 0; k < v->getCacheCount(); ++k) out.push_back(v->getCacheSlot(k)->page);
        return out;
    }

    ViewerLog viewer_;
    std::unique_ptr<WindowInfo> win_;
    ScriptedEngine* engine_ = nullptr;
    TRenderThread* rt_ = nullptr;
};

TEST_F(RenderThreadTest, KeepsTheNewestEightAndRendersNewestFirst) {
    open(10);
    rt_->beginBusy();
    DisplayModel* v = view(DisplayModel::kContinuous);
    ASSERT_NE(v, nullptr);
    // Pages 1..10 were asked for in order; 1 and 2 fell out as the oldest.
    EXPECT_EQ(queuedPages(), (std::vector<int>{3, 4, 5, 6, 7, 8, 9, 10}));
    const int viewRepaints = viewer_.deferredRepaints();
    rt_->endBusy();
    ASSERT_TRUE(engine_->waitFinished(8));
    settle();
    EXPECT_EQ(renderedPages(), (std::vector<int>{10, 9, 8, 7, 6, 5, 4, 3}));
    // Six slots: the seventh and eighth bitmaps took slots 0 and 1.
    EXPECT_EQ(cachedPages(v), (std::vector<int>{4, 3, 8, 7, 6, 5}));
    // One deferred repaint a finished render, from the worker.
    EXPECT_EQ(viewer_.deferredRepaints() - viewRepaints, 8);
}

TEST_F(RenderThreadTest, AQueuedPageAskedForAgainMovesOrChangesInPlace) {
    open(10);
    rt_->beginBusy();
    DisplayModel* v = view(DisplayModel::kContinuous);
    // Same zoom and rotation: swapped with the newest, nothing added.
    rt_->enqueue(5, v);
    EXPECT_EQ(queuedPages(), (std::vector<int>{3, 4, 10, 6, 7, 8, 9, 5}));
    // Another zoom: the entry keeps its place and takes the new zoom.
    v->relayout(150, 0);
    rt_->enqueue(4, v);
    EXPECT_EQ(queuedPages(), (std::vector<int>{3, 4, 10, 6, 7, 8, 9, 5}));
    EXPECT_EQ(rt_->getQueued(1).zoom, 150);
    EXPECT_EQ(rt_->getQueued(0).zoom, 100);
    // Pages that do not exist are not queued.
    rt_->enqueue(0, v);
    rt_->enqueue(11, v);
    rt_->enqueue(3, nullptr);
    EXPECT_EQ(rt_->getQueueCount(), 8);
    rt_->clearQueue();
    EXPECT_EQ(rt_->getQueueCount(), 0);
    rt_->endBusy();
}

TEST_F(RenderThreadTest, APageCachedInAnyViewIsNotQueued) {
    open(10);
    rt_->beginBusy();
    DisplayModel* a = view(DisplayModel::kContinuous);
    DisplayModel* b = view(DisplayModel::kContinuous);
    rt_->clearQueue();
    a->addCachedBitmap(2, b->getZoomReal(), 0, std::make_unique<FakeBitmap>(2), 1);
    rt_->enqueue(2, b);
    EXPECT_EQ(rt_->getQueueCount(), 0);
    EXPECT_TRUE(win_->isPageCached(2, 100, 360));
    EXPECT_EQ(win_->findCachedBitmap(2, 100, 0)->view, a);
    // Another rotation is another bitmap.
    b->relayout(100, 90);
    rt_->enqueue(2, b);
    EXPECT_EQ(rt_->getQueueCount(), 1);
    rt_->endBusy();
}

TEST_F(RenderThreadTest, ANewZoomAbortsTheRunningRenderOfThatPage) {
    open(3);
    engine_->hold(true);
    DisplayModel* v = view(DisplayModel::kSinglePage);
    ASSERT_TRUE(engine_->waitStarted(1));
    v->relayout(150, 0);
    rt_->enqueue(1, v);
    ASSERT_TRUE(engine_->waitStarted(2));
    // The same page at the zoom that now runs is not queued again.
    rt_->enqueue(1, v);
    EXPECT_EQ(rt_->getQueueCount(), 0);
    engine_->release();
    ASSERT_TRUE(engine_->waitFinished(2));
    settle();
    const auto calls = engine_->calls();
    EXPECT_TRUE(calls[0].aborted);
    EXPECT_EQ(calls[0].zoom, 100);
    EXPECT_FALSE(calls[1].aborted);
    EXPECT_EQ(calls[1].zoom, 150);
    // The aborted bitmap was thrown away.
    ASSERT_EQ(v->getCacheCount(), 1);
    EXPECT_EQ(v->getCacheSlot(0)->zoom, 150);
}

TEST_F(RenderThreadTest, CacheReplacesRoundRobinAndDropsCloseTheGaps) {
    open(12);
    rt_->beginBusy();  // the worker adds nothing of its own here
    DisplayModel* v = view(DisplayModel::kContinuous);
    for (int p = 1; p <= 8; ++p) v->addCachedBitmap(p, 100, 0, std::make_unique<FakeBitmap>(p), 1);
    EXPECT_EQ(cachedPages(v), (std::vector<int>{7, 8, 3, 4, 5, 6}));
    EXPECT_TRUE(v->dropCachedPage(3));
    EXPECT_FALSE(v->dropCachedPage(42));
    EXPECT_EQ(cachedPages(v), (std::vector<int>{7, 8, 4, 5, 6}));
    // Below six entries a new one is appended; then the round-robin index
    // (left at 2 by the drop) goes on.
    v->addCachedBitmap(9, 100, 0, std::make_unique<FakeBitmap>(9), 1);
    EXPECT_EQ(cachedPages(v), (std::vector<int>{7, 8, 4, 5, 6, 9}));
    v->addCachedBitmap(10, 100, -270, nullptr, 1);
    EXPECT_EQ(cachedPages(v), (std::vector<int>{7, 8, 10, 5, 6, 9}));

    // Exact zoom, normalised rotation; a null bitmap is an entry too.
    EXPECT_TRUE(v->isBitmapCached(10, 100, 90));
    EXPECT_EQ(v->lookupCachedBitmap(10, 100, 90)->bitmap, nullptr);
    EXPECT_FALSE(v->isBitmapCached(10, 100.0001, 90));
    EXPECT_FALSE(v->isBitmapCached(10, 100, 0));
    EXPECT_TRUE(v->isBitmapCached(7, 100, 720));

    EXPECT_FALSE(v->dropCachedView(nullptr));
    EXPECT_TRUE(v->dropCachedView(v));
    EXPECT_EQ(v->getCacheCount(), 0);
    v->addCachedBitmap(1, 100, 0, std::make_unique<FakeBitmap>(1), 1);
    v->clearBitmapCache();
    EXPECT_EQ(v->getCacheCount(), 0);
    EXPECT_EQ(v->getCacheSlot(0), nullptr);
    rt_->endBusy();
}

TEST_F(RenderThreadTest, CancelRunningWaitsUntilTheWorkerLetsGo) {
    open(3);
    rt_->cancelRunning();  // nothing runs: returns at once
    engine_->hold(true);
    DisplayModel* v = view(DisplayModel::kSinglePage);
    const int viewRepaints = viewer_.deferredRepaints();
    ASSERT_TRUE(engine_->waitStarted(1));
    EXPECT_TRUE(rt_->isRendering());
    rt_->cancelRunning();
    EXPECT_FALSE(rt_->isRendering());
    ASSERT_EQ(engine_->calls().size(), 1u);
    EXPECT_TRUE(engine_->calls()[0].aborted);
    EXPECT_EQ(v->getCacheCount(), 0);
    EXPECT_EQ(viewer_.deferredRepaints(), viewRepaints);
}

TEST_F(RenderThreadTest, BusyCancelsClearsAndHoldsTheWorkerUntilTheLastEnd) {
    open(10);
    engine_->hold(true);
    // The whole view is queued before the worker picks its first page, so
    // that page is the newest one, 10, and not whichever came first.
    rt_->beginBusy();
    DisplayModel* v = view(DisplayModel::kContinuous);
    rt_->endBusy();
    ASSERT_TRUE(engine_->waitStarted(1));
    rt_->beginBusy();
    EXPECT_FALSE(rt_->isRendering());
    EXPECT_EQ(rt_->getQueueCount(), 0);
    EXPECT_TRUE(engine_->calls()[0].aborted);
    engine_->hold(false);

    rt_->beginBusy();
    rt_->enqueue(5, v);
    rt_->endBusy();
    EXPECT_TRUE(rt_->isBusy());
    std::this_thread::sleep_for(std::chrono::milliseconds(20));
    EXPECT_EQ(engine_->started(), 1u);
    EXPECT_EQ(rt_->getQueueCount(), 1);

    rt_->endBusy();
    EXPECT_FALSE(rt_->isBusy());
    rt_->endBusy();  // one too many changes nothing
    ASSERT_TRUE(engine_->waitFinished(2));
    settle();
    EXPECT_EQ(renderedPages(), (std::vector<int>{10, 5}));
    EXPECT_EQ(cachedPages(v), (std::vector<int>{5}));
}

TEST_F(RenderThreadTest, TheWorkerMayCallTheHooksItself) {
    open(2);
    // A viewer or engine call made on the worker during a render: neither
    // hook may wait for the render that makes it.
    engine_->duringRender = [this] {
        rt_->beginBusy();
        rt_->cancelRunning();
        rt_->endBusy();
    };
    DisplayModel* v = view(DisplayModel::kSinglePage);
    ASSERT_TRUE(engine_->waitFinished(1));
    settle();
    EXPECT_EQ(cachedPages(v), (std::vector<int>{1}));
}

TEST_F(RenderThreadTest, APageOutOfViewWithoutVisibleNeighboursIsNotRendered) {
    open(10);
    rt_->beginBusy();
    DisplayModel* v = view(DisplayModel::kSinglePage);
    rt_->enqueue(5, v);
    rt_->enqueue(2, v);  // a neighbour of visible page 1
    EXPECT_EQ(queuedPages(), (std::vector<int>{1, 5, 2}));
    EXPECT_TRUE(v->isPageOrNeighbourVisible(2));
    EXPECT_FALSE(v->isPageOrNeighbourVisible(5));
    rt_->endBusy();
    ASSERT_TRUE(engine_->waitFinished(2));
    settle();
    EXPECT_EQ(renderedPages(), (std::vector<int>{2, 1}));
}

TEST_F(RenderThreadTest, ClosingOrFreeingViewsWhileARenderRunsIsSafe) {
    open(4);
    engine_->hold(true);
    DisplayModel* a = view(DisplayModel::kSinglePage);
    DisplayModel* b = view(DisplayModel::kContinuous);
    ASSERT_TRUE(engine_->waitStarted(1));
    EXPECT_TRUE(win_->freeView(b));
    EXPECT_FALSE(win_->freeView(b));
    EXPECT_FALSE(rt_->isRendering());
    EXPECT_EQ(win_->getViewCount(), 1);
    a->goToPage(2, 0, -1);
    ASSERT_TRUE(engine_->waitStarted(2));
    EXPECT_TRUE(win_->closeDocument());
    EXPECT_FALSE(win_->hasDocument());
    EXPECT_FALSE(rt_->isBusy());
    EXPECT_FALSE(win_->closeDocument());
    EXPECT_EQ(viewer_.linesOf("DocumentClosed").size(), 2u);
}

TEST_F(RenderThreadTest, DestroyingTheWindowInfoStopsARunningRender) {
    open(2);
    engine_->hold(true);
    view(DisplayModel::kSinglePage);
    ASSERT_TRUE(engine_->waitStarted(1));
    win_.reset();
    SUCCEED();
}

TEST_F(RenderThreadTest, RerenderPageDropsThePageEverywhereAndQueuesIt) {
    open(4);
    rt_->beginBusy();
    DisplayModel* a = view(DisplayModel::kContinuous);
    DisplayModel* b = view(DisplayModel::kContinuous);
    rt_->clearQueue();
    a->addCachedBitmap(3, 100, 0, std::make_unique<FakeBitmap>(3), 1);
    EXPECT_FALSE(win_->rerenderPage(3));  // b had none to drop
    EXPECT_EQ(a->getCacheCount(), 0);
    EXPECT_EQ(queuedPages(), (std::vector<int>{3}));
    a->addCachedBitmap(3, 100, 0, std::make_unique<FakeBitmap>(3), 1);
    b->addCachedBitmap(3, 100, 0, std::make_unique<FakeBitmap>(3), 1);
    EXPECT_TRUE(win_->rerenderPage(3));
    rt_->endBusy();
}

// A page that changes while it renders: the running render read the page as
// it was, so its bitmap is thrown away and the page rendered again.
TEST_F(RenderThreadTest, APageChangedDuringItsRenderIsRenderedAgain) {
    open(1);
    engine_->hold(true);
    DisplayModel* v = view(DisplayModel::kSinglePage);
    ASSERT_TRUE(engine_->waitStarted(1));
    win_->rerenderPage(1);
    EXPECT_EQ(queuedPages(), (std::vector<int>{1}));
    ASSERT_TRUE(engine_->waitFinished(1));
    engine_->release();
    ASSERT_TRUE(engine_->waitFinished(2));
    settle();
    const auto calls = engine_->calls();
    ASSERT_EQ(calls.size(), 2u);
    EXPECT_TRUE(calls[0].aborted);
    EXPECT_FALSE(calls[1].aborted);
    ASSERT_EQ(v->getCacheCount(), 1);
}

}  // namespace
}  // namespace quillon
