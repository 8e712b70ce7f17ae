#pragma once
// The signed signature fields of an open document, each checked: the bytes
// its "ByteRange" names are gathered from the file and the CMS (PKCS #7)
// signature in "Contents" is verified over them (the detached forms), or the
// signed SHA-1 of them is compared (the attached form); the signer is read
// into a CertInfo. What the signature pane and `quillon signatures` show.
//
// "ByteRange" comes from the file: a range outside the file, out of order or
// overlapping the other is not read at all. A signature covers the whole
// file only when its two ranges are everything but the hole its "Contents"
// fills; a signature that holds over less, typically because an update was
// appended after signing, is reported as not covering the file.

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "core/base/GString.h"
#include "seals/CertInfo.h"

namespace quillon {

class FormField;
class PDFDoc;

// The check of one signature field.
struct SignatureFieldState {
    std::u16string fieldName;  // the full name; empty when the field has none
    std::string subFilter;
    int64_t byteRange[4] = {0, 0, 0, 0};
    // The ranges lie in the file, in order and apart.
    bool rangesSound = false;
    // The signature holds over the bytes the ranges name.
    bool verified = false;
    // The ranges are the whole file but for the signature's hole.
    bool coversWholeFile = false;
    // The revision in which the signed bytes end, of revisions in all.
    int revision = 0;
    int revisions = 0;
    // "M", when it is a date.
    std::optional<DateRec> signingTime;
    CertInfo signer;
};

class SignatureFieldCheck {
  public:
    // Every signature field of the document's form (depth first, in order)
    // whose "V" is a signature dictionary with a "Contents" string, a
    // "ByteRange" of four integers and a "SubFilter" name; fields without
    // them are left out.
    static std::vector<SignatureFieldState> checkDocument(PDFDoc* doc);

    // Whether the two ranges {b0, l0, b1, l1} lie within a file of fileSize
    // bytes, in order and apart.
    static bool rangesSound(const int64_t range[4], int64_t fileSize);
    // Whether sound ranges cover all of file but a hole between them that
    // holds exactly one hexadecimal string (the signature's "Contents").
    static bool coversWholeFile(const int64_t range[4], std::string_view file);

  private:
    static void checkField(FormField* field, std::string_view file, PDFDoc* doc,
                           std::vector<SignatureFieldState>* out, int depth);
    static void checkSignature(FormField* field, std::string_view file, PDFDoc* doc,
                               std::vector<SignatureFieldState>* out);
};

}  // namespace quillon
