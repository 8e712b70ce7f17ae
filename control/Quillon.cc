// libquillon.so: the module a host loads to create the control. It exports
// the four entry points and nothing else (quillon.map).
//
// The module's settings store is taken with its first entry point called
// (every one of them comes first), not while the loader runs the module's
// initialisers: the order of those across our libraries is not ours to
// choose, and the store needs theirs done. It is given back when the process
// ends: hosts load the module to stay (Qt cannot be unloaded).

#include "control/Quillon_tlb.h"
#include "control/Registration.h"
#include "control/TPDFReaderImpl.h"
#include "core/settings/TResManager.h"
#include "platform/ModulePath.h"
#include "platform/com/ClassFactory.h"
#include "platform/com/ModuleLock.h"

namespace quillon {
namespace {

class ModuleLifetime {
  public:
    ModuleLifetime() { ResAddRef(); }
    ~ModuleLifetime() { ResRelease(); }
    ModuleLifetime(const ModuleLifetime&) = delete;
    ModuleLifetime& operator=(const ModuleLifetime&) = delete;
};

void moduleLoaded() {
    static const ModuleLifetime lifetime;
}

// An address inside the module, to find its file by.
const char kInsideModule = 0;

}  // namespace
}  // namespace quillon

using quillon::HRESULT;

extern "C" HRESULT DllGetClassObject(const quillon::CLSID* clsid, const quillon::IID* iid,
                                     void** object) {
    using namespace quillon;
    moduleLoaded();
    if (!object) return E_POINTER;
    *object = nullptr;
    if (!clsid || !iid) return E_INVALIDARG;
    if (*clsid != CLSID_PDFReader) return CLASS_E_CLASSNOTAVAILABLE;
    // Made once, on the first request, and kept; its initialisation is
    // guarded for callers on several threads.
    static ClassFactory factory(&TPDFReaderImpl::Create);
    return factory.QueryInterface(*iid, object);
}

extern "C" HRESULT DllCanUnloadNow() {
    using namespace quillon;
    moduleLoaded();
    return ModuleLockCount() == 0 ? S_OK : S_FALSE;
}

extern "C" HRESULT DllRegisterServer() {
    using namespace quillon;
    moduleLoaded();
    return RegisterPDFReader(ModulePathOf(&kInsideModule));
}

extern "C" HRESULT DllUnregisterServer() {
    using namespace quillon;
    moduleLoaded();
    return UnregisterPDFReader();
}
