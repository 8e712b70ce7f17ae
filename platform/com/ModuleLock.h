#pragma once
// The module's lock count: its live objects and the server locks its hosts
// hold (IClassFactory::LockServer). A host may unload the module only while
// the count is 0 (DllCanUnloadNow).

namespace quillon {

// An object made, or a server lock taken.
void ModuleLockAdd();
// The object gone, or the lock given back.
void ModuleLockRelease();
long ModuleLockCount();

}  // namespace quillon
