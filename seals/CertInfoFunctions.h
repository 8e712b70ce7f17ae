#pragma once
// The certificate information functions: they check the CMS (PKCS #7)
// signature of a document's signature field and fill a CertInfo with texts
// about the signer's certificate. Results are 1 (done) or 0; nothing is shown
// to the user. The messages come from documents and are untrusted: the seal
// kit bounds and decodes them (CmsSignatureCheck).

#include <cstddef>
#include <cstdint>
#include <string>

#include "platform/sealkit/SignerCertificate.h"
#include "seals/CertInfo.h"

namespace quillon {

// 1 when signature (a detached SignedData message) verifies over the count
// pieces of data in order; the record is then filled from the signer's
// certificate. 0 leaves the record as it was.
int VerifyDetachedSignature(int count, const char* const* pieces, const size_t* lengths,
                            const char* signature, size_t signatureLength, CertInfo* info);
// 1 when the SignedData message carrying its content verifies and the
// content was copied into output (*outputSize set to its length) and the
// record filled. 0 otherwise; when output is too small (or null),
// *outputSize is set to the length needed.
int VerifySignedMessage(const char* message, size_t length, char* output, size_t* outputSize,
                        CertInfo* info);
// Fills the record from the message's signer certificate without checking
// anything; a message that cannot be read leaves the record as it was.
void ReadSignerCertInfo(const char* message, size_t length, CertInfo* info);

// Each fills one text of the record from the certificate; 1, or 0 for a
// null certificate or record.
int GetCertFirstName(const SignerCertificate* cert, CertInfo* info);
int GetCertSecondName(const SignerCertificate* cert, CertInfo* info);
int GetCertSerialText(const SignerCertificate* cert, CertInfo* info);
int GetCertValidityText(const SignerCertificate* cert, CertInfo* info);

// The validity text of a certificate valid from notBefore to notAfter
// (seconds since 1970 UTC), in the local time zone.
std::u16string certValidityText(int64_t notBefore, int64_t notAfter);

}  // namespace quillon
