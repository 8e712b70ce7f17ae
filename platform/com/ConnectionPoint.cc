/*
 * Implements an event point over a vector of slots, indexed by cookie minus one. Advise fills the
 * first empty slot or grows an unbounded vector. The interface calls other than QueryInterface,
 * AddRef and Release first refuse a foreign thread when the point is bound to its creator.
 * EnumConnections hands out a ConnectionList holding its own references, and ForEachSink, with
 * Fire on top, walks the slots while holding each sink.
 */
#include "platform/com/ConnectionPoint.h"

#include <atomic>
#include <limits>

#include "platform/com/ComObject.h"

namespace quillon {

namespace {

// A copy of the connections made when the list was asked for.
class ConnectionList final : public ComObject<IEnumConnections> {
  public:
    explicit ConnectionList(std::vector<std::pair<ComPtr<IUnknown>, std::uint32_t>> items,
                            size_t at = 0)
        : ComObject(IID_IEnumConnections), items_(std::move(items)), at_(at) {}

    // Each pUnk handed out carries its own AddRef for the caller to release, and fetched may be
    // null only for a count of 1. With 2 items left, Next(3) returns both and S_FALSE.
    HRESULT Next(std::uint32_t count, CONNECTDATA* out, std::uint32_t* fetched) override {
        if (!out || (!fetched && count != 1)) return E_POINTER;
        std::uint32_t n = 0;
        for (; n < count && at_ < items_.size(); ++n, ++at_) {
            out[n].pUnk = items_[at_].first.get();
            out[n].pUnk->AddRef();
            out[n].dwCookie = items_[at_].second;
        }
        if (fetched) *fetched = n;
        return n == count ? S_OK : S_FALSE;
    }
    // Clamped to what is left: with 2 left, Skip(5) goes to the end and answers S_FALSE.
    HRESULT Skip(std::uint32_t count) override {
        const size_t left = items_.size() - at_;
        at_ += count < left ? count : left;
        return count <= left ? S_OK : S_FALSE;
    }
    HRESULT Reset() override {
        at_ = 0;
        return S_OK;
    }
    // Copying items adds a reference to each sink, and the clone starts at this list's position.
    HRESULT Clone(IEnumConnections** copy) override {
        if (!copy) return E_POINTER;
        *copy = new ConnectionList(items_, at_);  // the caller's reference
        return S_OK;
    }

