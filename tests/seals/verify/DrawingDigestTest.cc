// The digests a seal keeps of what its protected pages draw and of what the
// document does on opening: the same whatever the file's layout (written
// whole by the tool, renumbered into object streams by qpdf), different for
// exactly the page whose drawing changed, and what the seal kept when it was
// placed.

#include <gtest/gtest.h>

#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include "core/pdf/Stream.h"
#include "core/pdf/XRef.h"
#include "document/Annot.h"
#include "document/Annots.h"
#include "document/PDFDoc.h"
#include "document/Page.h"
#include "platform/sealkit/KeyFixture.h"
#include "seals/SealDrawing.h"
#include "seals/TSignature.h"
#include "seals/record/SealInfo.h"
#include "support/PdfDocFile.h"
#include "support/TestPdf.h"
#include "support/TestSupport.h"

namespace quillon {
namespace {

namespace fs = std::filesystem;

struct Digests {
    SealDrawingDigests computed;
    SealDrawingDigests stored;
    bool hasStored = false;
};

// The digests of the first seal of a file, as the file now reads.
Digests digestsOf(const fs::path& file) {
    Digests out;
    auto doc = test::openPdfDoc(file);
    EXPECT_TRUE(doc->isOk());
    Annot* seal = nullptr;
    for (int p = 1; p <= doc->getNumPages() && !seal; ++p) {
        Annots* annots = doc->getPage(p)->getAnnots();
        for (int i = 0; annots && i < annots->getNumAnnots() && !seal; ++i)
            if (TSignature::IsSealAnnot(annots->getAnnot(i))) seal = annots->getAnnot(i);
    }
    EXPECT_NE(seal, nullptr);
    if (!seal) return out;
    TSignature seals(nullptr, nullptr);
    EXPECT_TRUE(seals.ReadSealRecord(doc.get(), seal));
    XRef* xref = doc->getXRef();
    BaseStream* base = xref->getBaseStream();
    SealDrawing drawing(xref,
                        std::string_view(reinterpret_cast<const char*>(base->getStartPointer()),
                                         static_cast<size_t>(base->getLength())));
    out.computed = drawing.digests(seal->getDict()->getObjNum(), seals.record());
    out.hasStored = TSignature::StoredDrawingDigests(seal, &out.stored);
    return out;
}

class DrawingDigestTest : public ::testing::Test {
  protected:
    void SetUp() override {
        auto made = test::runCommand(
            {"python3", (test::sourceDir() / "tests" / "fixtures" / "make_seal_manual.py").string(),
             dir_.path().string()});
        ASSERT_EQ(made.exitCode, 0) << made.err;
        const std::string picture =
            (test::sourceDir() / "resources" / "pictures" / "FORMHEADBMP.jpg").string();
        ASSERT_EQ(test::makeToolKey(dir_ / "key", "123456", "Acme", "Li Lei",
                                    {{"Official", picture}}),
                  "");
        auto placed = test::runCommand({test::toolPath(), "seal", "place",
                                        (dir_ / "seal-manual.pdf").string(), sealed().string(),
                                        "--key", (dir_ / "key").string(), "--pin", "123456",
                                        "--item", "0", "--page", "1", "--at", "300", "40"});
        ASSERT_EQ(placed.exitCode, 0) << placed.err;
    }
    fs::path sealed() const { return dir_ / "sealed.pdf"; }
    test::TempDir dir_;
};

TEST_F(DrawingDigestTest, TheLayoutOfTheFileDoesNotCount) {
    const fs::path whole = dir_ / "whole.pdf", streams = dir_ / "streams.pdf";
    ASSERT_EQ(
        test::runCommand({test::toolPath(), "save", sealed().string(), whole.string(), "--full"})
            .exitCode,
        0);
    // Renumbered into object streams, the uncompressed streams compressed.
    ASSERT_EQ(test::runCommand({"qpdf", "--object-streams=generate", "--compress-streams=y",
                                sealed().string(), streams.string()})
                  .exitCode,
              0);
    const Digests first = digestsOf(sealed());
    ASSERT_TRUE(first.computed.ok());
    // What placing kept is what the file draws.
    ASSERT_TRUE(first.hasStored);
    EXPECT_EQ(first.stored.drawing, first.computed.drawing);
    EXPECT_EQ(first.stored.actions, first.computed.actions);
    EXPECT_EQ(first.stored.pages, first.computed.pages);
    EXPECT_EQ(first.computed.pages.size(), 3u);
    // The whole document protected: every page where the tree has it.
    EXPECT_EQ(first.stored.places, (std::vector<size_t>{0, 1, 2}));
    EXPECT_EQ(first.stored.places, first.computed.places);
    EXPECT_EQ(SealDrawing::drawingFromPages(first.stored.document, first.stored.pages,
                                            first.stored.places),
              first.stored.drawing);
    for (const fs::path& file : {whole, streams}) {
        SCOPED_TRACE(file.filename().string());
        const Digests again = digestsOf(file);
        EXPECT_EQ(again.computed.drawing, first.computed.drawing);
        EXPECT_EQ(again.computed.actions, first.computed.actions);
        EXPECT_EQ(again.computed.pages, first.computed.pages);
    }
}

TEST_F(DrawingDigestTest, OnlyThePageThatDrawsOtherwiseDiffers) {
    const fs::path changed = dir_ / "changed.pdf";
    // Page 3 turned otherwise, in place.
    auto made = test::runCommand(
        {"python3", (test::sourceDir() / "tests" / "tools" / "tamper_seal.py").string(),
         "inplace-rotate", sealed().string(), changed.string()});
    ASSERT_EQ(made.exitCode, 0) << made.err;
    const Digests before = digestsOf(sealed());
    const Digests after = digestsOf(changed);
    ASSERT_EQ(after.computed.pages.size(), 3u);
    EXPECT_NE(after.computed.drawing, before.computed.drawing);
    EXPECT_EQ(after.computed.pages[0], before.computed.pages[0]);
    EXPECT_EQ(after.computed.pages[1], before.computed.pages[1]);
    EXPECT_NE(after.computed.pages[2], before.computed.pages[2]);
    EXPECT_EQ(after.computed.actions, before.computed.actions);
}

// Two pages swapped where they stand: each draws as it did, but the drawing
// the seal vouches for binds where they stand; the drawing of seals made
// before that does not.
TEST_F(DrawingDigestTest, WhereThePagesStandCounts) {
    const fs::path swapped = dir_ / "swapped.pdf";
    auto made = test::runCommand(
        {"python3", (test::sourceDir() / "tests" / "tools" / "tamper_seal.py").string(),
         "inplace-kids", sealed().string(), swapped.string()});
    ASSERT_EQ(made.exitCode, 0) << made.err;
    const Digests before = digestsOf(sealed());
    const Digests after = digestsOf(swapped);
    ASSERT_EQ(after.computed.pages.size(), 3u);
    EXPECT_EQ(after.computed.pages[0], before.computed.pages[1]);
    EXPECT_EQ(after.computed.pages[1], before.computed.pages[0]);
    EXPECT_EQ(after.computed.pages[2], before.computed.pages[2]);
    EXPECT_NE(after.computed.drawing, before.computed.drawing);
    // The same pages at other places, and the same places for other pages.
    std::vector<std::string> samePages = before.computed.pages;
    EXPECT_NE(SealDrawing::drawingFromPages(before.computed.document, samePages, {1, 0, 2}),
              before.computed.drawing);
    EXPECT_EQ(SealDrawing::drawingFromPages(before.computed.document, samePages, {0, 1, 2}),
              before.computed.drawing);
    EXPECT_EQ(SealDrawing::drawingFromPages(before.computed.document, samePages),
              before.computed.unplacedDrawing);
    EXPECT_NE(before.computed.unplacedDrawing, before.computed.drawing);
    // Places that do not go with the pages make no drawing.
    EXPECT_EQ(SealDrawing::drawingFromPages(before.computed.document, samePages, {0, 1}), "");
}

// One drawing read for every seal of a document, as the check reads it,
// gives each seal the digests a drawing of its own gives it, and those are
// the digests each seal kept when placed: later seals over a page, pages
// without a seal and the same protected pages asked about again change
// nothing. Three seals: the whole document from page 1, the whole document
// from page 2, then page 2 alone from page 1.
TEST_F(DrawingDigestTest, OneDrawingForEverySealDigestsAsOneEach) {
    const fs::path two = dir_ / "two.pdf", three = dir_ / "three.pdf";
    auto place = [&](const fs::path& in, const fs::path& out, int page, const char* x,
                     const std::string& protect) {
        std::vector<std::string> args = {
            test::toolPath(),        "seal",  "place",  in.string(), out.string(), "--key",
            (dir_ / "key").string(), "--pin", "123456", "--item",    "0",          "--page",
            std::to_string(page),    "--at",  x,        "200"};
        if (!protect.empty()) args.insert(args.end(), {"--protect", protect});
        auto placed = test::runCommand(args);
        ASSERT_EQ(placed.exitCode, 0) << placed.err;
    };
    place(sealed(), two, 2, "100", "");
    place(two, three, 1, "100", "2");
    auto doc = test::openPdfDoc(three);
    ASSERT_TRUE(doc->isOk());
    std::vector<Annot*> seals;
    for (int p = 1; p <= doc->getNumPages(); ++p) {
        Annots* annots = doc->getPage(p)->getAnnots();
        for (int i = 0; annots && i < annots->getNumAnnots(); ++i)
            if (TSignature::IsSealAnnot(annots->getAnnot(i))) seals.push_back(annots->getAnnot(i));
    }
    ASSERT_EQ(seals.size(), 3u);
    XRef* xref = doc->getXRef();
    BaseStream* base = xref->getBaseStream();
    const std::string_view bytes(reinterpret_cast<const char*>(base->getStartPointer()),
                                 static_cast<size_t>(base->getLength()));
    SealDrawing shared(xref, bytes);
    // Twice round, so that the second asks after every seal was digested.
    for (int round = 0; round < 2; ++round) {
        for (Annot* seal : seals) {
            SCOPED_TRACE("round " + std::to_string(round) + ", seal object " +
                         std::to_string(seal->getDict()->getObjNum()));
            TSignature reader(nullptr, nullptr);
            ASSERT_TRUE(reader.ReadSealRecord(doc.get(), seal));
            const int num = seal->getDict()->getObjNum();
            const SealDrawingDigests fromShared = shared.digests(num, reader.record());
            SealDrawing own(xref, bytes);
            const SealDrawingDigests fromOwn = own.digests(num, reader.record());
            SealDrawingDigests stored;
            ASSERT_TRUE(TSignature::StoredDrawingDigests(seal, &stored));
            ASSERT_TRUE(fromShared.ok());
            EXPECT_EQ(fromShared.drawing, fromOwn.drawing);
            EXPECT_EQ(fromShared.actions, fromOwn.actions);
            EXPECT_EQ(fromShared.pages, fromOwn.pages);
            EXPECT_EQ(fromShared.drawing, stored.drawing);
            EXPECT_EQ(fromShared.actions, stored.actions);
            EXPECT_EQ(fromShared.pages, stored.pages);
            EXPECT_EQ(fromShared.pages.size(), reader.record().IDS.empty() ? 3u : 1u);
        }
    }
}

// Each page's digest, every page protected, of a document whose page tree
// lists pages 3 to 6 in the order given.
std::vector<std::string> pageDigestsOf(const std::string& kids) {
    const std::string resources = "/MediaBox [0 0 612 792] /Contents 8 0 R /Resources ";
    const std::string content = "BT /F1 12 Tf 72 700 Td (alike) Tj ET";
    const std::unique_ptr<XRef> xref = test::openXRef(test::makePdf({
        "<< /Type /Catalog /Pages 2 0 R >>",
        "<< /Type /Pages /Kids [" + kids + "] /Count 4 >>",
        "<< /Type /Page /Parent 2 0 R " + resources + "<< /Font << /F1 7 0 R >> >> >>",
        "<< /Type /Page /Parent 2 0 R " + resources + "<< /Font << /F1 7 0 R >> >> >>",
        // The same words, the font named with a generation it does not have.
        "<< /Type /Page /Parent 2 0 R " + resources + "<< /Font << /F1 7 1 R >> >> >>",
        "<< /Type /Page /Parent 2 0 R " + resources + "<< /Font << /F1 9 0 R >> >> >>",
        "<< /Type /Font /Subtype /Type1 /BaseFont /Helvetica >>",
        "<< /Length " + std::to_string(content.size()) + " >>\nstream\n" + content + "\nendstream",
        "<< /Type /Font /Subtype /Type1 /BaseFont /Courier >>",
    }));
    EXPECT_TRUE(xref && xref->isOk());
    if (!xref) return {};
    BaseStream* base = xref->getBaseStream();
    SealDrawing drawing(xref.get(),
                        std::string_view(reinterpret_cast<const char*>(base->getStartPointer()),
                                         static_cast<size_t>(base->getLength())));
    SealInfo record;
    record.Clear();
    const SealDrawingDigests digests = drawing.digests(0, record);
    EXPECT_TRUE(digests.ok());
    // By the page's number, whatever its place.
    std::vector<std::string> byNumber(4);
    const std::vector<int>& numbers = drawing.pageNumbers();
    EXPECT_EQ(numbers.size(), 4u);
    for (size_t i = 0; i < digests.pages.size() && i < numbers.size(); ++i)
        if (numbers[i] >= 3 && numbers[i] <= 6)
            byNumber[static_cast<size_t>(numbers[i] - 3)] = digests.pages[i];
    return byNumber;
}

// Pages written alike digest alike, taken once for all of them; a value
// written alike that names something else (another object, or nothing
// through a generation the object does not have) does not, whichever page
// comes first.
TEST(DrawingPageValuesTest, PagesWrittenAlikeDigestAlikeOnly) {
    const std::vector<std::string> inOrder = pageDigestsOf("3 0 R 4 0 R 5 0 R 6 0 R");
    ASSERT_EQ(inOrder.size(), 4u);
    EXPECT_EQ(inOrder[0], inOrder[1]);
    EXPECT_NE(inOrder[0], inOrder[2]);
    EXPECT_NE(inOrder[0], inOrder[3]);
    EXPECT_NE(inOrder[2], inOrder[3]);
    EXPECT_EQ(pageDigestsOf("5 0 R 6 0 R 3 0 R 4 0 R"), inOrder);
    EXPECT_EQ(pageDigestsOf("6 0 R 4 0 R 5 0 R 3 0 R"), inOrder);
}

TEST(DrawingDigestTextTest, StoredTextsReadBack) {
    SealDrawingDigests d;
    d.drawing = std::string(64, 'a');
    d.actions = std::string(64, 'b');
    d.document = std::string(64, 'c');
    d.pages = {std::string(64, '1'), std::string(64, '2')};
    SealDrawingDigests back;
    ASSERT_TRUE(SealDrawing::ParseStoredText(SealDrawing::StoredText(d), &back));
    EXPECT_EQ(back.drawing, d.drawing);
    EXPECT_EQ(back.actions, d.actions);
    EXPECT_EQ(back.document, d.document);
    EXPECT_EQ(back.pages, d.pages);
    EXPECT_TRUE(back.places.empty());
    // With the places the pages stood at, and the seal's rectangle.
    d.places = {4, 17};
    d.sealRect = "97.27 31.23 502.73 48.77";
    const std::string placed = SealDrawing::StoredText(d);
    EXPECT_EQ(placed.rfind("QuillonDrawing/2\n", 0), 0u) << placed;
    ASSERT_TRUE(SealDrawing::ParseStoredText(placed, &back));
    EXPECT_EQ(back.pages, d.pages);
    EXPECT_EQ(back.places, d.places);
    EXPECT_EQ(back.sealRect, d.sealRect);
    const std::string head = "QuillonDrawing/2\ndrawing=" + d.drawing + "\nactions=" + d.actions +
                             "\npage=" + d.pages[0] + "\n";
    for (const char* broken :
         {"", "QuillonDrawing/1\ndrawing=ab\n", "QuillonDrawing/2\ndrawing=aaaa\n", "nonsense"})
        EXPECT_FALSE(SealDrawing::ParseStoredText(broken, &back)) << broken;
    // A place for no page, one that is no number, and places in a text of
    // the first kind, which has none.
    for (const std::string& broken :
         {head + "place=1\nplace=2\n", head + "place=x\n", head + "place=-1\n", head + "place=\n",
          "QuillonDrawing/1" + head.substr(16) + "place=1\n", head + "place=1\nseal=1 2 3\n",
          head + "place=1\nseal=1 2 3 4 5\n", head + "place=1\nseal=1,5 2 3 4\n"})
        EXPECT_FALSE(SealDrawing::ParseStoredText(broken, &back)) << broken;
    EXPECT_TRUE(SealDrawing::ParseStoredText(head + "place=1\n", &back));
    // Digits only in lower case, as written.
    std::string upper = head + "place=1\n";
    upper[upper.find("page=") + 5] = 'A';
    EXPECT_FALSE(SealDrawing::ParseStoredText(upper, &back));
}

// The drawing made from page digests is kept in files: its value is fixed.
TEST(DrawingDigestTextTest, DrawingFromPagesKeepsItsValue) {
    const std::string document(64, 'c');
    const std::vector<std::string> pages = {std::string(64, '1'), std::string(64, '2')};
    EXPECT_EQ(SealDrawing::drawingFromPages(document, pages, {4, 17}),
              "c454055bf95ca8bf1f41a7f4b8be24bca33c94dcf7d9a0644123f7087510063a");
    EXPECT_EQ(SealDrawing::drawingFromPages(document, pages),
              "1d7fa80ba2fbc9894cfaacce5a6003459192f8fffc3df38794db980200ef007a");
}

}  // namespace
}  // namespace quillon
