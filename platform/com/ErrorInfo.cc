/*
 * Per-thread error objects. CreateErrorInfo makes an ErrorObject holding copies of the three
 * values, and SetErrorInfo parks a reference to it in the calling thread's slot. GetErrorInfo then
 * hands that reference over and empties the slot.
 */
#include "platform/com/ErrorInfo.h"

#include <string>

#include "platform/com/ComObject.h"
#include "platform/com/ComPtr.h"

namespace quillon {

namespace {

class ErrorObject final : public ComObject<IErrorInfo> {
  public:
    ErrorObject(const GUID& iid, std::u16string_view source, std::u16string_view description)
        : ComObject(IID_IErrorInfo), iid_(iid), source_(source), description_(description) {}

    HRESULT GetGUID(GUID* iid) override {
        if (!iid) return E_POINTER;
        *iid = iid_;
        return S_OK;
    }
    HRESULT GetSource(BSTR* source) override { return copy(source_, source); }
    HRESULT GetDescription(BSTR* description) override { return copy(description_, description); }

  private:
    // Each call allocates a new BSTR of the text's length, so the caller frees it and repeated
    // calls give independent copies.
    static HRESULT copy(const std::u16string& text, BSTR* out) {
        if (!out) return E_POINTER;
        *out = SysAllocStringLen(text.data(), static_cast<std::uint32_t>(text.size()));
        return *out ? S_OK : E_OUTOFMEMORY;
    }

    // The thread that takes the object may hand it to another.
    GUID iid_;
    // Owned copies, so the views given to CreateErrorInfo may go away afterwards.
    std::u16string source_;
    std::u16string description_;
};

ComPtr<IErrorInfo>& threadError() {
    // thread_local gives one slot per thread, so an error left on one thread is never seen by
    // another.
    thread_local ComPtr<IErrorInfo> error;
    return error;
}

}  // namespace

HRESULT CreateErrorInfo(REFIID iid, std::u16string_view source, std::u16string_view description,
                        IErrorInfo** info) {
    if (!info) return E_POINTER;
    *info = new ErrorObject(iid, source, description);  // the caller's reference
    return S_OK;
}

HRESULT SetErrorInfo(IErrorInfo* info) {
    // Assigning replaces the slot's previous object and drops its reference.
    threadError() = ComPtr<IErrorInfo>::retain(info);
    return S_OK;
}

HRESULT GetErrorInfo(IErrorInfo** info) {
    if (!info) return E_POINTER;
    ComPtr<IErrorInfo>& error = threadError();
    *info = error.get();
    if (!*info) return S_FALSE;
    // The caller's reference first: the thread's may be the last one.
    (*info)->AddRef();
    // Empties the slot, so a second call on the same thread answers S_FALSE.
    error.reset();
    return S_OK;
}

}  // namespace quillon
