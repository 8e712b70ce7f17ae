#include "platform/com/ConnectionPoint.h"

namespace quillon {

ConnectionPoint::ConnectionPoint(IConnectionPointContainer* container, const IID& eventIid,
                                 size_t maxSinks)
    : container_(container), eventIid_(eventIid), maxSinks_(maxSinks) {}

ConnectionPoint::~ConnectionPoint() {
    UnadviseAll();
}

HRESULT ConnectionPoint::QueryInterface(REFIID iid, void** object) {
    if (!object) return E_POINTER;
    if (iid == IID_IUnknown || iid == IID_IConnectionPoint) {
        *object = static_cast<IConnectionPoint*>(this);
        AddRef();
        return S_OK;
    }
    *object = nullptr;
    return E_NOINTERFACE;
}

std::uint32_t ConnectionPoint::AddRef() {
    return container_ ? container_->AddRef() : 1;
}

std::uint32_t ConnectionPoint::Release() {
    return container_ ? container_->Release() : 1;
}

HRESULT ConnectionPoint::GetConnectionInterface(IID* iid) {
    if (!iid) return E_POINTER;
    *iid = eventIid_;
    return S_OK;
}

HRESULT ConnectionPoint::GetConnectionPointContainer(IConnectionPointContainer** container) {
    if (!container) return E_POINTER;
    *container = container_;
    if (!container_) return E_FAIL;
    container_->AddRef();
    return S_OK;
}

HRESULT ConnectionPoint::Advise(IUnknown* sink, std::uint32_t* cookie) {
    if (!cookie) return E_POINTER;
    *cookie = 0;
    if (!sink) return E_POINTER;
    if (sinks_.size() >= maxSinks_) return CONNECT_E_ADVISELIMIT;
    void* found = nullptr;
    if (FAILED(sink->QueryInterface(eventIid_, &found)) || !found) {
        found = nullptr;
        if (FAILED(sink->QueryInterface(IID_IDispatch, &found)) || !found) {
            return CONNECT_E_CANNOTCONNECT;
        }
    }
    // Both answers are the sink's IDispatch (an event interface is a
    // dispatch interface).
    auto dispatch = ComPtr<IDispatch>::adopt(static_cast<IDispatch*>(found));
    std::uint32_t c = nextCookie_++;
    if (nextCookie_ == 0) nextCookie_ = 1;
    sinks_.push_back({c, std::move(dispatch)});
    *cookie = c;
    return S_OK;
}

HRESULT ConnectionPoint::Unadvise(std::uint32_t cookie) {
    for (auto it = sinks_.begin(); it != sinks_.end(); ++it) {
        if (it->cookie == cookie) {
            // Release only after the list is consistent: the sink may call
            // back into us while it goes.
            ComPtr<IDispatch> gone = std::move(it->sink);
            sinks_.erase(it);
            return S_OK;
        }
    }
    return CONNECT_E_NOCONNECTION;
}

void ConnectionPoint::UnadviseAll() {
    std::vector<Sink> gone;
    gone.swap(sinks_);
}

size_t ConnectionPoint::Fire(DISPID id, DISPPARAMS* params) {
    // A copy: sinks may connect or disconnect while they are called.
    std::vector<Sink> now = sinks_;
    DISPPARAMS none;
    for (Sink& s : now) {
        s.sink->Invoke(id, IID_NULL, 0, DISPATCH_METHOD, params ? params : &none, nullptr, nullptr,
                       nullptr);
    }
    return now.size();
}

}  // namespace quillon
