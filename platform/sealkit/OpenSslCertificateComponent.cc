/*
 * Implements the OpenSSL certificate component as operations over shared member state.
 * OpenCertificate loads the key and its certificate from the first seal key folder found, opening
 * the bundle with the PIN given to SetPin. Sign builds a CMS SignedData message over a text with
 * that key, and Verify checks a message with exactly one signer against the handed-over
 * certificate or one the message carries. A separate certificate, set by LoadCertificateForCheck,
 * is what RootInstalled, RootCheck and RevocationCheck judge against the trust folder. Every
 * incoming certificate passes through decodeCertificate, which bounds its size and accepts DER or
 * PEM.
 */
#include "platform/sealkit/OpenSslCertificateComponent.h"

#include <openssl/bio.h>
#include <openssl/cms.h>
#include <openssl/crypto.h>
#include <openssl/evp.h>
#include <openssl/pem.h>
#include <openssl/x509.h>
#include <openssl/x509v3.h>

#include <algorithm>
#include <cstdio>
#include <vector>

#include "platform/sealkit/KitBytes.h"
#include "platform/sealkit/OpenSslOwners.h"
#include "platform/sealkit/SealKeyBundle.h"
#include "platform/sealkit/SealKeyFolder.h"
#include "platform/sealkit/TrustStore.h"

