/*
 * Fills the open-addressing table declared in the header: put grows and rehashes it, then probes
 * linearly for a slot; get follows the same probe path.
 */
#include "document/poppler/NameToCharCode.h"

#include "core/base/StringUtil.h"

namespace quillon {

NameToCharCode::NameToCharCode() : slots_(31) {}

// Example: the name "A" (byte 65) in 31 slots hashes to 65 % 31 = 3.
size_t NameToCharCode::hash(const char* name) const {
    uint32_t h = 0;
    for (const unsigned char* p = reinterpret_cast<const unsigned char*>(name); *p; ++p)
        h = h * 17 + *p;
    return h % slots_.size();
}

void NameToCharCode::put(const char* name, uint32_t code) {
    if (!name) return;
    // len_ counts every put, replacements included, so the table grows from 31 to 63 to 127 slots
    // as puts accumulate.
    if (static_cast<size_t>(len_) >= slots_.size() / 2) {
        std::vector<Slot> old = std::move(slots_);
        slots_.assign(2 * old.size() + 1, Slot{});
        for (Slot& s : old) {
            if (!s.used) continue;
            size_t h = hash(s.name.c_str());
            while (slots_[h].used) h = (h + 1) % slots_.size();
            slots_[h] = std::move(s);
        }
    }
    size_t h = hash(name);
    // The probe stops at an empty slot or at a name equal to this one ignoring case, which is then
    // replaced.
    while (slots_[h].used && compareNoCase(slots_[h].name.c_str(), name) != 0)
        h = (h + 1) % slots_.size();
    if (!slots_[h].used) {
        slots_[h].used = true;
        slots_[h].name = name;
    }
    slots_[h].code = code;
    ++len_;
}

uint32_t NameToCharCode::get(const char* name) const {
    if (!name) return 0;
    size_t h = hash(name);
    // The table is never full (it grows at half), so an empty slot ends the
    // probe.
    for (size_t n = 0; n < slots_.size() && slots_[h].used; ++n) {
        if (compareNoCase(slots_[h].name.c_str(), name) == 0) return slots_[h].code;
        h = (h + 1) % slots_.size();
    }
    return 0;
}

}  // namespace quillon
