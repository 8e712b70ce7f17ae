#pragma once
// The signed signature fields of an open document, each checked: the bytes
// its "ByteRange" names are gathered from the file and its "Contents" is
// checked over them as its sub-filter defines (the seal kit's
// PdfSignatureCheck): a detached CMS (PKCS #7) signature, the attached form
// whose signed content is the SHA-1 of the bytes, or a document time stamp
// whose token carries their digest; every signer info is checked. A
// signature "does not hold" only where the bytes were shown to differ from
// what was signed; one that could not be checked says so, and why. The
// signer is read into a CertInfo; whether it is trusted is not judged here.
// What the signature pane and `quillon signatures` show.
//
// A signature is found however the file reaches it: through the form's field
// tree (a field with no widget at all included, its type inherited), and
// through the widget annotations of every page, for signed widgets the form
// does not list (or files with no form). Each is listed once; the tree's
// loops are cut by the form's visited set, a Parent chain by a bound.
//
// "ByteRange" comes from the file: one or more (offset, length) pairs, and a
// range outside the file, out of order or overlapping another is not read at
// all. A signature covers the whole file only when its ranges are
// everything but one hole that holds its own "Contents"; one whose ranges
// start at the first byte, leave out only that hole and end where a
// revision of the file ends covers that revision (typically because updates
// were appended after signing). The revisions are those the file's bytes
// hold (each "startxref" that names a cross-reference section, with its
// "%%EOF"), not those the cross-reference sections' links tell.

#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "core/base/GString.h"
#include "seals/CertInfo.h"

namespace quillon {

class Object;
class PDFDoc;

// The check of one signature field.
struct SignatureFieldState {
    std::u16string fieldName;  // the full name; empty when the field has none
    std::string subFilter;
    // The (offset, length) pairs of "ByteRange", as the file gives them.
    std::vector<int64_t> byteRange;
    // The ranges lie in the file, in order and apart.
    bool rangesSound = false;
    // What the check of the signature over the bytes the ranges name found.
    enum class Integrity {
        kHolds,       // every signer info holds over them
        kBroken,      // they differ from what was signed
        kNotChecked,  // the check could not be made (integrityReason says why)
    };
    Integrity integrity = Integrity::kNotChecked;
    // Why it is broken or was not checked; empty when it holds.
    std::string integrityReason;
    // The signer infos of the message.
    int signerInfos = 0;
    // The signature holds over the bytes the ranges name.
    bool verified = false;
    // The ranges are the whole file but for the signature's own hole.
    bool coversWholeFile = false;
    // The ranges start at the file's first byte and leave out nothing but
    // the signature's own "Contents" (wherever they end).
    bool onlyOwnHole = false;
    // Where the signed bytes end (the end of the last range).
    int64_t signedEnd = 0;
    // A revision of the file's bytes ends exactly where the signed bytes do.
    bool endsAtRevision = false;
    // The revision in which the signed bytes end (the last one to end at or
    // before signedEnd), of the revisions in the file's bytes; both count
    // from 0, the file as first written.
    int revision = 0;
    int revisions = 0;
    // "M", when it is a date.
    std::optional<DateRec> signingTime;
    CertInfo signer;
};

// What a checked signature comes to, the first fault that applies.
enum class FieldSignatureVerdict {
    kValid,
    kRangesUnsound,         // the ranges were not read
    kNotVerified,           // the signature does not hold over its ranges
    kNotChecked,            // whether it holds could not be checked
    kNotCoveringWholeFile,  // it holds, but over less than the whole file
};

class SignatureFieldCheck {
  public:
    // Every signed signature field: the terminal fields of the form's tree
    // (depth first, in order), then the signature widgets of the pages that
    // are no part of it, whose "V" is a signature dictionary with a
    // "Contents" string, a "ByteRange" of pairs of integers and a
    // "SubFilter" name; fields without them are left out.
    static std::vector<SignatureFieldState> checkDocument(PDFDoc* doc);

    static FieldSignatureVerdict verdict(const SignatureFieldState& state);
    // The verdict in words: "valid", else "not valid: " and the reason, or
    // "not checked: " for a signature that could not be checked.
    static const char* verdictText(FieldSignatureVerdict verdict);
    // What the check of the signature found: "valid", "does not hold: " or
    // "not checked: " and the reason.
    static std::string signatureText(const SignatureFieldState& state);
    // What sound ranges cover: "the whole document", "revision N of M"
    // (counted from 1), or "part of the file only: " and why not more.
    static std::string coverageText(const SignatureFieldState& state);

    // Whether the (offset, length) pairs of range, at least one, lie within
    // a file of fileSize bytes, in order and apart.
    static bool rangesSound(std::span<const int64_t> range, int64_t fileSize);
    // Whether sound ranges cover all of file but one hole between two of
    // them that holds exactly the hexadecimal string whose bytes are
    // contents (the signature's own "Contents").
    static bool coversWholeFile(std::span<const int64_t> range, std::string_view file,
                                std::string_view contents);
    // Whether sound ranges start at the file's first byte and leave out
    // nothing before their end but that one hole (the file may go on).
    static bool onlyOwnHole(std::span<const int64_t> range, std::string_view file,
                            std::string_view contents);

  private:
    // Where each revision of the file's bytes ends: just past its "%%EOF"
    // and, as far as one line end after it reaches, up to last.
    struct RevisionEnd {
        int64_t first = 0;
        int64_t last = 0;
    };
    static void checkSignature(Object* fieldDict, std::u16string name, std::string_view file,
                               const std::vector<RevisionEnd>& revisionEnds,
                               std::vector<SignatureFieldState>* out);
};

}  // namespace quillon
