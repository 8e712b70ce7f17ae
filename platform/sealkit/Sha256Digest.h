#pragma once
// SHA-256 over bytes handed over in pieces, for code above the seal kit that
// must not see the digest library: the seal code digests a seal's picture
// with it.

#include <memory>
#include <string>
#include <string_view>

namespace quillon {

class Sha256Digest {
  public:
    Sha256Digest();
    ~Sha256Digest();
    Sha256Digest(const Sha256Digest&) = delete;
    Sha256Digest& operator=(const Sha256Digest&) = delete;

    // False once any step failed; the digest is empty then.
    bool update(std::string_view bytes);
    // The digest of everything updated, 64 lower-case hexadecimal digits;
    // empty after a failure. Ends the digest: later updates fail.
    std::string finishHex();

  private:
    struct Context;
    std::unique_ptr<Context> context_;
    bool failed_ = false;
};

}  // namespace quillon
