// Opening a document in a WindowInfo: through the PDF library's engine, so
// defined with the bridge.

#include <memory>

#include "document/PDFDoc.h"
#include "document/WindowInfo.h"
#include "document/poppler/PdfEnginePoppler.h"

namespace quillon {

namespace {

// Gives the error code of the engine's document, or 0 when the engine holds no document, so a load
// that made no document reports no code.
int errorCodeOf(const PdfEnginePoppler& engine) {
    return engine.getDoc() ? engine.getDoc()->getErrorCode() : 0;
}

}  // namespace

// Closes the current document first, then loads into a fresh engine and hands that engine to
// openWith together with the load result and error code, whether or not loading succeeded.
bool WindowInfo::openFile(const char16_t* fileName, const char* password) {
    closeDocument();
    auto engine = std::make_unique<PdfEnginePoppler>(viewer_);
    const bool loaded = engine->load(fileName, this, password);
    // The error is read here, before the move below leaves engine empty.
    const int error = errorCodeOf(*engine);
    return openWith(std::move(engine), loaded, fileName, error);
}

bool WindowInfo::openStream(VirtualMemStream* stream, const char* password) {
    closeDocument();
    auto engine = std::make_unique<PdfEnginePoppler>(viewer_);
    const bool loaded = engine->loadStream(stream, this, password);
    const int error = errorCodeOf(*engine);
    // A stream's name comes from the engine; where it gives none, "Stream" is used instead.
    const char16_t* name = engine->getFileName();
    return openWith(std::move(engine), loaded, name ? name : u"Stream", error);
}

// Unlike openFile, this does not close the current document; replaceWith gets the new engine even
// when loading failed.
bool WindowInfo::replaceWithFile(const char16_t* fileName, const char* password) {
    auto engine = std::make_unique<PdfEnginePoppler>(viewer_);
    const bool loaded = engine->load(fileName, this, password);
    const int error = errorCodeOf(*engine);
    return replaceWith(std::move(engine), loaded, fileName, error);
}

bool WindowInfo::replaceWithStream(VirtualMemStream* stream, const char* password) {
    auto engine = std::make_unique<PdfEnginePoppler>(viewer_);
    const bool loaded = engine->loadStream(stream, this, password);
    const int error = errorCodeOf(*engine);
    const char16_t* name = engine->getFileName();
    return replaceWith(std::move(engine), loaded, name ? name : u"Stream", error);
}

}  // namespace quillon
