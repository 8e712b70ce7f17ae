#pragma once
// Objects made by a module loaded into this process: a ProgID leads to its
// class through the per-user registry file, the class to the module file
// registered under its InprocServer32 key, and the module's class factory
// makes the object. Registering a module is its own business: it is loaded
// and its DllRegisterServer (or DllUnregisterServer) writes the keys.
//
// A module, once loaded, stays loaded for the life of the process: the
// modules are Qt programs' components, and Qt cannot be unloaded safely.
//
// Every failure answers an HRESULT and leaves a text for the host's message
// (errorText()), with the loader's own words where the system gave some.

#include <string>
#include <string_view>

#include "platform/com/Unknown.h"

namespace quillon {

// The registry file cannot be read (it is no registry, or there is no
// configuration folder to hold one).
inline constexpr HRESULT REGDB_E_READREGDB = static_cast<HRESULT>(0x80040150u);
// A registered value cannot be used: a class identifier that is no
// identifier, a module path that is not absolute.
inline constexpr HRESULT REGDB_E_INVALIDVALUE = static_cast<HRESULT>(0x80040153u);
// No such ProgID, or no module registered for the class.
inline constexpr HRESULT REGDB_E_CLASSNOTREG = static_cast<HRESULT>(0x80040154u);
// The text given is no ProgID.
inline constexpr HRESULT CO_E_CLASSSTRING = static_cast<HRESULT>(0x800401F3u);
// The module file cannot be loaded (missing, or not a loadable library).
inline constexpr HRESULT CO_E_DLLNOTFOUND = static_cast<HRESULT>(0x800401F8u);
// The module loaded but lacks the entry point asked for.
inline constexpr HRESULT CO_E_ERRORINDLL = static_cast<HRESULT>(0x800401F9u);

class InprocServer {
  public:
    // Looks classes up in RegistryFile::defaultPath(), the file modules
    // register into (both sides take it from the same environment).
    InprocServer() = default;

    // The class registered under "PROGID\CLSID".
    HRESULT clsidFromProgId(std::u16string_view progId, CLSID* clsid);
    // Loads the class's module and asks its class factory for the object
    // (no aggregation); *object := the interface iid.
    HRESULT createInstance(const CLSID& clsid, REFIID iid, void** object);
    HRESULT createInstance(std::u16string_view progId, REFIID iid, void** object);

    // Loads the module file and calls its DllRegisterServer or
    // DllUnregisterServer; answers what that answered.
    HRESULT registerModule(const std::string& path);
    HRESULT unregisterModule(const std::string& path);

    // Why the last call failed; empty after a success.
    const std::string& errorText() const { return error_; }

  private:
    HRESULT fail(HRESULT hr, std::string text);
    HRESULT callRegistration(const std::string& path, const char* entryPoint);

    std::string error_;
};

}  // namespace quillon
