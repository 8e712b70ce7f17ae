#pragma once
// Whether what a seal protects is as it was when the seal was placed,
// judged from the file's own history (SealHistory) rather than from the
// fingerprints the seal stored: an incremental update appended after the
// seal cannot change what a protected page draws without this check seeing
// it, whatever it does to the bytes those fingerprints cover.
//
// The seal's sealing revision is compared with the newest one, following
// what each protected page draws: the page's boxes, rotation, user unit and
// transparency group (inherited ones as a reader inherits them, down the
// page tree, and up the page's Parent where that names another node), its
// content streams (dictionaries and decoded bytes), its resources down to
// the last object they name, its annotations with their appearances,
// actions and form field parents, and the catalog's optional content and
// form defaults; protecting the whole document also holds the page list
// (count and order). Objects whose cross-reference entries did not change
// are not read. References count as a reader resolves them: by number and
// generation.
//
// The history itself is checked: every update after the sealing revision
// must be one a reader reads without repair, linked to the revision before
// it, with no bytes outside its objects and sections; one that is not
// breaks the history ("history broken after revision N"), which is a
// change. The seal's own objects and the sealing revision must read without
// repair, else the seal cannot be checked.
//
// What the document does when opened is compared too: an open action,
// additional actions of the catalog or a protected page, document scripts,
// embedded files or a portfolio added after sealing are reported by name;
// one that can alter what a protected page shows (switch optional content,
// reset or set form values, hide annotations, run a script that does more
// than show a message, or open another document on opening) is a change,
// any other a warning.
//
// What readers read is what counts, not only what the sections say: bytes
// that make a reader rebuild the file (no "startxref" near the end, a
// reference to an object the file does not hold), object headers an update
// hides in stream data for such a rebuild, a table a reader numbers
// otherwise, a first object that claims the file linearized, and a page
// tree root counting fewer pages than it holds are changes.
//
// Allowed after sealing, and so not a change: later seals that are
// themselves intact (reported as lying over the page when their rectangle
// does), pages added when only some pages are protected (a page added
// after a seal over every page the document had is a warning, "page 4:
// added after seal #0"), the document information, the catalog's seal
// counters, the page IDs the fingerprint code gives pages, and anything no
// protected page draws. A change that a later update undid is no change:
// states are compared, not the edits between them.
//
// The seal's own objects are frozen: its annotation (rectangle, flags,
// appearances with their pictures), its record with the digests kept beside
// it, and its signature streams must be as the sealing revision has them,
// except for what the seal code itself does to a placed seal later (see
// SealIntegrityCheck.cc: signing, the record's second digest, strike lines
// and a recorded move).

#include <functional>
#include <string>

#include "seals/verify/SealHistory.h"
#include "seals/verify/SealVerdict.h"

namespace quillon {

class Annot;
class PDFDoc;

// The findings name the page (its number in the document as it now stands)
// and what changed:
//   "page N: media box" (crop box, bleed box, trim box, art box, rotation,
//     user unit, transparency group; "... read up its Parent"), "page N:
//     content stream dictionary", "page N: content", "page N: font F2
//     rebound" (added, removed, changed; likewise XObject, graphics state,
//     colour space, pattern, shading, property list), "page N: resources",
//     "page N: annotation added" (removed, changed), "page N: seal #1
//     moved", "page N: removed", "page N: moved to page M (the pages are in
//     another order)", "page list changed", "page tree read two ways",
//     "document: optional content", "document: form";
//   "object N is written again at offset O, ..." (a definition a reader that
//     rebuilds the file reads instead of the one the sections name);
//   "history broken after revision N: ...";
//   "open action added after seal #0" (changed, removed; likewise
//     "document additional action (WC)", "document script \"x\"", "embedded
//     file \"x\"", "portfolio", "page N: additional action (O)");
//   of the seal itself: "seal moved", "seal picture replaced", "seal
//     appearance changed", "seal annotation changed", "record edited",
//     "record taken from another seal", "signature removed", "signature
//     replaced", "seal removed"; "seal object N can only be read by repair:
//     ...", "the revision that placed the seal can only be read by repair:
//     ...".
// seal: the seal's annotation (a straddle part stands for its seal) in
// current, the document history was made for. record: the seal's record as
// read from current: a grayed seal, or one placed without protection,
// answers kNotProtecting without a look at the file. nameOf: how a seal is
// named in the findings, by its annotation's object number ("seal #1");
// without it, by the number of its record.
IntegrityVerdict checkSealIntegrity(SealHistory& history, PDFDoc* current, Annot* seal,
                                    const SealInfo& record,
                                    const std::function<std::string(int)>& nameOf = {});

// The same comparison for a seal the newest revision no longer holds (see
// SealTrail): num its annotation's object number, sealing the revision that
// placed it. What it protected is compared between that revision and the
// newest one; the seal's own objects are not (it is gone), except that an
// annotation left where the seal was must draw what the seal drew, and its
// straddle parts may go with it.
IntegrityVerdict checkRemovedSealIntegrity(SealHistory& history, int num, int sealing,
                                           const std::function<std::string(int)>& nameOf = {});

}  // namespace quillon
