#include "core/pdf/CryptStream.h"

#include <algorithm>
#include <atomic>
#include <cstring>

#include "core/crypto/Md5.h"
#include "platform/RandomBytes.h"

namespace quillon {

namespace {

// Appended to the key material of AES object keys (Algorithm 3.1a).
constexpr unsigned char kAesSalt[4] = {0x73, 0x41, 0x6C, 0x54};
constexpr int kBlock = 16;

// Reads up to n bytes; fewer only at the end of the stream.
int readFull(Stream* s, unsigned char* out, int n) {
    int got = 0;
    while (got < n) {
        const int c = s->getChar();
        if (c < 0) break;
        out[got++] = static_cast<unsigned char>(c);
    }
    return got;
}

std::atomic<CryptStream::VectorSource> gVectorSource{nullptr};
thread_local uint64_t tMissingVectors = 0;

// Initialisation vectors must not repeat under one key, so they come from
// the system's random source. A stream cannot report a failure to its
// reader: without random bytes the vector is zeros and the failure is
// counted, so that the write reading the stream fails instead of storing a
// vector that could be guessed.
void makeVector(unsigned char* out, size_t n) {
    const CryptStream::VectorSource source = gVectorSource.load();
    if (source ? source(out, n) : randomBytes(out, n)) return;
    ++tMissingVectors;
    std::memset(out, 0, n);
}

}  // namespace

void CryptStream::setVectorSource(VectorSource source) {
    gVectorSource.store(source);
}

uint64_t CryptStream::missingVectors() {
    return tMissingVectors;
}

int CryptStream::makeObjectKey(const unsigned char* fileKey, int fileKeyLength,
                               CryptAlgorithm algorithm, int num, int gen,
                               unsigned char out[kMaxObjectKey]) {
    const int n = std::clamp(fileKeyLength, 1, kMaxObjectKey);
    unsigned char material[kMaxObjectKey + 5 + sizeof kAesSalt] = {};
    if (fileKey) std::memcpy(material, fileKey, static_cast<size_t>(n));
    int len = n;
    material[len++] = static_cast<unsigned char>(num & 0xFF);
    material[len++] = static_cast<unsigned char>((num >> 8) & 0xFF);
    material[len++] = static_cast<unsigned char>((num >> 16) & 0xFF);
    material[len++] = static_cast<unsigned char>(gen & 0xFF);
    material[len++] = static_cast<unsigned char>((gen >> 8) & 0xFF);
    if (algorithm == cryptAES) {
        std::memcpy(material + len, kAesSalt, sizeof kAesSalt);
        len += static_cast<int>(sizeof kAesSalt);
    }
    md5Digest(material, static_cast<size_t>(len), out, kMaxObjectKey);
    return std::min(n + 5, kMaxObjectKey);
}

CryptStream::CryptStream(Stream* str, const unsigned char* fileKey, CryptAlgorithm algorithm,
                         int fileKeyLength, int num, int gen)
    : FilterStream(str), algorithm_(algorithm) {
    objKeyLength_ = makeObjectKey(fileKey, fileKeyLength, algorithm, num, gen, objKey_);
    makeCipherState();
}

CryptStream::CryptStream(Stream* str, CryptAlgorithm algorithm, const unsigned char* objKey,
                         int objKeyLength)
    : FilterStream(str), algorithm_(algorithm) {
    objKeyLength_ = std::clamp(objKeyLength, 1, kMaxObjectKey);
    std::memcpy(objKey_, objKey, kMaxObjectKey);
    makeCipherState();
}

void CryptStream::makeCipherState() {
    if (algorithm_ == cryptAES)
        aes_ = std::make_unique<AesState>();
    else
        rc4_ = std::make_unique<Rc4Cipher>();
}

CryptStream::~CryptStream() {
    // Key material does not outlive the stage.
    std::memset(objKey_, 0, sizeof objKey_);
    if (rc4_) std::memset(rc4_.get(), 0, sizeof *rc4_);
    if (aes_) std::memset(aes_.get(), 0, sizeof *aes_);
}

void CryptStream::reset() {
    str_->reset();
    initCipher();
    ready_ = true;
}

void CryptStream::initCipher() {
    if (rc4_) {
        rc4Init(&rc4_->state, objKey_, objKeyLength_);
        rc4_->lookahead = -1;
    }
}

int CryptStream::getChar() {
    const int c = lookChar();
    if (c < 0) return c;
    if (rc4_)
        rc4_->lookahead = -1;
    else
        ++aes_->bufIdx;
    return c;
}

int CryptStream::rc4LookChar() {
    if (rc4_->lookahead < 0) {
        const int c = str_->getChar();
        if (c < 0) return -1;
        rc4_->lookahead = rc4CryptByte(&rc4_->state, static_cast<unsigned char>(c));
    }
    return rc4_->lookahead;
}

bool CryptStream::sameKeyAs(const CryptStream& other) const {
    return algorithm_ == other.algorithm_ && objKeyLength_ == other.objKeyLength_ &&
           std::memcmp(objKey_, other.objKey_, kMaxObjectKey) == 0;
}

// ---- DecryptStream -----------------------------------------------------------

void DecryptStream::initCipher() {
    CryptStream::initCipher();
    if (!aes_) return;
    aesKeyExpansion(aes_.get(), objKey_, false);
    // The stored data begins with the initialisation vector; without a whole
    // one there is no data (every later read then finds the end).
    std::memset(aes_->chain, 0, kBlock);
    readFull(str_.get(), aes_->chain, kBlock);
    aes_->bufIdx = kBlock;
    aesEnd_ = kBlock;
}

bool DecryptStream::nextAesBlock() {
    unsigned char block[kBlock];
    // A partial block at the end is dropped.
    if (readFull(str_.get(), block, kBlock) < kBlock) return false;
    aesDecryptBlock(aes_.get(), block);
    aesEnd_ = kBlock;
    if (str_->lookChar() < 0) {
        // The last block carries the padding count in its last byte.
        const int pad = aes_->buf[kBlock - 1];
        aesEnd_ = pad == 0 ? kBlock : (pad >= kBlock ? 0 : kBlock - pad);
    }
    return true;
}

int DecryptStream::lookChar() {
    ensureReady();
    if (rc4_) return rc4LookChar();
    while (aes_->bufIdx >= aesEnd_) {
        if (!nextAesBlock()) {
            aes_->bufIdx = aesEnd_ = kBlock;
            return -1;
        }
    }
    return aes_->buf[aes_->bufIdx];
}

Stream* DecryptStream::copy(XRef* target) {
    Stream* c = str_->copy(target);
    return c ? new DecryptStream(c, algorithm_, objKey_, objKeyLength_) : nullptr;
}

// ---- EncryptStream -----------------------------------------------------------

void EncryptStream::initCipher() {
    CryptStream::initCipher();
    paddingDone_ = false;
    if (!aes_) return;
    aesKeyExpansion(aes_.get(), objKey_, true);
    // The vector is delivered first and chains the first block.
    makeVector(aes_->chain, kBlock);
    std::memcpy(aes_->buf, aes_->chain, kBlock);
    aes_->bufIdx = 0;
}

bool EncryptStream::nextAesBlock() {
    if (paddingDone_) return false;
    unsigned char block[kBlock];
    const int got = readFull(str_.get(), block, kBlock);
    if (got < kBlock) {
        // PKCS#5: k bytes of value k; whole data gets a whole block of 16.
        const int k = kBlock - got;
        std::memset(block + got, k, static_cast<size_t>(k));
        paddingDone_ = true;
    }
    aesEncryptBlock(aes_.get(), block);
    return true;
}

int EncryptStream::lookChar() {
    ensureReady();
    if (rc4_) return rc4LookChar();
    if (aes_->bufIdx >= kBlock && !nextAesBlock()) return -1;
    return aes_->buf[aes_->bufIdx];
}

Stream* EncryptStream::copy(XRef* target) {
    Stream* c = str_->copy(target);
    return c ? new EncryptStream(c, algorithm_, objKey_, objKeyLength_) : nullptr;
}

}  // namespace quillon
