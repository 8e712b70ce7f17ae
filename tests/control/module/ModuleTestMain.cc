// The module's suite loads libquillon.so as a host does. The module keeps
// its settings store from its first entry point to the end of the process,
// so the binary gives it a configuration folder of its own, made before the
// module is loaded and removed only after the module's end.

#include <dlfcn.h>
#include <gtest/gtest.h>
#include <stdlib.h>

#include <QApplication>

#include "control/module/LoadedModule.h"
#include "support/TestSupport.h"

namespace quillon::test {

const LoadedModule& loadedModule() {
    static const LoadedModule module = [] {
        LoadedModule m;
        m.handle = dlopen(QUILLON_MODULE_PATH, RTLD_NOW | RTLD_LOCAL | RTLD_NODELETE);
        if (!m.handle) return m;
        m.getClassObject =
            reinterpret_cast<DllGetClassObjectFn>(dlsym(m.handle, "DllGetClassObject"));
        m.canUnloadNow = reinterpret_cast<DllCanUnloadNowFn>(dlsym(m.handle, "DllCanUnloadNow"));
        m.registerServer =
            reinterpret_cast<DllRegisterServerFn>(dlsym(m.handle, "DllRegisterServer"));
        m.unregisterServer =
            reinterpret_cast<DllUnregisterServerFn>(dlsym(m.handle, "DllUnregisterServer"));
        // The module's first entry point: its settings store starts now, in
        // the suite's folder.
        if (m.canUnloadNow) m.canUnloadNow();
        return m;
    }();
    return module;
}

}  // namespace quillon::test

int main(int argc, char** argv) {
    static quillon::test::TempDir config;
    setenv("XDG_CONFIG_HOME", config.path().c_str(), 1);
    setenv("QT_QPA_PLATFORM", "offscreen", 0);
    QApplication app(argc, argv);
    ::testing::InitGoogleTest(&argc, argv);
    quillon::test::loadedModule();
    return RUN_ALL_TESTS();
}
