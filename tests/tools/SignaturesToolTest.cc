// `quillon signatures`: each signed signature field with its signer and
// whether it verifies and covers the whole file, in agreement with pdfsig on
// signed files made with openssl (whole, appended to after signing, one
// byte changed, the three kinds of signature, fields reached in unusual
// ways, a single byte range) and on the real-world files; the verdict names
// the first fault; byte ranges that lie outside the file or out of order
// are never read. Each kind of standard signature (detached, CAdES, SHA-1,
// two signers, a document time stamp) is checked as its sub-filter defines
// it: it holds, or, with a byte of what it signs changed, does not; a kind
// the check does not read is said to be not checked.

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
    std::string signature;  // the "signature" line: "valid", or why not
    std::string covers;
    std::string signerInfos = "1";
    std::string byteRange;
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
            after("validity", &s.validity) || after("verdict", &s.verdict) ||
            after("covers", &s.covers) || after("signer infos", &s.signerInfos);
        if (after("signature", &s.signature)) s.valid = s.signature == "valid";
        if (after("covers whole file", &value)) s.wholeFile = value == "yes";
        if (after("byte range", &value)) {
            s.byteRange = value;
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

// What openssl ts says of the time-stamp token in the hole of a two-range
// byte range over the bytes the ranges name (the token's chain ends in
// kind-ca.pem): pdfsig does not read document time stamps.
bool opensslTimeStampHolds(const fs::path& file, const std::string& byteRange,
                           const fs::path& dir) {
    std::istringstream numbers(byteRange);
    size_t b0 = 0, l0 = 0, b1 = 0, l1 = 0;
    EXPECT_TRUE(numbers >> b0 >> l0 >> b1 >> l1) << byteRange;
    const std::string bytes = test::readFile(file);
    EXPECT_EQ(bytes[b0 + l0], '<');
    std::string token;
    for (size_t i = b0 + l0 + 1; i + 1 < b1; i += 2) {
        token += static_cast<char>(std::stoi(bytes.substr(i, 2), nullptr, 16));
    }
    test::writeFile(dir / "token.der", token);
    test::writeFile(dir / "stamped.bin", bytes.substr(b0, l0) + bytes.substr(b1, l1));
    const fs::path made = test::signedFixtures();
    const test::CommandResult r = runCommand(
        {"openssl", "ts", "-verify", "-data", (dir / "stamped.bin").string(), "-in",
         (dir / "token.der").string(), "-token_in", "-CAfile", (made / "kind-ca.pem").string(),
         "-untrusted", (made / "kind-tsa.pem").string()});
    return r.exitCode == 0;
}

constexpr char kValid[] = "valid";
constexpr char kNotWhole[] = "not valid: not covering the whole file";
constexpr char kNotHolding[] = "not valid: the signature does not hold over its byte ranges";
constexpr char kNotChecked[] =
    "not checked: whether the signature holds over its byte ranges is not known";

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

TEST(SignaturesTool, EachKindHoldsAndABrokenByteBreaksIt) {
    struct Expected {
        const char* field;
        const char* filter;
        const char* signer;
        const char* signerInfos;
        const char* covers;
        const char* verdict;
        // The signature line as made, and with one byte of what every
        // signature signs changed.
        const char* signature;
        const char* changed;
    };
    struct Case {
        const char* file;
        std::vector<Expected> signatures;
    };
    const std::string whole = "the whole document";
    const char* digestDiffers =
        "does not hold: the signer: the digest of the signed bytes differs "
        "from the one it signed";
    const Case cases[] = {
        {"kind-detached.pdf",
         {{"Signature1", "adbe.pkcs7.detached", "Quillon Kind Signer", "1", "the whole document",
           kValid, "valid", digestDiffers}}},
        {"kind-cades.pdf",
         {{"Signature1", "ETSI.CAdES.detached", "Quillon Kind Signer", "1", "the whole document",
           kValid, "valid", digestDiffers}}},
        // The signers sign the SHA-1 they carry, which still holds; that it
        // is no longer the SHA-1 of the bytes is what breaks.
        {"kind-sha1.pdf",
         {{"Signature1", "adbe.pkcs7.sha1", "Quillon Kind Signer", "1", "the whole document",
           kValid, "valid",
           "does not hold: the signed SHA-1 digest differs from that of the byte ranges"}}},
        {"kind-two-signers.pdf",
         {{"Signature1", "adbe.pkcs7.detached", "Quillon Kind Signer", "2", "the whole document",
           kValid, "valid",
           "does not hold: signer 1: the digest of the signed bytes differs from the one it "
           "signed"}}},
        // The signature, then a time stamp over it and the rest.
        {"kind-timestamp.pdf",
         {{"Signature1", "ETSI.CAdES.detached", "Quillon Kind Signer", "1", "revision 2 of 3",
           kNotWhole, "valid", digestDiffers},
          {"Timestamp1", "ETSI.RFC3161", "Quillon Test TSA", "1", "the whole document", kValid,
           "valid",
           "does not hold: the time stamp's message imprint differs from the digest of the "
           "byte ranges"}}},
        // Never "does not hold": nothing was shown to differ.
        {"kind-unknown.pdf",
         {{"Signature1", "adbe.x509.rsa_sha1", "Quillon Kind Signer", "1", "the whole document",
           kNotChecked,
           "not checked: its sub-filter, adbe.x509.rsa_sha1, is not one whose signatures this "
           "check reads",
           "not checked: its sub-filter, adbe.x509.rsa_sha1, is not one whose signatures this "
           "check reads"}}},
    };
    test::TempDir dir;
    for (const Case& c : cases) {
        const fs::path made = test::signedFixtures() / c.file;
        std::string bytes = test::readFile(made);
        const size_t text = bytes.find("(Signed text)");
        ASSERT_NE(text, std::string::npos) << c.file;
        bytes[text + 1] = 'Z';
        const fs::path changed = dir.path() / c.file;
        test::writeFile(changed, bytes);
        for (const bool isChanged : {false, true}) {
            const fs::path file = isChanged ? changed : made;
            SCOPED_TRACE(file.string());
            const std::vector<OurSignature> ours = ourSignatures(file);
            const test::PdfsigReport theirs = test::pdfsig(file);
            ASSERT_TRUE(theirs.ok);
            ASSERT_EQ(ours.size(), c.signatures.size());
            ASSERT_EQ(theirs.signatures.size(), c.signatures.size());
            for (size_t i = 0; i < ours.size(); ++i) {
                const Expected& e = c.signatures[i];
                EXPECT_EQ(ours[i].field, e.field);
                EXPECT_EQ(ours[i].filter, e.filter);
                EXPECT_EQ(ours[i].signer, e.signer);
                EXPECT_EQ(ours[i].signerInfos, e.signerInfos);
                EXPECT_EQ(ours[i].covers, e.covers);
                EXPECT_EQ(ours[i].wholeFile, e.covers == whole);
                EXPECT_EQ(ours[i].signature, isChanged ? e.changed : e.signature);
                EXPECT_EQ(ours[i].verdict, !isChanged || e.verdict == std::string(kNotChecked)
                                               ? e.verdict
                                               : kNotHolding);
                // pdfsig names the kinds it reads: those it judges as we do.
                if (theirs.signatures[i].subFilter == e.filter) {
                    EXPECT_EQ(ours[i].valid, theirs.signatures[i].valid);
                    EXPECT_EQ(ours[i].wholeFile, theirs.signatures[i].wholeFile);
                    EXPECT_EQ(ours[i].signer, theirs.signatures[i].signer);
                }
                if (ours[i].filter == "ETSI.RFC3161") {
                    EXPECT_EQ(ours[i].valid,
                              opensslTimeStampHolds(file, ours[i].byteRange, dir.path()));
                }
            }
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
