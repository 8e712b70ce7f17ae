#pragma once
// The PDFs of the text tests (tests/fixtures/make_text_fixtures.py): Chinese,
// Japanese, Korean text in CID fonts that are not embedded, right-to-left
// text, lines at mixed rotations, a five-page document and one without pages.

#include <filesystem>

namespace quillon::test {

// The folder with the files, made once per process; empty when Python is
// missing or the script failed.
const std::filesystem::path& textFixtures();

}  // namespace quillon::test
