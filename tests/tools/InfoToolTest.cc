// `quillon info` and `quillon show` on the cross-reference layouts, checked
// against pdfinfo and qpdf.

#include <gtest/gtest.h>

#include <algorithm>
#include <cctype>
#include <filesystem>
#include <map>
#include <sstream>
#include <string>

#include "support/TestSupport.h"

namespace quillon {
namespace {

namespace fs = std::filesystem;

using test::fixtures;

fs::path sample() {
    return test::sourceDir() / "resources/samples/sample.pdf";
}

std::map<std::string, std::string> info(const fs::path& file, int* exitCode = nullptr) {
    auto r = test::runCommand({test::toolPath(), "info", file.string()});
    if (exitCode) *exitCode = r.exitCode;
    std::map<std::string, std::string> fields;
    std::istringstream in(r.out);
    std::string line;
    while (std::getline(in, line)) {
        const size_t colon = line.find(": ");
        if (colon != std::string::npos) fields[line.substr(0, colon)] = line.substr(colon + 2);
    }
    return fields;
}

std::string pdfinfoVersion(const fs::path& file) {
    auto r = test::runCommand({"pdfinfo", file.string()});
    const size_t at = r.out.find("PDF version:");
    if (at == std::string::npos) return {};
    std::istringstream in(r.out.substr(at + 12));
    std::string v;
    in >> v;
    return v;
}

// Objects qpdf finds in the file (freed numbers excepted).
int qpdfObjectCount(const fs::path& file) {
    auto r = test::runCommand({"python3",
                               (test::sourceDir() / "tests/fixtures/make_fixtures.py").string(),
                               "--summary", file.string()});
    EXPECT_EQ(r.exitCode, 0) << r.err;
    std::istringstream in(r.out);
    std::string line;
    int n = 0;
    while (std::getline(in, line))
        if (!line.empty() && line.find(" null") == std::string::npos) ++n;
    return n;
}

std::string withoutSpace(std::string s) {
    s.erase(std::remove_if(s.begin(), s.end(), [](unsigned char c) { return std::isspace(c); }),
            s.end());
    return s;
}

TEST(InfoToolTest, DescribesEveryLayoutAsTheOraclesDo) {
    struct Case {
        fs::path file;
        std::string revisions;
        std::string trailerKeys;  // empty: not checked
    };
    const std::vector<Case> cases = {
        {sample(), "0", "Size Root"},
        {fixtures() / "xref-objstm-flate.pdf", "0", ""},
        {fixtures() / "xref-linearized-objstm.pdf", "1", ""},
        {fixtures() / "xref-qdf.pdf", "0", ""},
        {fixtures() / "xref-hybrid.pdf", "0", "Size Root Info XRefStm"},
        {fixtures() / "xref-update.pdf", "1", "Size Root Prev"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.file.filename().string());
        int code = -1;
        auto fields = info(c.file, &code);
        EXPECT_EQ(code, 0);
        EXPECT_EQ(fields["version"], pdfinfoVersion(c.file));
        EXPECT_EQ(fields["objects"], std::to_string(qpdfObjectCount(c.file)));
        EXPECT_EQ(fields["revisions"], c.revisions);
        EXPECT_EQ(fields["encrypted"], "no");
        if (!c.trailerKeys.empty()) {
            EXPECT_EQ(fields["trailer keys"], c.trailerKeys);
        }
        EXPECT_NE(fields["trailer keys"].find("Root"), std::string::npos);
    }
}

TEST(InfoToolTest, EncryptionIsReportedAndDamageRefused) {
    test::TempDir dir;
    const fs::path enc = dir / "encrypted.pdf";
    auto made = test::runCommand(
        {"qpdf", "--encrypt", "user", "owner", "256", "--", sample().string(), enc.string()});
    ASSERT_EQ(made.exitCode, 0) << made.err;
    int code = -1;
    auto fields = info(enc, &code);
    EXPECT_EQ(code, 0);
    EXPECT_EQ(fields["encrypted"], "yes");
    EXPECT_NE(fields["trailer keys"].find("Encrypt"), std::string::npos);

    // No cross-reference data at all: nothing to describe.
    auto none =
        test::runCommand({test::toolPath(), "info", (fixtures() / "xref-no-xref.pdf").string()});
    EXPECT_EQ(none.exitCode, 1);
    EXPECT_NE(none.err.find("no cross-reference data"), std::string::npos);
    // A damaged older section fails the whole table.
    const fs::path broken = dir / "broken.pdf";
    std::string bytes = test::readFile(fixtures() / "xref-update.pdf");
    bytes.replace(bytes.find(" 00000 n \n"), 10, " 00000 x \n");
    test::writeFile(broken, bytes);
    auto damaged = test::runCommand({test::toolPath(), "info", broken.string()});
    EXPECT_EQ(damaged.exitCode, 1);
    EXPECT_NE(damaged.err.find("damaged"), std::string::npos);

    EXPECT_EQ(test::runCommand({test::toolPath(), "info"}).exitCode, 2);
    EXPECT_EQ(test::runCommand({test::toolPath(), "info", (dir / "missing.pdf").string()}).exitCode,
              1);
}

TEST(InfoToolTest, ShowFindsObjectsThroughTheTableAndFallsBackToScanning) {
    // Members of a compressed object stream are found only through the table.
    const fs::path packed = fixtures() / "xref-objstm-flate.pdf";
    int checked = 0;
    for (int num = 1; num <= 6; ++num) {
        auto expected =
            test::runCommand({"qpdf", "--show-object=" + std::to_string(num), packed.string()});
        if (expected.exitCode != 0 || expected.out.find("stream") != std::string::npos) continue;
        auto shown =
            test::runCommand({test::toolPath(), "show", packed.string(), std::to_string(num)});
        EXPECT_EQ(shown.exitCode, 0) << num << shown.err;
        EXPECT_EQ(withoutSpace(shown.out), withoutSpace(expected.out)) << num;
        ++checked;
    }
    EXPECT_GE(checked, 3);
    // The newest version of an updated object.
    auto updated = test::runCommand(
        {test::toolPath(), "show", (fixtures() / "xref-update.pdf").string(), "3"});
    EXPECT_NE(updated.out.find("[0 0 300 300]"), std::string::npos);
    // Without cross-reference data the headers are scanned.
    auto scanned = test::runCommand(
        {test::toolPath(), "show", (fixtures() / "xref-no-xref.pdf").string(), "2"});
    EXPECT_EQ(scanned.exitCode, 0);
    EXPECT_NE(scanned.out.find("/Pages"), std::string::npos);
}

}  // namespace
}  // namespace quillon
