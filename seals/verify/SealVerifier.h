#pragma once
// The check of every seal of a document: what each seal protects compared
// with the revision that placed it, its stored fingerprints, its digital
// signature and who signed it. The rule of what counts as valid lives here,
// so the tool, the window and the host answer alike.
//
// The check only reads: it writes nothing into the document or its file.
// Marking changed seals in the document (strike lines, the record's
// validity) is a separate step the window takes (TSignature::MarkSealValidity).

#include <string>
#include <unordered_map>
#include <vector>

#include "seals/verify/SealVerdict.h"

namespace quillon {

class GString;
class PDFDoc;
class TSignature;

struct SealVerifyOptions {
    // The trust store's folder; empty: the one the settings name.
    std::string trustFolder;
    // The password the document was opened with (null: none), for its
    // earlier revisions; without the right one their seals are checked
    // without their history.
    const GString* password = nullptr;
};

// Every seal of the document in the order of its numbers, then every seal
// annotation whose record cannot be read, then every seal an earlier
// revision of the file held and the newest does not (removedAfter names the
// last revision that held it; see SealTrail), numbered on from the first
// ones. An annotation the pages list more than once, or a record under two
// annotations, is one seal: its further entries are changed ("seal #1
// repeats seal #0's annotation on page 2"). seals reads the records and
// computes fingerprints (its current record changes; nothing else does).
std::vector<SealVerdict> verifySeals(PDFDoc* document, TSignature& seals,
                                     const SealVerifyOptions& options);

// Whether a seal does not hold: it changed, cannot be read or checked, or
// carries a signature that does not hold. The one rule the tool's exit
// status, the window's seal check and the seal list a host reads share.
bool sealBroken(const SealVerdict& verdict);

// The verdict where a stored format has room for one flag only (the seal
// list's SignatureResult, the seal-changed event's argument, the validity a
// seal's record and its strike lines show): true exactly when the seal is
// intact and carries no signature that does not hold. A seal checked
// without its history, or one that protects nothing, vouches for less than
// an intact one and is not reported as holding.
bool sealHolds(const SealVerdict& verdict);

// sealHolds by seal annotation (object number), for the surfaces that know a
// seal by its annotation: the seal list a host reads, the marks and events
// of the window. An annotation that more than one entry names holds only
// when every entry does; seals the document no longer holds are left out,
// and with unsaved false, so are those checked without the file's history.
std::unordered_map<int, bool> sealHoldsByObject(const std::vector<SealVerdict>& verdicts,
                                                bool unsaved = true);

// What the verdicts add up to, as the tool's exit status: 0 every seal is
// intact and signed by a trusted signer its record names; 1 a seal changed,
// cannot be read or carries a signature that does not hold; 2 otherwise
// (some seal is unsigned, not trusted, not protecting, removed, or checked
// without its history); 3 no revision of the file ever held a seal, so
// there is nothing to judge (which is no tampering either).
constexpr int kVerdictNoSeals = 3;
int verdictStatus(const std::vector<SealVerdict>& verdicts);

// The words for each state, as the tool, the window and the JSON show them.
const char* integrityWord(SealIntegrity state);
const char* signatureWord(SealSignatureState state);
const char* signerWord(SealSignerState state);

// One line for people: "intact", "changed: page 1: crop box; seal moved",
// "signed, valid; signer trusted CN=..., O=...".
std::string describeIntegrity(const IntegrityVerdict& verdict);
std::string describeSignature(const SignatureVerdict& verdict);

// The verdicts as one JSON object, texts in UTF-8: {"status": N, "seals":
// [{"index", "page", ("removedAfter",) "name", "unit", "user", "time",
// "integrity": {"state",
// "reasons", "findings", "checks", "uncovered"}, "signature": {"state",
// "reasons"}, "signer": {"state", "name", "reasons"}}]}. States are single
// words: intact, changed, history-unavailable, not-protecting, unreadable,
// uncheckable, removed; none, valid, invalid; none, trusted, untrusted, expired,
// revoked, mismatch.
std::string verdictsJson(const std::vector<SealVerdict>& verdicts);

}  // namespace quillon
