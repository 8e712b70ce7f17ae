// The certificate component against OpenSSL's own command: what it signs
// verifies with `openssl cms -verify`, what `openssl cms -sign` makes
// verifies in it, and a changed byte or another certificate fails in both.
// Roots, time checks and revocation lists with certificates the test makes.

#include <gtest/gtest.h>
#include <openssl/evp.h>
#include <openssl/pem.h>
#include <openssl/pkcs12.h>
#include <openssl/x509.h>
#include <openssl/x509v3.h>

#include <filesystem>
#include <string>

#include "platform/sealkit/KeyFixture.h"
#include "platform/sealkit/OpenSslCertificateComponent.h"

namespace quillon {
namespace {

namespace fs = std::filesystem;
using test::runCommand;

class CertificateTest : public ::testing::Test {
  protected:
    // Each test gets a fresh key directory under its own temporary directory, protected by PIN
    // 135790; roots_ is the roots directory handed to every component, and the roots test checks
    // its permissions after an install.
    CertificateTest() {
        key_ = temp_ / "key";
        test::makeTestKey(key_, "135790");
        roots_ = (temp_ / "roots").string();
        // The key and certificate as PEM files for the openssl command.
        auto run =
            runCommand({"openssl", "pkcs12", "-in", (key_ / "SealKey.p12").string(), "-nodes",
                        "-passin", "pass:135790", "-out", (temp_ / "both.pem").string()});
        // openssl pkcs12 with -nodes writes the certificate and an unencrypted private key into
        // one PEM file, which opensslSign can pass as -signer; a failure here is only recorded, so
        // a test that needs the file fails later.
        EXPECT_EQ(run.exitCode, 0) << run.err;
    }
    // The public certificate alone, in the form UseCertificate, LoadCertificateForCheck and
    // Describe take.
    std::string certificate() const { return test::readFile(key_ / "SealKey.pem"); }
    // A failed open is recorded by the EXPECT, but the component is still returned, so the calling
    // test fails on its own checks.
    OpenSslCertificateComponent opened() {
        OpenSslCertificateComponent c(key_.string(), roots_);
        c.SetPin("135790");
        EXPECT_TRUE(c.OpenCertificate());
        return c;
    }
    // openssl cms -verify of a DER message against the key's certificate;
    // the verified content on success.
    test::CommandResult opensslVerify(const std::string& message) {
        // The command reads its -in argument from disk, so the message goes through a file.
        test::writeFile(temp_ / "msg.der", message);
        // The key's self-signed certificate is both the only trusted root (-CAfile) and an extra
        // signer candidate (-certfile), so a message passes only if that key signed it; -binary
        // keeps the content bytes unconverted, and stdout carries the verified content.
        return runCommand({"openssl", "cms", "-verify", "-binary", "-inform", "DER", "-in",
                           (temp_ / "msg.der").string(), "-CAfile", (key_ / "SealKey.pem").string(),
                           "-certfile", (key_ / "SealKey.pem").string()});
    }
    std::string opensslSign(const std::string& text, const fs::path& signerPem) {
        test::writeFile(temp_ / "text.bin", text);
        // -nodetach embeds the content in the DER message, and -binary stops openssl from
        // translating line endings, so the component sees the exact bytes of text.
        auto run = runCommand({"openssl", "cms", "-sign", "-binary", "-nodetach", "-outform", "DER",
                               "-in", (temp_ / "text.bin").string(), "-signer", signerPem.string(),
                               "-out", (temp_ / "signed.der").string()});
        EXPECT_EQ(run.exitCode, 0) << run.err;
        return test::readFile(temp_ / "signed.der");
    }

