#pragma once
// A sink that feeds every byte into a SHA-1 digest; the fingerprints of a
// document are computed through it. Never seekable, so the serialiser never
// goes back to repair a length and never encrypts into it.

#include <memory>

#include "core/pdf/edit/CWriter.h"

namespace quillon {

class CSHA1;

class CHashWriter : public CWriter {
  public:
    CHashWriter();
    ~CHashWriter() override;

    bool isSeekable() override { return false; }
    void seek(int64_t, int) override {}

    // Flushes and writes the digest of everything written as 40 upper-case
    // hexadecimal digits and a NUL; out must hold 41 bytes (a smaller buffer
    // is left untouched and false answered). The digest starts afresh after.
    bool GetDigest(char* out, int outSize);
    CSHA1* getSHA1() { return sha1_.get(); }

  protected:
    bool rawWrite(const void* data, int count) override;

  private:
    std::unique_ptr<CSHA1> sha1_;
};

}  // namespace quillon
