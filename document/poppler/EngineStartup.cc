#include "document/poppler/EngineStartup.h"

// clang-format off
#include <Error.h>
#include <GfxState.h>
#include <Page.h>
// clang-format on

#include <mutex>

#include "document/poppler/GlobalParams.h"
#include "document/poppler/PageBudget.h"
#include "document/poppler/PopplerEngine.h"

namespace quillon {

namespace {

void ignorePopplerError(ErrorCategory, Goffset, const char*) {}

// The library keeps the colour profiles every drawing state uses in statics
// that the first state it makes fills, unguarded. Two documents whose first
// renders start together would each make the profiles and one would free the
// other's while it is in use; one state made here, before any render thread
// exists, fills them once.
void makeSharedColourProfiles() {
    const ::PDFRectangle box(0, 0, 1, 1);
    const ::GfxState state(72, 72, &box, 0, false);
}

}  // namespace

RenderingEngine* startEngine() {
    static std::once_flag started;
    std::call_once(started, [] {
        setErrorCallback(&ignorePopplerError);
        loadDecodeLimits();
        makeSharedColourProfiles();
    });
    return popplerEngine();
}

void shareFontconfigWithToolkit() {
    GlobalParams::setFontconfigShared(true);
}

}  // namespace quillon
