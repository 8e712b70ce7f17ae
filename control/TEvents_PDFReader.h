#pragma once
// TEvents_PDFReader: the control's events. It is the connection point hosts
// connect their IPDFReaderEvents sinks to (five at most) and the
// ControlEvents the main window and the seal object raise the events
// through: each event goes to every connected sink in slot order, as a
// dispatch call with the event's DISPID and its arguments (longs as VT_I4,
// texts as new VT_BSTR copies, OnModSignature's validity as VT_I2 1 or 0).
// What a sink answers, or that it fails, changes nothing for the others or
// for the raiser.
//
// The control is held while an event is fired: a sink may let go of it
// inside the event.

#include <string>

#include "platform/com/ConnectionPoint.h"
#include "ui/window/ControlEvents.h"

namespace quillon {

class TPDFReaderImpl;

class TEvents_PDFReader final : public ControlEvents {
  public:
    static constexpr size_t kSinkSlots = 5;

    explicit TEvents_PDFReader(TPDFReaderImpl& control);
    TEvents_PDFReader(const TEvents_PDFReader&) = delete;
    TEvents_PDFReader& operator=(const TEvents_PDFReader&) = delete;

    ConnectionPoint& point() { return point_; }

    void OnStatus(const std::u16string& status) override;
    void OnOpen() override;
    void OnClose() override;
    void OnDestroy() override;
    void OnAddSignature(int index) override;
    void OnDelSignature(int index) override;
    void OnModSignature(int index, bool valid) override;
    void OnMenuClick(int index, const std::u16string& caption) override;
    void OnToolsClick(int index, const std::u16string& caption) override;
    void OnPageNoChange(int page) override;
    // Hosts know these events, but nothing raises them: the form's creation
    // is over before a sink can connect, and key presses, snapshots and the
    // two "after" events were never raised. They reach no sink.
    void OnCreate() override {}
    void OnKeyPress(int, int) override {}
    void OnSnapShot() override {}
    void OnWebOpenAfter() override {}
    void OnWebSaveAfter() override {}

  private:
    // args: the arguments last first, as DISPPARAMS holds them.
    void fire(DISPID id, VARIANT* args, std::uint32_t count);

    TPDFReaderImpl& control_;
    ConnectionPoint point_;
};

}  // namespace quillon
