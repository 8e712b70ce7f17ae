#pragma once
// What checking one seal found, in three independent answers: whether what it
// protects is as it was when it was placed, whether its digital signature
// holds, and who signed it. Every answer other than the good one carries its
// reasons, for people to read; the enumerations are for programs.

#include <string>
#include <vector>

#include "seals/SealInfo.h"

namespace quillon {

enum class SealIntegrity {
    // Nothing the seal protects, and nothing of the seal itself, changed
    // since the revision that placed it; its stored fingerprints hold.
    kIntact,
    // Something changed; the reasons name the page and what ("page 1: crop
    // box", "seal moved", "stored fingerprint does not match").
    kChanged,
    // The file keeps no revision from before the seal (it was written whole
    // since): only the stored fingerprints were checked, and they hold.
    kHistoryUnavailable,
    // Grayed, or placed without protection: it vouches for nothing.
    kNotProtecting,
    // Its record cannot be read.
    kUnreadable,
};

enum class SealSignatureState {
    kNone,     // the seal is not signed
    kValid,    // the signature holds over the seal and the document as they are
    kInvalid,  // it does not (reasons say why)
};

enum class SealSignerState {
    kNone,       // no signature, or one that does not hold
    kTrusted,    // chains to a root of the trust store and names the record's unit and user
    kUntrusted,  // no chain to a trusted root
    kExpired,    // the certificate (or one above it) has run out or is not valid yet
    kRevoked,    // a revocation list of the trust store lists it
    kMismatch,   // trusted or not, it does not name the record's unit and user
};

struct IntegrityVerdict {
    SealIntegrity state = SealIntegrity::kUnreadable;
    std::vector<std::string> reasons;
};

struct SignatureVerdict {
    SealSignatureState signature = SealSignatureState::kNone;
    std::vector<std::string> signatureReasons;
    SealSignerState signer = SealSignerState::kNone;
    // The certificate's subject, as one line ("CN=..., O=...").
    std::string signerName;
    std::vector<std::string> signerReasons;
};

struct SealVerdict {
    // Place in the seal list; -1 for a seal whose record cannot be read.
    int index = -1;
    int page = 0;
    SealInfo record;
    IntegrityVerdict integrity;
    SignatureVerdict signature;
};

}  // namespace quillon
