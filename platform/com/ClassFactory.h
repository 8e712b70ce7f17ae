#pragma once
// IClassFactory: what a module's DllGetClassObject hands out to make its
// objects, and the signatures of the four entry points a module exports.

#include "platform/com/Unknown.h"

namespace quillon {

class IClassFactory : public IUnknown {
  public:
    // outer: the aggregating object, or null.
    virtual HRESULT CreateInstance(IUnknown* outer, REFIID iid, void** object) = 0;
    virtual HRESULT LockServer(bool lock) = 0;

  protected:
    ~IClassFactory() = default;
};

extern const IID IID_IClassFactory;

// The module entry points, as a loader finds them with dlsym.
using DllGetClassObjectFn = HRESULT (*)(const CLSID* clsid, const IID* iid, void** object);
using DllCanUnloadNowFn = HRESULT (*)();
using DllRegisterServerFn = HRESULT (*)();
using DllUnregisterServerFn = HRESULT (*)();

}  // namespace quillon
