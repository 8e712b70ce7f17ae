#pragma once
// The digital-signature pane's tree: one root node a signed signature field
// (the signer's display name) with four lines under it: whether the
// signature holds, the signer, the signing time and the revision the signed
// bytes reach of the revisions the file has. A signature holds when its
// SubFilter is one this pane checks and SignatureFieldCheck finds it valid:
// its ranges lie soundly in the file, the signature verifies over them and
// they are the whole file but the signature itself. The line of one that
// does not hold names the reason in its tool tip.
//
// The fields are checked by SignatureFieldCheck, which finds them however
// the file reaches them and reads "ByteRange" bounded: ranges outside the
// file, overlapping or out of order are never read and show as a signature
// that does not hold.

#include <QTreeWidget>
#include <string>

#include "seals/SignatureFieldCheck.h"

namespace quillon {

class PDFDoc;

class SignatureTree {
  public:
    static constexpr int kIndent = 19;
    // Language texts of the lines under a signer's node.
    static constexpr int kTextValid = 460;
    static constexpr int kTextInvalid = 461;
    static constexpr int kTextSigner = 462;       // "Signer: %s"
    static constexpr int kTextTime = 463;         // "Signed: %d-%d-%d %d:%d:%d"
    static constexpr int kTextTimeUnknown = 464;  // "Signed: unknown time"
    static constexpr int kTextRevision = 465;     // "Document revision: %d of %d"

    // Empties tree and fills it for doc (nothing without one); 1.
    static int fill(QTreeWidget* tree, PDFDoc* doc);

    // Whether the pane shows the checked signature as holding.
    static bool holds(const SignatureFieldState& state);
    // The four lines under the signer's node.
    static std::u16string signerLine(const SignatureFieldState& state);
    static std::u16string timeLine(const SignatureFieldState& state);
    static std::u16string revisionLine(int revision, int revisions);
};

}  // namespace quillon
