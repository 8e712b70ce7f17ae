#include "platform/com/ModuleLock.h"

#include <atomic>

namespace quillon {

namespace {

// Objects may go on any thread a host releases them on.
std::atomic<long> g_moduleLocks{0};

}  // namespace

void ModuleLockAdd() {
    ++g_moduleLocks;
}

void ModuleLockRelease() {
    --g_moduleLocks;
}

long ModuleLockCount() {
    return g_moduleLocks.load();
}

}  // namespace quillon
