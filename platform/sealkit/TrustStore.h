#pragma once
// The trust store: one folder of the user's holding the certificates a seal's
// signer may chain to (self-signed roots, and intermediate certificates that
// lead to them) and the revocation lists of their issuers, as PEM or DER
// files. A certificate is trusted when OpenSSL builds a chain from it to one
// of the store's roots that holds now; a revocation list of the store is
// consulted for every certificate of the chain whose issuer has one there.
//
// Everything in the folder is untrusted input: only plain names with one of
// the store's endings are read, never through a symbolic link, never beyond
// kMaxFileBytes, never more than kMaxFiles files or kMaxObjects objects. A
// file that does not decode is passed over (and listed as unreadable).

#include <cstddef>
#include <string>
#include <string_view>
#include <vector>

namespace quillon {

// What the store says of a certificate.
enum class ChainState {
    kTrusted,    // chains to a root of the store, and every part holds now
    kUntrusted,  // no such chain (no root, a broken signature, an unusable list)
    kExpired,    // the certificate or one above it has run out or is not valid yet
    kRevoked,    // a revocation list of the store lists it or one above it
};

struct ChainAnswer {
    ChainState state = ChainState::kUntrusted;
    // OpenSSL's word for a failed chain ("unable to get local issuer
    // certificate"); empty when trusted.
    std::string reason;
    // The subject (one line) of the certificate the answer is about: the
    // root reached when trusted, else the one the chain failed at.
    std::string subject;
};

// The parts of a certificate's subject that name a seal's unit and user.
struct CertificateNames {
    // The whole subject on one line, "CN=..., O=..." (RFC 2253 order and
    // escapes, UTF-8).
    std::string subject;
    // Every common name and organisation entry, UTF-8, in order.
    std::vector<std::string> commonNames;
    std::vector<std::string> organizations;
};

// One object of a file of the store, for listing.
struct TrustEntry {
    enum class Kind { kCertificate, kRevocationList, kUnreadable };
    std::string file;
    Kind kind = Kind::kUnreadable;
    bool root = false;    // a self-signed certificate
    std::string subject;  // the certificate's subject; the list's issuer
    std::string issuer;   // the certificate's issuer
    std::string until;    // not-after, or the list's next update; "YYYY-MM-DD HH:MM:SS" UTC
    size_t revoked = 0;   // entries of a revocation list
};

class TrustStore {
  public:
    static constexpr size_t kMaxFileBytes = 4 * 1024 * 1024;
    static constexpr size_t kMaxFiles = 256;
    // Certificates and lists over all files, and certificates handed over.
    static constexpr size_t kMaxObjects = 1024;
    static constexpr size_t kMaxCertificateBytes = 64 * 1024;

    // folder: the store's folder, which need not exist yet.
    explicit TrustStore(std::string folder);
    const std::string& folder() const { return folder_; }

    // A name the store reads: plain (see SealKeyFolder::isPlainName) and
    // ending in .pem, .crt, .cer, .der or .crl (letter case ignored).
    static bool isStoreName(std::string_view name);

    // Every object of every file, by file name; a file that does not decode
    // is one entry of kind kUnreadable.
    std::vector<TrustEntry> list() const;
    // Copies the file at path into the store under its own name, after
    // checking that it holds certificates or revocation lists and nothing
    // else; the folder is made (0700) when missing. A file of that name with
    // the same bytes is kept. False with *error telling why.
    bool add(const std::string& path, std::string* name, std::string* error);
    // The same for bytes under a name of the caller's.
    bool addBytes(std::string_view bytes, const std::string& name, std::string* error);
    // Takes a file of the store away; false with *error telling why.
    bool remove(const std::string& name, std::string* error);

    // Builds and checks the chain of certificate (DER or PEM) at the current
    // time; untrusted are certificates that may help build it (those a
    // signature carries), never trusted themselves.
    ChainAnswer check(const std::string& certificate,
                      const std::vector<std::string>& untrusted) const;
    // Whether the store holds a certificate named as certificate's issuer.
    bool hasIssuerOf(const std::string& certificate) const;
    // Every certificate of the store, DER.
    std::vector<std::string> certificates() const;

    // The names of a certificate (DER or PEM); false when it does not decode.
    static bool subjectNames(const std::string& certificate, CertificateNames* out);

  private:
    std::string folder_;
};

}  // namespace quillon
