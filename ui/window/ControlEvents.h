#pragma once
// The fifteen events a host hears from the control, as one interface: the
// window and the seal object raise them here, and the control shell
// implements it by firing each to the connected sinks. Every call happens on
// the user-interface thread, inside the operation that causes it; a listener
// may call back into the window before the call returns.
//
// Some events are part of the host's interface without anything raising
// them (creation, key presses, snapshots, and the two "after" events): they
// are here so that the interface is the whole list.

#include <string>

namespace quillon {

class ControlEvents {
  public:
    virtual void OnStatus(const std::u16string& status) = 0;
    virtual void OnOpen() = 0;
    virtual void OnCreate() = 0;
    virtual void OnClose() = 0;
    virtual void OnDestroy() = 0;
    // Seal indexes are 0-based positions in the document's seal list.
    virtual void OnAddSignature(int index) = 0;
    virtual void OnDelSignature(int index) = 0;
    virtual void OnModSignature(int index, bool valid) = 0;
    virtual void OnMenuClick(int index, const std::u16string& caption) = 0;
    virtual void OnToolsClick(int index, const std::u16string& caption) = 0;
    // 1-based.
    virtual void OnPageNoChange(int page) = 0;
    virtual void OnKeyPress(int key, int shiftState) = 0;
    virtual void OnSnapShot() = 0;
    virtual void OnWebOpenAfter() = 0;
    virtual void OnWebSaveAfter() = 0;

  protected:
    ~ControlEvents() = default;
};

}  // namespace quillon
