/*
 * Reads and writes PKCS #12 seal-key bundles with OpenSSL. decodeSound parses a bundle and checks
 * the structure of its integrity code without any PIN. checkPin, certificate and open verify the
 * PIN against that code; certificate and open then have Bags decrypt the safes and pick the single
 * key and the user's certificate. make builds a bundle with AES-256-CBC bags and an HMAC-SHA256
 * integrity code, and subjectOf reads a certificate's serial, O and CN.
 */
#include "platform/sealkit/SealKeyBundle.h"

#include <openssl/bn.h>
#include <openssl/evp.h>
#include <openssl/pkcs12.h>
#include <openssl/x509.h>

#include <vector>

#include "platform/sealkit/KitBytes.h"

namespace quillon {

namespace {

// Frees each safe and then the stack, so a SafesPtr owns every safe it holds.
void freeSafes(STACK_OF(PKCS7) * safes) {
    sk_PKCS7_pop_free(safes, PKCS7_free);
}
void freeBags(STACK_OF(PKCS12_SAFEBAG) * bags) {
    sk_PKCS12_SAFEBAG_pop_free(bags, PKCS12_SAFEBAG_free);
}

using P12Ptr = std::unique_ptr<PKCS12, FreeWith<PKCS12_free>>;
using SafesPtr = std::unique_ptr<STACK_OF(PKCS7), FreeWith<freeSafes>>;
using BagsPtr = std::unique_ptr<STACK_OF(PKCS12_SAFEBAG), FreeWith<freeBags>>;
using CertPtr = std::unique_ptr<X509, FreeWith<X509_free>>;
using P8Ptr = std::unique_ptr<PKCS8_PRIV_KEY_INFO, FreeWith<PKCS8_PRIV_KEY_INFO_free>>;

// The bundle when it is sound (see isSound), else null.
P12Ptr decodeSound(std::string_view bundle) {
    // The size limit comes before parsing, so an oversized input never reaches the DER decoder.
    if (bundle.empty() || bundle.size() > SealKeyBundle::kMaxBytes) return nullptr;
    const auto* start = reinterpret_cast<const unsigned char*>(bundle.data());
    const unsigned char* p = start;
    P12Ptr p12(d2i_PKCS12(nullptr, &p, static_cast<long>(bundle.size())));
    // Bytes after the bundle are no part of it: a length changed by damage.
    if (!p12 || p != start + bundle.size() || !PKCS12_mac_present(p12.get())) return nullptr;
    const ASN1_OCTET_STRING* mac = nullptr;
    const X509_ALGOR* macAlgorithm = nullptr;
    const ASN1_OCTET_STRING* salt = nullptr;
    const ASN1_INTEGER* iterations = nullptr;
    PKCS12_get0_mac(&mac, &macAlgorithm, &salt, &iterations, p12.get());
    // A missing or empty salt is refused, since the integrity key is derived from the PIN and the
    // salt.
    if (!mac || !macAlgorithm || !salt || ASN1_STRING_length(salt) < 1) return nullptr;
    const ASN1_OBJECT* digestName = nullptr;
    X509_ALGOR_get0(&digestName, nullptr, nullptr, macAlgorithm);
    const EVP_MD* md = EVP_get_digestbyobj(digestName);
    // The code's length must be the digest's output size: 32 bytes for SHA-256, 20 for SHA-1.
    if (!md || ASN1_STRING_length(mac) != EVP_MD_get_size(md)) return nullptr;
    // Without a count the code is derived once.
    if (iterations) {
        // ASN1_INTEGER_get gives -1 on error, which the n < 1 test refuses along with zero and
        // negative counts.
        const long n = ASN1_INTEGER_get(iterations);
        if (n < 1 || n > SealKeyBundle::kMaxIterations) return nullptr;
    }
    // The safes are unpacked here only to prove that they parse; the result is freed at once, and
    // Bags::read unpacks them again once the PIN is known.
    if (!SafesPtr(PKCS12_unpack_authsafes(p12.get()))) return nullptr;
    return p12;
}

int pinLength(const std::string& pin) {
    return static_cast<int>(pin.size());
}

// Empty when the bag has no local key identifier or it is not an octet string; userCertificate
// never matches on an empty identifier.
std::string localKeyId(const PKCS12_SAFEBAG* bag) {
    const ASN1_TYPE* id = PKCS12_SAFEBAG_get0_attr(bag, NID_localKeyID);
    if (!id || id->type != V_ASN1_OCTET_STRING) return {};
    const ASN1_OCTET_STRING* bytes = id->value.octet_string;
    return std::string(reinterpret_cast<const char*>(ASN1_STRING_get0_data(bytes)),
                       static_cast<size_t>(ASN1_STRING_length(bytes)));
}

// The bags of a bundle whose PIN was checked, the encrypted safes decrypted.
struct Bags {
    // Owns the bag stacks: key and the certificate pointers point into them, so they stay valid
    // only as long as this Bags lives.
    std::vector<BagsPtr> owners;
    const PKCS12_SAFEBAG* key = nullptr;
    std::vector<const PKCS12_SAFEBAG*> certificates;

