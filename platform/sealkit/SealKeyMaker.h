#pragma once
// Makes a software seal key: a new key pair, a certificate for the user
// (self-signed, or issued by a certification authority whose PKCS #12 bundle
// is at hand), the PKCS #12 bundle under the PIN, the seal pictures as GIF
// and the manifest. For tests, and for users who have no key from elsewhere.

#include <string>
#include <utility>
#include <vector>

#include "platform/sealkit/SealKeyBundle.h"

namespace quillon {

struct SealKeyRequest {
    std::string folder;  // made when missing; must not hold a key already
    std::string pin;
    std::string unit;  // the certificate's organisation and each seal's unit
    std::string user;  // the certificate's common name and each seal's user
    // Seal name and picture file (PNG, GIF or JPEG).
    std::vector<std::pair<std::string, std::string>> seals;
    int days = 3 * 365;  // validity of the certificate
    // The certificate's validity starts this many days from now (before now
    // when negative), for keys whose certificate has run out or is not valid
    // yet.
    int startDays = 0;
    // A certification authority's PKCS #12 bundle (its certificate and
    // private key) and the PIN that opens it: the certificate is then issued
    // by that authority (issuer its subject, with authority and subject key
    // identifiers) instead of self-signed. Empty: self-signed.
    std::string caBundle;
    std::string caPin;
    // How many times the bundle derives its keys from the PIN. Every key a
    // person makes takes the bundle's strength; the test suites make keys
    // with fewer, so that their many PIN checks stay affordable under the
    // sanitizers.
    int iterations = SealKeyBundle::kIterations;
};

class SealKeyMaker {
  public:
    // A new key's PIN has at least this many characters (keys made before
    // with shorter PINs still open).
    static constexpr int kMinPinCharacters = 6;

    // The key's serial, or empty with *error telling why.
    static std::string make(const SealKeyRequest& request, std::string* error);
    // A seal's size in centimetres for a picture side in pixels: a pixel is
    // shown at 96 dots per inch.
    static std::string sizeText(int pixels);
};

}  // namespace quillon
