#pragma once
// One event interface of an object: the connected sinks and the firing of
// an event to each of them. The point lives inside its object and counts
// its references with it (AddRef and Release go to the container).

#include <cstddef>
#include <vector>

#include "platform/com/ComPtr.h"
#include "platform/com/Dispatch.h"
#include "platform/com/IConnectionPoint.h"

namespace quillon {

class ConnectionPoint final : public IConnectionPoint {
  public:
    // container: the object the point belongs to (its reference count is
    // the point's); eventIid: the sinks' interface; maxSinks: further
    // Advise calls answer CONNECT_E_ADVISELIMIT.
    ConnectionPoint(IConnectionPointContainer* container, const IID& eventIid, size_t maxSinks);
    ~ConnectionPoint();
    ConnectionPoint(const ConnectionPoint&) = delete;
    ConnectionPoint& operator=(const ConnectionPoint&) = delete;

    HRESULT QueryInterface(REFIID iid, void** object) override;
    std::uint32_t AddRef() override;
    std::uint32_t Release() override;
    HRESULT GetConnectionInterface(IID* iid) override;
    HRESULT GetConnectionPointContainer(IConnectionPointContainer** container) override;
    // The sink must answer the event interface or IDispatch.
    HRESULT Advise(IUnknown* sink, std::uint32_t* cookie) override;
    HRESULT Unadvise(std::uint32_t cookie) override;

    // Calls Invoke(id) on every connected sink, in the order they connected.
    // A sink may disconnect itself (or others) during its call. Returns how
    // many sinks were called.
    size_t Fire(DISPID id, DISPPARAMS* params);
    size_t sinkCount() const { return sinks_.size(); }
    // Disconnects every sink (the container does so before it goes).
    void UnadviseAll();

  private:
    struct Sink {
        std::uint32_t cookie;
        ComPtr<IDispatch> sink;
    };
    IConnectionPointContainer* container_;
    IID eventIid_;
    size_t maxSinks_;
    std::uint32_t nextCookie_ = 1;
    std::vector<Sink> sinks_;
};

}  // namespace quillon