    // False when a safe does not read or the bundle holds two keys: with the
    // PIN right, that is damage.
    bool read(PKCS12* p12, const std::string& pin) {
        SafesPtr safes(PKCS12_unpack_authsafes(p12));
        if (!safes) return false;
        for (int i = 0; i < sk_PKCS7_num(safes.get()); ++i) {
            PKCS7* safe = sk_PKCS7_value(safes.get(), i);
            BagsPtr bags;
            // Plain data safes need no PIN; encrypted safes are decrypted with the PIN already
            // checked against the integrity code.
            if (PKCS7_type_is_data(safe)) {
                bags.reset(PKCS12_unpack_p7data(safe));
            } else if (PKCS7_type_is_encrypted(safe)) {
                bags.reset(PKCS12_unpack_p7encdata(safe, pin.c_str(), pinLength(pin)));
            } else {
                continue;  // a safe of another kind holds nothing we read
            }
            // A safe that fails to unpack or decrypt fails the whole read, even after earlier
            // safes gave bags.
            if (!bags) return false;
            for (int j = 0; j < sk_PKCS12_SAFEBAG_num(bags.get()); ++j) {
                const PKCS12_SAFEBAG* bag = sk_PKCS12_SAFEBAG_value(bags.get(), j);
                const int kind = PKCS12_SAFEBAG_get_nid(bag);
                if (kind == NID_pkcs8ShroudedKeyBag || kind == NID_keyBag) {
                    // A second key bag, shrouded or plain, is refused, because the certificate
                    // could not be matched to one key.
                    if (key) return false;
                    key = bag;
                } else if (kind == NID_certBag &&
                           PKCS12_SAFEBAG_get_bag_nid(bag) == NID_x509Certificate) {
                    // Only X.509 certificate bags are collected; other certificate kinds and other
                    // bag kinds are passed over.
                    certificates.push_back(bag);
                }
            }
            owners.push_back(std::move(bags));
        }
        return true;
    }

    // The user's certificate: the one that names the key's identifier, else
    // the only one there is.
    CertPtr userCertificate() const {
        const std::string id = key ? localKeyId(key) : std::string();
        const PKCS12_SAFEBAG* chosen = nullptr;
        for (const PKCS12_SAFEBAG* bag : certificates) {
            // Certificates are matched only when the key has a non-empty identifier; two
            // certificates with that identifier are ambiguous and give null.
            if (id.empty() || localKeyId(bag) != id) continue;
            if (chosen) return nullptr;
            chosen = bag;
        }
        // With no match, a bundle with exactly one certificate gives that one; with several
        // unmatched certificates it gives none.
        if (!chosen && certificates.size() == 1) chosen = certificates.front();
        return CertPtr(chosen ? PKCS12_SAFEBAG_get1_cert(chosen) : nullptr);
    }

