// Opening a document in a WindowInfo: our document, opened with the window's
// password prompt and drawn by the rendering engine the window was given.

#include <memory>

#include "document/PDFDoc.h"
#include "document/PdfDocEngine.h"
#include "document/WindowInfo.h"

namespace quillon {

namespace {

// Gives the loaded document's error code, or 0 when the engine holds no document at all.
int errorCodeOf(const PdfDocEngine& engine) {
    return engine.getDoc() ? engine.getDoc()->getErrorCode() : 0;
}

}  // namespace

// Closes the current document first, then loads into a fresh engine built from the window's
// viewer, rendering engine and password prompt. The error code is read before the engine is moved
// into openWith, since the move empties the local pointer.
bool WindowInfo::openFile(const char16_t* fileName, const char* password) {
    closeDocument();
    auto engine = std::make_unique<PdfDocEngine>(viewer_, renderingEngine_, passwordPrompt_);
    const bool loaded = engine->load(fileName, this, password);
    const int error = errorCodeOf(*engine);
    return openWith(std::move(engine), loaded, fileName, error);
}

bool WindowInfo::openStream(VirtualMemStream* stream, const char* password) {
    closeDocument();
    auto engine = std::make_unique<PdfDocEngine>(viewer_, renderingEngine_, passwordPrompt_);
    const bool loaded = engine->loadStream(stream, this, password);
    const int error = errorCodeOf(*engine);
    // A stream has no path of its own: the engine's file name is used, or "Stream" when it gives
    // none.
    const char16_t* name = engine->getFileName();
    return openWith(std::move(engine), loaded, name ? name : u"Stream", error);
}

// Unlike openFile, nothing is closed first; the current document is left for replaceWith to deal
// with, whether or not loading succeeded.
bool WindowInfo::replaceWithFile(const char16_t* fileName, const char* password) {
    auto engine = std::make_unique<PdfDocEngine>(viewer_, renderingEngine_, passwordPrompt_);
    const bool loaded = engine->load(fileName, this, password);
    const int error = errorCodeOf(*engine);
    return replaceWith(std::move(engine), loaded, fileName, error);
}

bool WindowInfo::replaceWithStream(VirtualMemStream* stream, const char* password) {
    auto engine = std::make_unique<PdfDocEngine>(viewer_, renderingEngine_, passwordPrompt_);
    const bool loaded = engine->loadStream(stream, this, password);
    const int error = errorCodeOf(*engine);
    const char16_t* name = engine->getFileName();
    return replaceWith(std::move(engine), loaded, name ? name : u"Stream", error);
}

}  // namespace quillon
