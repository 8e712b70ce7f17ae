#include "platform/com/InprocServer.h"

#include <dlfcn.h>

#include <cstdio>
#include <filesystem>
#include <memory>

#include "platform/com/ClassFactory.h"
#include "platform/com/ComPtr.h"
#include "platform/com/Registry.h"

namespace quillon {

namespace {

std::string hexCode(HRESULT hr) {
    char text[11];
    std::snprintf(text, sizeof text, "0x%08X", static_cast<unsigned>(hr));
    return text;
}

// A ProgID is a short ASCII name ("Quillon.PDFReader"). Anything else is
// refused before it reaches the registry: a backslash in it would name a
// key below another one.
bool progIdText(std::u16string_view progId, std::string* out) {
    if (progId.empty()) return false;
    out->clear();
    for (char16_t c : progId) {
        if (c <= u' ' || c >= 0x7F || c == u'\\') return false;
        out->push_back(static_cast<char>(c));
    }
    return true;
}

// The registry file as it is now (a registration made since the last call
// is seen); null, with *why set, when there is none to read.
std::unique_ptr<RegistryFile> readRegistry(std::string* why) {
    const std::string path = RegistryFile::defaultPath();
    if (path.empty()) {
        *why = "there is no configuration folder to hold the registry file";
        return nullptr;
    }
    auto registry = std::make_unique<RegistryFile>(path);
    if (!registry->ok()) {
        *why = path + " is not a registry file";
        return nullptr;
    }
    return registry;
}

// RTLD_NOW: a module that lacks a symbol fails here rather than in the
// middle of a call. RTLD_LOCAL: its symbols stay its own. RTLD_NODELETE:
// the module is never unloaded, whatever closes it, because the Qt it
// brings along cannot be unloaded safely.
void* loadModule(const std::string& path, std::string* why) {
    dlerror();
    void* handle = dlopen(path.c_str(), RTLD_NOW | RTLD_LOCAL | RTLD_NODELETE);
    if (!handle) {
        const char* text = dlerror();
        *why = "cannot load " + path + ": " + (text ? text : "no reason given");
    }
    return handle;
}

}  // namespace

HRESULT InprocServer::fail(HRESULT hr, std::string text) {
    error_ = std::move(text) + " (" + hexCode(hr) + ")";
    return hr;
}

HRESULT InprocServer::clsidFromProgId(std::u16string_view progId, CLSID* clsid) {
    error_.clear();
    if (!clsid) return fail(E_POINTER, "no place for the class identifier");
    std::string name;
    if (!progIdText(progId, &name)) return fail(CO_E_CLASSSTRING, "the name given is not a ProgID");
    std::string why;
    const auto registry = readRegistry(&why);
    if (!registry) return fail(REGDB_E_READREGDB, why);
    const auto text = registry->value(name + "\\CLSID");
    if (!text) {
        return fail(REGDB_E_CLASSNOTREG,
                    "no class is registered under " + name + " in " + registry->path());
    }
    if (!parseGuid(*text, clsid)) {
        return fail(REGDB_E_INVALIDVALUE,
                    "the class registered under " + name + " is no class identifier: " + *text);
    }
    return S_OK;
}

HRESULT InprocServer::createInstance(const CLSID& clsid, REFIID iid, void** object) {
    error_.clear();
    if (!object) return fail(E_POINTER, "no place for the object");
    *object = nullptr;
    std::string why;
    const auto registry = readRegistry(&why);
    if (!registry) return fail(REGDB_E_READREGDB, why);
    const std::string classText = formatGuid(clsid);
    const auto module = registry->value("CLSID\\" + classText + "\\InprocServer32");
    if (!module || module->empty()) {
        return fail(REGDB_E_CLASSNOTREG, "no module is registered for the class " + classText +
                                             " in " + registry->path());
    }
    // Only an absolute path is loaded: a relative one would be looked up from
    // whatever folder the host was started in (or along the library path), so
    // the module loaded would depend on where the host runs, and a file put
    // there would be loaded in its place.
    if (!std::filesystem::path(*module).is_absolute()) {
        return fail(REGDB_E_INVALIDVALUE, "the module registered for the class " + classText +
                                              " is not an absolute path: " + *module);
    }
    void* handle = loadModule(*module, &why);
    if (!handle) return fail(CO_E_DLLNOTFOUND, why);
    const auto getClassObject =
        reinterpret_cast<DllGetClassObjectFn>(dlsym(handle, "DllGetClassObject"));
    if (!getClassObject) return fail(CO_E_ERRORINDLL, *module + " has no DllGetClassObject");
    ComPtr<IClassFactory> factory;
    HRESULT hr =
        getClassObject(&clsid, &IID_IClassFactory, reinterpret_cast<void**>(factory.put()));
    if (SUCCEEDED(hr) && !factory) hr = E_POINTER;
    if (FAILED(hr)) {
        return fail(hr, *module + " has no class factory for the class " + classText);
    }
    hr = factory->CreateInstance(nullptr, iid, object);
    if (SUCCEEDED(hr) && !*object) hr = E_POINTER;
    if (FAILED(hr)) {
        *object = nullptr;
        return fail(
            hr, "the class factory of " + *module + " made no object of the class " + classText);
    }
    return S_OK;
}

HRESULT InprocServer::createInstance(std::u16string_view progId, REFIID iid, void** object) {
    if (object) *object = nullptr;
    CLSID clsid;
    const HRESULT hr = clsidFromProgId(progId, &clsid);
    if (FAILED(hr)) return hr;
    return createInstance(clsid, iid, object);
}

HRESULT InprocServer::registerModule(const std::string& path) {
    return callRegistration(path, "DllRegisterServer");
}

HRESULT InprocServer::unregisterModule(const std::string& path) {
    return callRegistration(path, "DllUnregisterServer");
}

HRESULT InprocServer::callRegistration(const std::string& path, const char* entryPoint) {
    error_.clear();
    if (path.empty()) return fail(E_INVALIDARG, "no module file given");
    // A module registers the path it was loaded by: made absolute here, that
    // is the path later lookups accept (and a name without a slash is not
    // looked for along the library path).
    std::error_code error;
    const std::string absolute = std::filesystem::absolute(path, error).lexically_normal().string();
    if (error) return fail(E_INVALIDARG, "cannot make " + path + " an absolute path");
    std::string why;
    void* handle = loadModule(absolute, &why);
    if (!handle) return fail(CO_E_DLLNOTFOUND, why);
    const auto call = reinterpret_cast<DllRegisterServerFn>(dlsym(handle, entryPoint));
    if (!call) return fail(CO_E_ERRORINDLL, absolute + " has no " + entryPoint);
    const HRESULT hr = call();
    if (FAILED(hr)) return fail(hr, entryPoint + std::string(" of ") + absolute + " failed");
    return hr;
}

}  // namespace quillon
