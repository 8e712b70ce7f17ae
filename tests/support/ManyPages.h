#pragma once
// Long documents for the benchmarks: generated ones, and the first pages of
// the largest fetched real-world manual.

#include <filesystem>
#include <string>

namespace quillon::test {

// A document of `pages` letter-size pages, each with a content stream of
// some 2 kB of text and a dated note.
std::string notesDocument(int pages);

// A document of `pages` letter-size pages shaped as long manuals are: every
// dictionary (catalog, page tree, pages) in object streams of a hundred
// members, the content streams between them in number (so the pages' own
// numbers are never neighbours), and one cross-reference stream. A first
// seal gives every page an ID, so its update lists thousands of subsections.
std::string objectStreamDocument(int pages);

// The first `pages` pages of the largest fetched manual (repeated when it is
// shorter), written by qpdf into out; false when none was fetched or qpdf
// failed. Leaves a scratch file "many.pdf" beside out.
bool largestManualPages(const std::filesystem::path& out, int pages);

}  // namespace quillon::test
