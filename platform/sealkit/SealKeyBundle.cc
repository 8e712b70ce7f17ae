#include "platform/sealkit/SealKeyBundle.h"

#include <openssl/evp.h>
#include <openssl/pkcs12.h>
#include <openssl/x509.h>

#include "platform/sealkit/KitBytes.h"

namespace quillon {

namespace {

using P12Ptr = std::unique_ptr<PKCS12, FreeWith<PKCS12_free>>;

P12Ptr decode(std::string_view bundle) {
    if (bundle.empty() || bundle.size() > SealKeyBundle::kMaxBytes) return nullptr;
    const auto* p = reinterpret_cast<const unsigned char*>(bundle.data());
    return P12Ptr(d2i_PKCS12(nullptr, &p, static_cast<long>(bundle.size())));
}

}  // namespace

SealKeyBundle::Result SealKeyBundle::checkPin(std::string_view bundle, const std::string& pin) {
    P12Ptr p12 = decode(bundle);
    if (!p12 || !PKCS12_mac_present(p12.get())) return Result::Damaged;
    return PKCS12_verify_mac(p12.get(), pin.c_str(), static_cast<int>(pin.size())) == 1
               ? Result::Ok
               : Result::WrongPin;
}

SealKeyBundle::Result SealKeyBundle::open(std::string_view bundle, const std::string& pin,
                                          std::string* certificateDer,
                                          std::shared_ptr<EVP_PKEY>* key) {
    certificateDer->clear();
    key->reset();
    P12Ptr p12 = decode(bundle);
    if (!p12 || !PKCS12_mac_present(p12.get())) return Result::Damaged;
    if (PKCS12_verify_mac(p12.get(), pin.c_str(), static_cast<int>(pin.size())) != 1) {
        return Result::WrongPin;
    }
    EVP_PKEY* pkey = nullptr;
    X509* cert = nullptr;
    STACK_OF(X509)* ca = nullptr;
    if (PKCS12_parse(p12.get(), pin.c_str(), &pkey, &cert, &ca) != 1) return Result::Damaged;
    sk_X509_pop_free(ca, X509_free);
    std::shared_ptr<EVP_PKEY> owned(pkey, EVP_PKEY_free);
    Result result = Result::Damaged;
    if (cert && pkey && X509_check_private_key(cert, pkey) == 1) {
        unsigned char* der = nullptr;
        int n = i2d_X509(cert, &der);
        if (n > 0) {
            certificateDer->assign(reinterpret_cast<char*>(der), static_cast<size_t>(n));
            *key = owned;
            result = Result::Ok;
        }
        OPENSSL_free(der);
    }
    X509_free(cert);
    return result;
}

std::string SealKeyBundle::make(const std::string& certificateDer, EVP_PKEY* key,
                                const std::string& pin, const std::string& friendlyName) {
    const auto* p = reinterpret_cast<const unsigned char*>(certificateDer.data());
    X509* cert = d2i_X509(nullptr, &p, static_cast<long>(certificateDer.size()));
    if (!cert) return {};
    // OpenSSL 3's defaults: AES-256 with PBKDF2 for the key and the
    // certificate, and a SHA-256 integrity code.
    P12Ptr p12(PKCS12_create(pin.c_str(), friendlyName.c_str(), key, cert, nullptr, 0, 0, 0, 0, 0));
    X509_free(cert);
    if (!p12) return {};
    unsigned char* der = nullptr;
    int n = i2d_PKCS12(p12.get(), &der);
    std::string out;
    if (n > 0) out.assign(reinterpret_cast<char*>(der), static_cast<size_t>(n));
    OPENSSL_free(der);
    return out;
}

}  // namespace quillon
