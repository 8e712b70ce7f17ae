#pragma once
// Opening a document file the way the viewer does, by its wide name. Header
// only: the suites that include it link the document library themselves.

#include <filesystem>
#include <memory>

#include "core/base/GString.h"
#include "core/base/GWideString.h"
#include "document/PDFDoc.h"
#include "platform/AnsiCodePage.h"

namespace quillon::test {

// The rendering engine the documents of this test binary open with unless a
// test says otherwise: the suites of the engine set it once, as a host
// starts the engine (tests/document/poppler/EngineEnvironment.cc); null in
// the others, whose documents then have no text and refuse the edits that
// need the engine.
inline RenderingEngine*& suiteEngine() {
    static RenderingEngine* engine = nullptr;
    return engine;
}

// The document of `file`, opened with `password` (none when null) and the
// rendering engine.
inline std::unique_ptr<PDFDoc> openPdfDoc(const std::filesystem::path& file,
                                          TPDFViewer* viewer = nullptr,
                                          const char* password = nullptr,
                                          RenderingEngine* engine = suiteEngine()) {
    std::unique_ptr<GString> pw(password ? new GString(password) : nullptr);
    return std::make_unique<PDFDoc>(new GWideString(Utf8ToWide(file.string()).c_str()), viewer,
                                    pw.get(), AuthPrompt(), engine);
}

}  // namespace quillon::test
