/*
 * Checks a PDF signature's CMS SignedData message against the signed byte ranges, handed over as
 * pieces, for the kinds handled here: detached over the ranges, carrying a SHA-1 digest of them as
 * its content, or a time-stamp token whose imprint covers them. check parses the message,
 * signedContent decides which bytes each signer signed, checkSigner verifies every signer info,
 * and for the non-detached kinds checkContent then compares the carried content with the ranges.
 * Each step reports into one Findings, which ranks a proven fault above a check that could not be
 * made and yields the Result. Only whether bytes, digests and signatures agree is judged here; no
 * certificate chain is built.
 */
#include "platform/sealkit/PdfSignatureCheck.h"

#include <openssl/asn1.h>
#include <openssl/cms.h>
#include <openssl/err.h>
#include <openssl/evp.h>
#include <openssl/objects.h>
#include <openssl/ts.h>
#include <openssl/x509.h>

#include <memory>

#include "platform/sealkit/CmsSignatureCheck.h"
#include "platform/sealkit/OpenSslOwners.h"

namespace quillon {

namespace {

using Kind = PdfSignatureCheck::Kind;
using Outcome = PdfSignatureCheck::Outcome;
using Result = PdfSignatureCheck::Result;
using DigestContext = std::unique_ptr<EVP_MD_CTX, FreeWith<EVP_MD_CTX_free>>;
using KeyContext = std::unique_ptr<EVP_PKEY_CTX, FreeWith<EVP_PKEY_CTX_free>>;
using TstInfoPtr = std::unique_ptr<TS_TST_INFO, FreeWith<TS_TST_INFO_free>>;

// A failed check leaves OpenSSL's reasons on this thread's error queue;
// nobody reads them, and they must not be taken for a later call's.
struct ClearErrors {
    ~ClearErrors() { ERR_clear_error(); }
};

std::string_view bytesOf(const ASN1_STRING* s) {
    if (!s) return {};
    return {reinterpret_cast<const char*>(ASN1_STRING_get0_data(s)),
            static_cast<size_t>(ASN1_STRING_length(s))};
}

// The algorithm's name as OpenSSL spells it, else its dotted number.
std::string algorithmName(const ASN1_OBJECT* algorithm) {
    char text[128] = {};
    // The flag 0 lets OpenSSL give a known short name instead of the dotted number; a missing
    // object or a failure gives "unnamed".
    if (!algorithm || OBJ_obj2txt(text, sizeof text, algorithm, 0) <= 0) return "unnamed";
    return text;
}

// The digest of the pieces in order; false when it cannot be made.
bool digestOf(const EVP_MD* md, const std::vector<std::string_view>& pieces, std::string* out) {
    DigestContext ctx(EVP_MD_CTX_new());
    if (!ctx || EVP_DigestInit_ex(ctx.get(), md, nullptr) != 1) return false;
    for (std::string_view piece : pieces) {
        // Empty pieces are skipped rather than handed to the update call.
        if (!piece.empty() && EVP_DigestUpdate(ctx.get(), piece.data(), piece.size()) != 1) {
            return false;
        }
    }
    unsigned char digest[EVP_MAX_MD_SIZE];
    unsigned int size = 0;
    if (EVP_DigestFinal_ex(ctx.get(), digest, &size) != 1) return false;
    // The size depends on md, e.g. 20 bytes for SHA-1 and 32 for SHA-256.
    out->assign(reinterpret_cast<const char*>(digest), size);
    return true;
}

// Keeps the worst of what the checks found: a fault shown in the bytes
// outweighs a check that could not be made; the first reason of each kind
// is kept.
class Findings {
  public:
    void broken(std::string why) {
        // Only the first broken reason is kept; later ones just keep the outcome broken.
        if (result_.outcome != Outcome::kBroken) result_.reason = std::move(why);
        result_.outcome = Outcome::kBroken;
    }
    void notChecked(std::string why) {
        // Once broken, or once a first unchecked reason is kept, any further ones are dropped.
        if (result_.outcome == Outcome::kBroken || !unchecked_.empty()) return;
        unchecked_ = std::move(why);
    }
    // Example: an uncomputable digest followed by a bad signature ends kBroken with the
    // signature's reason; unchecked reasons alone give kNotChecked with the first of them.
    Result finish(int signerInfos) {
        if (result_.outcome != Outcome::kBroken) {
            result_.outcome = unchecked_.empty() ? Outcome::kHolds : Outcome::kNotChecked;
            result_.reason = unchecked_;
        }
        result_.signerInfos = signerInfos;
        return result_;
    }