    std::shared_ptr<EVP_PKEY> privateKey(const std::string& pin) const {
        if (!key) return nullptr;
        P8Ptr decrypted;
        const PKCS8_PRIV_KEY_INFO* info = nullptr;
        // A shrouded bag holds PKCS #8 encrypted under the PIN, and decrypted owns the result; a
        // plain key bag's info is borrowed from the bag.
        if (PKCS12_SAFEBAG_get_nid(key) == NID_pkcs8ShroudedKeyBag) {
            decrypted.reset(PKCS12_decrypt_skey(key, pin.c_str(), pinLength(pin)));
            info = decrypted.get();
        } else {
            info = PKCS12_SAFEBAG_get0_p8inf(key);
        }
        EVP_PKEY* pkey = info ? EVP_PKCS82PKEY(info) : nullptr;
        return std::shared_ptr<EVP_PKEY>(pkey, EVP_PKEY_free);
    }
};

std::string derOf(X509* cert) {
    unsigned char* der = nullptr;
    // Given a null pointer, i2d_X509 allocates der itself; it is freed whether or not the encoding
    // succeeded.
    const int n = i2d_X509(cert, &der);
    std::string out;
    if (n > 0) out.assign(reinterpret_cast<char*>(der), static_cast<size_t>(n));
    OPENSSL_free(der);
    return out;
}

// The one entry of the name with the given identifier, as UTF-8.
bool onlyEntry(const X509_NAME* name, int nid, std::string* out) {
    const int at = X509_NAME_get_index_by_NID(name, nid, -1);
    // The second search starts after at, so a repeated entry (two O or two CN) fails rather than
    // yielding the first.
    if (at < 0 || X509_NAME_get_index_by_NID(name, nid, at) >= 0) return false;
    const ASN1_STRING* value = X509_NAME_ENTRY_get_data(X509_NAME_get_entry(name, at));
    unsigned char* utf8 = nullptr;
    // ASN1_STRING_to_UTF8 converts from the entry's stored string type and allocates utf8, which
    // is freed after the copy.
    const int n = value ? ASN1_STRING_to_UTF8(&utf8, value) : -1;
    if (n < 0) return false;
    out->assign(reinterpret_cast<char*>(utf8), static_cast<size_t>(n));
    OPENSSL_free(utf8);
    return true;
}

}  // namespace

bool SealKeyBundle::isSound(std::string_view bundle) {
    return decodeSound(bundle) != nullptr;
}

std::string SealKeyBundle::digest(std::string_view bundle) {
    unsigned char sum[EVP_MAX_MD_SIZE];
    unsigned int n = 0;
    // Hashes the raw bytes without parsing, so a damaged bundle still gets a digest.
    if (EVP_Digest(bundle.data(), bundle.size(), sum, &n, EVP_sha256(), nullptr) != 1) return {};
    return hexText(std::string_view(reinterpret_cast<char*>(sum), n), false);
}

SealKeyBundle::Result SealKeyBundle::checkPin(std::string_view bundle, const std::string& pin) {
    P12Ptr p12 = decodeSound(bundle);
    if (!p12) return Result::Damaged;
    // Only a result of 1 means the PIN-derived HMAC matched; any other result counts as a wrong
    // PIN, since the bundle already passed decodeSound.
    return PKCS12_verify_mac(p12.get(), pin.c_str(), pinLength(pin)) == 1 ? Result::Ok
                                                                          : Result::WrongPin;
}

SealKeyBundle::Result SealKeyBundle::certificate(std::string_view bundle, const std::string& pin,
                                                 std::string* certificateDer) {
    certificateDer->clear();
    P12Ptr p12 = decodeSound(bundle);
    if (!p12) return Result::Damaged;
    if (PKCS12_verify_mac(p12.get(), pin.c_str(), pinLength(pin)) != 1) return Result::WrongPin;
    Bags bags;
    // A safe that does not read and a certificate that cannot be chosen both leave the DER empty,
    // so both end as Damaged.
    CertPtr cert = bags.read(p12.get(), pin) ? bags.userCertificate() : nullptr;
    if (cert) *certificateDer = derOf(cert.get());
    return certificateDer->empty() ? Result::Damaged : Result::Ok;
}

SealKeyBundle::Result SealKeyBundle::open(std::string_view bundle, const std::string& pin,
                                          std::string* certificateDer,
                                          std::shared_ptr<EVP_PKEY>* key) {
    certificateDer->clear();
    key->reset();
    P12Ptr p12 = decodeSound(bundle);
    if (!p12) return Result::Damaged;
    if (PKCS12_verify_mac(p12.get(), pin.c_str(), pinLength(pin)) != 1) return Result::WrongPin;
    Bags bags;
    if (!bags.read(p12.get(), pin)) return Result::Damaged;
    CertPtr cert = bags.userCertificate();
    // The private key is decrypted only after a certificate has been chosen.
    std::shared_ptr<EVP_PKEY> pkey = cert ? bags.privateKey(pin) : nullptr;
    // X509_check_private_key compares the key with the certificate's public key, so a key that
    // belongs to another certificate makes the bundle damaged.
    if (!pkey || X509_check_private_key(cert.get(), pkey.get()) != 1) return Result::Damaged;
    *certificateDer = derOf(cert.get());
    if (certificateDer->empty()) return Result::Damaged;
    *key = pkey;
    return Result::Ok;
}

std::string SealKeyBundle::make(const std::string& certificateDer, EVP_PKEY* key,
                                const std::string& pin, const std::string& friendlyName,
                                int iterations) {
    // Uses the same bounds as decodeSound, so make never writes an iteration count that
    // decodeSound would refuse.
    if (iterations < 1 || iterations > kMaxIterations) return {};
    const auto* p = reinterpret_cast<const unsigned char*>(certificateDer.data());
    CertPtr cert(d2i_X509(nullptr, &p, static_cast<long>(certificateDer.size())));
    if (!cert) return {};
    // AES-256-CBC under PBKDF2 for both bags (with OpenSSL 3's HMAC-SHA256
    // as its pseudo-random function); the integrity code is set apart below,
    // so that its digest is ours to name rather than the library's default.
    P12Ptr p12(PKCS12_create(pin.c_str(), friendlyName.c_str(), key, cert.get(), nullptr,
                             NID_aes_256_cbc, NID_aes_256_cbc, iterations, -1, 0));
    if (!p12 ||
        PKCS12_set_mac(p12.get(), pin.c_str(), -1, nullptr, 0, iterations, EVP_sha256()) != 1) {
        return {};
    }
    unsigned char* der = nullptr;
    const int n = i2d_PKCS12(p12.get(), &der);
    std::string out;
    if (n > 0) out.assign(reinterpret_cast<char*>(der), static_cast<size_t>(n));
    OPENSSL_free(der);
    return out;
}

bool SealKeyBundle::subjectOf(const std::string& certificateDer, SealKeyBundleSubject* out) {
    *out = SealKeyBundleSubject{};
    const auto* p = reinterpret_cast<const unsigned char*>(certificateDer.data());
    CertPtr cert(d2i_X509(nullptr, &p, static_cast<long>(certificateDer.size())));
    if (!cert) return false;
    const X509_NAME* subject = X509_get_subject_name(cert.get());
    if (!onlyEntry(subject, NID_organizationName, &out->organisation) ||
        !onlyEntry(subject, NID_commonName, &out->commonName)) {
        *out = SealKeyBundleSubject{};
        return false;
    }
    // ASN1_INTEGER_to_BN allocates a new BIGNUM, or gives null on failure; BN_free accepts null,
    // so it is freed on every path.
    BIGNUM* serial = ASN1_INTEGER_to_BN(X509_get0_serialNumber(cert.get()), nullptr);
    if (serial && !BN_is_negative(serial)) {
        // BN_bn2hex gives upper-case hexadecimal; a negative serial was skipped above and leaves
        // serial empty.
        char* hex = BN_bn2hex(serial);
        if (hex) out->serial = hex;
        OPENSSL_free(hex);
    }
    BN_free(serial);
    return true;
}

}  // namespace quillon
