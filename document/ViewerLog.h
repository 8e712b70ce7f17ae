#pragma once
// A viewer for hosts without a window (the tool, the tests): it keeps what
// the engine and the views report as lines of text, optionally printing
// each, and lets the caller wait for the render thread's repaint requests.
// Safe to call from the render thread.

#include <chrono>
#include <condition_variable>
#include <cstdio>
#include <mutex>
#include <string>
#include <vector>

#include "core/pdf/TPDFViewer.h"

namespace quillon {

class ViewerLog final : public TPDFViewer {
  public:
    // out: where each line is printed as it comes; null keeps them only.
    explicit ViewerLog(std::FILE* out = nullptr) : out_(out) {}

    std::vector<std::string> lines() const;
    // The lines that start with prefix.
    std::vector<std::string> linesOf(const std::string& prefix) const;
    void clear();
    int deferredRepaints() const;
    // Waits until pred() holds, re-checking at every report; false after
    // timeoutMs without it. A report that comes while pred() runs is not
    // missed: pred() is then checked again at once.
    template <typename Pred>
    bool waitFor(Pred pred, int timeoutMs);

    void PageChanged(int currentPage, int pageCount) override;
    void ZoomChanged(double zoom) override;
    void DisplayModeChanged(int displayMode) override;
    void RequestRepaint(bool deferred) override;
    int SetScrollRange(const ScrollInfo* info, int bar) override;
    int GetScrollRange(ScrollInfo* info, int bar) override;
    void PageContentChanged(int pageNumber) override;
    int DocumentOpened(const char16_t* title) override;
    void DocumentClosed(int zero) override;
    void ShowEngineError(int errorCode) override;
    int ShowMessage(int textId, bool show, bool force) override;
    void* GetInstance() override { return nullptr; }
    void ClipboardCopied() override;
    int ShowProgress(int textId, int pos, int max, int hasArgs, ...) override;
    void RefreshActions(bool modified) override;
    void BeginBusy() override;
    void EndBusy() override;
    WindowInfo* GetWindowInfo() override { return nullptr; }
    double GetZoomFactor() override { return 1.0; }

  private:
    void add(std::string line);

    std::FILE* out_;
    mutable std::mutex m_;
    std::condition_variable changed_;
    std::vector<std::string> lines_;
    int deferredRepaints_ = 0;
    // How many reports came, so that a waiter knows whether one came while
    // it was checking.
    unsigned long long reports_ = 0;
};

template <typename Pred>
bool ViewerLog::waitFor(Pred pred, int timeoutMs) {
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(timeoutMs);
    std::unique_lock<std::mutex> hold(m_);
    for (;;) {
        const unsigned long long seen = reports_;
        hold.unlock();
        const bool ok = pred();
        hold.lock();
        if (ok) return true;
        if (!changed_.wait_until(hold, deadline, [&] { return reports_ != seen; })) return false;
    }
}

}  // namespace quillon
