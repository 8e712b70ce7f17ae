// The trust store: which certificates chain to its roots, with test CAs and
// seal keys they issue made by the test; and the folder read as the untrusted
// input it is.

#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

#include "platform/sealkit/KeyFixture.h"
#include "platform/sealkit/SealKeyMaker.h"
#include "platform/sealkit/TrustStore.h"
#include "support/TestCa.h"
#include "support/TestSupport.h"

namespace quillon {
namespace {

namespace fs = std::filesystem;

constexpr const char* kPin = "135790";
constexpr const char* kCaPin = "ca-pin-1";

class TrustStoreTest : public ::testing::Test {
  protected:
    TrustStoreTest() : store_((temp_ / "trust").string()) {}

    // A seal key whose certificate ca issues (self-signed without one); the
    // certificate, PEM.
    std::string makeKey(const std::string& name, const test::TestCa* ca) {
        SealKeyRequest request;
        request.iterations = test::kTestKeyIterations;
        request.folder = (temp_ / name).string();
        request.pin = kPin;
        request.unit = "Test Unit";
        request.user = "Test User";
        test::writeSealPicture(temp_ / (name + ".gif"), 30, 20);
        request.seals.emplace_back("Official", (temp_ / (name + ".gif")).string());
        if (ca) {
            ca->writeBundle(temp_ / (name + "-ca.p12"), kCaPin);
            request.caBundle = (temp_ / (name + "-ca.p12")).string();
            request.caPin = kCaPin;
        }
        std::string error;
        EXPECT_FALSE(SealKeyMaker::make(request, &error).empty()) << error;
        return test::readFile(temp_ / name / "SealKey.pem");
    }
    // Puts bytes into the store's folder directly, as a user may.
    void place(const std::string& name, const std::string& bytes) {
        fs::create_directories(temp_ / "trust");
        test::writeFile(temp_ / "trust" / name, bytes);
    }

