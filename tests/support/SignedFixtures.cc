/*
 * Makes the signed fixtures once per process by running a Python script into a static temporary
 * folder, and parses pdfsig's text report into one record per signature. Parsing goes line by
 * line: a "Signature #" line opens a record, and the labelled lines after it fill the newest
 * record.
 */
#include "support/SignedFixtures.h"

#include <sstream>
#include <stdexcept>

#include "support/TestSupport.h"

namespace quillon::test {

const std::filesystem::path& signedFixtures() {
    // Unlike the render fixtures, a failed run throws instead of returning an empty path. Because
    // the throw happens while a static is being initialised, that static stays uninitialised, and
    // the next call runs the script again in the same folder.
    static TempDir dir;
    static const bool made = [] {
        const CommandResult r = runCommand(
            {"python3", (sourceDir() / "tests/fixtures/make_signed_fixtures.py").string(),
             dir.path().string()});
        if (r.exitCode != 0)
            throw std::runtime_error("making the signed fixtures failed: " + r.err);
        return true;
    }();
    (void)made;
    return dir.path();
}

bool labelledValue(const std::string& line, const std::string& indent, const char* label,
                   std::string* value) {
    const std::string key = indent + label + ": ";
    // rfind(key, 0) looks only at position 0, so this is a prefix test; with indent "  - " and
    // label "Signature Type", the value is everything after "  - Signature Type: ".
    if (line.rfind(key, 0) != 0) return false;
    *value = line.substr(key.size());
    return true;
}

PdfsigReport pdfsig(const std::filesystem::path& file) {
    // -nocert: the signature alone, as our check judges it.
    const CommandResult r = runCommand({"pdfsig", "-nocert", file.string()});
    PdfsigReport report;
    // pdfsig answers 2 for a file without signatures.
    report.ok = r.exitCode == 0 || r.exitCode == 2;
    std::istringstream lines(r.out);
    std::string line;
    auto after = [&line](const char* label, std::string* out) {
        return labelledValue(line, "  - ", label, out);
    };
    while (std::getline(lines, line)) {
        if (line.rfind("Signature #", 0) == 0) {
            report.signatures.emplace_back();
            continue;
        }
        // Lines before the first signature header are ignored.
        if (report.signatures.empty()) continue;
        PdfsigSignature& s = report.signatures.back();
        std::string value;
        // The || chain stops at the first label that matches, so one line fills at most one field.
        if (after("Signature Field Name", &s.field) ||
            after("Signer Certificate Common Name", &s.signer) ||
            after("Signature Type", &s.subFilter)) {
            continue;
        }
        // valid becomes true only for that exact text; any other validation message makes it
        // false.
        if (after("Signature Validation", &value)) s.valid = value == "Signature is Valid.";
        if (line == "  - Total document signed") s.wholeFile = true;
    }
    return report;
}

}  // namespace quillon::test
