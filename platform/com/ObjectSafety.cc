/*
 * ObjectSafety keeps one pair of option masks for all interfaces. The iid passed is used only to
 * probe the object with QueryInterface through answers.
 */
#include "platform/com/ObjectSafety.h"

namespace quillon {

namespace {

HRESULT answers(IUnknown* object, REFIID iid) {
    if (!object) return E_NOINTERFACE;
    void* found = nullptr;
    const HRESULT hr = object->QueryInterface(iid, &found);
    // Only the answer matters: the reference goes at once.
    if (SUCCEEDED(hr) && found) static_cast<IUnknown*>(found)->Release();
    // A success that hands back no pointer counts as no interface.
    if (SUCCEEDED(hr) && !found) return E_NOINTERFACE;
    return hr;
}

}  // namespace

HRESULT ObjectSafety::get(IUnknown* object, REFIID iid, std::uint32_t* supported,
                          std::uint32_t* enabled) const {
    if (!supported || !enabled) return E_POINTER;
    const HRESULT hr = answers(object, iid);
    if (FAILED(hr)) {
        *supported = 0;
        *enabled = 0;
        return hr;
    }
    *supported = supported_;
    *enabled = enabled_;
    return S_OK;
}

HRESULT ObjectSafety::set(IUnknown* object, REFIID iid, std::uint32_t mask, std::uint32_t enabled) {
    // The probe's own failure code is replaced here, unlike in get, which passes it on.
    if (FAILED(answers(object, iid))) return E_NOINTERFACE;
    if ((mask & ~supported_) != 0) return E_FAIL;
    // Only the masked bits change: with enabled_ at 3, mask 1 and enabled 0, the result is 2.
    enabled_ = (enabled_ & ~mask) | (enabled & mask);
    return S_OK;
}

}  // namespace quillon
