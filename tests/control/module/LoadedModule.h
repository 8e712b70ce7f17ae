#pragma once
// libquillon.so loaded once for the suite, as a host loads it (RTLD_NODELETE:
// Qt cannot be unloaded), and its four entry points.

#include "platform/com/ClassFactory.h"

namespace quillon::test {

struct LoadedModule {
    void* handle = nullptr;
    DllGetClassObjectFn getClassObject = nullptr;
    DllCanUnloadNowFn canUnloadNow = nullptr;
    DllRegisterServerFn registerServer = nullptr;
    DllUnregisterServerFn unregisterServer = nullptr;
};

// Loads the module on the first call (the suite's main makes that call
// before any test runs).
const LoadedModule& loadedModule();

}  // namespace quillon::test
