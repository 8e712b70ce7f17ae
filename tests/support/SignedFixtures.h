#pragma once
// Signed PDF files made with the openssl command
// (tests/fixtures/make_signed_fixtures.py lists them), and what pdfsig says
// about a file's signatures.

#include <filesystem>
#include <string>
#include <vector>

namespace quillon::test {

// The folder of the signed fixtures, made once per test binary.
const std::filesystem::path& signedFixtures();

// One signature as pdfsig reports it.
struct PdfsigSignature {
    std::string field;
    std::string signer;  // "Signer Certificate Common Name"
    std::string subFilter;
    bool valid = false;      // "Signature is Valid."
    bool wholeFile = false;  // "Total document signed"
};

// pdfsig's report on file, signatures in its order; ok false when pdfsig
// could not read the file.
struct PdfsigReport {
    bool ok = false;
    std::vector<PdfsigSignature> signatures;
};
PdfsigReport pdfsig(const std::filesystem::path& file);

// For reports of "<indent><label>: <value>" lines: true, with the value in
// *value, when line is the line of that label.
bool labelledValue(const std::string& line, const std::string& indent, const char* label,
                   std::string* value);

}  // namespace quillon::test
