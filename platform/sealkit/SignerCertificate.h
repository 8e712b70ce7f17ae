#pragma once
// What the seal code is told about the certificate of a signature's signer:
// plain texts and numbers, so no certificate library reaches the seal code.

#include <cstdint>
#include <string>

namespace quillon {

struct SignerCertificate {
    // The subject's simple display name (common name, else unit, else
    // organisation, else e-mail address, else the first name part), UTF-8.
    // Teletex strings read as Latin-1 here ...
    std::string displayName;
    // ... and as UTF-8 here when they are valid UTF-8 (older signers wrote
    // UTF-8 into them); both are the same for every other string type.
    std::string displayNameUtf8Teletex;
    // The whole subject, RFC 2253 form.
    std::string subject;
    // The serial number's bytes, most significant first.
    std::string serial;
    // Validity, seconds since 1970-01-01 UTC.
    int64_t notBefore = 0;
    int64_t notAfter = 0;
};

}  // namespace quillon
