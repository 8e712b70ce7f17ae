#pragma once
// Document fingerprints: SHA-1 digests over the bytes a seal protects, in
// the versions stored seals carry (3, 5, 6, 7, -7, 8 and the page digest
// list of 10), and the display text of the pages a seal protects. Each call
// digests the document as it stands; FingerprintCache keeps the answers for
// a document until it changes.

#include <string>
#include <vector>

namespace quillon {

class Annot;
class PDFDoc;
class SealInfo;

// The fingerprint versions there are, in the order FingerprintCache keeps
// them.
inline constexpr int kFingerprintVersions[7] = {3, 5, 6, 7, -7, 8, 10};

// One entry of version 10's page digest list: a page ID (or ALLSEAL) and
// its digest in the digest alphabet.
struct PageDigest {
    std::string name;
    std::string digest;
};

// 40 hexadecimal digits each.
std::string FingerprintV3(PDFDoc* document);
std::string FingerprintV5(PDFDoc* document);
std::string FingerprintV6(PDFDoc* document);
// layout 2 for version 7, -2 for version -7.
std::string FingerprintV7(PDFDoc* document, int layout);
std::string FingerprintV8(PDFDoc* document);

// Version 10's page digest list: one entry per page, then the entry ALLSEAL
// over all of them. Each page goes by its ID, a page whose ID an earlier
// page has already by that ID with a number appended. Building the list
// only reads (checking seals must not change the document): a page without
// an ID goes by an empty name, and a duplicate is renamed in the list only.
std::vector<PageDigest> BuildPageDigestList(PDFDoc* document);
// Gives every page without an ID a new one, and renames a page whose ID an
// earlier page has already to the name the list gives it, so that each page
// goes by its own stored ID. An edit of the document, for placing a seal,
// which records the pages by those names; the number of pages named or
// renamed.
int NamePages(PDFDoc* document);

// Version 10 from a page digest list: the digests of the pages ids names
// (each followed by "$"), looked for from page start on (then backwards),
// or the ALLSEAL digest when ids is empty.
std::string PageFingerprints(const std::vector<PageDigest>& list, int start,
                             const std::string& ids);

// Which pages a seal protects, for display: text 446 for the whole
// document (empty IDS), else text 447 or 448 followed by the page ranges
// ("(1-3,5)"). The pages' IDs are read as stored: no page gets a new one.
std::u16string ProtectAreaText(PDFDoc* document, const SealInfo& record);

}  // namespace quillon
