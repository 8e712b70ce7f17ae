#include "platform/sealkit/CmsSignatureCheck.h"

#include <openssl/asn1.h>
#include <openssl/bio.h>
#include <openssl/cms.h>
#include <openssl/err.h>
#include <openssl/x509.h>
#include <openssl/x509v3.h>

#include <climits>
#include <ctime>
#include <memory>

#include "platform/AnsiCodePage.h"
#include "platform/sealkit/KitBytes.h"
#include "platform/sealkit/OpenSslOwners.h"

namespace quillon {

namespace {

using ChainPtr = std::unique_ptr<BIO, FreeWith<BIO_free_all>>;
using CertPtr = std::unique_ptr<X509, FreeWith<X509_free>>;
using NamesPtr = std::unique_ptr<GENERAL_NAMES, FreeWith<GENERAL_NAMES_free>>;

// A failed check leaves OpenSSL's reasons on this thread's error queue;
// nobody reads them, and they must not be taken for a later call's.
struct ClearErrors {
    ~ClearErrors() { ERR_clear_error(); }
};

// A SignedData message, or null: empty, too large, not DER or another type.
// Bytes after the message (the zeros that fill a signature's hole) are left.
CmsPtr decodeSignedData(std::string_view message) {
    if (message.empty() || message.size() > CmsSignatureCheck::kMaxMessageBytes) return nullptr;
    const auto* p = reinterpret_cast<const unsigned char*>(message.data());
    CmsPtr cms(d2i_CMS_ContentInfo(nullptr, &p, static_cast<long>(message.size())));
    if (!cms || OBJ_obj2nid(CMS_get0_type(cms.get())) != NID_pkcs7_signed) return nullptr;
    return cms;
}

// The certificate the message carries for its first signer; with
// firstIfNone the first certificate carried when none is the signer's.
CertPtr signerCertificate(CMS_ContentInfo* cms, bool firstIfNone) {
    CertStackPtr certs(CMS_get1_certs(cms));
    if (!certs || sk_X509_num(certs.get()) <= 0) return nullptr;
    STACK_OF(CMS_SignerInfo)* signers = CMS_get0_SignerInfos(cms);
    X509* found = nullptr;
    if (signers && sk_CMS_SignerInfo_num(signers) > 0) {
        CMS_SignerInfo* si = sk_CMS_SignerInfo_value(signers, 0);
        for (int i = 0; !found && i < sk_X509_num(certs.get()); ++i) {
            if (CMS_SignerInfo_cert_cmp(si, sk_X509_value(certs.get(), i)) == 0) {
                found = sk_X509_value(certs.get(), i);
            }
        }
    }
    if (!found && firstIfNone) found = sk_X509_value(certs.get(), 0);
    if (!found || X509_up_ref(found) != 1) return nullptr;
    return CertPtr(found);
}

// An entry's text as UTF-8; a teletex string taken as UTF-8 (when it is
// valid UTF-8) with teletexAsUtf8, else as Latin-1 as OpenSSL reads it.
std::string entryText(const ASN1_STRING* s, bool teletexAsUtf8) {
    if (!s) return {};
    if (teletexAsUtf8 && ASN1_STRING_type(s) == V_ASN1_T61STRING) {
        const std::string_view raw(reinterpret_cast<const char*>(ASN1_STRING_get0_data(s)),
                                   static_cast<size_t>(ASN1_STRING_length(s)));
        bool clean = false;
        Utf8ToWide(raw, &clean);
        if (clean) return std::string(raw);
    }
    unsigned char* utf8 = nullptr;
    const int n = ASN1_STRING_to_UTF8(&utf8, s);
    std::string text;
    if (n > 0) text.assign(reinterpret_cast<char*>(utf8), static_cast<size_t>(n));
    OPENSSL_free(utf8);
    return text;
}

// The subject's simple display name: common name, unit, organisation or
// e-mail attribute, else an e-mail address among the alternative names,
// else the first attribute.
std::string displayName(X509* cert, bool teletexAsUtf8) {
    const X509_NAME* name = X509_get_subject_name(cert);
    for (int nid : {NID_commonName, NID_organizationalUnitName, NID_organizationName,
                    NID_pkcs9_emailAddress}) {
        const int at = X509_NAME_get_index_by_NID(name, nid, -1);
        if (at >= 0) {
            return entryText(X509_NAME_ENTRY_get_data(X509_NAME_get_entry(name, at)),
                             teletexAsUtf8);
        }
    }
    NamesPtr alternatives(static_cast<GENERAL_NAMES*>(
        X509_get_ext_d2i(cert, NID_subject_alt_name, nullptr, nullptr)));
    for (int i = 0; alternatives && i < sk_GENERAL_NAME_num(alternatives.get()); ++i) {
        const GENERAL_NAME* g = sk_GENERAL_NAME_value(alternatives.get(), i);
        if (g->type == GEN_EMAIL) return entryText(g->d.rfc822Name, teletexAsUtf8);
    }
    if (X509_NAME_entry_count(name) > 0) {
        return entryText(X509_NAME_ENTRY_get_data(X509_NAME_get_entry(name, 0)), teletexAsUtf8);
    }
    return {};
}

int64_t secondsOf(const ASN1_TIME* t) {
    struct tm tm {};
    if (!t || ASN1_TIME_to_tm(t, &tm) != 1) return 0;
    return static_cast<int64_t>(timegm(&tm));
}

void describe(X509* cert, SignerCertificate* out) {
    *out = SignerCertificate{};
    out->displayName = displayName(cert, false);
    out->displayNameUtf8Teletex = displayName(cert, true);
    out->subject = certificateNameText(X509_get_subject_name(cert));
    const ASN1_INTEGER* serial = X509_get0_serialNumber(cert);
    if (serial) {
        out->serial.assign(reinterpret_cast<const char*>(ASN1_STRING_get0_data(serial)),
                           static_cast<size_t>(ASN1_STRING_length(serial)));
    }
    out->notBefore = secondsOf(X509_get0_notBefore(cert));
    out->notAfter = secondsOf(X509_get0_notAfter(cert));
}

// Verifies the one signer of cms with the certificate the message carries
// for it: over content (detached) or the message's own content, which goes
// to out when given.
bool verifySigner(CMS_ContentInfo* cms, BIO* content, BIO* out, SignerCertificate* signer) {
    STACK_OF(CMS_SignerInfo)* signers = CMS_get0_SignerInfos(cms);
    if (!signers || sk_CMS_SignerInfo_num(signers) != 1) return false;
    CertPtr cert = signerCertificate(cms, false);
    if (!cert) return false;
    CertStackPtr certs(sk_X509_new_null());
    if (!certs || X509_up_ref(cert.get()) != 1) return false;
    if (sk_X509_push(certs.get(), cert.get()) <= 0) {
        X509_free(cert.get());
        return false;
    }
    // Only the signature is judged here: no chain is built, and the time of
    // the check does not matter.
    const unsigned flags = CMS_BINARY | CMS_NOINTERN | CMS_NO_SIGNER_CERT_VERIFY;
    if (CMS_verify(cms, certs.get(), nullptr, content, out, flags) != 1) return false;
    describe(cert.get(), signer);
    return true;
}

}  // namespace

bool CmsSignatureCheck::verifyDetached(const std::vector<std::string_view>& pieces,
                                       std::string_view message, SignerCertificate* signer) {
    ClearErrors clear;
    CmsPtr cms = decodeSignedData(message);
    // A message that carries content of its own signs that, not the pieces.
    if (!cms || CMS_is_detached(cms.get()) != 1) return false;
    size_t total = 0;
    for (std::string_view piece : pieces) {
        if (piece.size() > kMaxContentBytes - total) return false;
        total += piece.size();
    }
    if (total > static_cast<size_t>(INT_MAX)) return false;
    std::string joined;
    std::string_view data;
    if (pieces.size() == 1) {
        data = pieces.front();
    } else {
        joined.reserve(total);
        for (std::string_view piece : pieces) joined.append(piece);
        data = joined;
    }
    // Handed a memory BIO, CMS_verify (OpenSSL 3.0) makes a second one over
    // the same bytes and loses it when the message's digest cannot be set
    // up; read through a buffer, the content is used as it is.
    BioPtr memory(BIO_new_mem_buf(data.data(), static_cast<int>(data.size())));
    ChainPtr content(BIO_new(BIO_f_buffer()));
    if (!memory || !content) return false;
    BIO_push(content.get(), memory.release());
    return verifySigner(cms.get(), content.get(), nullptr, signer);
}

bool CmsSignatureCheck::verifyAttached(std::string_view message, std::string* content,
                                       SignerCertificate* signer) {
    ClearErrors clear;
    content->clear();
    CmsPtr cms = decodeSignedData(message);
    if (!cms || CMS_is_detached(cms.get()) != 0) return false;
    BioPtr out(BIO_new(BIO_s_mem()));
    if (!out || !verifySigner(cms.get(), nullptr, out.get(), signer)) return false;
    char* data = nullptr;
    const long n = BIO_get_mem_data(out.get(), &data);
    if (n > 0) content->assign(data, static_cast<size_t>(n));
    return true;
}

bool CmsSignatureCheck::readSignerCertificate(std::string_view message, SignerCertificate* out) {
    ClearErrors clear;
    CmsPtr cms = decodeSignedData(message);
    CertPtr cert = cms ? signerCertificate(cms.get(), true) : nullptr;
    if (!cert) return false;
    describe(cert.get(), out);
    return true;
}

std::vector<std::string> CmsSignatureCheck::carriedCertificates(std::string_view message) {
    ClearErrors clear;
    std::vector<std::string> all;
    CmsPtr cms = decodeSignedData(message);
    CertStackPtr certs(cms ? CMS_get1_certs(cms.get()) : nullptr);
    for (int i = 0; certs && i < sk_X509_num(certs.get()); ++i) {
        if (all.size() >= kMaxCarriedCertificates) break;
        std::string der = certificateDer(sk_X509_value(certs.get(), i));
        if (!der.empty()) all.push_back(std::move(der));
    }
    return all;
}

}  // namespace quillon
