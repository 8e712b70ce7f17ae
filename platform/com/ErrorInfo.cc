#include "platform/com/ErrorInfo.h"

#include <atomic>
#include <string>

#include "platform/com/ComPtr.h"

namespace quillon {

namespace {

class ErrorObject final : public IErrorInfo {
  public:
    ErrorObject(const GUID& iid, std::u16string_view source, std::u16string_view description)
        : iid_(iid), source_(source), description_(description) {}

    HRESULT QueryInterface(REFIID iid, void** object) override {
        if (!object) return E_POINTER;
        if (iid == IID_IUnknown || iid == IID_IErrorInfo) {
            *object = static_cast<IErrorInfo*>(this);
            AddRef();
            return S_OK;
        }
        *object = nullptr;
        return E_NOINTERFACE;
    }
    std::uint32_t AddRef() override { return ++refs_; }
    std::uint32_t Release() override {
        const std::uint32_t left = --refs_;
        if (left == 0) delete this;
        return left;
    }
    HRESULT GetGUID(GUID* iid) override {
        if (!iid) return E_POINTER;
        *iid = iid_;
        return S_OK;
    }
    HRESULT GetSource(BSTR* source) override { return copy(source_, source); }
    HRESULT GetDescription(BSTR* description) override { return copy(description_, description); }

  private:
    static HRESULT copy(const std::u16string& text, BSTR* out) {
        if (!out) return E_POINTER;
        *out = SysAllocStringLen(text.data(), static_cast<std::uint32_t>(text.size()));
        return *out ? S_OK : E_OUTOFMEMORY;
    }

    // The thread that takes the object may hand it to another.
    std::atomic<std::uint32_t> refs_{1};
    GUID iid_;
    std::u16string source_;
    std::u16string description_;
};

ComPtr<IErrorInfo>& threadError() {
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
    error.reset();
    return S_OK;
}

}  // namespace quillon
