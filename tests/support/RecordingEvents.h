#pragma once
// The host's side of the window's events for tests: every event is recorded
// as one line of text ("OnPageNoChange 1", "OnStatus <text in UTF-8>",
// "OnModSignature 0 1"), so a test compares what the host heard with a list.

#include <string>
#include <vector>

#include "core/settings/TResManager.h"
#include "ui/window/ControlEvents.h"

namespace quillon::test {

class RecordingEvents final : public ControlEvents {
  public:
    std::vector<std::string> calls;

    // The calls whose text starts with prefix.
    std::vector<std::string> callsOf(const std::string& prefix) const {
        std::vector<std::string> out;
        for (const auto& c : calls)
            if (c.compare(0, prefix.size(), prefix) == 0) out.push_back(c);
        return out;
    }

    void OnStatus(const std::u16string& status) override {
        add("OnStatus " + ResWideToUtf8(status));
    }
    void OnOpen() override { add("OnOpen"); }
    void OnCreate() override { add("OnCreate"); }
    void OnClose() override { add("OnClose"); }
    void OnDestroy() override { add("OnDestroy"); }
    void OnAddSignature(int index) override { add("OnAddSignature " + std::to_string(index)); }
    void OnDelSignature(int index) override { add("OnDelSignature " + std::to_string(index)); }
    void OnModSignature(int index, bool valid) override {
        add("OnModSignature " + std::to_string(index) + (valid ? " 1" : " 0"));
    }
    void OnMenuClick(int index, const std::u16string& caption) override {
        add("OnMenuClick " + std::to_string(index) + " " + ResWideToUtf8(caption));
    }
    void OnToolsClick(int index, const std::u16string& caption) override {
        add("OnToolsClick " + std::to_string(index) + " " + ResWideToUtf8(caption));
    }
    void OnPageNoChange(int page) override { add("OnPageNoChange " + std::to_string(page)); }
    void OnKeyPress(int key, int shiftState) override {
        add("OnKeyPress " + std::to_string(key) + " " + std::to_string(shiftState));
    }
    void OnSnapShot() override { add("OnSnapShot"); }
    void OnWebOpenAfter() override { add("OnWebOpenAfter"); }
    void OnWebSaveAfter() override { add("OnWebSaveAfter"); }

  private:
    void add(std::string s) { calls.push_back(std::move(s)); }
};

}  // namespace quillon::test
