#pragma once
// IDispatch: calls by member number (DISPID) with variant arguments, and the
// lookup of member numbers by name. Hosts, event sinks and the seal
// components all talk through it.

#include "platform/com/Unknown.h"
#include "platform/com/Variant.h"

namespace quillon {

class ITypeInfo;

// The arguments of one call, last argument first (rgvarg[0] is the last).
struct DISPPARAMS {
    VARIANT* rgvarg = nullptr;
    DISPID* rgdispidNamedArgs = nullptr;
    std::uint32_t cArgs = 0;
    std::uint32_t cNamedArgs = 0;
};

struct EXCEPINFO {
    std::uint16_t wCode = 0;
    BSTR bstrSource = nullptr;
    BSTR bstrDescription = nullptr;
    HRESULT scode = S_OK;
};

class IDispatch : public IUnknown {
  public:
    virtual HRESULT GetTypeInfoCount(std::uint32_t* count) = 0;
    virtual HRESULT GetTypeInfo(std::uint32_t index, LCID locale, ITypeInfo** info) = 0;
    virtual HRESULT GetIDsOfNames(REFIID iid, const char16_t* const* names, std::uint32_t count,
                                  LCID locale, DISPID* ids) = 0;
    virtual HRESULT Invoke(DISPID id, REFIID iid, LCID locale, std::uint16_t flags,
                           DISPPARAMS* params, VARIANT* result, EXCEPINFO* exception,
                           std::uint32_t* argError) = 0;

  protected:
    ~IDispatch() = default;
};

}  // namespace quillon
