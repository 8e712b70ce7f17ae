/*
 * Implements every TPDFViewer callback by appending one space-separated text line (the callback's
 * name, then its arguments) to `calls`, in call order, so a test can compare the engine's reports
 * with an expected list or filter them with callsOf. The query callbacks return fixed answers.
 * GetScrollRange zeroes the structure and returns 1, GetInstance and GetWindowInfo return null,
 * and GetZoomFactor returns the public zoomFactor. Nothing ever clears `calls`; a test that wants
 * only later calls must clear it itself.
 */
#pragma once
// A TPDFViewer that records every call as one line of text, so a test can
// compare what the engine reported with a list of expected calls.

#include <cstdio>
#include <string>
#include <vector>

#include "core/pdf/TPDFViewer.h"

namespace quillon::test {

class RecordingViewer final : public TPDFViewer {
  public:
    std::vector<std::string> calls;

    // Calls whose text starts with prefix.
    std::vector<std::string> callsOf(const std::string& prefix) const {
        std::vector<std::string> out;
        // The first prefix.size() characters are compared, so a line shorter than the prefix never
        // matches and an empty prefix returns every call. "PageChanged" would also match a longer
        // name that begins with it, so add the trailing space to pick out one name.
        for (const auto& c : calls)
            if (c.compare(0, prefix.size(), prefix) == 0) out.push_back(c);
        return out;
    }

    void PageChanged(int currentPage, int pageCount) override {
        add("PageChanged " + std::to_string(currentPage) + " " + std::to_string(pageCount));
    }
    void ZoomChanged(double zoom) override { add("ZoomChanged " + num(zoom)); }
    void DisplayModeChanged(int mode) override {
        add("DisplayModeChanged " + std::to_string(mode));
    }
    void RequestRepaint(bool deferred) override {
        add(std::string("RequestRepaint ") + (deferred ? "1" : "0"));
    }
    // A null info is logged as the single word "null" in place of the four values min, max, page
    // and pos, so that line has fewer fields; the engine always gets 0 back.
    int SetScrollRange(const ScrollInfo* info, int bar) override {
        add("SetScrollRange " + std::to_string(bar) + " " +
            (info ? std::to_string(info->min) + " " + std::to_string(info->max) + " " +
                        std::to_string(info->page) + " " + std::to_string(info->pos)
                  : std::string("null")));
        return 0;
    }
    // Only the bar is logged; a non-null info is overwritten with a value-initialised ScrollInfo
    // and the engine is told the call succeeded with 1.
    int GetScrollRange(ScrollInfo* info, int bar) override {
        add("GetScrollRange " + std::to_string(bar));
        if (info) *info = ScrollInfo{};
        return 1;
    }
    void PageContentChanged(int page) override {
        add("PageContentChanged " + std::to_string(page));
    }
    int DocumentOpened(const char16_t* title) override {
        std::string t;
        for (const char16_t* p = title; p && *p; ++p) t += *p < 0x80 ? char(*p) : '?';
        add("DocumentOpened " + t);
        return 0;
    }
    void DocumentClosed(int zero) override { add("DocumentClosed " + std::to_string(zero)); }
    void ShowEngineError(int code) override { add("ShowEngineError " + std::to_string(code)); }
    int ShowMessage(int textId, bool show, bool force) override {
        add("ShowMessage " + std::to_string(textId) + " " + (show ? "1" : "0") + " " +
            (force ? "1" : "0"));
        return 0;
    }
    void* GetInstance() override { return nullptr; }
    void ClipboardCopied() override { add("ClipboardCopied"); }
    // The variadic arguments are never read; only hasArgs is logged, so formatted progress text
    // cannot be checked through this viewer.
    int ShowProgress(int textId, int pos, int max, int hasArgs, ...) override {
        add("ShowProgress " + std::to_string(textId) + " " + std::to_string(pos) + " " +
            std::to_string(max) + " " + std::to_string(hasArgs));
        return 0;
    }
    void RefreshActions(bool modified) override {
        add(std::string("RefreshActions ") + (modified ? "1" : "0"));
    }
    void BeginBusy() override { add("BeginBusy"); }
    void EndBusy() override { add("EndBusy"); }
    WindowInfo* GetWindowInfo() override { return nullptr; }
    double GetZoomFactor() override { return zoomFactor; }

    // Set by a test before the engine asks; GetZoomFactor returns it unchanged.
    double zoomFactor = 1.0;

  private:
    void add(std::string s) { calls.push_back(std::move(s)); }
    // %g keeps at most six significant digits and drops trailing zeros, so 1.5 logs as "1.5", 1.0
    // as "1" and 0.333333333 as "0.333333"; expected lines must use that form.
    static std::string num(double v) {
        char b[64];
        std::snprintf(b, sizeof b, "%g", v);
        return b;
    }
};

}  // namespace quillon::test
