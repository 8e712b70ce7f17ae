#pragma once
// The host's sink for the control's events: a dispatch object connected to
// the control's event point, which hands every event it receives to a
// listener. The names of the events are the host's own list, since the
// control brings no type library to read them from.

#include <QString>
#include <cstdint>
#include <functional>
#include <span>

#include "platform/com/Dispatch.h"

namespace quillon::host {

struct ControlEvent {
    const char* name;
    DISPID id;
};
// The fifteen events of the control, in the order of their numbers.
std::span<const ControlEvent> controlEvents();
// The event's name; its number as text for an event the list lacks.
QString eventName(DISPID id);

class EventSink final : public IDispatch {
  public:
    // Called with the event's number and its arguments, last first as they
    // came; the arguments belong to the caller.
    using Listener = std::function<void(DISPID id, const DISPPARAMS& params)>;

    explicit EventSink(Listener listener) : listener_(std::move(listener)) {}
    EventSink(const EventSink&) = delete;
    EventSink& operator=(const EventSink&) = delete;

    // From now on events go nowhere: the listener is going while the control
    // may still hold the sink.
    void detach() { listener_ = nullptr; }

    // Answers for IUnknown, IDispatch and the control's event interface.
    HRESULT QueryInterface(REFIID iid, void** object) override;
    std::uint32_t AddRef() override { return ++refs_; }
    std::uint32_t Release() override;
    HRESULT GetTypeInfoCount(std::uint32_t* count) override;
    HRESULT GetTypeInfo(std::uint32_t index, LCID locale, ITypeInfo** info) override;
    HRESULT GetIDsOfNames(REFIID iid, const char16_t* const* names, std::uint32_t count,
                          LCID locale, DISPID* ids) override;
    HRESULT Invoke(DISPID id, REFIID iid, LCID locale, std::uint16_t flags, DISPPARAMS* params,
                   VARIANT* result, EXCEPINFO* exception, std::uint32_t* argError) override;

  private:
    ~EventSink() = default;

    std::uint32_t refs_ = 1;
    Listener listener_;
};

}  // namespace quillon::host
