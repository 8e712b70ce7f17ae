#pragma once
// A seal object with a real key of two seals, and a five-page document with
// the word SEAL on some pages, for the tests of signing, listing, finding
// positions and moving seals. Pages are 300 points wide and 400 high; pages
// 2, 3 and 4 are turned by 90, 270 and 180 degrees.

#include <gtest/gtest.h>

#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include "core/settings/TResManager.h"
#include "platform/AnsiCodePage.h"
#include "platform/sealkit/KeyFixture.h"
#include "seals/SealKeyFixture.h"
#include "seals/TSignature.h"
#include "support/EditedDoc.h"
#include "support/RecordingViewer.h"
#include "support/TestPdf.h"
#include "support/TestSupport.h"

namespace quillon::test {

// Where the word SEAL starts on the pages that carry it (page, x, y in the
// page's own space); page 1 has it twice.
struct WordAt {
    int page;
    int x, y;
};
inline const std::vector<WordAt>& sealWords() {
    static const std::vector<WordAt> words = {
        {1, 50, 300}, {1, 200, 100}, {2, 60, 80}, {3, 60, 80}};
    return words;
}

inline std::string fivePagePdf() {
    std::vector<std::string> objects = {"<< /Type /Catalog /Pages 2 0 R >>",
                                        "<< /Type /Pages /Kids [3 0 R 4 0 R 5 0 R 6 0 R 7 0 R] "
                                        "/Count 5 >>"};
    const int rotations[5] = {0, 90, 270, 180, 0};
    for (int p = 1; p <= 5; ++p) {
        objects.push_back("<< /Type /Page /Parent 2 0 R /MediaBox [0 0 300 400] /Rotate " +
                          std::to_string(rotations[p - 1]) + " /Contents " + std::to_string(7 + p) +
                          " 0 R /Resources << /Font << /F1 13 0 R >> >> >>");
    }
    for (int p = 1; p <= 5; ++p) {
        std::string content;
        for (const WordAt& w : sealWords()) {
            if (w.page == p)
                content += "BT /F1 12 Tf " + std::to_string(w.x) + " " + std::to_string(w.y) +
                           " Td (SEAL) Tj ET\n";
        }
        objects.push_back("<< /Length " + std::to_string(content.size()) + " >>\nstream\n" +
                          content + "endstream");
    }
    objects.push_back("<< /Type /Font /Subtype /Type1 /BaseFont /Helvetica >>");
    return makePdf(objects);
}

class SealedDocTest : public SealKeyTest {
  protected:
    // Places seal `item` of the key at (x, y) on page `page`; the result.
    int place(PDFDoc* doc, int page, double x, double y, int item = 0,
              const std::string& ids = {}) {
        int r = seals_->PrepareSeal(doc, item, 0, ids, 0, Utf8ToWide(kSealPin));
        if (r != 0) return r;
        return seals_->PlaceSeal(doc, page, 0, 1, x, y);
    }
};

}  // namespace quillon::test
