#pragma once
// What checking one seal found, in three independent answers: whether what it
// protects is as it was when it was placed, whether its digital signature
// holds, and who signed it. Every answer other than the good one carries its
// reasons, for people to read; the enumerations are for programs.

#include <string>
#include <utility>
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
    // The seal's objects, or the revision that placed it, read only the way
    // a reader repairs a damaged file (an entry that points beside its
    // object, a wrong stream length, a number with a stray letter): what
    // they show depends on the reader, so the seal vouches for nothing.
    kUncheckable,
    // The newest revision no longer holds the seal (an update took it off
    // its page, or made it another kind of annotation) and what it protected
    // is as it was: a warning, for a removal is signed by no one, its owner
    // or anyone else. Had what it protected changed, it would be kChanged.
    kRemoved,
};

// One thing the check found about a seal, with the page and object it
// concerns.
struct SealFinding {
    enum class Weight {
        // Worth knowing, vouching for no less: a later seal that is intact
        // and signed by a trusted signer lies over a protected page.
        kNote,
        // What the document does is more than it did when sealed, though no
        // protected page shows otherwise (an embedded file, a script that
        // only shows a message); or a later seal that is not intact and
        // trusted lies over a protected page. The document is not valid
        // (exit status 2).
        kWarning,
        // What the seal protects changed (exit status 1).
        kChange,
        // The seal or its revision can only be read by repair (exit status 1).
        kDamage,
    };
    Weight weight = Weight::kChange;
    // For people: "page 2: font F1 changed", "open action added after seal #0".
    std::string text;
    // The page it concerns, as the document now numbers them; 0 for the
    // document as a whole.
    int page = 0;
    // The object it concerns; 0 when it concerns none in particular.
    int object = 0;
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
    // Why the state is what it is: the texts of the changes and damage found
    // (or why the history could not be read).
    std::vector<std::string> reasons;
    // Every finding, changes and damage first, then warnings and notes.
    std::vector<SealFinding> findings;
    // The checks that were made, for people: "the revision that placed it",
    // "the stored fingerprints", "the signed drawing digest"; a seal made
    // without the drawing digest says so.
    std::vector<std::string> checks;
    // What a reader shows or does that no check compares, for a seal that
    // protects: a change there leaves the seal intact.
    std::vector<std::string> uncovered;
    // Later seals lying over a protected page: the page (as now numbered)
    // and the later seal's annotation, for the verifier to judge once every
    // seal's verdict is known.
    std::vector<std::pair<int, int>> coveredBy;
};

struct SignatureVerdict {
    SealSignatureState signature = SealSignatureState::kNone;
    std::vector<std::string> signatureReasons;
    SealSignerState signer = SealSignerState::kNone;
    // The certificate's subject, as one line ("CN=..., O=...").
    std::string signerName;
    std::vector<std::string> signerReasons;
    // The digests of what the seal vouched for when it was signed (see
    // SealDrawing), from a signature that verifies and is bound to this
    // seal; empty for signatures made without them.
    std::string signedDrawing;
    std::string signedActions;
};

struct SealVerdict {
    // Place in the seal list; -1 for a seal whose record cannot be read.
    int index = -1;
    int page = 0;
    // The seal annotation's object number (0: it is no object of the file).
    int object = 0;
    // For a seal the document no longer holds: the last revision that held
    // it (see SealHistory); -1 for a seal the document holds. Such a seal
    // comes after those it holds, numbered on from them, page and record as
    // that revision had them.
    int removedAfter = -1;
    SealInfo record;
    IntegrityVerdict integrity;
    SignatureVerdict signature;
};

}  // namespace quillon
