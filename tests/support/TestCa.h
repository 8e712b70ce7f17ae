#pragma once
// A certification authority made for a test with OpenSSL: a new P-256 key
// and a CA certificate (self-signed, or issued by another test CA), written as the files a user
// would hand over (the certificate as PEM, certificate and key as a PKCS #12 bundle), and
// revocation lists it signs.

#include <filesystem>
#include <memory>
#include <string>
#include <vector>

namespace quillon::test {

class TestCa {
  public:
    // Subject CN=name, O="Quillon Test CAs"; valid from fromDays to toDays
    // days from now (negative: before now); issued by issuer (an
    // intermediate CA), self-signed when null.
    explicit TestCa(const std::string& name, int fromDays = -1, int toDays = 365,
                    const TestCa* issuer = nullptr);
    ~TestCa();
    TestCa(const TestCa&) = delete;
    TestCa& operator=(const TestCa&) = delete;

    std::string certificatePem() const;
    // The certificate and key as a PKCS #12 bundle under pin.
    void writeBundle(const std::filesystem::path& path, const std::string& pin) const;
    // A revocation list of this CA (PEM), issued now and next due in
    // nextUpdateDays, listing the serial numbers of the certificates given
    // (PEM or DER).
    std::string revocationList(const std::vector<std::string>& revoked,
                               int nextUpdateDays = 30) const;

  private:
    struct Parts;
    std::unique_ptr<Parts> parts_;
};

}  // namespace quillon::test
