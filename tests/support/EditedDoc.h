#pragma once
// A document opened from a file of the test's own for editing, saved into
// another file and checked there: qpdf finds it sound, the update leaves the
// original bytes in front, and the page widths pdfinfo reports. Header only:
// the suites that include it link the document library themselves.

#include <gtest/gtest.h>

#include <cstdio>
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

// A document of `widths.size()` pages under one root (object 2); page i is
// object 3 + i, `widths[i]` points wide and 300 high, with `extra[i]` in its
// dictionary.
inline std::string flatPdf(const std::vector<int>& widths,
                           const std::vector<std::string>& extra = {},
                           const std::string& catalogExtra = "",
                           const std::vector<std::string>& more = {}) {
    std::vector<std::string> objects = {"<< /Type /Catalog /Pages 2 0 R " + catalogExtra + " >>",
                                        ""};
    std::string kids;
    for (size_t i = 0; i < widths.size(); ++i) {
        kids += std::to_string(3 + i) + " 0 R ";
        objects.push_back("<< /Type /Page /Parent 2 0 R /MediaBox [0 0 " +
                          std::to_string(widths[i]) + " 300] " +
                          (i < extra.size() ? extra[i] : std::string()) + " >>");
    }
    objects[1] =
        "<< /Type /Pages /Kids [" + kids + "] /Count " + std::to_string(widths.size()) + " >>";
    objects.insert(objects.end(), more.begin(), more.end());
    return makePdf(objects);
}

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
    const PdfinfoPages seen = pdfinfoPages(file, 1, 1000);
    std::vector<int> w;
    for (int n = 1; n <= seen.count; ++n) {
        double x1 = 0, y1 = 0, x2 = 0, y2 = 0;
        std::sscanf(seen.line(n, "MediaBox").c_str(), "%lf %lf %lf %lf", &x1, &y1, &x2, &y2);
        w.push_back(static_cast<int>(x2 - x1));
    }
    return w;
}

}  // namespace quillon::test
