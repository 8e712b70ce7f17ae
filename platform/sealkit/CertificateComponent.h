#pragma once
// The certificate component: signs a text with the certificate of the user's
// key as a CMS (PKCS #7) SignedData message and verifies such messages; checks
// a certificate against the trust store (see TrustStore) and a revocation
// list. A verification answers for the signature only: whether its signer is
// trusted is the trust store's question, asked apart.

#include <string>

namespace quillon {

// Answers of RootCheck().
inline constexpr int kRootNone = -1;        // the trust store holds no issuer's certificate
inline constexpr int kRootTrusted = 0;      // chains to a root of the trust store
inline constexpr int kRootUntrusted = 2;    // an issuer is there, but the chain fails
inline constexpr int kRootTimeInvalid = 3;  // expired or not yet valid

// What a certificate says about itself, for display.
struct CertificateSummary {
    std::string subject;
    std::string issuer;
    std::string serial;     // hexadecimal
    std::string notBefore;  // "YYYY-MM-DD HH:MM:SS" UTC
    std::string notAfter;
};

class CertificateComponent {
  public:
    virtual ~CertificateComponent() = default;
    // The name of the key store to use; kept for the caller's bookkeeping.
    virtual void SetProviderName(const std::string& name) = 0;
    virtual void SetPin(const std::string& pin) = 0;
    // Opens the certificate and private key of the user's key with the PIN.
    virtual bool OpenCertificate() = 0;
    // The opened (or used) certificate, DER; empty when none.
    virtual std::string Certificate() = 0;
    // The certificate later verifications and signatures are held to (DER or
    // PEM); false when it does not decode.
    virtual bool UseCertificate(const std::string& certificate) = 0;
    // Ties later signatures to one signed object: a signature made after this
    // carries the identifier as a signed content-identifier attribute, and a
    // verification after this holds only a signature carrying exactly this
    // identifier (so a signature cannot be copied onto another object that
    // happens to sign the same text). Empty: none made or asked for.
    virtual void SetContentIdentifier(const std::string& id) = 0;
    // Signs the bytes with the opened key; false when no key is open or the
    // used certificate is not the key's.
    virtual bool Sign(const std::string& text) = 0;
    // The last signature, a DER CMS SignedData message holding the text.
    virtual std::string SignedMessage() = 0;
    // The text of a signed message, after its signature verified with the
    // used certificate (or, with none, the one inside the message), a
    // certificate that names itself as issuer carrying a signature of its
    // own that holds; false otherwise.
    virtual bool Verify(const std::string& message, std::string* signedText) = 0;
    // The content identifier signed in the message the last Verify accepted;
    // empty when it carried none, or after a Verify that failed.
    virtual std::string SignedContentIdentifier() = 0;
    // For the certificate check: loads a certificate (DER or PEM).
    virtual bool LoadCertificateForCheck(const std::string& certificate) = 0;
    virtual bool Describe(const std::string& certificate, CertificateSummary* out) = 0;
    // Whether the trust store holds a certificate of the loaded
    // certificate's issuer.
    virtual bool RootInstalled() = 0;
    // Adds a self-signed certificate file (PEM or DER) to the trust store.
    virtual bool InstallRoot(const std::string& path) = 0;
    virtual int RootCheck() = 0;
    // True when a revocation list that verifies against the issuer (the
    // certificate itself, or one of the trust store) does not list the
    // loaded certificate; false when it lists it or cannot be read or
    // verified.
    virtual bool RevocationCheck(const std::string& crlPath) = 0;
};

}  // namespace quillon
