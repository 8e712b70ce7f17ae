#pragma once
// Cuts PostScript text into tokens, following the PostScript rules of the
// rendering library, for reading CMap programs (ToUnicode CMaps embedded in
// documents and our own unpacked CMaps).

namespace quillon {

class PSTokenizer {
  public:
    // The source returns the next byte (0..255) or -1 at the end of the input.
    using CharSource = int (*)(void* data);

    PSTokenizer(CharSource getChar, void* data);
    PSTokenizer(const PSTokenizer&) = delete;
    PSTokenizer& operator=(const PSTokenizer&) = delete;

    // Stores the next token, NUL-terminated, in buffer: at most size - 1
    // bytes, the rest of a longer token is read and dropped; *length is the
    // number of bytes stored. False at the end of the input (empty buffer,
    // length 0). A size below 1 stores nothing, not even the terminator.
    bool getToken(char* buffer, int size, int* length);

  private:
    int lookChar();
    int getChar();

    CharSource getCharFunc_;
    void* data_;
    int charBuf_ = -1;  // look-ahead character, -1 when none
};

}  // namespace quillon
