#include "document/poppler/EngineStartup.h"

// clang-format off
#include <Error.h>
// clang-format on

#include <mutex>

#include "core/pdf/Stream.h"
#include "document/poppler/PageBudget.h"
#include "document/poppler/PopplerStreams.h"

namespace quillon {

namespace {

void ignorePopplerError(ErrorCategory, Goffset, const char*) {}

}  // namespace

void startEngine() {
    static std::once_flag started;
    std::call_once(started, [] {
        setErrorCallback(&ignorePopplerError);
        setFilterFactory(&makePopplerFilters);
        loadDecodeLimits();
    });
}

}  // namespace quillon
