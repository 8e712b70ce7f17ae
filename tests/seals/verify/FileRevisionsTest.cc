// The revisions a file's bytes hold, found from its "startxref" markers
// rather than from the links between sections; markers inside data that
// name no section are not revisions.

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "seals/FileRevisions.h"

namespace quillon {
namespace {

std::string revision(const std::string& before, int* section) {
    std::string out = before + "1 0 obj << /Type /Catalog >> endobj\n";
    *section = static_cast<int>(out.size());
    out +=
        "xref\n0 2\n0000000000 65535 f \n0000000009 00000 n \ntrailer << /Size 2 /Root 1 0 R >>\n";
    out += "startxref\n" + std::to_string(*section) + "\n%%EOF\n";
    return out;
}

TEST(FileRevisionsTest, EveryMarkerThatNamesASectionEndsARevision) {
    int first = 0, second = 0;
    std::string file = revision("%PDF-1.7\n", &first);
    const size_t firstEnd = file.size();
    // Data that holds a marker naming no section, and one naming the first
    // section again (a forger's: it ends a revision, whose check then finds
    // its section lies outside its bytes).
    file += "2 0 obj (startxref 5 %%EOF) endobj\n";
    file += "3 0 obj (startxref " + std::to_string(first) + ") endobj\n";
    const size_t fakeEnd = file.find(")", file.rfind("startxref")) - 0;
    file = revision(file, &second);
    const std::vector<FileRevisions::Marker> markers = FileRevisions::find(file);
    ASSERT_EQ(markers.size(), 3u);
    EXPECT_EQ(markers[0].section, first);
    EXPECT_EQ(markers[0].end, static_cast<int64_t>(firstEnd));
    EXPECT_EQ(markers[1].section, first);
    EXPECT_LE(markers[1].end, static_cast<int64_t>(fakeEnd));
    EXPECT_EQ(markers[2].section, second);
    EXPECT_EQ(markers[2].end, static_cast<int64_t>(file.size()));
}

TEST(FileRevisionsTest, SectionsAreTablesOrCrossReferenceStreams) {
    const std::string bytes =
        "xref\n0 1\n5 0 obj << /Type /XRef /Length 0 >>\nstream\n\nendstream\nendobj\n"
        "6 0 obj << /Type /Page >> endobj xrefs";
    EXPECT_TRUE(FileRevisions::isSection(bytes, 0));
    EXPECT_TRUE(FileRevisions::isSection(bytes, static_cast<int64_t>(bytes.find("5 0 obj"))));
    EXPECT_FALSE(FileRevisions::isSection(bytes, static_cast<int64_t>(bytes.find("6 0 obj"))));
    EXPECT_FALSE(FileRevisions::isSection(bytes, static_cast<int64_t>(bytes.rfind("xrefs"))));
    EXPECT_FALSE(FileRevisions::isSection(bytes, -1));
    EXPECT_FALSE(FileRevisions::isSection(bytes, static_cast<int64_t>(bytes.size())));
}

TEST(FileRevisionsTest, OnlyBlankBytesBelongToNothing) {
    int64_t stray = -1;
    EXPECT_TRUE(FileRevisions::onlyBlank(" \r\n\t% a comment\r\n%%EOF\n", 0, 25, &stray));
    EXPECT_FALSE(FileRevisions::onlyBlank("  \n5 0 obj", 0, 10, &stray));
    EXPECT_EQ(stray, 3);
}

}  // namespace
}  // namespace quillon
