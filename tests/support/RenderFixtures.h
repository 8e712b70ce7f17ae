#pragma once
// Small PDFs for the rendering and text tests, written by a Python script
// into a temporary folder: fonts are embedded (an OpenType/CFF face and a
// TrueType face from the system), so the oracles draw exactly what we draw.
//
// text.pdf      2 pages of text lines in two columns and two fonts
// rotated.pdf   1 page with /Rotate 90
// link.pdf      1 page with one URI link
// hostile.pdf   a form drawing itself; a huge image; a huge page
// pages50.pdf   50 pages of text (benchmark)
// pages100.pdf  100 pages of text (benchmark)

#include <filesystem>
#include <string>

namespace quillon::test {

// The folder with the files above, made once per process; empty when Python
// or the fonts are missing.
const std::filesystem::path& renderFixtures();

// The generator, shared with the benchmark.
const char* renderFixtureScript();

// The page trees that readers disagree about and their clean single pages
// (tests/fixtures/make_page_tree_fixtures.py says which is which), made once
// per process; empty when Python is missing.
const std::filesystem::path& pageTreeFixtures();

}  // namespace quillon::test
