#pragma once
// The PKCS #12 bundle of a seal key: the user's certificate and private key,
// protected by the PIN. Opening it is the PIN check. OpenSSL stays inside the
// seal kit; callers get DER bytes and an opaque key.

#include <memory>
#include <string>
#include <string_view>

typedef struct evp_pkey_st EVP_PKEY;

namespace quillon {

class SealKeyBundle {
  public:
    // Largest bundle we read.
    static constexpr size_t kMaxBytes = 256 * 1024;

    enum class Result { Ok, WrongPin, Damaged };

    // Checks the PIN against the bundle's integrity code without decrypting
    // anything else. A bundle without such a code is damaged: without it a
    // PIN cannot be checked.
    static Result checkPin(std::string_view bundle, const std::string& pin);
    // Opens the bundle: the certificate (DER) and the private key, which must
    // belong to the certificate.
    static Result open(std::string_view bundle, const std::string& pin, std::string* certificateDer,
                       std::shared_ptr<EVP_PKEY>* key);
    // A new bundle of a certificate and key under the PIN; empty on failure.
    static std::string make(const std::string& certificateDer, EVP_PKEY* key,
                            const std::string& pin, const std::string& friendlyName);
};

}  // namespace quillon
