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

// The document of `file`, opened with `password` (none when null).
inline std::unique_ptr<PDFDoc> openPdfDoc(const std::filesystem::path& file,
                                          TPDFViewer* viewer = nullptr,
                                          const char* password = nullptr) {
    std::unique_ptr<GString> pw(password ? new GString(password) : nullptr);
    return std::make_unique<PDFDoc>(new GWideString(Utf8ToWide(file.string()).c_str()), viewer,
                                    pw.get());
}

}  // namespace quillon::test
