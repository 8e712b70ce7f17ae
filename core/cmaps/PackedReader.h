#pragma once
// Reads the fields of our packed resources (integers little-endian), never
// past the end of the bytes: every read says whether it had enough.

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

namespace quillon {

class PackedReader {
  public:
    explicit PackedReader(std::string_view bytes) : bytes_(bytes) {}

    bool atEnd() const { return pos_ >= bytes_.size(); }

    bool byte(uint8_t* out) {
        if (pos_ >= bytes_.size()) return false;
        *out = static_cast<uint8_t>(bytes_[pos_++]);
        return true;
    }

    bool u32(uint32_t* out) { return code(4, out); }

    // n bytes (1..4), low byte first.
    bool code(int n, uint32_t* out) {
        if (n < 1 || n > 4 || bytes_.size() - pos_ < static_cast<std::size_t>(n)) return false;
        uint32_t value = 0;
        for (int i = 0; i < n; ++i) {
            value |= static_cast<uint32_t>(static_cast<uint8_t>(bytes_[pos_ + i])) << (8 * i);
        }
        pos_ += static_cast<std::size_t>(n);
        *out = value;
        return true;
    }

    // Passes over n bytes the caller has checked are there.
    void skip(std::size_t n) { pos_ += std::min(n, bytes_.size() - pos_); }

    bool text(uint32_t length, std::string* out) {
        if (length > bytes_.size() - pos_) return false;
        out->assign(bytes_.substr(pos_, length));
        pos_ += length;
        return true;
    }

  private:
    std::string_view bytes_;
    std::size_t pos_ = 0;
};

}  // namespace quillon
