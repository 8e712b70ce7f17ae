// `quillon fingerprint` against fingerprints recomputed apart from our code
// (tests/tools/fingerprint_oracle.py: qpdf decrypts and lists the pages,
// Python reads the objects and hashes with hashlib), on generated documents
// (plain, AES and RC4 encrypted, contents as arrays) and on real-world ones;
// and the command's own arguments.

#include <gtest/gtest.h>

#include <algorithm>
#include <map>
#include <sstream>
#include <string>
#include <vector>

#include "support/TestPdf.h"
#include "support/TestSupport.h"

namespace quillon {
namespace {

namespace fs = std::filesystem;

const char* const kVersions[] = {"3", "5", "6", "7", "-7", "8"};

// Three pages under a root with inherited resources (a font, a form with a
// real in its box, a ProcSet array). Page 1: contents as an array of two
// streams, a text note with a date and a NUL in a string, a seal, a link;
// page 2: one stream, its own resources, a free text with a creation date;
// page 3: no contents, the same ID as page 1, a note without a date.
std::string mixedPdf() {
    return test::makePdf({
        "<< /Type /Catalog /Pages 2 0 R >>",
        "<< /Type /Pages /Kids [3 0 R 4 0 R 5 0 R] /Count 3 /Resources << /Font << /F1 9 0 R "
        ">> /ProcSet [/PDF /Text] /XObject << /X1 10 0 R >> >> >>",
        "<< /Type /Page /Parent 2 0 R /MediaBox [0 0 300 300] /Contents [6 0 R 7 0 R] "
        "/Annots [11 0 R 12 0 R 13 0 R] /ID (page-one) >>",
        "<< /Type /Page /Parent 2 0 R /MediaBox [0 0 300 300.5] /Contents 8 0 R "
        "/Resources << /ExtGState << /G1 << /CA 0.5 /ca 1.0 /Name#20X /a >> >> >> "
        "/Annots [14 0 R] /ID (page-two) >>",
        "<< /Type /Page /Parent 2 0 R /MediaBox [0 0 300 300] /Annots [15 0 R] /ID (page-one) >>",
        "<< /Length 23 >>\nstream\nBT /F1 12 Tf (one) Tj ET\nendstream",
        "<< /Length 12 >>\nstream\nq /X1 Do Q\n\nendstream",
        "<< /Length 21 >>\nstream\n0 0 1 rg 0 0 9 9 re f\nendstream",
        "<< /Type /Font /Subtype /Type1 /BaseFont /Helvetica >>",
        "<< /Type /XObject /Subtype /Form /BBox [0 0 10.25 10] /Length 8 >>\nstream\n"
        "0 0 m S\n\nendstream",
        "<< /Type /Annot /Subtype /Text /Rect [10 10 30.5 30] /Contents (Note \\(1\\)\\000x) "
        "/M (D:20240102030405+08'00) /F 4 >>",
        "<< /Type /Annot /Subtype /Tarnwell:AddSeal /Rect [50 50 150 150] /F 4 >>",
        "<< /Type /Annot /Subtype /Link /Rect [0 0 20 20] /Border [0 0 0] "
        "/A << /S /URI /URI (http://example.org/a b) >> >>",
        "<< /Type /Annot /Subtype /FreeText /Rect [5 5 80 20] /Contents (Free) /DA (/F1 9 Tf) "
        "/CreationDate (D:19991231235959Z) >>",
        "<< /Type /Annot /Subtype /Text /Rect [1 1 2 2] /Contents (no date) >>",
    });
}

std::vector<std::string> lines(const std::string& text) {
    std::vector<std::string> out;
    std::istringstream in(text);
    std::string line;
    while (std::getline(in, line)) out.push_back(line);
    return out;
}

// Our fingerprints of `file` in the oracle's form: "V:DIGEST" for each
// version, then the page list.
std::vector<std::string> ours(const fs::path& file, const std::string& password) {
    std::vector<std::string> out;
    std::vector<std::string> pw;
    if (!password.empty()) pw = {"--password", password};
    for (const char* v : kVersions) {
        std::vector<std::string> argv = {test::toolPath(), "fingerprint", file.string(),
                                         "--version", v};
        argv.insert(argv.end(), pw.begin(), pw.end());
        const test::CommandResult r = test::runCommand(argv);
        EXPECT_EQ(r.exitCode, 0) << r.err;
        out.push_back(std::string(v) + ":" + (lines(r.out).empty() ? "" : lines(r.out)[0]));
    }
    std::vector<std::string> argv = {test::toolPath(), "fingerprint", file.string(),
                                     "--version",      "10",          "--pages"};
    argv.insert(argv.end(), pw.begin(), pw.end());
    const test::CommandResult r = test::runCommand(argv);
    EXPECT_EQ(r.exitCode, 0) << r.err;
    for (const std::string& l : lines(r.out)) out.push_back(l);
    return out;
}

// The oracle's, for the page names our list gave (the names of pages
// without an ID, empty, are passed on as well).
std::vector<std::string> oracle(const fs::path& file, const std::string& password,
                                const std::vector<std::string>& our) {
    std::string names;
    for (size_t i = std::size(kVersions); i + 1 < our.size(); ++i) {
        if (!names.empty()) names += ',';
        names += our[i].substr(0, our[i].find('='));
    }
    std::vector<std::string> argv = {
        "python3", (test::sourceDir() / "tests/tools/fingerprint_oracle.py").string(),
        file.string(), "--names", names};
    if (!password.empty()) argv.insert(argv.end(), {"--password", password});
    const test::CommandResult r = test::runCommand(argv);
    EXPECT_EQ(r.exitCode, 0) << r.err;
    return lines(r.out);
}

// qpdf writes the documents the oracle reads: no object streams, sorted
// keys, and for encryption every string in hexadecimal.
void qpdfWrite(const fs::path& in, const fs::path& out, const std::vector<std::string>& encrypt) {
    std::vector<std::string> argv = {"qpdf"};
    if (!encrypt.empty()) {
        // RC4 is what older stored documents use.
        argv.insert(argv.end(), {"--allow-weak-crypto", "--encrypt"});
        argv.insert(argv.end(), encrypt.begin(), encrypt.end());
        argv.push_back("--");
    }
    argv.insert(argv.end(), {"--object-streams=disable", in.string(), out.string()});
    const test::CommandResult r = test::runCommand(argv);
    ASSERT_TRUE(r.exitCode == 0 || r.exitCode == 3) << r.err;
}

struct Variant {
    const char* name;
    std::vector<std::string> encrypt;
    std::string password;
};

const Variant kVariants[] = {
    {"plain", {}, ""},
    {"aes128", {"u", "o", "128", "--use-aes=y"}, "u"},
    {"rc4", {"u", "o", "128", "--use-aes=n"}, "u"},
};

TEST(FingerprintTool, EveryVersionAgreesWithTheOracleOnGeneratedDocuments) {
    test::TempDir dir;
    const fs::path source = dir / "mixed-source.pdf";
    test::writeFile(source, mixedPdf());
    std::map<std::string, std::vector<std::string>> byVariant;
    for (const Variant& v : kVariants) {
        SCOPED_TRACE(v.name);
        const fs::path file = dir / (std::string(v.name) + ".pdf");
        qpdfWrite(source, file, v.encrypt);
        const std::vector<std::string> our = ours(file, v.password);
        // Six versions, three pages and ALLSEAL; page 3 shares page 1's ID.
        ASSERT_EQ(our.size(), 10u);
        EXPECT_EQ(our[6].substr(0, 9), "page-one=");
        EXPECT_EQ(our[8].substr(0, 10), "page-one1=");
        EXPECT_EQ(our, oracle(file, v.password, our));
        byVariant[v.name] = our;
    }
    // Versions 7 and 8 differ only where array contents are stored
    // encrypted; -7 differs from 7 by the string cut at its NUL.
    EXPECT_EQ(byVariant["plain"][3].substr(2), byVariant["plain"][5].substr(2));
    EXPECT_NE(byVariant["aes128"][3].substr(2), byVariant["aes128"][5].substr(2));
    EXPECT_NE(byVariant["rc4"][3].substr(2), byVariant["rc4"][5].substr(2));
}

TEST(FingerprintTool, EveryVersionAgreesWithTheOracleOnRealDocuments) {
    std::vector<fs::path> files = test::realWorldFiles("");
    if (files.empty()) GTEST_SKIP() << "no PDF files in " << test::realWorldDir();
    // The two smallest and one of middle size keep the test short; each
    // one plain and encrypted.
    std::sort(files.begin(), files.end(), [](const fs::path& a, const fs::path& b) {
        return fs::file_size(a) < fs::file_size(b);
    });
    const fs::path middle = files[files.size() / 2];
    files.resize(std::min<size_t>(files.size(), 2));
    files.push_back(middle);
    test::TempDir dir;
    int n = 0;
    for (const fs::path& original : files) {
        for (const Variant& v : {kVariants[0], kVariants[1]}) {
            SCOPED_TRACE(original.filename().string() + " " + v.name);
            const fs::path file = dir / (std::to_string(n++) + ".pdf");
            qpdfWrite(original, file, v.encrypt);
            // A form that asks for its appearances gets them drawn when the
            // document opens, so the document fingerprinted is no longer
            // the file's bytes the oracle reads.
            if (test::readFile(file).find("/NeedAppearances true") != std::string::npos) continue;
            const std::vector<std::string> our = ours(file, v.password);
            EXPECT_EQ(our, oracle(file, v.password, our));
        }
    }
}

TEST(FingerprintTool, ArgumentsAndIdsText) {
    test::TempDir dir;
    const fs::path file = dir / "mixed.pdf";
    test::writeFile(file, mixedPdf());
    const std::string f = file.string();
    const test::CommandResult list =
        test::runCommand({test::toolPath(), "fingerprint", f, "--version", "10", "--pages"});
    ASSERT_EQ(list.exitCode, 0) << list.err;
    const std::vector<std::string> entries = lines(list.out);
    ASSERT_EQ(entries.size(), 4u);
    auto digest = [&](size_t i) { return entries[i].substr(entries[i].find('=') + 1); };
    struct Case {
        std::vector<std::string> args;
        int exitCode;
        std::string out;
    };
    const Case cases[] = {
        {{f, "--version", "10"}, 0, digest(3) + "\n"},
        {{f, "--version", "10", "--ids", "page-two$"}, 0, digest(1) + "$$\n"},
        {{f, "--version", "10", "--ids", "PAGE-TWO$page-one1$"},
         0,
         digest(1) + "$" + digest(2) + "$$\n"},
        {{f, "--version", "10", "--ids", "nothing$"}, 0, "$$\n"},
        {{f, "--version", "4"}, 2, ""},
        {{f, "--version", "3", "--pages"}, 2, ""},
        {{f, "--version"}, 2, ""},
        {{f}, 2, ""},
        {{"--version", "3"}, 2, ""},
        {{(dir / "missing.pdf").string(), "--version", "3"}, 1, ""},
    };
    for (const Case& c : cases) {
        std::vector<std::string> argv = {test::toolPath(), "fingerprint"};
        argv.insert(argv.end(), c.args.begin(), c.args.end());
        const test::CommandResult r = test::runCommand(argv);
        SCOPED_TRACE(testing::PrintToString(c.args));
        EXPECT_EQ(r.exitCode, c.exitCode) << r.err;
        if (c.exitCode == 0) {
            EXPECT_EQ(r.out, c.out);
        }
    }
}

}  // namespace
}  // namespace quillon
