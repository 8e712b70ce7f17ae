// The integrity check of PDF signature messages in the forms the signed files
// of the signature tests do not take: a signer without signed attributes, a
// message that does not carry its signer's certificate, a signature value
// changed, messages of the wrong form. "Broken" only where a digest or a
// signature shows the bytes differ; "not checked" where the check could not
// be made. The key, certificate and messages are made here with OpenSSL.

#include <gtest/gtest.h>
#include <openssl/bio.h>
#include <openssl/cms.h>
#include <openssl/evp.h>
#include <openssl/x509.h>

#include <memory>
#include <string>
#include <vector>

#include "platform/sealkit/PdfSignatureCheck.h"

namespace quillon {
namespace {

using Kind = PdfSignatureCheck::Kind;
using Outcome = PdfSignatureCheck::Outcome;

struct Signer {
    std::unique_ptr<EVP_PKEY, decltype(&EVP_PKEY_free)> key{EVP_RSA_gen(2048), EVP_PKEY_free};
    std::unique_ptr<X509, decltype(&X509_free)> cert{X509_new(), X509_free};

    Signer() {
        X509_set_version(cert.get(), 2);
        ASN1_INTEGER_set(X509_get_serialNumber(cert.get()), 7);
        X509_gmtime_adj(X509_getm_notBefore(cert.get()), -3600);
        X509_gmtime_adj(X509_getm_notAfter(cert.get()), 3600);
        X509_NAME* name = X509_get_subject_name(cert.get());
        X509_NAME_add_entry_by_NID(name, NID_commonName, MBSTRING_UTF8,
                                   reinterpret_cast<const unsigned char*>("Unit Signer"), -1, -1,
                                   0);
        X509_set_issuer_name(cert.get(), name);
        X509_set_pubkey(cert.get(), key.get());
        X509_sign(cert.get(), key.get(), EVP_sha256());
    }

    // A DER SignedData message over data, made with CMS_sign's flags.
    std::string sign(const std::string& data, unsigned flags) const {
        BIO* in = BIO_new_mem_buf(data.data(), static_cast<int>(data.size()));
        CMS_ContentInfo* cms = CMS_sign(cert.get(), key.get(), nullptr, in, CMS_BINARY | flags);
        unsigned char* der = nullptr;
        const int n = cms ? i2d_CMS_ContentInfo(cms, &der) : 0;
        std::string out(reinterpret_cast<char*>(der), n > 0 ? static_cast<size_t>(n) : 0);
        OPENSSL_free(der);
        CMS_ContentInfo_free(cms);
        BIO_free(in);
        return out;
    }
};

std::string sha1Of(const std::string& data) {
    unsigned char digest[EVP_MAX_MD_SIZE];
    unsigned int size = 0;
    EVP_Digest(data.data(), data.size(), digest, &size, EVP_sha1(), nullptr);
    return std::string(reinterpret_cast<char*>(digest), size);
}

TEST(PdfSignatureCheck, BrokenOnlyWhereTheBytesAreShownToDiffer) {
    const Signer signer;
    const std::string data = "%PDF-1.7 the signed bytes of a document";
    const std::string other = "%PDF-1.7 the signed bytes of a documenT";
    const std::string detached = signer.sign(data, CMS_DETACHED);
    // The signature value is the last thing of a lone signer's message.
    std::string valueChanged = detached;
    valueChanged.back() = static_cast<char>(valueChanged.back() ^ 1);
    const std::string noAttributes = signer.sign(data, CMS_DETACHED | CMS_NOATTR);
    const std::string noCertificate = signer.sign(data, CMS_DETACHED | CMS_NOCERTS);
    const std::string sha1 = signer.sign(sha1Of(data), 0);
    struct Case {
        const char* name;
        Kind kind;
        std::string message;
        std::string signedBytes;
        Outcome outcome;
        const char* reason;
    };
    const Case cases[] = {
        {"detached", Kind::kDetached, detached, data, Outcome::kHolds, ""},
        {"detached, bytes changed", Kind::kDetached, detached, other, Outcome::kBroken,
         "the signer: the digest of the signed bytes differs from the one it signed"},
        {"signature value changed", Kind::kDetached, valueChanged, data, Outcome::kBroken,
         "the signer: its signature does not verify with its certificate's key"},
        // Without signed attributes the signature is over the bytes' digest.
        {"no attributes", Kind::kDetached, noAttributes, data, Outcome::kHolds, ""},
        {"no attributes, bytes changed", Kind::kDetached, noAttributes, other, Outcome::kBroken,
         "the signer: its signature does not verify with its certificate's key"},
        // No key to check the signature with; a digest that differs is a
        // fault all the same.
        {"no certificate", Kind::kDetached, noCertificate, data, Outcome::kNotChecked,
         "the signer: the message does not carry its certificate"},
        {"no certificate, bytes changed", Kind::kDetached, noCertificate, other, Outcome::kBroken,
         "the signer: the digest of the signed bytes differs from the one it signed"},
        {"SHA-1 carried", Kind::kSha1, sha1, data, Outcome::kHolds, ""},
        {"SHA-1 carried, bytes changed", Kind::kSha1, sha1, other, Outcome::kBroken,
         "the signed SHA-1 digest differs from that of the byte ranges"},
        {"carried content for the detached kind", Kind::kDetached, sha1, data, Outcome::kNotChecked,
         "the message carries content of its own, not the byte ranges"},
        {"detached for the SHA-1 kind", Kind::kSha1, detached, data, Outcome::kNotChecked,
         "the message does not carry the content it signs"},
        {"no time-stamp token", Kind::kTimeStamp, sha1, data, Outcome::kNotChecked,
         "the message is not a time-stamp token"},
        {"not a message", Kind::kDetached, std::string(64, '\0'), data, Outcome::kNotChecked,
         "the signature is not a CMS SignedData message"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // The bytes in two pieces, as a byte range around a hole gives them.
        const std::string_view bytes = c.signedBytes;
        const PdfSignatureCheck::Result r = PdfSignatureCheck::check(
            c.kind, {bytes.substr(0, 10), bytes.substr(10)}, c.message + std::string(100, '\0'));
        EXPECT_EQ(r.outcome, c.outcome);
        EXPECT_EQ(r.reason, c.reason);
    }
}

}  // namespace
}  // namespace quillon
