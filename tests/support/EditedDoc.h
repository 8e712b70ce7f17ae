#pragma once
// A document opened from a file of the test's own for editing, saved into
// another file and checked there: qpdf finds it sound, the update leaves the
// original bytes in front, and the page widths pdfinfo reports. Header only:
// the suites that include it link the document library themselves.

#include <gtest/gtest.h>

#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include "document/Catalog.h"
#include "document/PDFDoc.h"
#include "support/Oracles.h"
#include "support/PdfDocFile.h"
#include "support/TestPdf.h"
#include "support/TestSupport.h"

namespace quillon::test {

struct EditedDoc {
    TempDir dir;
    std::filesystem::path file;
    std::string original;
    std::unique_ptr<PDFDoc> doc;
    Catalog* catalog() const { return doc->getCatalog(); }

    // Saves into a new file of the folder; its path.
    std::filesystem::path save(const std::string& name) {
        const std::filesystem::path out = dir / name;
        EXPECT_GT(doc->saveAs(out.string()), 0) << doc->getErrorCode();
        return out;
    }
};

inline std::unique_ptr<EditedDoc> openEdited(const std::string& bytes,
                                             const std::string& name = "doc.pdf") {
    auto d = std::make_unique<EditedDoc>();
    d->file = d->dir / name;
    d->original = bytes;
    writeFile(d->file, bytes);
    d->doc = openPdfDoc(d->file);
    EXPECT_TRUE(d->doc->isOk()) << d->doc->getErrorCode();
    return d;
}

// The widths pdfinfo reports for the pages of a saved file, once qpdf found
// it sound and the original bytes in front of it.
inline std::vector<int> checkSaved(const std::filesystem::path& file, const std::string& original) {
    EXPECT_TRUE(qpdfChecksClean(file));
    EXPECT_EQ(readFile(file).compare(0, original.size(), original), 0)
        << "not an incremental update";
    return pdfinfoPageWidths(file);
}

}  // namespace quillon::test
