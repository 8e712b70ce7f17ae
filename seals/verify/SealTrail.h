#pragma once
// The seals each revision of a file held, for the seals the newest revision
// no longer holds: an update that takes a seal off its page's annotations,
// turns it into another kind of annotation or makes its page's annotation
// list unreadable leaves nothing of it for a check of the newest revision
// alone, yet the pages it protected were vouched for until then.
//
// Each revision's seals are found the way the check finds a document's
// seals: down its page tree, in each page's annotation list as a reader
// resolves it, every seal annotation that is no part of another seal, with
// its record. A revision's list is read once, from the objects the history
// parses anyway (an object unchanged since an earlier revision is read
// once for all of them), so the cost grows with revisions times pages, not
// with the seals checked.

#include <set>
#include <string>
#include <vector>

#include "seals/SealInfo.h"

namespace quillon {

class SealHistory;

// One seal as a revision holds it.
struct HeldSeal {
    // The seal annotation's object number.
    int object = 0;
    // The page that lists it (1 for the first) in that revision.
    int page = 0;
    SealInfo record;
};

// A seal some revision held and the newest does not.
struct RemovedSeal {
    int object = 0;
    // The revision that placed it (the first that held it) and the last
    // that held it.
    int sealing = 0;
    int last = 0;
    // Where the last revision that held it listed it, and its record there.
    int page = 0;
    SealInfo record;
};

// What names one seal across revisions, beside its annotation's object
// number: the fields its record is given when placed and keeps (the seal
// code later changes only its validity mark, signature flag and second
// digest).
std::string SealRecordKey(const SealInfo& record);

// The seals revision k holds, in page order; those whose record cannot be
// read are left out (there is nothing to know them by).
std::vector<HeldSeal> SealsHeld(SealHistory& history, int k);

// The seals that a revision before the newest held and whose annotation is
// none of heldNow (the object numbers of the seals the check found in the
// document as it is), each from the revision that placed it: a number held
// from one revision to the next names one seal, one freed and given again
// names it again only under its record. Oldest placing first.
std::vector<RemovedSeal> RemovedSeals(SealHistory& history, const std::set<int>& heldNow);

// Whether a revision after the first reads the file encrypted though an
// earlier one did not: records written before cannot then be read.
bool EncryptedLater(SealHistory& history);

}  // namespace quillon
