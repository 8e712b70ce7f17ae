#pragma once
// Whether what a seal protects is as it was when the seal was placed,
// judged from the file's own history (SealHistory) rather than from the
// fingerprints the seal stored: an incremental update appended after the
// seal cannot change what a protected page draws without this check seeing
// it, whatever it does to the bytes those fingerprints cover.
//
// The seal's sealing revision is compared with the newest one, following
// what each protected page draws: the page's boxes, rotation, user unit and
// transparency group (inherited ones as inherited), its content streams
// (dictionaries and decoded bytes), its resources down to the last object
// they name, its annotations with their appearances, and the catalog's
// optional content and form defaults; protecting the whole document also
// holds the page list (count and order). Objects whose cross-reference
// entries did not change are not read.
//
// Allowed after sealing, and so not a change: later seals that are
// themselves intact, pages added when only some pages are protected, the
// document information, the catalog's seal counters, the page IDs the
// fingerprint code gives pages, and anything no protected page draws. A
// change that a later update undid is no change: states are compared, not
// the edits between them.
//
// The seal's own objects are frozen: its annotation (rectangle, flags,
// appearances with their pictures), its record and its signature streams
// must be as the sealing revision has them, except for what the seal code
// itself does to a placed seal later (see SealIntegrityCheck.cc: signing,
// the record's second digest, strike lines and a recorded move).

#include "seals/verify/SealHistory.h"
#include "seals/verify/SealVerdict.h"

namespace quillon {

class Annot;
class PDFDoc;

// The reasons name the page (its number in the document as it now stands)
// and what changed:
//   "page N: media box" (crop box, bleed box, trim box, art box, rotation,
//     user unit, transparency group), "page N: content stream dictionary",
//     "page N: content", "page N: font F2 rebound" (added, removed, changed;
//     likewise XObject, graphics state, colour space, pattern, shading,
//     property list), "page N: resources", "page N: annotation added"
//     (removed, changed), "page N: removed", "page list changed",
//     "document: optional content", "document: form";
//   of the seal itself: "seal moved", "seal picture replaced", "seal
//     appearance changed", "seal annotation changed", "record edited",
//     "record taken from another seal", "signature removed", "signature
//     replaced", "seal removed".
// seal: the seal's annotation (a straddle part stands for its seal) in
// current, the document history was made for. record: the seal's record as
// read from current: a grayed seal, or one placed without protection,
// answers kNotProtecting without a look at the file.
IntegrityVerdict checkSealIntegrity(SealHistory& history, PDFDoc* current, Annot* seal,
                                    const SealInfo& record);

}  // namespace quillon
