#pragma once
// A document opened from a file of the test's own for editing, saved into
// another file and checked there: qpdf finds it sound, the update leaves the
// original bytes in front, and the page widths pdfinfo reports. Header only:
// the suites that include it link the document library themselves.

#include <gtest/gtest.h>

#include <algorithm>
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

// engine as openPdfDoc takes it.
inline std::unique_ptr<EditedDoc> openEdited(const std::string& bytes,
                                             const std::string& name = "doc.pdf",
                                             RenderingEngine* engine = suiteEngine()) {
    auto d = std::make_unique<EditedDoc>();
    d->file = d->dir / name;
    d->original = bytes;
    writeFile(d->file, bytes);
    d->doc = openPdfDoc(d->file, nullptr, nullptr, engine);
    EXPECT_TRUE(d->doc->isOk()) << d->doc->getErrorCode();
    return d;
}

// The objects of the original document that an incremental update wrote
// again, as qpdf's cross-reference listing places them after the original
// bytes (the new objects, numbered above the original ones, left out).
inline std::vector<int> rewrittenOriginals(const std::filesystem::path& file,
                                           const std::string& original) {
    const size_t originals = findObjectHeaders(original).size();
    std::vector<int> nums;
    for (int n : qpdfObjectsFrom(file, static_cast<int64_t>(original.size())))
        if (n <= static_cast<int>(originals)) nums.push_back(n);
    return nums;
}

// The widths pdfinfo reports for the pages of a saved file, once qpdf found
// it sound and the original bytes in front of it, and once qpdf's
// cross-reference listing agreed with the objects the update holds.
inline std::vector<int> checkSaved(const std::filesystem::path& file, const std::string& original) {
    EXPECT_TRUE(qpdfChecksClean(file));
    const std::string bytes = readFile(file);
    EXPECT_EQ(bytes.compare(0, original.size(), original), 0) << "not an incremental update";
    if (bytes.size() > original.size()) {
        std::vector<int> written;
        for (const auto& h : findObjectHeaders(bytes.substr(original.size())))
            written.push_back(h.num);
        std::sort(written.begin(), written.end());
        EXPECT_EQ(qpdfObjectsFrom(file, static_cast<int64_t>(original.size())), written)
            << "the update's cross-reference data names other objects than it holds";
    }
    return pdfinfoPageWidths(file);
}

}  // namespace quillon::test
