// `quillon signatures`: each signed signature field with its signer and
// whether it verifies and covers the whole file, in agreement with pdfsig on
// signed files made with openssl (whole, appended to after signing, one
// byte changed, the three kinds of signature, fields reached in unusual
// ways, a single byte range) and on the real-world files; the verdict names
// the first fault; byte ranges that lie outside the file or out of order
// are never read.

#include <gtest/gtest.h>

#include <filesystem>
#include <sstream>
#include <string>
#include <vector>

#include "support/SignedFixtures.h"
#include "support/TestSupport.h"

namespace quillon {
namespace {

namespace fs = std::filesystem;
using test::runCommand;
using test::toolPath;

struct OurSignature {
    std::string field;
    std::string signer;
    std::string filter;
    std::string serial;
    std::string validity;
    std::string verdict;
    bool valid = false;
    bool wholeFile = false;
    bool rangesSound = true;
};

std::vector<OurSignature> ourSignatures(const fs::path& file) {
    const test::CommandResult r = runCommand({toolPath(), "signatures", file.string()});
    EXPECT_EQ(r.exitCode, 0) << file << ": " << r.err;
    std::vector<OurSignature> out;
    std::istringstream lines(r.out);
    std::string line;
    auto after = [&line](const char* label, std::string* value) {
        return test::labelledValue(line, "  ", label, value);
    };
    while (std::getline(lines, line)) {
        if (line.empty()) continue;
        if (line[0] != ' ') {
            out.push_back({});
            out.back().field = line;
            continue;
        }
        if (out.empty()) continue;
        OurSignature& s = out.back();
        std::string value;
        after("signer", &s.signer) || after("filter", &s.filter) || after("serial", &s.serial) ||
            after("validity", &s.validity) || after("verdict", &s.verdict);
        if (after("signature", &value)) s.valid = value == "valid";
        if (after("covers whole file", &value)) s.wholeFile = value == "yes";
        if (after("byte range", &value)) {
            s.rangesSound = value.find("outside the file") == std::string::npos;
        }
    }
    return out;
}

void expectAgreesWithPdfsig(const fs::path& file) {
    const test::PdfsigReport theirs = test::pdfsig(file);
    ASSERT_TRUE(theirs.ok) << file;
    const std::vector<OurSignature> ours = ourSignatures(file);
    ASSERT_EQ(ours.size(), theirs.signatures.size()) << file;
    for (size_t i = 0; i < ours.size(); ++i) {
        SCOPED_TRACE(file.string() + " signature " + std::to_string(i + 1));
        EXPECT_EQ(ours[i].field, theirs.signatures[i].field);
        EXPECT_EQ(ours[i].filter, theirs.signatures[i].subFilter);
        EXPECT_EQ(ours[i].valid, theirs.signatures[i].valid);
        EXPECT_EQ(ours[i].wholeFile, theirs.signatures[i].wholeFile);
        if (theirs.signatures[i].signer != "(null)") {
            EXPECT_EQ(ours[i].signer, theirs.signatures[i].signer);
        }
    }
}

constexpr char kValid[] = "valid";
constexpr char kNotWhole[] = "not valid: not covering the whole file";
constexpr char kNotHolding[] = "not valid: the signature does not hold over its byte ranges";

TEST(SignaturesTool, AgreesWithPdfsigOnSignedFiles) {
    struct Case {
        const char* file;
        std::vector<bool> valid;
        std::vector<bool> wholeFile;
        std::vector<std::string> verdicts;
    };
    const Case cases[] = {
        {"whole.pdf", {true}, {true}, {kValid}},
        // pdfsig calls it valid; the update after signing is not covered.
        {"appended.pdf", {true}, {false}, {kNotWhole}},
        {"tampered.pdf", {false}, {true}, {kNotHolding}},
        {"sha1.pdf", {true}, {true}, {kValid}},
        {"cades.pdf", {true}, {true}, {kValid}},
        // The first signature holds over the first revision only.
        {"two-signatures.pdf", {true, true}, {false, true}, {kNotWhole, kValid}},
        // Fields that are reached only unusually are listed all the same.
        {"no-widget.pdf", {true}, {true}, {kValid}},
        {"widget-named.pdf", {true}, {true}, {kValid}},
        {"widget-unnamed.pdf", {true}, {true}, {kValid}},
        {"annots-indirect.pdf", {true}, {true}, {kValid}},
        {"kids-loop.pdf", {true}, {true}, {kValid}},
        // One range, before the signature's hole: valid to pdfsig, but the
        // rest of the file is not signed.
        {"single-range.pdf", {true}, {false}, {kNotWhole}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.file);
        const fs::path file = test::signedFixtures() / c.file;
        expectAgreesWithPdfsig(file);
        const std::vector<OurSignature> ours = ourSignatures(file);
        ASSERT_EQ(ours.size(), c.valid.size());
        for (size_t i = 0; i < ours.size(); ++i) {
            EXPECT_EQ(ours[i].valid, c.valid[i]) << i;
            EXPECT_EQ(ours[i].wholeFile, c.wholeFile[i]) << i;
            EXPECT_EQ(ours[i].verdict, c.verdicts[i]) << i;
            EXPECT_EQ(ours[i].signer, "Quillon Test Signer");
            EXPECT_EQ(ours[i].serial, "01 a2 b3 c4 d5");
            EXPECT_EQ(ours[i].validity.rfind("DT: ", 0), 0u) << ours[i].validity;
        }
    }
}

// A widget whose Parent chain loops, on a page of a file with no form:
// pdfsig lists nothing; we list the signature, named by the chain up to
// the loop.
TEST(SignaturesTool, ParentLoopIsCutAndTheSignatureListed) {
    const std::vector<OurSignature> ours =
        ourSignatures(test::signedFixtures() / "annots-parent-loop.pdf");
    ASSERT_EQ(ours.size(), 1u);
    EXPECT_EQ(ours[0].field, "Outer.Signature1");
    EXPECT_EQ(ours[0].verdict, kValid);
}

TEST(SignaturesTool, RangesOutsideTheFileOrOutOfOrderAreNotRead) {
    for (const char* name : {"range-past-end.pdf", "range-overlap.pdf", "range-swapped.pdf"}) {
        SCOPED_TRACE(name);
        const std::vector<OurSignature> ours = ourSignatures(test::signedFixtures() / name);
        ASSERT_EQ(ours.size(), 1u);
        EXPECT_FALSE(ours[0].rangesSound);
        EXPECT_FALSE(ours[0].valid);
        EXPECT_FALSE(ours[0].wholeFile);
        EXPECT_EQ(ours[0].verdict,
                  "not valid: byte ranges outside the file, out of order or overlapping");
        // The signer is still named, read from the message unchecked.
        EXPECT_EQ(ours[0].signer, "Quillon Test Signer");
    }
}

TEST(SignaturesTool, UnsignedFilePrintsNothing) {
    const test::CommandResult r =
        runCommand({toolPath(), "signatures", test::samplePdf().string()});
    EXPECT_EQ(r.exitCode, 0) << r.err;
    EXPECT_EQ(r.out, "");
}

TEST(SignaturesTool, UsageAndHelp) {
    EXPECT_EQ(runCommand({toolPath(), "signatures"}).exitCode, 2);
    const test::CommandResult missing = runCommand({toolPath(), "signatures", "/nonexistent.pdf"});
    EXPECT_EQ(missing.exitCode, 1);
    EXPECT_NE(runCommand({toolPath(), "help"}).out.find("quillon signatures FILE"),
              std::string::npos);
}

// The real-world documents that carry signatures: whatever pdfsig can check
// we judge the same way.
TEST(SignaturesTool, AgreesWithPdfsigOnRealWorldFiles) {
    const auto files = test::realWorldFiles("");
    if (files.empty()) GTEST_SKIP() << "no PDF files in " << test::realWorldDir();
    int signedFiles = 0;
    for (const fs::path& file : files) {
        const test::PdfsigReport theirs = test::pdfsig(file);
        if (!theirs.ok || theirs.signatures.empty()) continue;
        ++signedFiles;
        expectAgreesWithPdfsig(file);
    }
    if (signedFiles == 0) GTEST_SKIP() << "no signed PDF files among the real-world files";
}

}  // namespace
}  // namespace quillon
