#pragma once
// Checks CMS (PKCS #7) SignedData messages that come with a document: the
// detached form, whose signed content the caller hands over in pieces, and
// the attached form, which carries its content. Only the signature is
// checked (the message digest and the signer's signature over it), not
// whether the signer's certificate chains to a trusted root: that is the
// certificate check's question.
//
// Messages come from files: they are bounded in size and decoded with
// OpenSSL's DER reader, so a malformed one is refused, never trusted.

#include <cstddef>
#include <string>
#include <string_view>
#include <vector>

#include "platform/sealkit/SignerCertificate.h"

namespace quillon {

class CmsSignatureCheck {
  public:
    // A message above this is refused (a PDF signature's hole is some
    // kilobytes).
    static constexpr size_t kMaxMessageBytes = 1024 * 1024;
    // The detached content a check reads at most (the signed file's bytes).
    static constexpr size_t kMaxContentBytes = size_t{1} << 31;

    // True when message is a SignedData message without content, with one
    // signer whose certificate it carries, and that signer's signature holds
    // over the concatenated pieces. The signer's certificate is described
    // into signer when the signature holds.
    static bool verifyDetached(const std::vector<std::string_view>& pieces,
                               std::string_view message, SignerCertificate* signer);
    // True when message is a SignedData message carrying its content, with
    // one signer whose certificate it carries, and that signature holds; the
    // content is then in content and the certificate in signer.
    static bool verifyAttached(std::string_view message, std::string* content,
                               SignerCertificate* signer);
    // Describes the signer's certificate of a SignedData message without
    // checking anything (the first certificate carried when none matches
    // the signer); false when there is no certificate to read.
    static bool readSignerCertificate(std::string_view message, SignerCertificate* out);
    // Every certificate a SignedData message carries, DER, in its order (at
    // most kMaxCarriedCertificates); empty when the message does not decode.
    // Nothing is checked: they may help build the signer's chain, never
    // vouch for it.
    static constexpr size_t kMaxCarriedCertificates = 64;
    static std::vector<std::string> carriedCertificates(std::string_view message);
};

}  // namespace quillon