  private:
    std::vector<std::pair<ComPtr<IUnknown>, std::uint32_t>> items_;
    size_t at_;
};

}  // namespace

ConnectionPoint::ConnectionPoint(IConnectionPointContainer* container, const IID& eventIid,
                                 size_t slots, Callers callers)
    : container_(container),
      eventIid_(eventIid),
      slotLimit_(slots),
      callers_(callers),
      creator_(std::this_thread::get_id()),
      slots_(slots) {}

ConnectionPoint::~ConnectionPoint() {
    UnadviseAll();
}

bool ConnectionPoint::wrongThread() const {
    return callers_ == Callers::CreatingThread && std::this_thread::get_id() != creator_;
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

// The point has no count of its own; without a container it answers 1 and never deletes itself.
std::uint32_t ConnectionPoint::AddRef() {
    return container_ ? container_->AddRef() : 1;
}

std::uint32_t ConnectionPoint::Release() {
    return container_ ? container_->Release() : 1;
}

HRESULT ConnectionPoint::GetConnectionInterface(IID* iid) {
    if (wrongThread()) return RPC_E_WRONG_THREAD;
    if (!iid) return E_POINTER;
    *iid = eventIid_;
    return S_OK;
}

HRESULT ConnectionPoint::GetConnectionPointContainer(IConnectionPointContainer** container) {
    if (wrongThread()) return RPC_E_WRONG_THREAD;
    if (!container) return E_POINTER;
    *container = container_;
    // *container was already set, so without a container the caller gets null together with
    // E_FAIL.
    if (!container_) return E_FAIL;
    container_->AddRef();
    return S_OK;
}

HRESULT ConnectionPoint::Advise(IUnknown* sink, std::uint32_t* cookie) {
    if (wrongThread()) return RPC_E_WRONG_THREAD;
    if (!cookie) return E_POINTER;
    *cookie = 0;
    if (!sink) return E_POINTER;
    void* found = nullptr;
    const HRESULT hr = sink->QueryInterface(eventIid_, &found);
    if (hr == E_NOINTERFACE) return CONNECT_E_CANNOTCONNECT;
    if (FAILED(hr)) return hr;
    if (!found) return CONNECT_E_CANNOTCONNECT;
    // Every interface starts with IUnknown's entries, so the answer is the
    // sink's IUnknown as well (not necessarily its identity).
    auto connected = ComPtr<IUnknown>::adopt(static_cast<IUnknown*>(found));
    // The first empty slot wins: with slots 1 and 3 taken, a new sink gets slot 2 and cookie 2.
    size_t slot = 0;
    while (slot < slots_.size() && slots_[slot]) ++slot;
    // On refusal, connected drops the sink's reference as it goes out of scope.
    if (slot == slots_.size()) {
        // The cookie must fit its 32 bits, and is the slot number plus one.
        if (slotLimit_ != kUnbounded || slot >= std::numeric_limits<std::uint32_t>::max())
            return CONNECT_E_ADVISELIMIT;
        slots_.emplace_back();
    }
    slots_[slot] = std::move(connected);
    *cookie = static_cast<std::uint32_t>(slot + 1);
    return S_OK;
}

HRESULT ConnectionPoint::Unadvise(std::uint32_t cookie) {
    if (wrongThread()) return RPC_E_WRONG_THREAD;
    // A second Unadvise of the same cookie finds the slot empty and fails.
    if (cookie == 0 || cookie > slots_.size() || !slots_[cookie - 1]) return CONNECT_E_NOCONNECTION;
    // Release only once the slot is empty: the sink may call back into us
    // while it goes.
    ComPtr<IUnknown> gone = std::move(slots_[cookie - 1]);
    return S_OK;
}

HRESULT ConnectionPoint::EnumConnections(IEnumConnections** connections) {
    if (wrongThread()) return RPC_E_WRONG_THREAD;
    if (!connections) return E_POINTER;
    // Copies the ComPtrs so the list holds its own references and later disconnects do not change
    // it.
    std::vector<std::pair<ComPtr<IUnknown>, std::uint32_t>> items;
    for (size_t i = 0; i < slots_.size(); ++i) {
        if (slots_[i]) items.emplace_back(slots_[i], static_cast<std::uint32_t>(i + 1));
    }
    *connections = new ConnectionList(std::move(items));  // the caller's reference
    return S_OK;
}

size_t ConnectionPoint::sinkCount() const {
    size_t n = 0;
    for (const auto& s : slots_) n += s ? 1 : 0;
    return n;
}

void ConnectionPoint::UnadviseAll() {
    std::vector<ComPtr<IUnknown>> gone;
    // The slots are swapped out first, so sinks released when gone ends already see an empty
    // point; a bounded point then gets its empty slots back.
    gone.swap(slots_);
    if (slotLimit_ != kUnbounded) slots_.resize(slotLimit_);
}

size_t ConnectionPoint::ForEachSink(const std::function<bool(IUnknown*)>& call) {
    size_t called = 0;
    // The list is read afresh at each step: a call may change it. The sink
    // is held while it runs, so it may disconnect itself.
    for (size_t i = 0; i < slots_.size(); ++i) {
        ComPtr<IUnknown> sink = slots_[i];
        if (!sink) continue;
        ++called;
        // A false answer stops the walk, yet that sink is still counted.
        if (!call(sink.get())) break;
    }
    return called;
}

size_t ConnectionPoint::Fire(DISPID id, DISPPARAMS* params) {
    DISPPARAMS none;
    return ForEachSink([&](IUnknown* sink) {
        EXCEPINFO exception;
        // The answer is ignored and true is returned, so one failing sink does not keep later ones
        // from their event.
        static_cast<IDispatch*>(sink)->Invoke(id, IID_NULL, 0, DISPATCH_METHOD,
                                              params ? params : &none, nullptr, &exception,
                                              nullptr);
        // What a failing sink reported is nobody's business but ours to free.
        SysFreeString(exception.bstrSource);
        SysFreeString(exception.bstrDescription);
        return true;
    });
}

}  // namespace quillon
