// Encrypted documents through the tool: `quillon save` opens them with a
// password (or answers to its prompts on standard input), sets and removes
// passwords, and updates them incrementally; qpdf and pdftotext check what
// was written.

#include <gtest/gtest.h>

#include <cctype>
#include <cstring>
#include <filesystem>
#include <string>
#include <vector>

#include "support/Oracles.h"
#include "support/TestPdf.h"
#include "support/TestSupport.h"

namespace quillon {
namespace {

namespace fs = std::filesystem;

using test::runCommand;
using test::toolPath;

const char* const kSampleText = "Quillon sample document";

// qpdf's encryption of the sample; writeArgs go to qpdf after the
// encryption options.
fs::path encrypted(const test::TempDir& dir, const std::string& name,
                   const std::vector<std::string>& encryptArgs,
                   const std::vector<std::string>& writeArgs = {}) {
    const auto r = test::qpdfEncrypt(test::samplePdf(), dir / name, encryptArgs, writeArgs);
    EXPECT_EQ(r.exitCode, 0) << r.err;
    return dir / name;
}

std::string showEncryption(const fs::path& file, const std::string& password) {
    return runCommand({"qpdf", "--show-encryption", "--password=" + password, file.string()}).out;
}

// The text pdftotext finds with a user password ("" for none).
std::string textOf(const fs::path& file, const std::string& userPassword) {
    std::vector<std::string> options;
    if (!userPassword.empty()) options = {"-upw", userPassword};
    return test::pdftotext(file, options).out;
}

size_t count(const std::string& text, const std::string& what) {
    size_t n = 0;
    for (size_t at = text.find(what); at != std::string::npos; at = text.find(what, at + 1)) ++n;
    return n;
}

TEST(EncryptTool, SetPasswordsOthersAccept) {
    test::TempDir dir;
    const fs::path r3 = encrypted(dir, "r3.pdf", {"user", "owner", "128", "--use-aes=n"});
    struct Case {
        const char* what;
        fs::path in;
        std::vector<std::string> extra;  // how the input is opened
        std::string owner;               // --owner, empty for none
    } cases[] = {
        {"plain, one password", test::samplePdf(), {}, ""},
        {"plain, user and owner", test::samplePdf(), {}, "boss"},
        {"RC4 opened as owner", r3, {"--password", "owner"}, "boss"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        const fs::path out = dir / "out.pdf";
        std::vector<std::string> argv = {toolPath(),   "save",           c.in.string(),
                                         out.string(), "--set-password", "s3cret"};
        argv.insert(argv.end(), c.extra.begin(), c.extra.end());
        if (!c.owner.empty()) {
            argv.push_back("--owner");
            argv.push_back(c.owner);
        }
        const auto r = runCommand(argv);
        ASSERT_EQ(r.exitCode, 0) << r.err;
        // No password ever shows up in what the tool says.
        EXPECT_EQ((r.out + r.err).find("s3cret"), std::string::npos);

        const std::string asUser = showEncryption(out, "s3cret");
        EXPECT_NE(asUser.find("Supplied password is user password"), std::string::npos) << asUser;
        if (!c.owner.empty()) {
            EXPECT_NE(showEncryption(out, c.owner).find("Supplied password is owner password"),
                      std::string::npos);
        }
        if (c.in == test::samplePdf()) {
            EXPECT_NE(asUser.find("stream encryption method: AESv2"), std::string::npos) << asUser;
            EXPECT_NE(asUser.find("R = 4"), std::string::npos);
        }
        EXPECT_TRUE(test::qpdfChecksClean(out, "s3cret"));
        EXPECT_NE(textOf(out, "s3cret").find(kSampleText), std::string::npos);
        EXPECT_EQ(textOf(out, "user").find(kSampleText), std::string::npos);
        fs::remove(out);
    }
}

TEST(EncryptTool, RemovePasswordNeedsTheOwner) {
    test::TempDir dir;
    for (const std::vector<std::string>& method :
         {std::vector<std::string>{"user", "owner", "40"},
          std::vector<std::string>{"user", "owner", "128", "--use-aes=y"}}) {
        const fs::path in = encrypted(dir, "in.pdf", method);
        SCOPED_TRACE(method.back());
        const fs::path out = dir / "plain.pdf";
        auto r = runCommand({toolPath(), "save", in.string(), out.string(), "--password", "owner",
                             "--remove-password"});
        ASSERT_EQ(r.exitCode, 0) << r.err;
        const auto check = test::qpdfCheck(out);
        EXPECT_EQ(check.exitCode, 0) << check.out << check.err;
        EXPECT_NE(check.out.find("File is not encrypted"), std::string::npos) << check.out;
        EXPECT_NE(textOf(out, "").find(kSampleText), std::string::npos);
        fs::remove(out);

        // Opened with the user password only, the encryption stays: no
        // question, no file.
        r = runCommand({toolPath(), "save", in.string(), out.string(), "--password", "user",
                        "--remove-password"},
                       "owner\n");
        EXPECT_NE(r.exitCode, 0);
        EXPECT_FALSE(fs::exists(out));
        EXPECT_EQ(r.err.find("password:"), std::string::npos) << r.err;
        fs::remove(out);
    }
}

// Passwords typed at the prompts (standard input) count like a given one;
// three wrong ones refuse the document and nothing is written.
TEST(EncryptTool, PromptsForThePasswordThreeTimes) {
    test::TempDir dir;
    const fs::path in = encrypted(dir, "in.pdf", {"user", "owner", "128", "--use-aes=y"});
    struct Case {
        const char* what;
        std::string answers;
        bool ok;
        size_t prompts;
    } cases[] = {
        {"right on the second prompt", "wrong\nuser\n", true, 2},
        {"three wrong answers", "a\nb\nc\nuser\n", false, 3},
        {"no answer at all", "", false, 1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        const fs::path out = dir / "out.pdf";
        const auto r = runCommand({toolPath(), "save", in.string(), out.string()}, c.answers);
        EXPECT_EQ(r.exitCode == 0, c.ok) << r.err;
        EXPECT_EQ(count(r.err, "Password:\n"), c.prompts) << r.err;
        EXPECT_EQ(fs::exists(out), c.ok);
        if (c.ok) {
            EXPECT_TRUE(test::qpdfChecksClean(out, "user"));
        } else {
            EXPECT_NE(r.err.find("wrong or missing password"), std::string::npos) << r.err;
        }
        fs::remove(out);
    }
    // A password piped in: the prompt stays out of the output a pipe reads.
    const auto text = runCommand({toolPath(), "text", in.string()}, "user\n");
    ASSERT_EQ(text.exitCode, 0) << text.err;
    EXPECT_EQ(text.out.find("assword"), std::string::npos) << text.out;
    EXPECT_EQ(text.out.compare(0, std::strlen(kSampleText), kSampleText), 0) << text.out;
    EXPECT_EQ(count(text.err, "Password:\n"), 1u) << text.err;
}

// A document encrypted by a method we cannot decrypt (256-bit AES): its
// right password is not asked for in vain, and the refusal names the method,
// not the password.
TEST(EncryptTool, AnUnsupportedMethodAsksForNoPassword) {
    test::TempDir dir;
    const fs::path in = encrypted(dir, "in.pdf", {"user", "owner", "256"});
    for (const char* command : {"text", "info"}) {
        SCOPED_TRACE(command);
        const auto r = runCommand({toolPath(), command, in.string()}, "user\n");
        EXPECT_NE(r.exitCode, 0);
        EXPECT_EQ(count(r.err, "Password:\n"), 0u) << r.err;
        EXPECT_NE(r.err.find("encrypted by a method that is not supported"), std::string::npos)
            << r.err;
        EXPECT_EQ(r.err.find("wrong or missing password"), std::string::npos) << r.err;
    }
}

// An update of an encrypted document encrypts what it adds with the
// document's key; object streams and cross-reference streams stay readable.
TEST(EncryptTool, IncrementalUpdatesOfEncryptedDocuments) {
    test::TempDir dir;
    for (const char* objectStreams : {"--object-streams=disable", "--object-streams=generate"}) {
        SCOPED_TRACE(objectStreams);
        const fs::path in =
            encrypted(dir, "in.pdf", {"", "owner", "128", "--use-aes=y"}, {objectStreams});
        const fs::path edited = dir / "edited.pdf";
        auto r = runCommand(
            {toolPath(), "set-info", in.string(), edited.string(), "Title", "Hidden new title"});
        ASSERT_EQ(r.exitCode, 0) << r.err;
        const std::string bytes = test::readFile(edited);
        EXPECT_EQ(bytes.find("Hidden new title"), std::string::npos);
        EXPECT_TRUE(test::qpdfChecksClean(edited));
        EXPECT_EQ(test::pdfinfoField(edited, "Title"), "Hidden new title");

        for (const std::vector<std::string>& mode :
             {std::vector<std::string>{}, std::vector<std::string>{"--xref-stream"},
              std::vector<std::string>{"--full"}}) {
            const fs::path out = dir / "again.pdf";
            std::vector<std::string> argv = {toolPath(),   "save",       edited.string(),
                                             out.string(), "--password", "owner"};
            argv.insert(argv.end(), mode.begin(), mode.end());
            r = runCommand(argv);
            ASSERT_EQ(r.exitCode, 0) << r.err;
            EXPECT_TRUE(test::qpdfChecksClean(out));
            EXPECT_EQ(test::pdfinfoField(out, "Title"), "Hidden new title");
            EXPECT_NE(textOf(out, "").find(kSampleText), std::string::npos);
            fs::remove(out);
        }
    }
}

// A signature's Contents is the signature itself and is never enciphered
// (qpdf leaves it in clear too): reading it must not "decrypt" it, and a
// rewrite must not encrypt it, while the other strings of the same
// dictionary are enciphered as usual.
TEST(EncryptTool, SignatureContentsStayInClear) {
    test::TempDir dir;
    test::writeFile(
        dir / "plain.pdf",
        test::makePdf({"<< /Type /Catalog /Pages 2 0 R /AcroForm << /Fields [4 0 R] >> >>",
                       "<< /Type /Pages /Kids [3 0 R] /Count 1 >>",
                       "<< /Type /Page /Parent 2 0 R /MediaBox [0 0 200 200] /Annots [4 0 R] >>",
                       "<< /Type /Annot /Subtype /Widget /FT /Sig /T (Signature1) "
                       "/Rect [0 0 0 0] /P 3 0 R /V 5 0 R >>",
                       "<< /Type /Sig /Filter /Adobe.PPKLite /ByteRange [0 10 20 30] "
                       "/Contents <3082ABCDEF01> /Name (Signer Name) >>"}));
    const fs::path in = dir / "in.pdf";
    const auto encryption =
        test::qpdfEncrypt(dir / "plain.pdf", in, {"user", "owner", "128", "--use-aes=y"},
                          {"--object-streams=disable"});
    ASSERT_EQ(encryption.exitCode, 0) << encryption.err;
    auto lower = [](std::string s) {
        for (char& c : s) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
        return s;
    };
    ASSERT_NE(lower(test::readFile(in)).find("<3082abcdef01>"), std::string::npos);

    auto r = runCommand({toolPath(), "show", in.string(), "5", "--password", "owner"});
    ASSERT_EQ(r.exitCode, 0) << r.err;
    EXPECT_NE(lower(r.out).find("3082abcdef01"), std::string::npos) << r.out;
    // The other string decrypted (the tool shows it in hex).
    EXPECT_NE(r.out.find("<5369676E6572204E616D65>"), std::string::npos) << r.out;

    const fs::path out = dir / "out.pdf";
    r = runCommand(
        {toolPath(), "save", in.string(), out.string(), "--full", "--password", "owner"});
    ASSERT_EQ(r.exitCode, 0) << r.err;
    const std::string bytes = test::readFile(out);
    EXPECT_NE(lower(bytes).find("<3082abcdef01>"), std::string::npos);
    EXPECT_EQ(bytes.find("Signer Name"), std::string::npos);
    EXPECT_TRUE(test::qpdfChecksClean(out, "owner"));
    r = test::qpdfShowObject(out, 5, {"--password=owner"});
    EXPECT_NE(lower(r.out).find("/contents <3082abcdef01>"), std::string::npos) << r.out;
    EXPECT_NE(r.out.find("(Signer Name)"), std::string::npos) << r.out;
}

}  // namespace
}  // namespace quillon
