#pragma once
// Documents to seal for the seal-reading suites: pages with a little
// content, a key of two seals, a seal object on a recording viewer, and
// placing seals and rewriting their records.

#include <gtest/gtest.h>

#include <filesystem>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "core/pdf/Object.h"
#include "core/settings/TResManager.h"
#include "document/Annot.h"
#include "document/Annots.h"
#include "document/Catalog.h"
#include "document/PDFDoc.h"
#include "document/Page.h"
#include "platform/AnsiCodePage.h"
#include "platform/sealkit/KeyFixture.h"
#include "seals/SealKeyFixture.h"
#include "seals/SealObjectEdits.h"
#include "seals/StreamBytes.h"
#include "seals/TSignature.h"
#include "support/RecordingViewer.h"
#include "support/TestPdf.h"
#include "support/TestSupport.h"

namespace quillon::test {

// `pages` pages of 300 x 300 points, each with a little content; `more`
// objects from number 3 + 2 * pages on.
inline std::string pagesPdf(int pages, const std::vector<std::string>& more = {},
                            const std::string& firstPageExtra = {}) {
    std::string kids;
    for (int p = 0; p < pages; ++p) kids += std::to_string(3 + 2 * p) + " 0 R ";
    std::vector<std::string> objects = {
        "<< /Type /Catalog /Pages 2 0 R >>",
        "<< /Type /Pages /Kids [" + kids + "] /Count " + std::to_string(pages) + " >>"};
    for (int p = 0; p < pages; ++p) {
        objects.push_back("<< /Type /Page /Parent 2 0 R /MediaBox [0 0 300 300] /Contents " +
                          std::to_string(4 + 2 * p) + " 0 R " + (p == 0 ? firstPageExtra : "") +
                          " >>");
        const std::string content = "0 0 1 rg 10 10 20 20 re f";
        objects.push_back("<< /Length " + std::to_string(content.size()) + " >>\nstream\n" +
                          content + "\nendstream");
    }
    for (const auto& m : more) objects.push_back(m);
    return test::makePdf(objects);
}

// The content of the form that draws the seal's picture.
inline std::string appearanceText(Annot* annot) {
    return streamBytes(annot->getAppearance());
}

class SealDocTest : public SealKeyTest {
  protected:
    SealDocTest() {
        seals_->SetOnSealModified(
            [this](int index, int valid) { modified_.emplace_back(index, valid); });
    }
    // Places seal `item` on page `page` protecting `ids` (whole document
    // when empty); its annotation.
    Annot* place(PDFDoc* doc, int page = 1, int item = 0, const std::string& ids = {},
                 double x = 100, double y = 100) {
        // Preparing checks the key against the current record's; a record
        // read before may be another key's.
        std::vector<KeySealEntry> list;
        EXPECT_EQ(seals_->ListKeySeals(list, 0), 0);
        EXPECT_EQ(seals_->PrepareSeal(doc, item, 0, ids, 0, Utf8ToWide(kSealPin)), 0);
        EXPECT_EQ(seals_->PlaceSeal(doc, page, 0, 1, x, y), 0);
        Annots* annots = doc->getCatalog()->getPage(page)->getAnnots();
        return annots->getAnnot(annots->getNumAnnots() - 1);
    }

    // Rewrites the seal's record: `edit` changes the record as read.
    template <typename Edit>
    void rewrite(PDFDoc* doc, Annot* seal, Edit edit) {
        ASSERT_TRUE(seals_->ReadSealInfo(doc, seal, false));
        test::editRecord(*seals_, edit);
        ASSERT_TRUE(seals_->WriteSealInfo(doc, seal));
    }

    // A text annotation on page 1, which every fingerprint covers.
    Annot* addNote(PDFDoc* doc) {
        return doc->getCatalog()->getPage(1)->getAnnots()->createAnnot("Text", 5, 5, 25, 25);
    }

    std::vector<std::pair<int, int>> modified_;
};

}  // namespace quillon::test
