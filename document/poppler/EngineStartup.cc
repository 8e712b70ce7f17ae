#include "document/poppler/EngineStartup.h"

// clang-format off
#include <Error.h>
// clang-format on

#include <mutex>

#include "core/pdf/Stream.h"
#include "document/poppler/GlobalParams.h"
#include "document/poppler/PageBudget.h"
#include "document/poppler/PopplerEngine.h"
#include "document/poppler/PopplerStreams.h"

namespace quillon {

namespace {

void ignorePopplerError(ErrorCategory, Goffset, const char*) {}

}  // namespace

RenderingEngine* startEngine() {
    static std::once_flag started;
    std::call_once(started, [] {
        setErrorCallback(&ignorePopplerError);
        setFilterFactory(&makePopplerFilters);
        loadDecodeLimits();
    });
    return popplerEngine();
}

void shareFontconfigWithToolkit() {
    GlobalParams::setFontconfigShared(true);
}

}  // namespace quillon
