#pragma once
// One event interface of an object: the connected sinks and the firing of
// an event to each of them. The point lives inside its object and counts
// its references with it (AddRef and Release go to the container).
//
// Sinks sit in slots: a new sink takes the first empty one, its cookie
// names that slot (slot 1 is cookie 1; no cookie is 0), and events reach the
// sinks in slot order. A point has a fixed number of slots, or grows its
// list whenever every slot is taken.

#include <cstddef>
#include <functional>
#include <thread>
#include <vector>

#include "platform/com/ComPtr.h"
#include "platform/com/Dispatch.h"
#include "platform/com/IConnectionPoint.h"

namespace quillon {

class ConnectionPoint final : public IConnectionPoint {
  public:
    // A slot count for a point whose list grows as sinks connect.
    static constexpr size_t kUnbounded = 0;
    // Who may call the point's interface: anyone, or only the thread that
    // made it (an apartment object's point; others get RPC_E_WRONG_THREAD).
    enum class Callers { AnyThread, CreatingThread };

    // container: the object the point belongs to (its reference count is
    // the point's); eventIid: the sinks' interface; slots: how many sinks
    // may connect at once, or kUnbounded.
    ConnectionPoint(IConnectionPointContainer* container, const IID& eventIid, size_t slots,
                    Callers callers = Callers::AnyThread);
    ~ConnectionPoint();
    ConnectionPoint(const ConnectionPoint&) = delete;
    ConnectionPoint& operator=(const ConnectionPoint&) = delete;

    HRESULT QueryInterface(REFIID iid, void** object) override;
    std::uint32_t AddRef() override;
    std::uint32_t Release() override;
    HRESULT GetConnectionInterface(IID* iid) override;
    HRESULT GetConnectionPointContainer(IConnectionPointContainer** container) override;
    // The sink is asked for the event interface alone: a sink that does not
    // answer it (E_NOINTERFACE) gets CONNECT_E_CANNOTCONNECT, any other
    // failure of its QueryInterface is answered as it is. When every slot is
    // taken: CONNECT_E_ADVISELIMIT, and the point keeps no reference.
    HRESULT Advise(IUnknown* sink, std::uint32_t* cookie) override;
    // CONNECT_E_NOCONNECTION for a cookie that names no connected sink.
    HRESULT Unadvise(std::uint32_t cookie) override;
    // The connected sinks with their cookies, in slot order.
    HRESULT EnumConnections(IEnumConnections** connections) override;

    // Calls Invoke(id) with DISPATCH_METHOD on every connected sink (an
    // event interface is a dispatch interface), in slot order, whatever each
    // answers. A sink may connect or disconnect sinks during its call: one
    // disconnected before its turn is not called. Returns how many sinks
    // were called.
    size_t Fire(DISPID id, DISPPARAMS* params);
    // The same walk for any call: each connected sink as the event
    // interface's pointer (cast it to that interface), until call answers
    // false.
    size_t ForEachSink(const std::function<bool(IUnknown*)>& call);
    size_t sinkCount() const;
    // Disconnects every sink (the container does so before it goes).
    void UnadviseAll();

  private:
    bool wrongThread() const;

    IConnectionPointContainer* container_;
    IID eventIid_;
    size_t slotLimit_;
    Callers callers_;
    std::thread::id creator_;
    // What each sink answered for the event interface; null: an empty slot.
    std::vector<ComPtr<IUnknown>> slots_;
};

}  // namespace quillon
