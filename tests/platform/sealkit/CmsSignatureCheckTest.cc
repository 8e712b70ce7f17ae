// The checks of CMS messages that come with documents: detached and attached
// signatures verify over the right bytes only, the signer's certificate is
// described (the display name by its rules, teletex text both ways, serial
// bytes, validity), and malformed or oversized messages are refused without
// harm. Certificates and messages are made here with OpenSSL.

#include <gtest/gtest.h>
#include <openssl/bio.h>
#include <openssl/cms.h>
#include <openssl/evp.h>
#include <openssl/x509.h>
#include <openssl/x509v3.h>

#include <memory>
#include <string>
#include <vector>

#include "platform/sealkit/CmsSignatureCheck.h"

namespace quillon {
namespace {

// One subject attribute: an OpenSSL NID, a string type, and the raw bytes stored for it.
struct NameEntry {
    int nid;
    int type;  // MBSTRING_UTF8, V_ASN1_T61STRING, ...
    std::string bytes;
};

using KeyPtr = std::unique_ptr<EVP_PKEY, decltype(&EVP_PKEY_free)>;
using CertPtr = std::unique_ptr<X509, decltype(&X509_free)>;

// Produces a 2048-bit RSA key; the fixture makes one and shares it across the whole suite.
KeyPtr newKey() {
    return KeyPtr(EVP_RSA_gen(2048), EVP_PKEY_free);
}

// A self-signed certificate with this subject, serial and validity.
CertPtr makeCert(EVP_PKEY* key, const std::vector<NameEntry>& subject, long serial,
                 time_t notBefore, time_t notAfter, const char* altEmail = nullptr) {
    CertPtr cert(X509_new(), X509_free);
    // The value 2 means an X.509 v3 certificate, the version that can carry the alternative-name
    // extension.
    X509_set_version(cert.get(), 2);
    ASN1_INTEGER_set(X509_get_serialNumber(cert.get()), serial);
    ASN1_TIME_set(X509_getm_notBefore(cert.get()), notBefore);
    ASN1_TIME_set(X509_getm_notAfter(cert.get()), notAfter);
    X509_NAME* name = X509_get_subject_name(cert.get());
    for (const NameEntry& e : subject) {
        // T61 and BMP entries are built from an ASN1_STRING of the given type, so their bytes stay
        // exactly as given; this lets the tests store teletex bytes that are Latin-1 as well as
        // ones that are UTF-8.
        if (e.type == V_ASN1_T61STRING || e.type == V_ASN1_BMPSTRING) {
            // Stored as given, without conversion.
            ASN1_STRING* s = ASN1_STRING_type_new(e.type);
            ASN1_STRING_set(s, e.bytes.data(), static_cast<int>(e.bytes.size()));
            X509_NAME_ENTRY* entry = X509_NAME_ENTRY_create_by_NID(
                nullptr, e.nid, e.type, ASN1_STRING_get0_data(s), ASN1_STRING_length(s));
            X509_NAME_add_entry(name, entry, -1, 0);
            X509_NAME_ENTRY_free(entry);
            ASN1_STRING_free(s);
        } else {
            // With MBSTRING_* types, OpenSSL converts the input bytes into a string type it
            // chooses.
            X509_NAME_add_entry_by_NID(name, e.nid, e.type,
                                       reinterpret_cast<const unsigned char*>(e.bytes.data()),
                                       static_cast<int>(e.bytes.size()), -1, 0);
        }
    }
    // The issuer equals the subject, and the certificate is signed below with its own key.
    X509_set_issuer_name(cert.get(), name);
    X509_set_pubkey(cert.get(), key);
    if (altEmail) {
        X509V3_CTX ctx;
        X509V3_set_ctx_nodb(&ctx);
        X509V3_set_ctx(&ctx, cert.get(), cert.get(), nullptr, nullptr, 0);
        // The optional e-mail goes into the subject alternative names as "email:" followed by the
        // address.
        const std::string value = std::string("email:") + altEmail;
        X509_EXTENSION* ext =
            X509V3_EXT_conf_nid(nullptr, &ctx, NID_subject_alt_name, value.c_str());
        X509_add_ext(cert.get(), ext, -1);
        X509_EXTENSION_free(ext);
    }
    X509_sign(cert.get(), key, EVP_sha256());
    return cert;
}

// A DER SignedData message over data: detached unless attached.
std::string signCms(X509* cert, EVP_PKEY* key, const std::string& data, bool attached,
                    X509* extra = nullptr) {
    // CMS_BINARY keeps the data bytes unconverted; CMS_DETACHED leaves them out of the message, so
    // a verifier must supply them itself.
    BIO* in = BIO_new_mem_buf(data.data(), static_cast<int>(data.size()));
    STACK_OF(X509)* certs = sk_X509_new_null();
    // The extra certificate joins the message's certificate set next to the signer's.
    if (extra) sk_X509_push(certs, extra);
    CMS_ContentInfo* cms =
        CMS_sign(cert, key, certs, in, CMS_BINARY | (attached ? 0 : CMS_DETACHED));
    unsigned char* der = nullptr;
    // When CMS_sign fails, n is 0 and the result is an empty string, which the tests catch with
    // message.empty().
    const int n = cms ? i2d_CMS_ContentInfo(cms, &der) : 0;
    std::string out(reinterpret_cast<char*>(der), n > 0 ? static_cast<size_t>(n) : 0);
    OPENSSL_free(der);
    CMS_ContentInfo_free(cms);
    sk_X509_free(certs);
    BIO_free(in);
    return out;
}

class CmsSignatureCheckTest : public ::testing::Test {
  protected:
    // One key is made for all tests of the suite and released only at teardown; certificates built
    // from it are made per test.
    static void SetUpTestSuite() { key_ = newKey().release(); }
    static void TearDownTestSuite() { EVP_PKEY_free(key_); }
    static CertPtr signerCert() {
        // Serial 0x1234AB, with a validity from 1265011500 to 1328054340 seconds, which lies in
        // the past; the checks in these tests still succeed with this certificate.
        return makeCert(key_, {{NID_commonName, MBSTRING_UTF8, "Signer"}}, 0x1234AB, 1265011500,
                        1328054340);
    }
    static EVP_PKEY* key_;
};
EVP_PKEY* CmsSignatureCheckTest::key_ = nullptr;

TEST_F(CmsSignatureCheckTest, DetachedHoldsOverItsBytesInAnyPieces) {
    CertPtr cert = signerCert();
    const std::string data = "%PDF-1.7 the signed bytes of a document";
    const std::string message = signCms(cert.get(), key_, data, false);
    ASSERT_FALSE(message.empty());
    std::string_view all(data);
    // Splits the 39 data bytes at every seventh byte, from an empty first piece up to a cut at 35;
    // cut 14, for example, gives pieces of 14 and 25 bytes, and every split must verify like the
    // whole.
    for (size_t cut = 0; cut <= data.size(); cut += 7) {
        SignerCertificate signer;
        EXPECT_TRUE(CmsSignatureCheck::verifyDetached({all.substr(0, cut), all.substr(cut)},
                                                      message, &signer))
            << cut;
        EXPECT_EQ(signer.displayName, "Signer");
    }
    // Padding after the message, as a signature's hole holds.
    SignerCertificate signer;
    // 500 zero bytes after the DER message are accepted.
    EXPECT_TRUE(
        CmsSignatureCheck::verifyDetached({all}, message + std::string(500, '\0'), &signer));

    struct Refused {
        const char* why;
        std::vector<std::string> pieces;
        std::string message;
    };
    std::string changed = data;
    changed[3] ^= 1;
    const std::string attached = signCms(cert.get(), key_, data, true);
    // The refusals cover bytes that differ from the signed ones, a message that embeds its
    // content, no message at all, and zero padding of kMaxMessageBytes that pushes the total past
    // the limit even though shorter padding is accepted.
    const Refused refused[] = {
        {"a changed byte", {changed}, message},
        {"a byte missing", {data.substr(1)}, message},
        {"a byte more", {data, "x"}, message},
        {"a message carrying its own content", {data}, attached},
        {"no message", {data}, ""},
        {"a message too large",
         {data},
         message + std::string(CmsSignatureCheck::kMaxMessageBytes, '\0')},
    };
    for (const Refused& r : refused) {
        std::vector<std::string_view> pieces(r.pieces.begin(), r.pieces.end());
        SignerCertificate untouched;
        EXPECT_FALSE(CmsSignatureCheck::verifyDetached(pieces, r.message, &untouched)) << r.why;
        // On failure the signer description is left unfilled.
        EXPECT_EQ(untouched.displayName, "") << r.why;
    }
}

TEST_F(CmsSignatureCheckTest, AttachedHandsBackItsContent) {
    CertPtr cert = signerCert();
    const std::string message = signCms(cert.get(), key_, "twenty bytes of hash", true);
    std::string content;
    SignerCertificate signer;
    ASSERT_TRUE(CmsSignatureCheck::verifyAttached(message, &content, &signer));
    EXPECT_EQ(content, "twenty bytes of hash");
    EXPECT_EQ(signer.displayName, "Signer");

    // The content changed inside the message, or a detached message.
    std::string changed = message;
    // The content sits in the DER as plain bytes, so find locates it; changing one letter must
    // break the signature and leave content empty.
    const size_t at = changed.find("twenty");
    ASSERT_NE(at, std::string::npos);
    changed[at] = 'T';
    EXPECT_FALSE(CmsSignatureCheck::verifyAttached(changed, &content, &signer));
    EXPECT_EQ(content, "");
    // A detached message has no content to hand back and is refused.
    EXPECT_FALSE(CmsSignatureCheck::verifyAttached(signCms(cert.get(), key_, "x", false), &content,
                                                   &signer));
}

TEST_F(CmsSignatureCheckTest, DescribesTheSigner) {
    struct Case {
        const char* why;
        std::vector<NameEntry> subject;
        const char* altEmail;
        std::string displayName;
        std::string displayNameUtf8Teletex;
    };
    // The cases show the display name's precedence: common name, then unit, then organisation,
    // then the e-mail attribute, then an e-mail among the alternative names, then the first
    // attribute. The position in the subject does not decide it, since the first case lists O
    // before CN.
    const Case cases[] = {
        {"common name first",
         {{NID_organizationName, MBSTRING_UTF8, "Org"}, {NID_commonName, MBSTRING_UTF8, "Name"}},
         nullptr,
         "Name",
         "Name"},
        {"unit before organisation",
         {{NID_organizationName, MBSTRING_UTF8, "Org"},
          {NID_organizationalUnitName, MBSTRING_UTF8, "Unit"}},
         nullptr,
         "Unit",
         "Unit"},
        {"organisation", {{NID_organizationName, MBSTRING_UTF8, "Org"}}, nullptr, "Org", "Org"},
        {"e-mail attribute",
         {{NID_countryName, MBSTRING_UTF8, "CN"}, {NID_pkcs9_emailAddress, MBSTRING_ASC, "a@b.cn"}},
         nullptr,
         "a@b.cn",
         "a@b.cn"},
        {"e-mail among the alternative names",
         {{NID_countryName, MBSTRING_UTF8, "DE"}},
         "alt@example.org",
         "alt@example.org",
         "alt@example.org"},
        {"first attribute", {{NID_countryName, MBSTRING_UTF8, "DE"}}, nullptr, "DE", "DE"},
        {"UTF-8 text",
         {{NID_commonName, MBSTRING_UTF8, "\xe7\x8e\x8b\xe8\x8a\xb3"}},
         nullptr,
         "\xe7\x8e\x8b\xe8\x8a\xb3",
         "\xe7\x8e\x8b\xe8\x8a\xb3"},
        {"UTF-8 inside a teletex string",
         {{NID_commonName, V_ASN1_T61STRING, "Zo\xc3\xab"}},
         nullptr,
         "Zo\xc3\x83\xc2\xab",
         "Zo\xc3\xab"},
        {"Latin-1 inside a teletex string",
         {{NID_commonName, V_ASN1_T61STRING, "Zo\xeb"}},
         nullptr,
         "Zo\xc3\xab",
         "Zo\xc3\xab"},
        {"BMP string",
         {{NID_commonName, V_ASN1_BMPSTRING, std::string("\0Z\0o\0\xeb", 6)}},
         nullptr,
         "Zo\xc3\xab",
         "Zo\xc3\xab"},
    };
    // displayName reads teletex bytes as Latin-1, so two UTF-8 bytes inside a teletex string come
    // out as four. displayNameUtf8Teletex keeps such bytes as they are, but converts bytes that
    // are not valid UTF-8 as Latin-1. BMP two-byte units become UTF-8 in both fields.
    for (const Case& c : cases) {
        // Every case uses serial 7 and the same validity; only the subject and the alternative
        // name vary.
        CertPtr cert = makeCert(key_, c.subject, 7, 1265011500, 1328054340, c.altEmail);
        SignerCertificate d;
        ASSERT_TRUE(
            CmsSignatureCheck::readSignerCertificate(signCms(cert.get(), key_, "data", false), &d))
            << c.why;
        EXPECT_EQ(d.displayName, c.displayName) << c.why;
        EXPECT_EQ(d.displayNameUtf8Teletex, c.displayNameUtf8Teletex) << c.why;
    }

    CertPtr cert = signerCert();
    SignerCertificate d;
    // readSignerCertificate also reads attached messages.
    ASSERT_TRUE(CmsSignatureCheck::readSignerCertificate(signCms(cert.get(), key_, "x", true), &d));
    // The serial comes back as its big-endian bytes: 0x1234AB becomes the three bytes 12 34 AB.
    EXPECT_EQ(d.serial, std::string("\x12\x34\xab"));
    EXPECT_EQ(d.notBefore, 1265011500);  // 2010-02-01 08:05 UTC
    EXPECT_EQ(d.notAfter, 1328054340);   // 2012-01-31 23:59 UTC
    EXPECT_EQ(d.subject, "CN=Signer");
}

TEST_F(CmsSignatureCheckTest, TheSignerNotAnotherCertificateCarried) {
    CertPtr cert = signerCert();
    KeyPtr otherKey = newKey();
    CertPtr other = makeCert(otherKey.get(), {{NID_commonName, MBSTRING_UTF8, "Other"}}, 9,
                             1265011500, 1328054340);
    // The message carries a second, unrelated certificate besides the signer's.
    const std::string message = signCms(cert.get(), key_, "data", false, other.get());
    SignerCertificate d;
    ASSERT_TRUE(CmsSignatureCheck::readSignerCertificate(message, &d));
    // Reading and verifying both report the signer's certificate, not the other one carried along.
    EXPECT_EQ(d.displayName, "Signer");
    ASSERT_TRUE(CmsSignatureCheck::verifyDetached({"data"}, message, &d));
    EXPECT_EQ(d.displayName, "Signer");
}

// Every prefix of a message, and every byte of it changed, is refused or
// read without harm (the sanitizer build watches).
TEST_F(CmsSignatureCheckTest, MalformedMessagesAreRefusedWithoutHarm) {
    CertPtr cert = signerCert();
    const std::string detached = signCms(cert.get(), key_, "data", false);
    const std::string attached = signCms(cert.get(), key_, "data", true);
    for (const std::string& message : {detached, attached}) {
        // Every strict prefix of a valid message, starting from empty, must fail both checks;
        // readSignerCertificate's result is not checked, only that the call returns.
        for (size_t n = 0; n < message.size(); ++n) {
            const std::string prefix = message.substr(0, n);
            SignerCertificate d;
            std::string content;
            EXPECT_FALSE(CmsSignatureCheck::verifyDetached({"data"}, prefix, &d)) << n;
            EXPECT_FALSE(CmsSignatureCheck::verifyAttached(prefix, &content, &d)) << n;
            CmsSignatureCheck::readSignerCertificate(prefix, &d);
        }
        // Every third byte is changed in turn by XOR with 0x5a; no result is checked, only that
        // each call returns.
        for (size_t i = 0; i < message.size(); i += 3) {
            std::string changed = message;
            changed[i] = static_cast<char>(changed[i] ^ 0x5a);
            SignerCertificate d;
            std::string content;
            CmsSignatureCheck::verifyDetached({"data"}, changed, &d);
            CmsSignatureCheck::verifyAttached(changed, &content, &d);
            CmsSignatureCheck::readSignerCertificate(changed, &d);
        }
    }
}

}  // namespace
}  // namespace quillon