namespace quillon {

namespace {

using X509Ptr = std::shared_ptr<X509>;

using CrlPtr = std::unique_ptr<X509_CRL, FreeWith<X509_CRL_free>>;

// A read-only memory BIO over the string's own bytes, so the string must outlive the BIO.
BioPtr memoryBio(const std::string& bytes) {
    return BioPtr(BIO_new_mem_buf(bytes.data(), static_cast<int>(bytes.size())));
}

// DER, or PEM when the bytes start like PEM.
X509Ptr decodeCertificate(const std::string& bytes) {
    // Empty or oversized input is refused before any parsing.
    if (bytes.empty() || bytes.size() > OpenSslCertificateComponent::kMaxCertificateBytes) {
        return nullptr;
    }
    X509* cert = nullptr;
    // The marker anywhere in the bytes selects the PEM reader, not only at the start.
    if (bytes.find("-----BEGIN") != std::string::npos) {
        BioPtr bio = memoryBio(bytes);
        cert = bio ? PEM_read_bio_X509(bio.get(), nullptr, nullptr, nullptr) : nullptr;
    } else {
        const auto* p = reinterpret_cast<const unsigned char*>(bytes.data());
        cert = d2i_X509(nullptr, &p, static_cast<long>(bytes.size()));
        // Trailing bytes after the certificate are not a certificate.
        if (cert && p != reinterpret_cast<const unsigned char*>(bytes.data()) + bytes.size()) {
            X509_free(cert);
            cert = nullptr;
        }
    }
    // A failed decode yields an empty pointer, which every caller tests.
    return X509Ptr(cert, X509_free);
}

// cert names issuer as its issuer and issuer's key signed it. (OpenSSL's
// own test also asks for the issuer's right to sign certificates, which a
// user's self-signed seal certificate does not claim.)
bool issuedBy(X509* cert, X509* issuer) {
    // Names are compared first, so the signature check runs only for a matching issuer.
    if (X509_NAME_cmp(X509_get_issuer_name(cert), X509_get_subject_name(issuer)) != 0) return false;
    EVP_PKEY* key = X509_get0_pubkey(issuer);
    // X509_verify gives 1 only for a good signature; 0 and negative (error) both mean not issued
    // by it.
    return key && X509_verify(cert, key) == 1;
}

bool isSelfSigned(X509* cert) {
    return issuedBy(cert, cert);
}

// The root bears the name cert gives as its issuer (whether it really
// signed cert is the chain check's question).
bool namesIssuer(X509* root, X509* cert) {
    return X509_NAME_cmp(X509_get_subject_name(root), X509_get_issuer_name(cert)) == 0;
}

// The one content identifier among a signer's signed attributes; empty
// when there is none, or more than one.
std::string signedContentIdentifier(CMS_SignerInfo* si) {
    const int nid = NID_id_smime_aa_contentIdentifier;
    // The second lookup starts after the first match, so finding another means a duplicate
    // attribute, which is refused just like a missing one.
    const int at = CMS_signed_get_attr_by_NID(si, nid, -1);
    if (at < 0 || CMS_signed_get_attr_by_NID(si, nid, at) >= 0) return {};
    X509_ATTRIBUTE* attr = CMS_signed_get_attr(si, at);
    // The attribute must hold exactly one value, and that value must be an OCTET STRING.
    if (!attr || X509_ATTRIBUTE_count(attr) != 1) return {};
    ASN1_TYPE* value = X509_ATTRIBUTE_get0_type(attr, 0);
    if (!value || value->type != V_ASN1_OCTET_STRING) return {};
    const ASN1_OCTET_STRING* id = value->value.octet_string;
    return std::string(reinterpret_cast<const char*>(ASN1_STRING_get0_data(id)),
                       static_cast<size_t>(ASN1_STRING_length(id)));
}

}  // namespace

OpenSslCertificateComponent::OpenSslCertificateComponent(std::string keyLocation,
                                                         std::string trustFolder)
    : keyLocation_(std::move(keyLocation)), trustFolder_(std::move(trustFolder)) {}

OpenSslCertificateComponent::~OpenSslCertificateComponent() {
    // The PIN is overwritten in place before the string's memory is released.
    if (!pin_.empty()) OPENSSL_cleanse(pin_.data(), pin_.size());
}

void OpenSslCertificateComponent::SetPin(const std::string& pin) {
    // The old PIN is wiped before the assignment can reuse or release its buffer.
    if (!pin_.empty()) OPENSSL_cleanse(pin_.data(), pin_.size());
    pin_ = pin;
}

bool OpenSslCertificateComponent::OpenCertificate() {
    // Both are cleared first, so any failure below leaves no key loaded and Sign refuses.
    key_.reset();
    keyCertificate_.reset();
    std::vector<std::string> keys = SealKeyFolder::findKeys(keyLocation_, 1);
    if (keys.empty()) return false;
    // Only the first key found is opened.
    SealKeyFolder folder(keys.front());
    std::string bundle;
    if (!folder.readFile(SealKeyFolder::kBundleName, SealKeyBundle::kMaxBytes, &bundle)) {
        return false;
    }
    std::string der;
    std::shared_ptr<EVP_PKEY> key;
    // Any result but Ok, including a wrong PIN, fails without touching key_.
    if (SealKeyBundle::open(bundle, pin_, &der, &key) != SealKeyBundle::Result::Ok) return false;
    X509Ptr cert = decodeCertificate(der);
    if (!cert) return false;
    // Stored only after the certificate has decoded too, so key_ and keyCertificate_ are set
    // together or not at all.
    key_ = key;
    keyCertificate_ = cert;
    return true;
}

std::string OpenSslCertificateComponent::Certificate() {
    // A certificate handed over by UseCertificate takes precedence over the key's own.
    if (used_) return certificateDer(used_.get());
    return keyCertificate_ ? certificateDer(keyCertificate_.get()) : std::string();
}

bool OpenSslCertificateComponent::UseCertificate(const std::string& certificate) {
    X509Ptr cert = decodeCertificate(certificate);
    if (!cert) return false;
    // A failed decode keeps the earlier certificate; a good one replaces it.
    used_ = cert;
    return true;
}

bool OpenSslCertificateComponent::Sign(const std::string& text) {
    // Cleared first, so SignedMessage is empty after any failure.
    message_.clear();
    if (!key_ || !keyCertificate_) return false;
    X509* signer = keyCertificate_.get();
    // A certificate handed over for use must be the key's own.
    if (used_ && X509_cmp(used_.get(), signer) != 0) return false;
    BioPtr data = memoryBio(text);
    if (!data) return false;
    // Built in steps, so that the content identifier is among the signed
    // attributes before the signature is made.
    const unsigned flags = CMS_BINARY | CMS_PARTIAL;
    // CMS_PARTIAL gives an unfinished structure with no signer yet; CMS_BINARY keeps the text's
    // bytes as they are, without line-ending translation.
    CmsPtr cms(CMS_sign(nullptr, nullptr, nullptr, data.get(), flags));
    if (!cms) return false;
    // The add1 call takes its own references to the certificate and key, so the members keep
    // theirs.
    CMS_SignerInfo* si = CMS_add1_signer(cms.get(), signer, key_.get(), nullptr, flags);
    if (!si) return false;
    // An empty identifier adds no attribute at all.
    if (!contentId_.empty() &&
        CMS_signed_add1_attr_by_NID(si, NID_id_smime_aa_contentIdentifier, V_ASN1_OCTET_STRING,
                                    contentId_.data(), static_cast<int>(contentId_.size())) != 1)
        return false;
    // CMS_final reads the data BIO, digests it and signs; without CMS_DETACHED the text is
    // embedded in the message, which Verify later returns as signedText.
    if (CMS_final(cms.get(), data.get(), nullptr, CMS_BINARY) != 1) return false;
    unsigned char* der = nullptr;
    int n = i2d_CMS_ContentInfo(cms.get(), &der);
    // A failed encoding leaves message_ empty, which the return reports as failure.
    if (n > 0) message_.assign(reinterpret_cast<char*>(der), static_cast<size_t>(n));
    OPENSSL_free(der);
    return !message_.empty();
}

bool OpenSslCertificateComponent::Verify(const std::string& message, std::string* signedText) {
    // Both outputs are cleared first, so a failed check leaves nothing from an earlier call.
    signedText->clear();
    signedContentId_.clear();
    if (message.empty() || message.size() > kMaxMessageBytes) return false;
    const auto* p = reinterpret_cast<const unsigned char*>(message.data());
    CmsPtr cms(d2i_CMS_ContentInfo(nullptr, &p, static_cast<long>(message.size())));
    // Only SignedData passes; any other CMS content type fails.
    if (!cms || OBJ_obj2nid(CMS_get0_type(cms.get())) != NID_pkcs7_signed) return false;
    STACK_OF(CMS_SignerInfo)* signers = CMS_get0_SignerInfos(cms.get());
    // Exactly one signer info is required; zero or several fail.
    if (!signers || sk_CMS_SignerInfo_num(signers) != 1) return false;
    CMS_SignerInfo* si = sk_CMS_SignerInfo_value(signers, 0);

    // The signer's certificate: the one handed over, which the signer must
    // name; else the one the message carries.
    X509Ptr signer = used_;
    if (signer) {
        if (CMS_SignerInfo_cert_cmp(si, signer.get()) != 0) return false;
    } else {
        // get1 returns a new stack holding its own references, freed through owned; the up_ref
        // keeps the matching certificate alive after the stack is gone.
        STACK_OF(X509)* inside = CMS_get1_certs(cms.get());
        CertStackPtr owned(inside);
        for (int i = 0; inside && i < sk_X509_num(inside); ++i) {
            X509* c = sk_X509_value(inside, i);
            if (CMS_SignerInfo_cert_cmp(si, c) == 0) {
                X509_up_ref(c);
                signer = X509Ptr(c, X509_free);
                break;
            }
        }
        if (!signer) return false;
    }
    // A certificate that names itself as its issuer must carry a signature
    // of its own that holds. Whether an issued one chains to a trusted root
    // is the trust store's question, answered apart from the signature's.
    if (namesIssuer(signer.get(), signer.get()) && !isSelfSigned(signer.get())) return false;
    CertStackPtr certs(sk_X509_new_null());
    if (!certs) return false;
    // The stack frees what it holds, so it gets its own reference to the signer.
    X509_up_ref(signer.get());
    sk_X509_push(certs.get(), signer.get());
    BioPtr out(BIO_new(BIO_s_mem()));
    if (!out) return false;
    // Only the given certificate may be the signer's; the chain was judged
    // above, so OpenSSL is not asked to build one.
    const unsigned flags = CMS_BINARY | CMS_NOINTERN | CMS_NO_SIGNER_CERT_VERIFY;
    // On success the embedded content is written to out.
    if (CMS_verify(cms.get(), certs.get(), nullptr, nullptr, out.get(), flags) != 1) return false;
    const std::string signedId = signedContentIdentifier(si);
    // When an identifier was set, the signed one must equal it; with none set, any identifier, or
    // none, passes and is reported.
    if (!contentId_.empty() && signedId != contentId_) return false;
    signedContentId_ = signedId;
    char* data = nullptr;
    long n = BIO_get_mem_data(out.get(), &data);
    if (n > 0) signedText->assign(data, static_cast<size_t>(n));
    return true;
}

bool OpenSslCertificateComponent::LoadCertificateForCheck(const std::string& certificate) {
    // A failed decode clears the checked certificate, so the later checks answer as if none had
    // been loaded.
    checked_ = decodeCertificate(certificate);
    return checked_ != nullptr;
}

bool OpenSslCertificateComponent::Describe(const std::string& certificate,
                                           CertificateSummary* out) {
    *out = CertificateSummary{};
    X509Ptr cert = decodeCertificate(certificate);
    if (!cert) return false;
    out->subject = certificateNameText(X509_get_subject_name(cert.get()));
    out->issuer = certificateNameText(X509_get_issuer_name(cert.get()));
    // The serial goes through a BIGNUM to uppercase hex, e.g. serial 255 gives "FF"; any failure
    // leaves it empty.
    if (BIGNUM* bn = ASN1_INTEGER_to_BN(X509_get0_serialNumber(cert.get()), nullptr)) {
        if (char* hex = BN_bn2hex(bn)) {
            out->serial = hex;
            OPENSSL_free(hex);
        }
        BN_free(bn);
    }
    out->notBefore = certificateTimeText(X509_get0_notBefore(cert.get()));
    out->notAfter = certificateTimeText(X509_get0_notAfter(cert.get()));
    return true;
}

bool OpenSslCertificateComponent::RootInstalled() {
    // False without a checked certificate; the trust store is opened anew on each call.
    return checked_ && TrustStore(trustFolder_).hasIssuerOf(certificateDer(checked_.get()));
}

bool OpenSslCertificateComponent::InstallRoot(const std::string& path) {
    std::string bytes;
    if (!readFileBounded(path, kMaxCertificateBytes, &bytes)) return false;
    X509Ptr cert = decodeCertificate(bytes);
    // Only self-signed certificates are installed as roots, and only when a trust folder was
    // given.
    if (!cert || !isSelfSigned(cert.get()) || trustFolder_.empty()) return false;
    unsigned char digest[EVP_MAX_MD_SIZE];
    unsigned int n = 0;
    if (X509_digest(cert.get(), EVP_sha256(), digest, &n) != 1) return false;
    // The file name is the certificate's SHA-256 in lowercase hex, 64 characters, so installing
    // the same root twice maps to the same name.
    const std::string name = hexText(std::string_view(reinterpret_cast<char*>(digest), n), false);
    std::string error;
    return TrustStore(trustFolder_).addBytes(certificatePem(cert.get()), name + ".pem", &error);
}

int OpenSslCertificateComponent::RootCheck() {
    if (!checked_) return kRootNone;
    const std::string der = certificateDer(checked_.get());
    const TrustStore store(trustFolder_);
    // A certificate whose issuer is not in the store counts as kRootNone, not as untrusted.
    if (!store.hasIssuerOf(der)) return kRootNone;
    // Any chain state other than trusted or expired maps to kRootUntrusted.
    switch (store.check(der, {}).state) {
        case ChainState::kTrusted:
            return kRootTrusted;
        case ChainState::kExpired:
            return kRootTimeInvalid;
        default:
            return kRootUntrusted;
    }
}

bool OpenSslCertificateComponent::RevocationCheck(const std::string& crlPath) {
    if (!checked_) return false;
    std::string bytes;
    // An empty file is refused, as are unreadable or oversized ones.
    if (!readFileBounded(crlPath, kMaxCrlBytes, &bytes) || bytes.empty()) return false;
    X509_CRL* raw = nullptr;
    if (bytes.find("-----BEGIN") != std::string::npos) {
        BioPtr bio = memoryBio(bytes);
        raw = bio ? PEM_read_bio_X509_CRL(bio.get(), nullptr, nullptr, nullptr) : nullptr;
    } else {
        const auto* p = reinterpret_cast<const unsigned char*>(bytes.data());
        raw = d2i_X509_CRL(nullptr, &p, static_cast<long>(bytes.size()));
    }
    CrlPtr crl(raw);
    if (!crl) return false;
    // The list must come from the certificate's issuer: the certificate
    // itself when it is self-signed, else a certificate of the trust store.
    if (X509_NAME_cmp(X509_CRL_get_issuer(crl.get()), X509_get_issuer_name(checked_.get())) != 0) {
        return false;
    }
    std::vector<X509Ptr> issuers;
    // A self-signed checked certificate may sign its own list.
    if (isSelfSigned(checked_.get())) issuers.push_back(checked_);
    for (const std::string& der : TrustStore(trustFolder_).certificates()) {
        X509Ptr candidate = decodeCertificate(der);
        // Every store certificate whose key signed the checked certificate becomes a candidate;
        // several may match.
        if (candidate && issuedBy(checked_.get(), candidate.get())) issuers.push_back(candidate);
    }
    bool verified = false;
    for (const X509Ptr& issuer : issuers) {
        EVP_PKEY* key = X509_get0_pubkey(issuer.get());
        // The signature of any one candidate's key over the list is enough.
        if (key && X509_CRL_verify(crl.get(), key) == 1) verified = true;
    }
    if (!verified) return false;
    X509_REVOKED* entry = nullptr;
    // X509_CRL_get0_by_cert returns 0 when the certificate is not on the list, so true means the
    // list verified and does not name the certificate.
    return X509_CRL_get0_by_cert(crl.get(), &entry, checked_.get()) == 0;
}

}  // namespace quillon
