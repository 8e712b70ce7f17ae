#pragma once
// PrintEventSource: the handwriting component's print events. It is the
// connection-point container of the component (its one point is the print
// events'), and it runs the print process: the "before" event, in which a
// sink names the document and its two extra parameters, then the "after"
// event, in which a sink prints and answers whether it did.
//
// The component owns it, so its reference counts keep nothing alive.

#include "platform/com/ConnectionPoint.h"

namespace quillon {

class PrintEventSource final : public IConnectionPointContainer {
  public:
    PrintEventSource();
    ~PrintEventSource();
    PrintEventSource(const PrintEventSource&) = delete;
    PrintEventSource& operator=(const PrintEventSource&) = delete;

    HRESULT QueryInterface(REFIID iid, void** object) override;
    std::uint32_t AddRef() override { return 1; }
    std::uint32_t Release() override { return 1; }
    HRESULT FindConnectionPoint(REFIID iid, IConnectionPoint** point) override;

    ConnectionPoint* point() { return &point_; }

    // Event 201 with three by-reference texts, rgvarg[0] to [2] (the
    // sinks fill in the document, ExtParam1 and ExtParam2), then event 202
    // with two by-reference values: rgvarg[0] the document so named,
    // rgvarg[1] a boolean the sinks set; true when it came back
    // true. False at once with no sink connected.
    bool run();

  private:
    ConnectionPoint point_;
};

}  // namespace quillon
