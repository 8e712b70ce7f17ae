// `quillon trust add`, `list` and `remove` on the trust store's folder, named
// by --trust or found in the configuration folder; and `quillon key create
// --ca`, whose certificate the openssl command verifies against the CA.

#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

#include "support/TestCa.h"
#include "support/TestSupport.h"

namespace quillon::test {
namespace {

namespace fs = std::filesystem;

// Runs the tool's trust command with the given words after "trust" and returns its exit code and
// output; each test either passes --trust itself or leaves it out so the store is found in the
// configuration folder.
CommandResult trust(const std::vector<std::string>& words) {
    std::vector<std::string> argv = {toolPath(), "trust"};
    argv.insert(argv.end(), words.begin(), words.end());
    return runCommand(argv);
}

TEST(TrustToolTest, AddListAndRemoveKeepTheStore) {
    TempDir dir;
    // Points the configuration folder into the temporary directory, so the store used without
    // --trust lands under dir/config for the rest of this test.
    ScopedEnv config("XDG_CONFIG_HOME", (dir / "config").string());
    const TestCa root("Root");
    writeFile(dir / "root.pem", root.certificatePem());
    writeFile(dir / "root.crl", root.revocationList({}));
    // notes.txt carries a real certificate, so its refusal below is about its file name, not its
    // contents.
    writeFile(dir / "notes.txt", root.certificatePem());
    const std::string store = (dir / "store").string();

    CommandResult added = trust({"add", (dir / "root.pem").string(), "--trust", store});
    ASSERT_EQ(added.exitCode, 0) << added.err;
    EXPECT_EQ(added.out, "added: root.pem\nfolder: " + store + "\n");
    // The revocation list becomes the second entry, which is why the listing below reports two
    // entries.
    ASSERT_EQ(trust({"add", (dir / "root.crl").string(), "--trust", store}).exitCode, 0);
    const CommandResult refused = trust({"add", (dir / "notes.txt").string(), "--trust", store});
    EXPECT_EQ(refused.exitCode, 1);
    EXPECT_NE(refused.err.find("'notes.txt' is no name for the store"), std::string::npos)
        << refused.err;

    const CommandResult listed = trust({"list", "--trust", store});
    ASSERT_EQ(listed.exitCode, 0) << listed.err;
    EXPECT_NE(listed.out.find("entries: 2\n"), std::string::npos) << listed.out;
    // Each entry is listed as a tab-separated line: file name, kind, subject, then "-" and further
    // fields this test does not check.
    EXPECT_NE(listed.out.find("\nroot.crl\trevocation list\tCN=Root, O=Quillon Test CAs\t-\t"),
              std::string::npos)
        << listed.out;
    EXPECT_NE(listed.out.find("\nroot.pem\troot\tCN=Root, O=Quillon Test CAs\t-\t"),
              std::string::npos)
        << listed.out;

    const CommandResult removed = trust({"remove", "root.crl", "--trust", store});
    ASSERT_EQ(removed.exitCode, 0) << removed.err;
    EXPECT_EQ(removed.out, "removed: root.crl\n");
    EXPECT_FALSE(fs::exists(dir / "store" / "root.crl"));
    // Removing an entry that is already gone fails with exit code 1, and so does a name that
    // climbs out of the store with "..". The next check shows the file it points at is left in
    // place.
    EXPECT_EQ(trust({"remove", "root.crl", "--trust", store}).exitCode, 1);
    EXPECT_EQ(trust({"remove", "../root.pem", "--trust", store}).exitCode, 1);
    EXPECT_TRUE(fs::exists(dir / "root.pem"));

    // Without --trust the store is "trust" in the configuration folder.
    ASSERT_EQ(trust({"add", (dir / "root.pem").string()}).exitCode, 0);
    EXPECT_TRUE(fs::exists(dir / "config" / "quillon" / "trust" / "root.pem"));
    EXPECT_NE(trust({"list"}).out.find("entries: 1\n"), std::string::npos);
    // An extra word after list is a usage error, exit code 2.
    EXPECT_EQ(trust({"list", "extra"}).exitCode, 2);
}

TEST(TrustToolTest, KeysIssuedByACaVerifyAgainstIt) {
    TempDir dir;
    const TestCa ca("Seal CA"), other("Other CA");
    // The CA's key and certificate go into a bundle opened with "ca-pin-1", which key create reads
    // through --ca and --ca-pin; the plain PEM copies are only for openssl verify.
    ca.writeBundle(dir / "ca.p12", "ca-pin-1");
    writeFile(dir / "ca.pem", ca.certificatePem());
    writeFile(dir / "other.pem", other.certificatePem());
    const std::string picture =
        (sourceDir() / "resources" / "pictures" / "FORMHEADBMP.jpg").string();
    auto create = [&](const std::string& key, const std::string& caPin) {
        return runCommand({toolPath(), "key", "create", (dir / key).string(), "--pin", "246810",
                           "--unit", "Acme", "--user", "Li Lei", "--seal", "Official=" + picture,
                           "--ca", (dir / "ca.p12").string(), "--ca-pin", caPin});
    };
    const CommandResult made = create("key", "ca-pin-1");
    ASSERT_EQ(made.exitCode, 0) << made.err;
    // key create writes the issued certificate as SealKey.pem inside the folder given as the key.
    const std::string cert = (dir / "key" / "SealKey.pem").string();
    const CommandResult verified =
        runCommand({"openssl", "verify", "-CAfile", (dir / "ca.pem").string(), cert});
    EXPECT_EQ(verified.exitCode, 0) << verified.out << verified.err;
    // Verifying against an unrelated CA must fail, so the success above rests on the chain to Seal
    // CA and not on anything in the certificate alone.
    EXPECT_NE(
        runCommand({"openssl", "verify", "-CAfile", (dir / "other.pem").string(), cert}).exitCode,
        0);
    const CommandResult text = runCommand({"openssl", "x509", "-in", cert, "-noout", "-subject",
                                           "-issuer", "-ext", "basicConstraints,keyUsage"});
    ASSERT_EQ(text.exitCode, 0) << text.err;
    // The unit becomes O and the user CN in the subject; the certificate is not a CA and carries
    // the key usages for signing.
    for (const char* part :
         {"subject=O = Acme, CN = Li Lei", "issuer=O = Quillon Test CAs, CN = Seal CA", "CA:FALSE",
          "Digital Signature, Non Repudiation"})
        EXPECT_NE(text.out.find(part), std::string::npos) << part << "\n" << text.out;

    // A wrong CA PIN makes no key; --ca without its PIN is a usage error.
    const CommandResult wrong = create("wrong", "nope");
    EXPECT_EQ(wrong.exitCode, 1);
    EXPECT_NE(wrong.err.find("opens with the CA PIN"), std::string::npos) << wrong.err;
    // The failed attempt leaves no SealKey.xml in its folder.
    EXPECT_FALSE(fs::exists(dir / "wrong" / "SealKey.xml"));
    // The same arguments as create, but with no --ca-pin, so the command stops with exit code 2.
    EXPECT_EQ(runCommand({toolPath(), "key", "create", (dir / "k2").string(), "--pin", "246810",
                          "--unit", "Acme", "--user", "Li Lei", "--seal", "Official=" + picture,
                          "--ca", (dir / "ca.p12").string()})
                  .exitCode,
              2);
}

}  // namespace
}  // namespace quillon::test