    test::TempDir temp_;
    TrustStore store_;
};

TEST_F(TrustStoreTest, ChainsAreJudgedAgainstTheStoresRootsAndLists) {
    const test::TestCa root("Root"), other("Other Root"), old("Old Root", -10, -1);
    const test::TestCa intermediate("Intermediate", -1, 365, &root);
    const std::string byRoot = makeKey("by-root", &root);
    const std::string revoked = makeKey("revoked", &root);
    const std::string byIntermediate = makeKey("by-intermediate", &intermediate);
    const std::string byOther = makeKey("by-other", &other);
    const std::string byOld = makeKey("by-old", &old);
    const std::string selfSigned = makeKey("self-signed", nullptr);
    // The root and its list in one PEM file; the old root; no list for the
    // intermediate, whose certificates are then not asked about revocation.
    place("root.pem", root.certificatePem() + root.revocationList({revoked}));
    place("old.crt", old.certificatePem());

    struct Case {
        const char* what;
        const std::string& certificate;
        std::vector<std::string> handedOver;
        ChainState expected;
        const char* failsAt;  // the subject the answer names
    };
    const Case cases[] = {
        {"issued by a root of the store",
         byRoot,
         {},
         ChainState::kTrusted,
         "CN=Root, O=Quillon Test CAs"},
        {"listed by the root's revocation list",
         revoked,
         {},
         ChainState::kRevoked,
         "CN=Test User, O=Test Unit"},
        {"issued by an intermediate the signature carries",
         byIntermediate,
         {intermediate.certificatePem()},
         ChainState::kTrusted,
         "CN=Root, O=Quillon Test CAs"},
        {"issued by an intermediate nobody hands over",
         byIntermediate,
         {},
         ChainState::kUntrusted,
         "CN=Test User, O=Test Unit"},
        {"issued by a root outside the store",
         byOther,
         {},
         ChainState::kUntrusted,
         "CN=Test User, O=Test Unit"},
        // A root that comes with a signature is no anchor.
        {"issued by a root the signature carries",
         byOther,
         {other.certificatePem()},
         ChainState::kUntrusted,
         "CN=Other Root, O=Quillon Test CAs"},
        {"self-signed, not in the store",
         selfSigned,
         {},
         ChainState::kUntrusted,
         "CN=Test User, O=Test Unit"},
        {"issued by a root that has run out",
         byOld,
         {},
         ChainState::kExpired,
         "CN=Old Root, O=Quillon Test CAs"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        const ChainAnswer answer = store_.check(c.certificate, c.handedOver);
        EXPECT_EQ(answer.state, c.expected) << answer.reason;
        EXPECT_EQ(answer.subject, c.failsAt);
        EXPECT_EQ(answer.reason.empty(), c.expected == ChainState::kTrusted) << answer.reason;
    }
    EXPECT_TRUE(store_.hasIssuerOf(byRoot));
    EXPECT_FALSE(store_.hasIssuerOf(byOther));

    // A root whose list has run out vouches for nothing: whether its
    // certificates were revoked since cannot be told.
    place("root.pem", root.certificatePem() + root.revocationList({}, -1));
    const ChainAnswer stale = store_.check(byRoot, {});
    EXPECT_EQ(stale.state, ChainState::kUntrusted);
    EXPECT_EQ(stale.reason, "CRL has expired");
}

TEST_F(TrustStoreTest, TheFolderIsReadAsUntrustedInput) {
    const test::TestCa root("Root");
    const std::string byRoot = makeKey("by-root", &root);
    const std::string pem = root.certificatePem();
    test::writeFile(temp_ / "outside.pem", pem);
    fs::create_directories(temp_ / "trust");
    // A link to the root, a file beyond the bound, a broken certificate, and
    // a name the store does not read.
    fs::create_symlink(temp_ / "outside.pem", temp_ / "trust" / "link.pem");
    place("big.pem", pem + std::string(TrustStore::kMaxFileBytes, '\n'));
    place("broken.pem", pem.substr(0, pem.size() / 2));
    place("root.txt", pem);
    EXPECT_EQ(store_.check(byRoot, {}).state, ChainState::kUntrusted);
    std::vector<std::string> listed;
    for (const TrustEntry& e : store_.list()) {
        EXPECT_EQ(e.kind, TrustEntry::Kind::kUnreadable) << e.file;
        listed.push_back(e.file);
    }
    EXPECT_EQ(listed, (std::vector<std::string>{"big.pem", "broken.pem", "link.pem"}));
    // Removing takes the link, never what it points to.
    std::string error;
    ASSERT_TRUE(store_.remove("link.pem", &error)) << error;
    EXPECT_TRUE(fs::exists(temp_ / "outside.pem"));
    EXPECT_FALSE(fs::is_symlink(temp_ / "trust" / "link.pem"));
}

TEST_F(TrustStoreTest, AddAndRemoveCheckNamesAndContents) {
    const test::TestCa root("Root"), other("Other Root");
    const std::string byRoot = makeKey("by-root", &root);
    test::writeFile(temp_ / "root.pem", root.certificatePem() + root.revocationList({}));
    test::writeFile(temp_ / "root.txt", root.certificatePem());
    test::writeFile(temp_ / "not-a-cert.pem",
                    "-----BEGIN PRIVATE KEY-----\nAAAA\n"
                    "-----END PRIVATE KEY-----\n");
    std::string name, error;
    ASSERT_TRUE(store_.add((temp_ / "root.pem").string(), &name, &error)) << error;
    EXPECT_EQ(name, "root.pem");
    EXPECT_EQ(fs::status(temp_ / "trust").permissions() & fs::perms::all, fs::perms::owner_all);
    EXPECT_EQ(store_.check(byRoot, {}).state, ChainState::kTrusted);
    // The same file again is kept; another of the same name is refused.
    EXPECT_TRUE(store_.add((temp_ / "root.pem").string(), &name, &error)) << error;
    fs::create_directories(temp_ / "again");
    test::writeFile(temp_ / "again" / "root.pem", other.certificatePem());
    EXPECT_FALSE(store_.add((temp_ / "again" / "root.pem").string(), &name, &error));
    EXPECT_FALSE(store_.add((temp_ / "root.txt").string(), &name, &error));
    EXPECT_FALSE(store_.add((temp_ / "not-a-cert.pem").string(), &name, &error));
    EXPECT_FALSE(store_.add((temp_ / "missing.pem").string(), &name, &error));
    const std::vector<TrustEntry> entries = store_.list();
    ASSERT_EQ(entries.size(), 2u);
    EXPECT_EQ(entries[0].kind, TrustEntry::Kind::kCertificate);
    EXPECT_TRUE(entries[0].root);
    EXPECT_EQ(entries[1].kind, TrustEntry::Kind::kRevocationList);
    EXPECT_EQ(entries[1].subject, "CN=Root, O=Quillon Test CAs");

    for (const char* refused : {"../root.pem", "missing.pem", ".hidden.pem", "root"})
        EXPECT_FALSE(store_.remove(refused, &error)) << refused;
    ASSERT_TRUE(store_.remove("root.pem", &error)) << error;
    EXPECT_TRUE(store_.list().empty());
    EXPECT_EQ(store_.check(byRoot, {}).state, ChainState::kUntrusted);
}

}  // namespace
}  // namespace quillon
