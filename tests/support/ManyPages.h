#pragma once
// Long documents for the benchmarks: generated ones, and the first pages of
// the largest fetched real-world manual.

#include <filesystem>
#include <string>

namespace quillon::test {

// A document of `pages` letter-size pages, each with a content stream of
// some 2 kB of text and a dated note.
std::string notesDocument(int pages);

// The first `pages` pages of the largest fetched manual (repeated when it is
// shorter), written by qpdf into out; false when none was fetched or qpdf
// failed. Leaves a scratch file "many.pdf" beside out.
bool largestManualPages(const std::filesystem::path& out, int pages);

}  // namespace quillon::test
