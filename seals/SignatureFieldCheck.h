#pragma once
// The signed signature fields of an open document, each checked: the bytes
// its "ByteRange" names are gathered from the file and the CMS (PKCS #7)
// signature in "Contents" is verified over them (the detached forms), or the
// signed SHA-1 of them is compared (the attached form); the signer is read
// into a CertInfo. What the signature pane and `quillon signatures` show.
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
// everything but one hole that holds its own "Contents"; a signature that
// holds over less, typically because an update was appended after signing
// or because its ranges stop short, is reported as not covering the file.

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
    // The signature holds over the bytes the ranges name.
    bool verified = false;
    // The ranges are the whole file but for the signature's own hole.
    bool coversWholeFile = false;
    // The revision in which the signed bytes end, of revisions in all.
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
    // The verdict in words: "valid", else "not valid: " and the reason.
    static const char* verdictText(FieldSignatureVerdict verdict);

    // Whether the (offset, length) pairs of range, at least one, lie within
    // a file of fileSize bytes, in order and apart.
    static bool rangesSound(std::span<const int64_t> range, int64_t fileSize);
    // Whether sound ranges cover all of file but one hole between two of
    // them that holds exactly the hexadecimal string whose bytes are
    // contents (the signature's own "Contents").
    static bool coversWholeFile(std::span<const int64_t> range, std::string_view file,
                                std::string_view contents);

  private:
    static void checkSignature(Object* fieldDict, std::u16string name, std::string_view file,
                               PDFDoc* doc, std::vector<SignatureFieldState>* out);
};

}  // namespace quillon
