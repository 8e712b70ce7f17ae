#pragma once
// The published text-mapping tables the engine's own are checked against,
// read from their files (Debian package poppler-data) by code of the tests'
// own, independent of the build's packing script.

#include <cstdint>
#include <filesystem>
#include <map>
#include <string>
#include <vector>

namespace quillon::test {

// The installed folder of the published tables (cMap/, cidToUnicode/,
// unicodeMap/), as the build was configured.
std::filesystem::path publishedDataDir();

// A CID-to-Unicode table: the value of each line, the line number being the
// CID. Empty when the file cannot be read.
std::vector<uint32_t> readPublishedCidToUnicode(const std::filesystem::path& file);

// A Unicode map: each character with the bytes it is written as ("U CODE"
// and "U0 U1 CODE" lines, the code counted up over a range). Empty when the
// file cannot be read.
std::map<uint32_t, std::string> readPublishedUnicodeMap(const std::filesystem::path& file);

}  // namespace quillon::test
