#pragma once
// IClassFactory: what a module's DllGetClassObject hands out to make its
// objects; ClassFactory, the one a module keeps for a class; and the
// signatures of the four entry points a module exports.

#include <atomic>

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

// The class factory of one class. The module keeps it for its whole life
// (hosts may hold it as long as they like), so its references only count;
// what keeps the module loaded are the objects it makes and the server
// locks (ModuleLock.h).
class ClassFactory final : public IClassFactory {
  public:
    // Makes a new object and answers its interface iid in *object (null and
    // the failure otherwise); object is never null.
    using Create = HRESULT (*)(REFIID iid, void** object);

    explicit ClassFactory(Create create) : create_(create) {}
    ClassFactory(const ClassFactory&) = delete;
    ClassFactory& operator=(const ClassFactory&) = delete;

    HRESULT QueryInterface(REFIID iid, void** object) override;
    std::uint32_t AddRef() override { return ++refs_; }
    std::uint32_t Release() override { return --refs_; }
    // Our objects cannot be aggregated: CLASS_E_NOAGGREGATION with an outer
    // object.
    HRESULT CreateInstance(IUnknown* outer, REFIID iid, void** object) override;
    HRESULT LockServer(bool lock) override;

  private:
    Create create_;
    std::atomic<std::uint32_t> refs_{1};
};

// The module entry points, as a loader finds them with dlsym.
using DllGetClassObjectFn = HRESULT (*)(const CLSID* clsid, const IID* iid, void** object);
using DllCanUnloadNowFn = HRESULT (*)();
using DllRegisterServerFn = HRESULT (*)();
using DllUnregisterServerFn = HRESULT (*)();

}  // namespace quillon
