#pragma once
// Who sealed: the digital signature of one seal and its signer, answered
// apart. The signature holds when it verifies with the certificate stored
// beside it, signs the seal's fingerprint as the document is now and is
// bound to this seal as it is now; its signer is trusted only when that
// certificate chains to a root of the trust store, has not run out, is not
// revoked, and names the record's unit (O) and user (CN).

#include <string>

#include "seals/verify/SealVerdict.h"

namespace quillon {

class Annot;
class PDFDoc;
class TSignature;

// seal: the seal's annotation (a straddle part stands for its parent);
// record: its record as read (TSignature::ReadSealInfo); seals: the seal
// object that reads fingerprints and signatures; trustFolder: the trust
// store's folder, TSignature::TrustFolder() when empty. Reads only: nothing
// is marked in the document or kept in seals' current record.
SignatureVerdict checkSealSignature(PDFDoc* document, Annot* seal, const SealInfo& record,
                                    TSignature& seals, const std::string& trustFolder);

}  // namespace quillon
