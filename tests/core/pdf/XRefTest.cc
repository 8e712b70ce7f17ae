// The cross-reference table core: entries, registration, loading objects by
// their header, the modification count and permissions.

#include <gtest/gtest.h>

#include <string>

#include "core/pdf/MemStream.h"
#include "core/pdf/Object.h"
#include "core/pdf/VirtualMemStream.h"
#include "core/pdf/XRef.h"
#include "core/pdf/edit/ObjectText.h"
#include "support/RecordingViewer.h"

namespace quillon {
namespace {

XRef* docOver(const std::string& bytes, TPDFViewer* viewer = nullptr) {
    return new XRef(
        viewer, new VirtualMemStream(bytes.data(), static_cast<int64_t>(bytes.size()), nullptr));
}

TEST(XRefTest, EntriesGrowOnDemandAndStayBounded) {
    XRef doc;
    EXPECT_EQ(doc.getEntry(0), nullptr);
    EXPECT_EQ(doc.getEntry(-3), nullptr);
    XRefEntry* e = doc.getEntry(5);
    ASSERT_NE(e, nullptr);
    EXPECT_EQ(e->num, 5);
    EXPECT_EQ(e->offset, -1);
    EXPECT_EQ(e->type, 0);
    EXPECT_EQ(e->kind, xrefKindOther);
    EXPECT_EQ(doc.getNumEntries(), 6);
    EXPECT_EQ(doc.getEntry(8388608), nullptr);
    EXPECT_TRUE(doc.fetch(5)->isNull());
    EXPECT_TRUE(doc.fetch(77)->isNull());
    // In a file, no number beyond what the file could hold.
    std::unique_ptr<XRef> small(docOver("1 0 obj 1 endobj"));
    EXPECT_EQ(small->getEntry(100000), nullptr);
}

TEST(XRefTest, NewestSectionWinsAndFreeLinesCount) {
    XRef doc;
    EXPECT_TRUE(doc.setSectionEntry(5, 0, 0, 1));    // newest: freed
    EXPECT_TRUE(doc.setSectionEntry(5, 1, 400, 0));  // older: ignored
    EXPECT_EQ(doc.findEntry(5)->type, 0);
    EXPECT_FALSE(doc.setSectionEntry(0, 1, 9, 0));
    EXPECT_FALSE(doc.setSectionEntry(3, 7, 9, 0));
}

TEST(XRefTest, LoadsObjectsByHeaderAndCorrectsOffsets) {
    const std::string bytes =
        "%PDF-1.4\n11 0 obj (eleven) endobj\n1 0 obj\n<</Type /Catalog /N 2 0 R>>\nendobj\n"
        "2 0 obj 42 endobj 3 0 obj <</Length 3 0 R>>stream\nabc\nendstream endobj";
    std::unique_ptr<XRef> doc(docOver(bytes));
    // Offsets a little too small: the header is searched forwards.
    doc->setSectionEntry(1, 1, 9, 0);
    doc->setSectionEntry(2, 1, 60, 0);
    doc->setSectionEntry(3, 1, 70, 0);
    doc->setSectionEntry(11, 1, 0, 0);
    Object* cat = doc->fetch(1);
    ASSERT_TRUE(cat->isDict());
    EXPECT_EQ(doc->findEntry(1)->offset, static_cast<int64_t>(bytes.find("1 0 obj\n<<")));
    EXPECT_EQ(doc->findEntry(1)->kind, xrefKindCatalog);
    EXPECT_EQ(cat->getObjNum(), 1);
    EXPECT_EQ(doc->fetch(1), cat);  // one shared instance
    EXPECT_EQ(cat->dictGet("N")->getInt(), 42);
    EXPECT_EQ(objectToText(doc->fetch(11)), "(eleven)");
    // A stream whose Length names the object itself does not load itself
    // without end: the Length cannot be read while the object loads, so the
    // data runs up to its "endstream".
    Object* three = doc->fetch(3);
    ASSERT_TRUE(three->isStream());
    EXPECT_EQ(three->streamGetDict()->dictGet("Length")->getInt(), 3);
}

// Reading starts after the header's keyword, which runs on over regular
// bytes as a keyword token would.
TEST(XRefTest, TheObjectStartsWhereTheHeaderKeywordEnds) {
    const struct {
        const char* bytes;
        const char* text;
    } cases[] = {
        {"1 0 obj<</A 1>>endobj", "<</A 1>>"},
        {"1 0 obj[2]endobj", "[2]"},
        {"1 0 obj%note\n(x) endobj", "(x)"},
        {"1 0 OBJ 7 endobj", "7"},
        {"1 0 objx 5 endobj", "5"},
        {"1 0 obj/N endobj", "/N"},
    };
    for (const auto& c : cases) {
        std::unique_ptr<XRef> doc(docOver(c.bytes));
        doc->setSectionEntry(1, 1, 0, 0);
        EXPECT_EQ(objectToText(doc->fetch(1)), c.text) << c.bytes;
    }
    // A keyword token takes 256 bytes at most: the rest of a longer run is
    // the next token.
    std::unique_ptr<XRef> doc(docOver("1 0 obj" + std::string(300, 'x') + " 5 endobj"));
    doc->setSectionEntry(1, 1, 0, 0);
    EXPECT_EQ(objectToText(doc->fetch(1)), std::string(47, 'x'));
}

TEST(XRefTest, ALengthLoadedInsideAContainerLeavesItWhole) {
    // The stream's Length is loaded while the array around it is half read;
    // the object loaded for it holds containers of its own.
    const std::string bytes =
        "%PDF-1.4\n1 0 obj [/a <</Length 2 0 R>>stream\nhello\nendstream /b <</K [7 8]>>] endobj\n"
        "2 0 obj 5 endobj\n"
        "3 0 obj [/a [/x] <</Length 4 0 R /L [9]>>stream\nhello\nendstream /b [/y]] endobj\n"
        "4 0 obj <</M [1 [2] 3] /N <</O 4>>>> endobj\n";
    std::unique_ptr<XRef> doc(docOver(bytes));
    for (int num = 1; num <= 4; ++num)
        doc->setSectionEntry(num, 1,
                             static_cast<int64_t>(bytes.find(std::to_string(num) + " 0 obj")), 0);
    // Inside an array the keyword after the data is a member as well.
    Object* one = doc->fetch(1);
    ASSERT_TRUE(one->isArray());
    ASSERT_EQ(one->arrayLength(), 5);
    EXPECT_TRUE(one->arrayGetNF(0)->isNameNamed("a"));
    ASSERT_TRUE(one->arrayGetNF(1)->isStream());
    EXPECT_EQ(one->arrayGetNF(1)->streamGetDict()->getParent(), one->arrayGetNF(1));
    EXPECT_TRUE(one->arrayGetNF(2)->isCmdNamed("endstream"));
    EXPECT_EQ(objectToText(one->arrayGetNF(3)), "/b");
    EXPECT_EQ(objectToText(one->arrayGetNF(4)), "<</K[7 8]>>");
    // A Length that is no number: the data runs up to its "endstream", and
    // the members around it stay.
    Object* three = doc->fetch(3);
    ASSERT_TRUE(three->isArray());
    const int n = three->arrayLength();
    ASSERT_EQ(n, 6);
    EXPECT_EQ(objectToText(three->arrayGetNF(1)), "[/x]");
    ASSERT_TRUE(three->arrayGetNF(2)->isStream());
    EXPECT_EQ(three->arrayGetNF(2)->streamGetDict()->dictGet("Length")->getInt(), 5);
    EXPECT_EQ(objectToText(three->arrayGetNF(2)->streamGetDict()->dictGet("L")), "[9]");
    EXPECT_TRUE(three->arrayGetNF(3)->isCmdNamed("endstream"));
    EXPECT_EQ(objectToText(three->arrayGetNF(n - 2)), "/b");
    EXPECT_EQ(objectToText(three->arrayGetNF(n - 1)), "[/y]");
    EXPECT_EQ(objectToText(doc->fetch(4)), "<</M[1[2]3]/N<</O 4>>>>");
}

TEST(XRefTest, AddObjectRegistersOnce) {
    XRef doc;
    Object* d = Object::makeDict(nullptr, false, &doc);
    Object* slot = d;
    ASSERT_TRUE(doc.addObject(&slot));
    EXPECT_EQ(d->getObjNum(), 1);
    EXPECT_EQ(doc.findEntry(1)->modified, 1);
    EXPECT_FALSE(doc.addObject(&slot));  // already one of ours
    Object* none = nullptr;
    EXPECT_FALSE(doc.addObject(&none));
    Object* stat = Object::setNull(nullptr);
    EXPECT_FALSE(doc.addObject(&stat));
    Object* two = Object::makeInt(nullptr, 2, true, &doc);
    EXPECT_EQ(two->getObjNum(), 2);
}

TEST(XRefTest, ModificationCountTellsTheViewerOnce) {
    test::RecordingViewer viewer;
    XRef doc(&viewer);
    doc.incModCount();
    doc.incModCount();
    EXPECT_EQ(doc.getModCount(), 2);
    doc.resetModCount();
    doc.resetModCount();
    EXPECT_EQ(viewer.calls, (std::vector<std::string>{"RefreshActions 1", "RefreshActions 0"}));
    doc.reportProgress(413, 0, 1);
    EXPECT_EQ(viewer.calls.back(), "ShowProgress 413 0 1 0");
    XRef quiet;  // no viewer: nothing to tell
    quiet.incModCount();
    quiet.reportProgress(413, 0, 1);
}

TEST(XRefTest, DefaultPermissionsAllowEverything) {
    XRef doc;
    EXPECT_TRUE(doc.okToPrint() && doc.okToChange() && doc.okToCopy() && doc.okToAddNotes() &&
                doc.okToSave() && doc.okToFillForm() && doc.okToAccessibility() &&
                doc.okToAssemble());
    EXPECT_EQ(doc.getNumRevisions(), 0);
    EXPECT_EQ(doc.getRevision(100), 0);
}

}  // namespace
}  // namespace quillon
