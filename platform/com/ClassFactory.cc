/*
 * Answers queries for IUnknown and IClassFactory with this factory, refuses aggregation before
 * calling the stored creator, and maps LockServer onto the module lock count.
 */
#include "platform/com/ClassFactory.h"

#include "platform/com/ModuleLock.h"

namespace quillon {

HRESULT ClassFactory::QueryInterface(REFIID iid, void** object) {
    if (!object) return E_POINTER;
    if (iid == IID_IUnknown || iid == IID_IClassFactory) {
        *object = static_cast<IClassFactory*>(this);
        AddRef();
        return S_OK;
    }
    *object = nullptr;
    return E_NOINTERFACE;
}

HRESULT ClassFactory::CreateInstance(IUnknown* outer, REFIID iid, void** object) {
    if (!object) return E_POINTER;
    *object = nullptr;
    if (outer) return CLASS_E_NOAGGREGATION;
    return create_(iid, object);
}

HRESULT ClassFactory::LockServer(bool lock) {
    if (lock) {
        ModuleLockAdd();
    } else {
        ModuleLockRelease();
    }
    return S_OK;
}

}  // namespace quillon
