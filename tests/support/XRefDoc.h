#pragma once
// An open document's cross-reference data for a test: over bytes it keeps
// (so that an oracle can be given the same bytes) or over a file. Tests that
// build more on it (pages, an outline) derive from it, so what they build
// goes before the document does.

#include <filesystem>
#include <memory>
#include <string>

#include "core/pdf/Object.h"
#include "core/pdf/TPDFViewer.h"
#include "core/pdf/XRef.h"

namespace quillon::test {

class XRefDoc {
  public:
    explicit XRefDoc(std::string pdf, const char* password = nullptr, TPDFViewer* viewer = nullptr);
    explicit XRefDoc(const std::filesystem::path& file, TPDFViewer* viewer = nullptr,
                     const char* password = nullptr);
    XRefDoc(const XRefDoc&) = delete;
    XRefDoc& operator=(const XRefDoc&) = delete;

    // Object `num`, loaded through the table.
    Object* obj(int num) { return xref->fetch(num); }
    // The trailer's Root, held while the document is open.
    Object* catalog();

    std::string bytes;  // empty when opened from a file
    std::unique_ptr<XRef> xref;

  private:
    ObjSlot catalog_;
    bool catalogRead_ = false;
};

}  // namespace quillon::test
