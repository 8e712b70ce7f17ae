#pragma once
// A hash table from glyph names to character codes: the Mac Roman reverse map
// and the glyph-name-to-Unicode map of the engine settings. Open addressing
// with linear probing; names compare without case, so a name that differs
// only in case is found when it lies on the probe path of the stored one.

#include <cstdint>
#include <string>
#include <vector>

namespace quillon {

class NameToCharCode {
  public:
    NameToCharCode();

    // Stores (or replaces) the code of name; grows the table first when half
    // of it has been used by insertions.
    void put(const char* name, uint32_t code);
    // The code of name, 0 when absent.
    uint32_t get(const char* name) const;

    size_t slotCount() const { return slots_.size(); }
    int insertions() const { return len_; }

  private:
    struct Slot {
        bool used = false;
        std::string name;
        uint32_t code = 0;
    };
    size_t hash(const char* name) const;

    std::vector<Slot> slots_;
    int len_ = 0;
};

}  // namespace quillon
