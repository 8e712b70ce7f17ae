#pragma once
// SHA-256 over bytes handed over in pieces, for code above the seal kit that
// must not see the digest library: the seal code digests a seal's picture
// and what its protected pages draw with it. Deflated (zlib) bytes can be
// digested as what they inflate to, when they inflate whole.
//
// The drawing digest takes one digest per object and value a page reaches,
// hundreds of thousands for a long document, most of them over a few dozen
// bytes: a digest lives on the stack and asks for no memory, so its cost is
// the hashing alone.

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

namespace quillon {

class Sha256Digest {
  public:
    Sha256Digest();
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
    // The digest's 32 bytes into out, for a caller that keeps many digests
    // and asks the heap for none; false after a failure, out untouched.
    bool finishBytes(unsigned char* out);

    // For tests: whether the processor's SHA instructions are used where
    // the processor has them (they are by default), so that the plain
    // rounds are checked on any machine.
    static void useShaInstructions(bool use);

  private:
    uint32_t state_[8];
    uint64_t length_ = 0;
    unsigned char buffer_[64];
    size_t buffered_ = 0;
    bool failed_ = false;
};

}  // namespace quillon
