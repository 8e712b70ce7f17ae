/*
 * Creates test certification authorities with OpenSSL and exports them. Each TestCa owns a fresh
 * P-256 key and a version 3 CA certificate, kept in Parts behind a pointer so the header needs no
 * OpenSSL types. The issuer's key and subject are read only while the constructor runs.
 * certificatePem, writeBundle and revocationList then only read the parts. Failures are reported
 * as gtest failures, not as exceptions.
 */
#include "support/TestCa.h"

#include <gtest/gtest.h>
#include <openssl/bio.h>
#include <openssl/evp.h>
#include <openssl/pem.h>
#include <openssl/pkcs12.h>
#include <openssl/x509.h>
#include <openssl/x509v3.h>

#include <ctime>

#include "support/TestSupport.h"

namespace quillon::test {

namespace {

// Deleter that calls the given OpenSSL free function, so each unique_ptr alias below releases its
// object with the matching free.
template <auto Free>
struct FreeWith {
    template <typename T>
    void operator()(T* object) const {
        Free(object);
    }
};
using KeyPtr = std::unique_ptr<EVP_PKEY, FreeWith<EVP_PKEY_free>>;
using CertPtr = std::unique_ptr<X509, FreeWith<X509_free>>;
using CrlPtr = std::unique_ptr<X509_CRL, FreeWith<X509_CRL_free>>;
using BioPtr = std::unique_ptr<BIO, FreeWith<BIO_free>>;
using TimePtr = std::unique_ptr<ASN1_TIME, FreeWith<ASN1_TIME_free>>;

std::string bioText(BIO* bio) {
    char* data = nullptr;
    // BIO_get_mem_data points data into the BIO's own buffer, so the string must be built before
    // the BIO is freed.
    const long n = BIO_get_mem_data(bio, &data);
    return n > 0 ? std::string(data, static_cast<size_t>(n)) : std::string();
}

CertPtr readCertificate(const std::string& bytes) {
    // PEM is recognised by its armour marker anywhere in the text; anything else is parsed as DER.
    if (bytes.find("-----BEGIN") != std::string::npos) {
        BioPtr bio(BIO_new_mem_buf(bytes.data(), static_cast<int>(bytes.size())));
        return CertPtr(PEM_read_bio_X509(bio.get(), nullptr, nullptr, nullptr));
    }
    const auto* p = reinterpret_cast<const unsigned char*>(bytes.data());
    // d2i_X509 advances p, so a local pointer is passed instead of the string's data.
    return CertPtr(d2i_X509(nullptr, &p, static_cast<long>(bytes.size())));
}

}  // namespace

struct TestCa::Parts {
    KeyPtr key;
    CertPtr cert;
};

TestCa::TestCa(const std::string& name, int fromDays, int toDays, const TestCa* issuer)
    : parts_(std::make_unique<Parts>()) {
    parts_->key.reset(EVP_EC_gen("P-256"));
    parts_->cert.reset(X509_new());
    X509* cert = parts_->cert.get();
    // Serial 1 when self-signed and 2 when issued. Validity is counted from now in whole days, so
    // the defaults -1 and 365 run from yesterday to a year ahead. Each step runs only while ok is
    // still true.
    bool ok = parts_->key && cert && X509_set_version(cert, X509_VERSION_3) == 1 &&
              ASN1_INTEGER_set(X509_get_serialNumber(cert), issuer ? 2 : 1) == 1 &&
              X509_gmtime_adj(X509_getm_notBefore(cert), 86400L * fromDays) &&
              X509_gmtime_adj(X509_getm_notAfter(cert), 86400L * toDays);
    X509_NAME* subject = X509_get_subject_name(cert);
    ok = ok &&
         X509_NAME_add_entry_by_txt(subject, "O", MBSTRING_UTF8,
                                    reinterpret_cast<const unsigned char*>("Quillon Test CAs"), -1,
                                    -1, 0) == 1 &&
         X509_NAME_add_entry_by_txt(subject, "CN", MBSTRING_UTF8,
                                    reinterpret_cast<const unsigned char*>(name.c_str()), -1, -1,
                                    0) == 1 &&
         X509_set_issuer_name(
             cert, issuer ? X509_get_subject_name(issuer->parts_->cert.get()) : subject) == 1 &&
         X509_set_pubkey(cert, parts_->key.get()) == 1;
    X509* signer = issuer ? issuer->parts_->cert.get() : cert;
    X509V3_CTX ctx;
    X509V3_set_ctx_nodb(&ctx);
    X509V3_set_ctx(&ctx, signer, cert, nullptr, nullptr, 0);
    // The order matters: the subject key identifier is added before the authority key identifier,
    // which with "keyid:always" reads the signer's identifier; for a self-signed CA the signer is
    // cert itself.
    for (auto [nid, value] : {std::pair{NID_basic_constraints, "critical,CA:TRUE"},
                              std::pair{NID_key_usage, "critical,keyCertSign,cRLSign"},
                              std::pair{NID_subject_key_identifier, "hash"},
                              std::pair{NID_authority_key_identifier, "keyid:always"}}) {
        X509_EXTENSION* ext = X509V3_EXT_conf_nid(nullptr, &ctx, nid, value);
        ok = ok && ext && X509_add_ext(cert, ext, -1) == 1;
        // X509_add_ext adds a copy, so the extension is freed every round; freeing null is
        // allowed.
        X509_EXTENSION_free(ext);
    }
    EVP_PKEY* signingKey = issuer ? issuer->parts_->key.get() : parts_->key.get();
    // Signed with the issuer's key when issued, otherwise with its own key.
    ok = ok && X509_sign(cert, signingKey, EVP_sha256()) > 0;
    EXPECT_TRUE(ok) << "the test CA " << name << " could not be made";
}

TestCa::~TestCa() = default;

std::string TestCa::certificatePem() const {
    BioPtr bio(BIO_new(BIO_s_mem()));
    PEM_write_bio_X509(bio.get(), parts_->cert.get());
    return bioText(bio.get());
}

void TestCa::writeBundle(const std::filesystem::path& path, const std::string& pin) const {
    std::unique_ptr<PKCS12, FreeWith<PKCS12_free>> p12(PKCS12_create(
        pin.c_str(), "test CA", parts_->key.get(), parts_->cert.get(), nullptr, 0, 0, 0, 0, 0));
    // ASSERT in a void function returns at once, so no file is written when the bundle cannot be
    // built.
    ASSERT_TRUE(p12);
    BioPtr bio(BIO_new(BIO_s_mem()));
    ASSERT_EQ(i2d_PKCS12_bio(bio.get(), p12.get()), 1);
    writeFile(path, bioText(bio.get()));
}

std::string TestCa::revocationList(const std::vector<std::string>& revoked,
                                   int nextUpdateDays) const {
    CrlPtr crl(X509_CRL_new());
    const std::time_t now = std::time(nullptr);
    // lastUpdate is 60 seconds before now, and each revoked entry is dated the same.
    TimePtr last(ASN1_TIME_adj(nullptr, now, 0, -60));
    // nextUpdate is nextUpdateDays whole days after now; a negative count gives a list that is
    // already overdue.
    TimePtr next(ASN1_TIME_adj(nullptr, now, nextUpdateDays, 0));
    bool ok = crl && X509_CRL_set_version(crl.get(), X509_CRL_VERSION_2) == 1 &&
              X509_CRL_set_issuer_name(crl.get(), X509_get_subject_name(parts_->cert.get())) == 1 &&
              X509_CRL_set1_lastUpdate(crl.get(), last.get()) == 1 &&
              X509_CRL_set1_nextUpdate(crl.get(), next.get()) == 1;
    for (const std::string& bytes : revoked) {
        CertPtr cert = readCertificate(bytes);
        X509_REVOKED* entry = X509_REVOKED_new();
        ok = ok && cert && entry &&
             X509_REVOKED_set_serialNumber(entry, X509_get_serialNumber(cert.get())) == 1 &&
             X509_REVOKED_set_revocationDate(entry, last.get()) == 1 &&
             X509_CRL_add0_revoked(crl.get(), entry) == 1;
        // An entry that was not added to the list is freed here; once added, the list owns it.
        // After the first failure, each later entry is made and freed without being added.
        if (!ok) X509_REVOKED_free(entry);
    }
    // Entries are sorted before signing, because the signature covers the list as encoded.
    ok = ok && X509_CRL_sort(crl.get()) == 1 &&
         X509_CRL_sign(crl.get(), parts_->key.get(), EVP_sha256()) > 0;
    EXPECT_TRUE(ok) << "the revocation list could not be made";
    BioPtr bio(BIO_new(BIO_s_mem()));
    PEM_write_bio_X509_CRL(bio.get(), crl.get());
    return bioText(bio.get());
}

}  // namespace quillon::test