  private:
    Result result_{Outcome::kHolds, {}, 0};
    std::string unchecked_;
};

// One signer info over content (the ranges' bytes, or the message's own
// content): the digest it signed, then its signature.
void checkSigner(CMS_SignerInfo* si, const std::string& label,
                 const std::vector<std::string_view>& content, Findings* findings) {
    EVP_PKEY* key = nullptr;
    X509* cert = nullptr;
    X509_ALGOR* digestAlgorithm = nullptr;
    X509_ALGOR* signatureAlgorithm = nullptr;
    // The key and certificate are set only for a signer info that check matched earlier with a
    // carried certificate; otherwise key stays null.
    CMS_SignerInfo_get0_algs(si, &key, &cert, &digestAlgorithm, &signatureAlgorithm);
    const ASN1_OBJECT* digestObject = nullptr;
    if (digestAlgorithm) X509_ALGOR_get0(&digestObject, nullptr, nullptr, digestAlgorithm);
    const EVP_MD* md = digestObject ? EVP_get_digestbyobj(digestObject) : nullptr;
    std::string digest;
    // An unknown digest algorithm ends this signer's check as not checked; nothing else of it is
    // examined.
    if (!md || !digestOf(md, content, &digest)) {
        findings->notChecked(label + ": its digest algorithm (" + algorithmName(digestObject) +
                             ") is not one this check can compute");
        return;
    }
    // A count of -1 means no signed attributes; zero or more means the set is present.
    const bool signsAttributes = CMS_signed_get_attr_count(si) >= 0;
    if (signsAttributes) {
        const auto* signedDigest =
            static_cast<const ASN1_OCTET_STRING*>(CMS_signed_get0_data_by_OBJ(
                si, OBJ_nid2obj(NID_pkcs9_messageDigest), -3, V_ASN1_OCTET_STRING));
        if (!signedDigest) {
            findings->notChecked(label + ": its signed attributes hold no single message digest");
            return;
        }
        // The digest of the content must equal the signed one byte for byte; a mismatch shows the
        // content differs from what was signed.
        if (bytesOf(signedDigest) != digest) {
            findings->broken(label +
                             ": the digest of the signed bytes differs from the one it signed");
            return;
        }
    }
    if (!key) {
        findings->notChecked(label + ": the message does not carry its certificate");
        return;
    }
    int verified = -1;
    if (signsAttributes) {
        // With attributes, the signature covers the signed attributes, which now bind the digest
        // checked just above.
        verified = CMS_SignerInfo_verify(si);
    } else {
        // No attributes: the signature is over the content's digest itself.
        const ASN1_OBJECT* signatureObject = nullptr;
        if (signatureAlgorithm) {
            X509_ALGOR_get0(&signatureObject, nullptr, nullptr, signatureAlgorithm);
        }
        if (OBJ_obj2nid(signatureObject) == NID_rsassaPss) {
            findings->notChecked(label + ": an RSA-PSS signature without signed attributes");
            return;
        }
        const std::string_view signature = bytesOf(CMS_SignerInfo_get0_signature(si));
        KeyContext ctx(EVP_PKEY_CTX_new(key, nullptr));
        if (ctx && EVP_PKEY_verify_init(ctx.get()) == 1 &&
            EVP_PKEY_CTX_set_signature_md(ctx.get(), md) == 1) {
            verified = EVP_PKEY_verify(
                ctx.get(), reinterpret_cast<const unsigned char*>(signature.data()),
                signature.size(), reinterpret_cast<const unsigned char*>(digest.data()),
                digest.size());
        }
    }
    // Verification gives 1 for a good signature, 0 for a bad one and negative for an error;
    // verified stays -1 when the context cannot be set up, and only 0 counts as broken.
    if (verified == 0) {
        findings->broken(label + ": its signature does not verify with its certificate's key");
    } else if (verified != 1) {
        findings->notChecked(
            label + ": its signature algorithm (" +
            algorithmName(signatureAlgorithm ? signatureAlgorithm->algorithm : nullptr) +
            ") could not be used with its certificate's key");
    }
}

// What the signed bytes are for kind: the ranges (detached) or the
// message's own content; false (with the reason given) when the message
// is not of the kind's form.
bool signedContent(Kind kind, CMS_ContentInfo* cms, const std::vector<std::string_view>& pieces,
                   std::vector<std::string_view>* content, Findings* findings) {
    // CMS_is_detached gives 1 when the message carries no content of its own.
    const bool detached = CMS_is_detached(cms) == 1;
    if (kind == Kind::kDetached) {
        if (!detached) {
            findings->notChecked("the message carries content of its own, not the byte ranges");
            return false;
        }
        *content = pieces;
        return true;
    }
    ASN1_OCTET_STRING** carried = CMS_get0_content(cms);
    if (detached || !carried || !*carried) {
        findings->notChecked("the message does not carry the content it signs");
        return false;
    }
    if (kind == Kind::kTimeStamp &&
        OBJ_obj2nid(CMS_get0_eContentType(cms)) != NID_id_smime_ct_TSTInfo) {
        findings->notChecked("the message is not a time-stamp token");
        return false;
    }
    *content = {bytesOf(*carried)};
    return true;
}

// What the message's own content says of the ranges' bytes.
void checkContent(Kind kind, std::string_view content, const std::vector<std::string_view>& pieces,
                  Findings* findings) {
    std::string digest;
    // For kSha1 the carried content must be exactly the raw SHA-1 digest of the ranges.
    if (kind == Kind::kSha1) {
        if (!digestOf(EVP_sha1(), pieces, &digest)) {
            findings->notChecked("the SHA-1 digest of the byte ranges could not be computed");
        } else if (content != digest) {
            findings->broken("the signed SHA-1 digest differs from that of the byte ranges");
        }
        return;
    }
    // Other non-detached kinds get no comparison with the ranges here.
    if (kind != Kind::kTimeStamp) return;
    const auto* p = reinterpret_cast<const unsigned char*>(content.data());
    // A time stamp's content is a DER TSTInfo whose message imprint holds the algorithm and the
    // digest that were stamped.
    TstInfoPtr info(d2i_TS_TST_INFO(nullptr, &p, static_cast<long>(content.size())));
    TS_MSG_IMPRINT* imprint = info ? TS_TST_INFO_get_msg_imprint(info.get()) : nullptr;
    X509_ALGOR* algorithm = imprint ? TS_MSG_IMPRINT_get_algo(imprint) : nullptr;
    if (!algorithm) {
        findings->notChecked("the time stamp's TSTInfo does not decode");
        return;
    }
    const ASN1_OBJECT* object = nullptr;
    X509_ALGOR_get0(&object, nullptr, nullptr, algorithm);
    const EVP_MD* md = object ? EVP_get_digestbyobj(object) : nullptr;
    if (!md || !digestOf(md, pieces, &digest)) {
        findings->notChecked("the time stamp's digest algorithm (" + algorithmName(object) +
                             ") is not one this check can compute");
    } else if (bytesOf(TS_MSG_IMPRINT_get_msg(imprint)) != digest) {
        findings->broken(
            "the time stamp's message imprint differs from the digest of the byte "
            "ranges");
    }
}

}  // namespace

PdfSignatureCheck::Result PdfSignatureCheck::check(Kind kind,
                                                   const std::vector<std::string_view>& pieces,
                                                   std::string_view message) {
    // Its destructor clears the error queue on every return path below.
    ClearErrors clear;
    Findings findings;
    if (message.empty() || message.size() > CmsSignatureCheck::kMaxMessageBytes) {
        findings.notChecked("the signature is empty or too large to read");
        // finish(0): no signer infos were read, so none are counted.
        return findings.finish(0);
    }
    const auto* p = reinterpret_cast<const unsigned char*>(message.data());
    CmsPtr cms(d2i_CMS_ContentInfo(nullptr, &p, static_cast<long>(message.size())));
    if (!cms || OBJ_obj2nid(CMS_get0_type(cms.get())) != NID_pkcs7_signed) {
        findings.notChecked("the signature is not a CMS SignedData message");
        return findings.finish(0);
    }
    STACK_OF(CMS_SignerInfo)* signers = CMS_get0_SignerInfos(cms.get());
    const int count = signers ? sk_CMS_SignerInfo_num(signers) : 0;
    if (count <= 0) {
        findings.notChecked("the message has no signer");
        return findings.finish(0);
    }
    std::vector<std::string_view> content;
    // When the message is not of the kind's form, no signer is checked but the signer count is
    // still reported.
    if (!signedContent(kind, cms.get(), pieces, &content, &findings)) return findings.finish(count);
    // Each signer info is matched with the certificate the message carries
    // for it; one that is not carried cannot have its signature checked.
    CMS_set1_signers_certs(cms.get(), nullptr, 0);
    ERR_clear_error();
    for (int i = 0; i < count; ++i) {
        // Example: three signers are labelled "signer 1", "signer 2" and "signer 3"; a lone signer
        // is "the signer".
        const std::string label = count == 1 ? "the signer" : "signer " + std::to_string(i + 1);
        checkSigner(sk_CMS_SignerInfo_value(signers, i), label, content, &findings);
    }
    // Here content holds just the carried content, since signedContent set a single piece for
    // these kinds.
    if (kind != Kind::kDetached) checkContent(kind, content.front(), pieces, &findings);
    return findings.finish(count);
}

}  // namespace quillon
