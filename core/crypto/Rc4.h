#pragma once
// RC4, the stream cipher of the standard security handler and of the
// seal data exchange.

namespace quillon {

// ---- RC4 --------------------------------------------------------------------
struct Rc4State {
    unsigned char state[256];
    unsigned char x;  // i
    unsigned char y;  // j
};
void rc4Init(Rc4State* s, const unsigned char* key, int keyLength);
unsigned char rc4CryptByte(Rc4State* s, unsigned char c);

}  // namespace quillon
