/*
 * Names the control's events and implements the sink's dispatch side, through which the control
 * delivers every event. The creator holds the first reference and each QueryInterface adds one,
 * with Release deleting the sink at zero. Invoke passes each call, by number and arguments, to the
 * current listener. It neither answers names nor gives type information, since the event list here
 * is the only source of names.
 */
#include "tools/quillon-host/EventSink.h"

#include "control/Quillon_tlb.h"

namespace quillon::host {

namespace {

constexpr ControlEvent kEvents[] = {
    {"OnStatus", kEventOnStatus},
    {"OnOpen", kEventOnOpen},
    {"OnCreate", kEventOnCreate},
    {"OnClose", kEventOnClose},
    {"OnDestroy", kEventOnDestroy},
    {"OnAddSignature", kEventOnAddSignature},
    {"OnDelSignature", kEventOnDelSignature},
    {"OnModSignature", kEventOnModSignature},
    {"OnMenuClick", kEventOnMenuClick},
    {"OnToolsClick", kEventOnToolsClick},
    {"OnPageNoChange", kEventOnPageNoChange},
    {"OnKeyPress", kEventOnKeyPress},
    {"OnSnapShot", kEventOnSnapShot},
    {"OnWebOpenAfter", kEventOnWebOpenAfter},
    {"OnWebSaveAfter", kEventOnWebSaveAfter},
};

}  // namespace

std::span<const ControlEvent> controlEvents() {
    return kEvents;
}

QString eventName(DISPID id) {
    for (const ControlEvent& e : kEvents) {
        if (e.id == id) return QString::fromLatin1(e.name);
    }
    // An unlisted number comes back as its decimal text, so 99 gives "99".
    return QString::number(id);
}

HRESULT EventSink::QueryInterface(REFIID iid, void** object) {
    if (!object) return E_POINTER;
    if (iid == IID_IUnknown || iid == IID_IDispatch || iid == DIID_IPDFReaderEvents) {
        *object = static_cast<IDispatch*>(this);
        AddRef();
        return S_OK;
    }
    *object = nullptr;
    return E_NOINTERFACE;
}

std::uint32_t EventSink::Release() {
    // refs_ starts at 1, so the creator's Release without any QueryInterface deletes the sink.
    const std::uint32_t left = --refs_;
    if (left == 0) delete this;
    return left;
}

HRESULT EventSink::GetTypeInfoCount(std::uint32_t* count) {
    if (!count) return E_POINTER;
    *count = 0;
    return S_OK;
}

HRESULT EventSink::GetTypeInfo(std::uint32_t, LCID, ITypeInfo**) {
    return E_NOTIMPL;
}

HRESULT EventSink::GetIDsOfNames(REFIID, const char16_t* const*, std::uint32_t, LCID, DISPID*) {
    return E_NOTIMPL;
}

HRESULT EventSink::Invoke(DISPID id, REFIID, LCID, std::uint16_t, DISPPARAMS* params, VARIANT*,
                          EXCEPINFO*, std::uint32_t*) {
    // Given to the listener when the caller passes no arguments, so it always receives a
    // reference.
    DISPPARAMS none;
    // The listener may let the last reference go (by releasing the control),
    // or detach the sink, while it runs.
    AddRef();
    // A copy, so that a detach() during the call cannot destroy the function object that is
    // running.
    const Listener listener = listener_;
    if (listener) listener(id, params ? *params : none);
    // May delete this sink, so nothing after it touches a member.
    Release();
    return S_OK;
}

}  // namespace quillon::host
