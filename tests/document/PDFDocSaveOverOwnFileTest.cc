// Two documents of one file, as a viewer and a second window or program
// hold them: both read it, the first save over it wins, and the second is
// refused with the document's own error instead of hiding the first one's
// edit; the document knows its file again after every save.

#include <gtest/gtest.h>

#include <filesystem>
#include <string>

#include "core/base/GWideString.h"
#include "document/PDFDoc.h"
#include "support/Oracles.h"
#include "support/PdfDocFile.h"
#include "support/TestSupport.h"

namespace quillon {
namespace {

namespace fs = std::filesystem;

using test::openPdfDoc;

TEST(PDFDocSaveOverOwnFileTest, TheSecondOfTwoDocumentsIsRefusedAndKeepsItsEdit) {
    for (const bool full : {false, true}) {
        SCOPED_TRACE(full ? "full rewrite" : "update in place");
        test::TempDir dir;
        const fs::path file = dir / "doc.pdf";
        fs::copy_file(test::samplePdf(), file);
        auto seal = openPdfDoc(file);
        auto title = openPdfDoc(file);
        ASSERT_TRUE(seal->isOk() && title->isOk());
        seal->getXRef()->setFullRewrite(full);
        title->getXRef()->setFullRewrite(full);
        ASSERT_TRUE(seal->getDocInfo()->setString("Subject", u"sealed"));
        ASSERT_TRUE(title->getDocInfo()->setString("Title", u"retitled"));

        ASSERT_GT(seal->saveAs(file.string()), 0) << seal->getErrorCode();
        const std::string sealed = test::readFile(file);
        EXPECT_EQ(title->saveAs(file.string()), 0);
        EXPECT_EQ(title->getErrorCode(), PDFDoc::errFileChanged);
        EXPECT_EQ(test::readFile(file), sealed);
        EXPECT_TRUE(test::qpdfChecksClean(file));
        EXPECT_EQ(test::pdfinfoField(file, "Subject"), "sealed");

        // The refused document saves its edit elsewhere, and that file is
        // its own from then on: saved over again, and checked again.
        const fs::path copy = dir / "copy.pdf";
        ASSERT_GT(title->saveAs(copy.string()), 0) << title->getErrorCode();
        EXPECT_EQ(test::pdfinfoField(copy, "Title"), "retitled");
        ASSERT_TRUE(title->getDocInfo()->setString("Author", u"second"));
        ASSERT_GT(title->saveAs(copy.string()), 0) << title->getErrorCode();
        EXPECT_TRUE(test::qpdfChecksClean(copy));
        EXPECT_EQ(test::pdfinfoField(copy, "Author"), "second");
        test::writeFile(copy, test::readFile(copy) + "% a note\n");
        ASSERT_TRUE(title->getDocInfo()->setString("Author", u"third"));
        EXPECT_EQ(title->saveAs(copy.string()), 0);
        EXPECT_EQ(title->getErrorCode(), PDFDoc::errFileChanged);

        // The first document saves over its file again.
        ASSERT_TRUE(seal->getDocInfo()->setString("Keywords", u"again"));
        ASSERT_GT(seal->saveAs(file.string()), 0) << seal->getErrorCode();
        EXPECT_TRUE(test::qpdfChecksClean(file));
        EXPECT_EQ(test::pdfinfoField(file, "Keywords"), "again");
    }
}

}  // namespace
}  // namespace quillon
