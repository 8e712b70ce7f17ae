/*
 * Records each engine and view report as one text line through add(), which appends it under the
 * mutex, prints it when an output was given, counts the report and wakes every waitFor() caller.
 * The query methods copy out under the same mutex, so a test thread can read while the render
 * thread reports. The scroll-range query answers with an empty range.
 */
#include "document/ViewerLog.h"

#include <cstdlib>

namespace quillon {

std::vector<std::string> ViewerLog::lines() const {
    std::lock_guard<std::mutex> hold(m_);
    // A copy taken under the lock, so later reports do not change what the caller holds.
    return lines_;
}

std::vector<std::string> ViewerLog::linesOf(const std::string& prefix) const {
    std::lock_guard<std::mutex> hold(m_);
    std::vector<std::string> out;
    for (const auto& l : lines_)
        if (l.compare(0, prefix.size(), prefix) == 0) out.push_back(l);
    return out;
}

void ViewerLog::clear() {
    std::lock_guard<std::mutex> hold(m_);
    lines_.clear();
}

int ViewerLog::deferredRepaints() const {
    std::lock_guard<std::mutex> hold(m_);
    return deferredRepaints_;
}

void ViewerLog::add(std::string line) {
    {
        std::lock_guard<std::mutex> hold(m_);
        if (out_) std::fprintf(out_, "%s\n", line.c_str());
        lines_.push_back(std::move(line));
        ++reports_;
    }
    // Notified after the lock is released, so a woken waiter can take it at once.
    changed_.notify_all();
}

void ViewerLog::PageChanged(int currentPage, int pageCount) {
    add("PageChanged " + std::to_string(currentPage) + " " + std::to_string(pageCount));
}

void ViewerLog::ZoomChanged(double zoom) {
    char buf[32];
    // %g drops trailing zeros: 1.5 gives "ZoomChanged 1.5" and 2.0 gives "ZoomChanged 2".
    std::snprintf(buf, sizeof buf, "%g", zoom);
    add(std::string("ZoomChanged ") + buf);
}

void ViewerLog::DisplayModeChanged(int displayMode) {
    add("DisplayModeChanged " + std::to_string(displayMode));
}

void ViewerLog::RequestRepaint(bool deferred) {
    if (deferred) {
        // Counted before the line is added, so a waiter woken by that line already sees the new
        // count.
        std::lock_guard<std::mutex> hold(m_);
        ++deferredRepaints_;
    }
    add(std::string("RequestRepaint ") + (deferred ? "1" : "0"));
}

int ViewerLog::SetScrollRange(const ScrollInfo* info, int bar) {
    if (!info) return 0;
    add("SetScrollRange " + std::to_string(bar) + " " + std::to_string(info->min) + " " +
        std::to_string(info->max) + " " + std::to_string(info->page) + " " +
        std::to_string(info->pos));
    return 0;
}

int ViewerLog::GetScrollRange(ScrollInfo* info, int) {
    // Answers with a value-initialized range, whichever bar is asked.
    if (info) *info = ScrollInfo{};
    return 0;
}

void ViewerLog::PageContentChanged(int pageNumber) {
    add("PageContentChanged " + std::to_string(pageNumber));
}

int ViewerLog::DocumentOpened(const char16_t* title) {
    std::string t;
    // Each UTF-16 unit at or above 0x80 becomes '?', so a surrogate pair gives two; a null title
    // gives an empty name.
    for (const char16_t* p = title; p && *p; ++p) t += *p < 0x80 ? static_cast<char>(*p) : '?';
    add("DocumentOpened " + t);
    return 0;
}

void ViewerLog::DocumentClosed(int zero) {
    add("DocumentClosed " + std::to_string(zero));
}

void ViewerLog::ShowEngineError(int errorCode) {
    add("ShowEngineError " + std::to_string(errorCode));
}

int ViewerLog::ShowMessage(int textId, bool show, bool force) {
    add("ShowMessage " + std::to_string(textId) + " " + (show ? "1" : "0") + " " +
        (force ? "1" : "0"));
    return 0;
}

void ViewerLog::ClipboardCopied() {
    add("ClipboardCopied");
}

// The variadic arguments are not read; the line holds the text id, position and maximum only.
int ViewerLog::ShowProgress(int textId, int pos, int max, int, ...) {
    add("ShowProgress " + std::to_string(textId) + " " + std::to_string(pos) + " " +
        std::to_string(max));
    return 0;
}

void ViewerLog::RefreshActions(bool modified) {
    add(std::string("RefreshActions ") + (modified ? "1" : "0"));
}

void ViewerLog::BeginBusy() {
    add("BeginBusy");
}
void ViewerLog::EndBusy() {
    add("EndBusy");
}

}  // namespace quillon
