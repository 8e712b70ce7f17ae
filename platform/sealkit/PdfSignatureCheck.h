#pragma once
// Whether a PDF signature field's message holds over the bytes its byte
// range names, each kind checked as its sub-filter defines it:
//
// - detached (adbe.pkcs7.detached, ETSI.CAdES.detached): a SignedData
//   message without content; each signer's digest is of the ranges' bytes.
// - SHA-1 (adbe.pkcs7.sha1): the message carries its content, and that
//   content is the SHA-1 digest of the ranges' bytes.
// - document time stamp (ETSI.RFC3161): the message is a time-stamp token
//   whose TSTInfo carries the digest of the ranges' bytes (its message
//   imprint); the token's signers sign the TSTInfo.
//
// Every signer info is checked: the digest it signed (its message-digest
// attribute, or the content's digest when it signs no attributes) against
// the digest of what it signs, then its signature with the public key of
// the certificate the message carries for it. Only integrity is judged
// here: whether the signer's certificate is trusted is another question.
//
// "broken" is said only where the bytes were shown to differ from what was
// signed: a digest that does not match, or a signature that does not verify.
// Whatever keeps the check from being made (a message that does not decode,
// an unknown algorithm, a signer whose certificate is not carried) leaves
// the signature "not checked", with the reason.

#include <string>
#include <string_view>
#include <vector>

namespace quillon {

class PdfSignatureCheck {
  public:
    enum class Kind { kDetached, kSha1, kTimeStamp };
    enum class Outcome { kHolds, kBroken, kNotChecked };

    struct Result {
        Outcome outcome = Outcome::kNotChecked;
        // Why it is broken or was not checked; empty when it holds.
        std::string reason;
        // The signer infos of the message (0 when it does not decode).
        int signerInfos = 0;
    };

    // message: the signature's "Contents" (zeros after the message are
    // left alone); pieces: the bytes the byte range names, in order.
    static Result check(Kind kind, const std::vector<std::string_view>& pieces,
                        std::string_view message);
};

}  // namespace quillon
