#pragma once
// SHA-1, with a raw, a hexadecimal and a digest-alphabet text form.

#include <cstddef>
#include <cstdint>

namespace quillon {

// ---- SHA-1 ------------------------------------------------------------------
class CSHA1 {
  public:
    CSHA1();
    // Every byte hashed is also written to this file (created or truncated);
    // when it cannot be created the object works without it.
    explicit CSHA1(const char* teePath);
    ~CSHA1();
    CSHA1(const CSHA1&) = delete;
    CSHA1& operator=(const CSHA1&) = delete;

    void Reset();
    void Update(const unsigned char* data, size_t length);
    void Final();
    // textFlag false: 20 raw bytes (false when outSize < 20).
    // textFlag true: outSize >= 41 hex text; 29..40 digest-alphabet text;
    // below 29 zero-filled (still true). Resets the object except on refusal.
    bool GetHash(unsigned char* out, size_t outSize, bool textFlag);

  private:
    void transform(const unsigned char* block);

    int teeFd_ = -1;
    uint32_t state_[5];
    uint32_t count_[2];
    unsigned char buffer_[64];
    unsigned char digest_[20];
    unsigned char work_[64];
};

}  // namespace quillon
