#pragma once
// SHA-256 over bytes handed over in pieces, for code above the seal kit that
// must not see the digest library: the seal code digests a seal's picture
// with it. Deflated (zlib) bytes can be digested as what they inflate to,
// when they inflate whole.

#include <cstddef>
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
    // Updates with what zlib bytes inflate to, at most *budget bytes (less
    // what was taken); false for bytes that do not inflate whole or inflate
    // to more, the digest being spoiled then.
    bool updateInflated(std::string_view deflated, size_t* budget);
    // The digest of everything updated, 64 lower-case hexadecimal digits;
    // empty after a failure. Ends the digest: later updates fail.
    std::string finishHex();

  private:
    struct Context;
    std::unique_ptr<Context> context_;
    bool failed_ = false;
};

}  // namespace quillon
