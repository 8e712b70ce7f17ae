/*
 * Opens a test document's cross-reference table, either over kept bytes or over a file, and reads
 * the catalog only once.
 */
#include "support/XRefDoc.h"

#include "support/TestPdf.h"

namespace quillon::test {

XRefDoc::XRefDoc(std::string pdf, const char* password, TPDFViewer* viewer)
    : bytes(std::move(pdf)), xref(openXRef(bytes, password, viewer)) {}

XRefDoc::XRefDoc(const std::filesystem::path& file, TPDFViewer* viewer, const char* password)
    : xref(openXRefFile(file, password, viewer)) {}

Object* XRefDoc::catalog() {
    if (!catalogRead_) xref->getCatalog(catalog_.out());
    // The flag is set even if getCatalog fails, so a failed read is not retried.
    catalogRead_ = true;
    return catalog_.get();
}

}  // namespace quillon::test
