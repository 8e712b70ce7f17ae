#pragma once
// The cipher stages of encrypted documents: a DecryptStream turns the stored
// bytes of one object's stream back into its plain (still filtered) data, an
// EncryptStream turns plain data into the bytes to store. Both work with the
// object key derived from the file key and the object's number and
// generation, with RC4 or AES-128 in CBC mode.
//
// AES data starts with its 16-byte initialisation vector and ends with a
// PKCS#5 padding block; the decryptor strips it, the encryptor adds it.

#include <cstddef>
#include <cstdint>
#include <memory>

#include "core/crypto/Aes.h"
#include "core/crypto/Rc4.h"
#include "core/pdf/Stream.h"

namespace quillon {

enum CryptAlgorithm {
    cryptRC4 = 0,
    cryptAES = 1,
};

class CryptStream : public FilterStream {
  public:
    // Object keys are at most this long.
    static constexpr int kMaxObjectKey = 16;

    // Takes one reference on str. The object key is made from the first
    // fileKeyLength bytes of fileKey (clamped to 1..16), the object number
    // and the generation.
    CryptStream(Stream* str, const unsigned char* fileKey, CryptAlgorithm algorithm,
                int fileKeyLength, int num, int gen);
    ~CryptStream() override;

    int getKind() const override { return streamMemory; }
    // Resets the wrapped stream, then the cipher. Reading before the first
    // reset resets first.
    void reset() override;
    int getChar() override;

    CryptAlgorithm getAlgorithm() const { return algorithm_; }
    int getObjectKeyLength() const { return objKeyLength_; }
    const unsigned char* getObjectKey() const { return objKey_; }
    // True when other uses the same cipher with the same object key.
    bool sameKeyAs(const CryptStream& other) const;

    // The object key of Algorithm 3.1 (with the AES salt for AES): MD5 of
    // the file key, the number (3 bytes) and the generation (2 bytes), low
    // bytes first; out receives min(fileKeyLength + 5, 16) bytes, which is
    // also returned.
    static int makeObjectKey(const unsigned char* fileKey, int fileKeyLength,
                             CryptAlgorithm algorithm, int num, int gen,
                             unsigned char out[kMaxObjectKey]);

    // Where the AES initialisation vectors come from: the system's random
    // source, or (for tests) another; null sets the system's again. A source
    // answers false when it has no bytes to give.
    using VectorSource = bool (*)(void* out, std::size_t n);
    static void setVectorSource(VectorSource source);
    // How many vectors this thread could not get from the source. A vector
    // that is not random could repeat, and data enciphered with it is not
    // safe to keep: the writer fails a write during which the count grew.
    static uint64_t missingVectors();

  protected:
    // A stage over str with a given object key (for copies).
    CryptStream(Stream* str, CryptAlgorithm algorithm, const unsigned char* objKey,
                int objKeyLength);
    // The cipher state of the stage's algorithm, before the first reset.
    void makeCipherState();
    virtual void initCipher();
    // Resets when nobody has yet.
    void ensureReady() {
        if (!ready_) reset();
    }
    // RC4: the next byte of the wrapped stream through the cipher, kept
    // until getChar takes it; -1 at the end.
    int rc4LookChar();

    CryptAlgorithm algorithm_;
    int objKeyLength_ = 0;
    unsigned char objKey_[kMaxObjectKey] = {};
    struct Rc4Cipher {
        Rc4State state;
        int lookahead;  // one processed byte, -1 when empty
    };
    std::unique_ptr<Rc4Cipher> rc4_;
    std::unique_ptr<AesState> aes_;
    bool ready_ = false;
};

class DecryptStream : public CryptStream {
  public:
    using CryptStream::CryptStream;

    int getKind() const override { return streamDecrypt; }
    int lookChar() override;
    Stream* copy(XRef* target) override;
    // The decrypted bytes are this document's stored data as far as every
    // writer and digest is concerned: they are what gets encrypted again
    // for an encrypted output, or written as they are for a plain one.
    Stream* getUndecodedStream() override { return this; }

  private:
    void initCipher() override;
    // AES: decrypts the next block into the state; false at the end.
    bool nextAesBlock();

    int aesEnd_ = 0;  // valid bytes in the AES data block
};

class EncryptStream : public CryptStream {
  public:
    using CryptStream::CryptStream;

    int getKind() const override { return streamEncrypt; }
    int lookChar() override;
    Stream* copy(XRef* target) override;

  private:
    void initCipher() override;
    bool nextAesBlock();

    bool paddingDone_ = false;
};

}  // namespace quillon