    test::TempDir temp_;
    fs::path key_;
    std::string roots_;
};

// A wrong PIN leaves the component unopened, with no certificate and refusing to sign, and the
// same object still opens once the right PIN is set; probe loads only the public PEM without a
// PIN, so equal results show that Certificate reports the public certificate from the bundle.
TEST_F(CertificateTest, OpensOnlyWithTheRightPin) {
    OpenSslCertificateComponent c(key_.string(), roots_);
    c.SetPin("0000");
    EXPECT_FALSE(c.OpenCertificate());
    EXPECT_EQ(c.Certificate(), "");
    EXPECT_FALSE(c.Sign("text"));
    c.SetPin("135790");
    ASSERT_TRUE(c.OpenCertificate());
    OpenSslCertificateComponent probe(key_.string(), roots_);
    ASSERT_TRUE(probe.UseCertificate(certificate()));
    EXPECT_EQ(c.Certificate(), probe.Certificate());  // the bundle's is the public one
}

TEST_F(CertificateTest, WhatItSignsOpensslVerifies) {
    auto c = opened();
    // The explicit length keeps all 26 bytes, control bytes and the trailing CRLF included, so any
    // text-mode conversion would show up as unequal output.
    const std::string text("seal fingerprint \x01\x02 text\r\n", 26);
    ASSERT_TRUE(c.Sign(text));
    const std::string message = c.SignedMessage();
    auto run = opensslVerify(message);
    EXPECT_EQ(run.exitCode, 0) << run.err;
    EXPECT_EQ(run.out, text);
    // And it verifies itself, with the certificate and without.
    std::string back;
    ASSERT_TRUE(c.Verify(message, &back));
    EXPECT_EQ(back, text);
    // fresh has neither opened the key nor been given a certificate, yet it verifies the same
    // message.
    OpenSslCertificateComponent fresh(key_.string(), roots_);
    ASSERT_TRUE(fresh.Verify(message, &back));
    EXPECT_EQ(back, text);
    // One changed byte anywhere in the signed part fails in both.
    // The signed text and the signature value (the message's last bytes).
    for (size_t at : {message.find("seal fingerprint"), message.size() - 3}) {
        SCOPED_TRACE(at);
        std::string tampered = message;
        tampered[at] = static_cast<char>(tampered[at] ^ 0x01);
        EXPECT_NE(opensslVerify(tampered).exitCode, 0);
        EXPECT_FALSE(c.Verify(tampered, &back));
        // A failed Verify leaves the output empty instead of keeping the content from the earlier
        // successful call.
        EXPECT_EQ(back, "");
    }
}

TEST_F(CertificateTest, WhatOpensslSignsItVerifiesWithTheKeysCertificate) {
    // both.pem holds the fixture key's own certificate and private key, so openssl signs as the
    // same signer the component uses.
    const std::string message = opensslSign("signed by openssl", temp_ / "both.pem");
    OpenSslCertificateComponent c(key_.string(), roots_);
    ASSERT_TRUE(c.UseCertificate(certificate()));
    std::string text;
    ASSERT_TRUE(c.Verify(message, &text));
    EXPECT_EQ(text, "signed by openssl");
    std::string tampered = message;
    tampered[tampered.find("openssl")] = 'O';
    EXPECT_FALSE(c.Verify(tampered, &text));
    // An empty input and bytes that are not a DER message are refused, just like a broken
    // signature.
    EXPECT_FALSE(c.Verify("", &text));
    EXPECT_FALSE(c.Verify("not a message", &text));
}

TEST_F(CertificateTest, AMessageSignedWithAnotherCertificateFails) {
    // A second key with its own PIN in its own directory; its certificate differs from the
    // fixture's.
    test::makeTestKey(temp_ / "other", "222222");
    auto run =
        runCommand({"openssl", "pkcs12", "-in", (temp_ / "other" / "SealKey.p12").string(),
                    "-nodes", "-passin", "pass:222222", "-out", (temp_ / "other.pem").string()});
    ASSERT_EQ(run.exitCode, 0) << run.err;
    const std::string message = opensslSign("from the other key", temp_ / "other.pem");
    OpenSslCertificateComponent c(key_.string(), roots_);
    ASSERT_TRUE(c.UseCertificate(certificate()));
    std::string text;
    // The component checks against the certificate given by UseCertificate, so a valid signature
    // by another key fails and leaves text empty.
    EXPECT_FALSE(c.Verify(message, &text));
    EXPECT_EQ(text, "");
    // openssl rejects the message too, because its only trusted root is the fixture's certificate.
    EXPECT_NE(opensslVerify(message).exitCode, 0);
    // Signing refuses a used certificate that is not the key's.
    auto mine = opened();
    // mine holds the fixture's private key but is handed the other key's certificate, so key and
    // certificate no longer belong together.
    ASSERT_TRUE(mine.UseCertificate(test::readFile(temp_ / "other" / "SealKey.pem")));
    EXPECT_FALSE(mine.Sign("x"));
}

TEST_F(CertificateTest, RootsAreInstalledAndChecked) {
    OpenSslCertificateComponent c(key_.string(), roots_);
    ASSERT_TRUE(c.LoadCertificateForCheck(certificate()));
    EXPECT_FALSE(c.RootInstalled());
    // Before any root is installed, a loaded certificate reports kRootNone rather than an
    // untrusted result.
    EXPECT_EQ(c.RootCheck(), kRootNone);
    test::writeFile(temp_ / "junk.pem",
                    "-----BEGIN CERTIFICATE-----\nxx\n-----END CERTIFICATE-----\n");
    // A PEM frame around bytes that are not a certificate is refused, and so is a path that does
    // not exist.
    EXPECT_FALSE(c.InstallRoot((temp_ / "junk.pem").string()));
    EXPECT_FALSE(c.InstallRoot((temp_ / "missing.pem").string()));
    ASSERT_TRUE(c.InstallRoot((key_ / "SealKey.pem").string()));
    // After an install, the roots directory grants read, write and execute to the owner only and
    // nothing to group or others.
    EXPECT_EQ(fs::status(roots_).permissions() & fs::perms::all, fs::perms::owner_all);
    EXPECT_TRUE(c.RootInstalled());
    // The fixture certificate is self-signed, so once it is installed as a root it is trusted by
    // itself.
    EXPECT_EQ(c.RootCheck(), kRootTrusted);
    CertificateSummary s;
    ASSERT_TRUE(c.Describe(certificate(), &s));
    // Describe writes the subject as comma-separated attributes without spaces; because the
    // certificate is self-signed, the issuer equals the subject.
    EXPECT_EQ(s.subject, "CN=Test User,O=Test Unit");
    EXPECT_EQ(s.issuer, s.subject);
    // Only the length of notBefore is checked, since its value depends on when the key was made.
    EXPECT_EQ(s.notBefore.size(), 19u);
    EXPECT_FALSE(c.Describe("nothing", &s));
}

// A certificate of ours signed by key, valid from `fromDays` to `toDays`
// relative to now, issued by issuer (self-signed when null).
std::shared_ptr<X509> certificateFor(EVP_PKEY* key, long fromDays, long toDays, X509* issuer,
                                     EVP_PKEY* issuerKey, const char* cn, long serial) {
    // The shared_ptr has X509_free as its deleter, so the certificate is freed when the last copy
    // goes.
    std::shared_ptr<X509> cert(X509_new(), X509_free);
    X509_set_version(cert.get(), X509_VERSION_3);
    ASN1_INTEGER_set(X509_get_serialNumber(cert.get()), serial);
    // Days become seconds relative to now; fromDays -10 gives a notBefore 864000 seconds in the
    // past.
    X509_gmtime_adj(X509_getm_notBefore(cert.get()), fromDays * 86400);
    X509_gmtime_adj(X509_getm_notAfter(cert.get()), toDays * 86400);
    X509_NAME* name = X509_get_subject_name(cert.get());
    X509_NAME_add_entry_by_txt(name, "CN", MBSTRING_UTF8,
                               reinterpret_cast<const unsigned char*>(cn), -1, -1, 0);
    // With an issuer, the certificate carries the issuer's subject as its issuer name; without one
    // it names itself, which makes it self-signed.
    X509_set_issuer_name(cert.get(), issuer ? X509_get_subject_name(issuer) : name);
    X509_set_pubkey(cert.get(), key);
    // Only self-signed certificates get CA:TRUE and the keyCertSign and cRLSign usages, so they
    // can act as roots that sign certificates and revocation lists; issued certificates get no
    // extensions.
    if (!issuer) {
        X509V3_CTX ctx;
        X509V3_set_ctx_nodb(&ctx);
        X509V3_set_ctx(&ctx, cert.get(), cert.get(), nullptr, nullptr, 0);
        for (auto [nid, value] : {std::pair{NID_basic_constraints, "critical,CA:TRUE"},
                                  std::pair{NID_key_usage, "critical,keyCertSign,cRLSign"}}) {
            X509_EXTENSION* ext = X509V3_EXT_conf_nid(nullptr, &ctx, nid, value);
            X509_add_ext(cert.get(), ext, -1);
            X509_EXTENSION_free(ext);
        }
    }
    // The signing key is issuerKey when one is given, else the certificate's own key; passing ca
    // as issuer together with another key gives a certificate whose issuer name and signature
    // disagree.
    X509_sign(cert.get(), issuerKey ? issuerKey : key, EVP_sha256());
    return cert;
}

std::string pem(X509* cert) {
    // The PEM is written into a memory BIO; data points into the BIO's buffer, so it is copied
    // into out before BIO_free releases it.
    BIO* bio = BIO_new(BIO_s_mem());
    PEM_write_bio_X509(bio, cert);
    char* data = nullptr;
    long n = BIO_get_mem_data(bio, &data);
    std::string out(data, static_cast<size_t>(n));
    BIO_free(bio);
    return out;
}

TEST_F(CertificateTest, TimeAndIssuerDecideTheRootCheck) {
    std::shared_ptr<EVP_PKEY> caKey(EVP_EC_gen("P-256"), EVP_PKEY_free);
    std::shared_ptr<EVP_PKEY> userKey(EVP_EC_gen("P-256"), EVP_PKEY_free);
    auto ca = certificateFor(caKey.get(), -10, 100, nullptr, nullptr, "Root", 1);
    test::writeFile(temp_ / "ca.pem", pem(ca.get()));
    OpenSslCertificateComponent c(key_.string(), roots_);
    ASSERT_TRUE(c.InstallRoot((temp_ / "ca.pem").string()));
    // Validity offsets are in days from now: "valid" spans the present, "expired" ended a day ago,
    // and "not yet valid" starts in five days. The same user key and serial are used for every
    // case.
    struct Case {
        const char* what;
        long from, to;
        int expected;
    } cases[] = {{"valid", -1, 10, kRootTrusted},
                 {"expired", -10, -1, kRootTimeInvalid},
                 {"not yet valid", 5, 10, kRootTimeInvalid}};
    for (const Case& k : cases) {
        SCOPED_TRACE(k.what);
        auto user = certificateFor(userKey.get(), k.from, k.to, ca.get(), caKey.get(), "User", 7);
        // Each load replaces the certificate that RootCheck judges, while the installed root stays
        // in place between loads.
        ASSERT_TRUE(c.LoadCertificateForCheck(pem(user.get())));
        EXPECT_TRUE(c.RootInstalled());
        EXPECT_EQ(c.RootCheck(), k.expected);
    }
    // Issued in the root's name but signed by another key: untrusted.
    auto forged = certificateFor(userKey.get(), -1, 10, ca.get(), userKey.get(), "User", 8);
    ASSERT_TRUE(c.LoadCertificateForCheck(pem(forged.get())));
    EXPECT_EQ(c.RootCheck(), kRootUntrusted);
}

TEST_F(CertificateTest, ARevocationListCountsOnlyWhenItsIssuerSignedIt) {
    std::shared_ptr<EVP_PKEY> caKey(EVP_EC_gen("P-256"), EVP_PKEY_free);
    std::shared_ptr<EVP_PKEY> userKey(EVP_EC_gen("P-256"), EVP_PKEY_free);
    auto ca = certificateFor(caKey.get(), -10, 100, nullptr, nullptr, "Root", 1);
    // The user certificate carries serial 42, the serial the revocation lists below may name.
    auto user = certificateFor(userKey.get(), -1, 10, ca.get(), caKey.get(), "User", 42);
    test::writeFile(temp_ / "ca.pem", pem(ca.get()));
    OpenSslCertificateComponent c(key_.string(), roots_);
    ASSERT_TRUE(c.InstallRoot((temp_ / "ca.pem").string()));
    ASSERT_TRUE(c.LoadCertificateForCheck(pem(user.get())));

    // Writes a PEM revocation list that is always issued in the root's name and lists one serial;
    // it is signed by signer, so the issuer name and the actual signing key can differ.
    auto writeCrl = [&](const fs::path& path, long revokedSerial, EVP_PKEY* signer) {
        X509_CRL* crl = X509_CRL_new();
        // The value 1 encodes a v2 list, because OpenSSL counts versions from zero.
        X509_CRL_set_version(crl, 1);
        X509_CRL_set_issuer_name(crl, X509_get_subject_name(ca.get()));
        ASN1_TIME* now = ASN1_TIME_adj(nullptr, time(nullptr), 0, 0);
        X509_CRL_set1_lastUpdate(crl, now);
        X509_REVOKED* r = X509_REVOKED_new();
        ASN1_INTEGER* serial = ASN1_INTEGER_new();
        ASN1_INTEGER_set(serial, revokedSerial);
        X509_REVOKED_set_serialNumber(r, serial);
        X509_REVOKED_set_revocationDate(r, now);
        // add0 hands r over to the list, so r is freed together with the list and not on its own.
        X509_CRL_add0_revoked(crl, r);
        X509_CRL_sort(crl);
        X509_CRL_sign(crl, signer, EVP_sha256());
        BIO* bio = BIO_new_file(path.c_str(), "w");
        PEM_write_bio_X509_CRL(bio, crl);
        BIO_free(bio);
        ASN1_INTEGER_free(serial);
        ASN1_TIME_free(now);
        X509_CRL_free(crl);
    };
    writeCrl(temp_ / "other.crl", 41, caKey.get());
    writeCrl(temp_ / "revoked.crl", 42, caKey.get());
    writeCrl(temp_ / "forged.crl", 41, userKey.get());
    test::writeFile(temp_ / "junk.crl", "junk");
    // RevocationCheck is true only for a list that passes its checks and does not name serial 42.
    // A list naming 41 passes. A list naming 42, one signed by the user key instead of the root,
    // unreadable bytes and a missing file all give false.
    EXPECT_TRUE(c.RevocationCheck((temp_ / "other.crl").string()));
    EXPECT_FALSE(c.RevocationCheck((temp_ / "revoked.crl").string()));
    EXPECT_FALSE(c.RevocationCheck((temp_ / "forged.crl").string()));
    EXPECT_FALSE(c.RevocationCheck((temp_ / "junk.crl").string()));
    EXPECT_FALSE(c.RevocationCheck((temp_ / "missing.crl").string()));
}

// A signature made for one object verifies only where that object's
// identifier is asked for; the openssl command still reads its content.
TEST_F(CertificateTest, ContentIdentifierTiesASignatureToItsObject) {
    OpenSslCertificateComponent c = opened();
    // The identifier is set before Sign, so this signature is bound to it.
    c.SetContentIdentifier("seal:0:KEY:1");
    ASSERT_TRUE(c.Sign("FINGERPRINT"));
    const std::string message = c.SignedMessage();
    const test::CommandResult run = opensslVerify(message);
    // openssl verifies the message without being told the identifier and prints the plain content.
    EXPECT_EQ(run.exitCode, 0) << run.err;
    EXPECT_EQ(run.out, "FINGERPRINT");

    struct Case {
        const char* asked;
        bool verifies;
    };
    // A matching identifier verifies, and another object's identifier fails with empty text. An
    // empty identifier asks for none and accepts the message.
    const Case cases[] = {{"seal:0:KEY:1", true}, {"seal:1:KEY:1", false}, {"", true}};
    for (const Case& k : cases) {
        OpenSslCertificateComponent v(key_.string(), roots_);
        ASSERT_TRUE(v.UseCertificate(certificate()));
        v.SetContentIdentifier(k.asked);
        std::string text;
        EXPECT_EQ(v.Verify(message, &text), k.verifies) << k.asked;
        EXPECT_EQ(text, k.verifies ? "FINGERPRINT" : "") << k.asked;
    }
    // A signature made without one is no signature for an identified object.
    c.SetContentIdentifier("");
    ASSERT_TRUE(c.Sign("FINGERPRINT"));
    OpenSslCertificateComponent v(key_.string(), roots_);
    v.SetContentIdentifier("seal:0:KEY:1");
    std::string text;
    // A verifier that asks for an identifier refuses a signature made without one.
    EXPECT_FALSE(v.Verify(c.SignedMessage(), &text));
}

}  // namespace
}  // namespace quillon
