#pragma once
// The PKCS #12 bundle of a seal key: the user's certificate and private key,
// protected by the PIN. Opening it is the PIN check. OpenSSL stays inside the
// seal kit; callers get DER bytes and an opaque key.
//
// A bundle made here encrypts the key's bag and the certificate's bag with
// AES-256-CBC under keys derived from the PIN by PBKDF2 with HMAC-SHA256,
// kIterations times, and its integrity code is an HMAC-SHA256 whose key is
// derived kIterations times as well: the integrity code is how a PIN is
// checked, so it must cost a guesser no less than the bags do. Bundles made
// with other algorithms (older keys) open all the same.

#include <memory>
#include <string>
#include <string_view>

typedef struct evp_pkey_st EVP_PKEY;

namespace quillon {

// What a certificate says of the key it belongs to.
struct SealKeyBundleSubject {
    std::string serial;        // its serial number, upper-case hexadecimal; empty if negative
    std::string organisation;  // the subject's one O, UTF-8
    std::string commonName;    // the subject's one CN, UTF-8
};

class SealKeyBundle {
  public:
    // Largest bundle we read.
    static constexpr size_t kMaxBytes = 256 * 1024;
    // The key derivations of a new bundle.
    static constexpr int kIterations = 600000;
    // A bundle whose integrity code asks for more derivations is damaged: a
    // PIN check must end.
    static constexpr int kMaxIterations = 10000000;

    enum class Result { Ok, WrongPin, Damaged };

    // Whether the bundle reads without the PIN: its DER parses whole, it has
    // an integrity code whose digest, salt and iteration count read (and stay
    // within kMaxIterations), and its contents parse as a list of safes. A
    // bundle that fails this is damaged, whatever PIN is tried.
    static bool isSound(std::string_view bundle);
    // The SHA-256 of the bundle's bytes in lower-case hexadecimal: the tell
    // of damage that the manifest keeps, which no PIN enters.
    static std::string digest(std::string_view bundle);

    // Checks the PIN against the bundle's integrity code without decrypting
    // anything else. A bundle that is not sound is damaged: without its
    // integrity code a PIN cannot be checked.
    static Result checkPin(std::string_view bundle, const std::string& pin);
    // The PIN checked, then the certificate alone (DER) decrypted; the
    // private key's bag is left as it is.
    static Result certificate(std::string_view bundle, const std::string& pin,
                              std::string* certificateDer);
    // Opens the bundle: the certificate (DER) and the private key, which must
    // belong to the certificate.
    static Result open(std::string_view bundle, const std::string& pin, std::string* certificateDer,
                       std::shared_ptr<EVP_PKEY>* key);
    // A new bundle of a certificate and key under the PIN, its keys derived
    // iterations times; empty on failure.
    static std::string make(const std::string& certificateDer, EVP_PKEY* key,
                            const std::string& pin, const std::string& friendlyName,
                            int iterations = kIterations);

    // The subject of a certificate (DER); false when it does not read or its
    // subject has not exactly one O and one CN.
    static bool subjectOf(const std::string& certificateDer, SealKeyBundleSubject* out);
};

}  // namespace quillon
