#pragma once
// The certificate component of this system, over OpenSSL 3: the user's
// certificate and key come from the seal key's PKCS #12 bundle, signatures
// are CMS SignedData messages holding the signed text, and the roots are
// those of the user's trust store (TrustStore).

#include <memory>
#include <string>

#include "platform/sealkit/CertificateComponent.h"

typedef struct evp_pkey_st EVP_PKEY;
typedef struct x509_st X509;

namespace quillon {

class OpenSslCertificateComponent final : public CertificateComponent {
  public:
    static constexpr size_t kMaxMessageBytes = 1024 * 1024;
    static constexpr size_t kMaxCertificateBytes = 64 * 1024;
    static constexpr size_t kMaxCrlBytes = 4 * 1024 * 1024;

    // keyLocation: where the key is (see SealKeyFolder::findKeys);
    // trustFolder: the trust store's folder (made when a root is installed).
    OpenSslCertificateComponent(std::string keyLocation, std::string trustFolder);
    ~OpenSslCertificateComponent();

    void SetProviderName(const std::string& name) override { providerName_ = name; }
    void SetPin(const std::string& pin) override;
    bool OpenCertificate() override;
    std::string Certificate() override;
    bool UseCertificate(const std::string& certificate) override;
    void SetContentIdentifier(const std::string& id) override { contentId_ = id; }
    bool Sign(const std::string& text) override;
    std::string SignedMessage() override { return message_; }
    bool Verify(const std::string& message, std::string* signedText) override;
    std::string SignedContentIdentifier() override { return signedContentId_; }
    bool LoadCertificateForCheck(const std::string& certificate) override;
    bool Describe(const std::string& certificate, CertificateSummary* out) override;
    bool RootInstalled() override;
    bool InstallRoot(const std::string& path) override;
    int RootCheck() override;
    bool RevocationCheck(const std::string& crlPath) override;

  private:
    std::string keyLocation_;
    std::string trustFolder_;
    std::string providerName_;
    std::string pin_;
    std::shared_ptr<EVP_PKEY> key_;
    std::shared_ptr<X509> keyCertificate_;
    std::shared_ptr<X509> used_;
    std::shared_ptr<X509> checked_;
    std::string message_;
    std::string contentId_;
    std::string signedContentId_;
};

}  // namespace quillon
