/*
 * Implements RC4: rc4Init zeroes the two indexes and sets the 256-byte permutation from the key.
 * Each rc4CryptByte call advances the indexes, swaps two entries and XORs one key-stream byte into
 * its input, so one call both enciphers and deciphers.
 */
#include "core/crypto/Rc4.h"

#include <cstdint>
#include <cstring>
#include <utility>

namespace quillon {

void rc4Init(Rc4State* s, const unsigned char* key, int keyLength) {
    std::memset(s, 0, sizeof *s);
    for (int i = 0; i < 256; ++i) s->state[i] = uint8_t(i);
    if (!key || keyLength < 1) return;  // no key bytes: nothing to schedule
    uint8_t j = 0;
    for (int i = 0; i < 256; ++i) {
        j = uint8_t(j + key[i % keyLength] + s->state[i]);
        std::swap(s->state[i], s->state[j]);
    }
}

unsigned char rc4CryptByte(Rc4State* s, unsigned char c) {
    s->x = uint8_t(s->x + 1);
    s->y = uint8_t(s->y + s->state[s->x]);
    std::swap(s->state[s->x], s->state[s->y]);
    return uint8_t(c ^ s->state[uint8_t(s->state[s->x] + s->state[s->y])]);
}

}  // namespace quillon
