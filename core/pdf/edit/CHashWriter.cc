/*
 * Small writes gather in a 256-byte buffer before the bytes reach the SHA-1 object; GetDigest
 * finishes the hash over everything put through.
 */
#include "core/pdf/edit/CHashWriter.h"

#include "core/crypto/Sha1.h"

namespace quillon {

CHashWriter::CHashWriter() : CWriter(256), sha1_(std::make_unique<CSHA1>()) {}

CHashWriter::~CHashWriter() = default;

bool CHashWriter::rawWrite(const void* data, int count) {
    sha1_->Update(static_cast<const unsigned char*>(data), static_cast<size_t>(count));
    return true;
}

bool CHashWriter::GetDigest(char* out, int outSize) {
    if (!out || outSize < 41) return false;
    // Without this flush, bytes still waiting in the buffer would be left out of the digest.
    flush();
    sha1_->Final();
    return sha1_->GetHash(reinterpret_cast<unsigned char*>(out), static_cast<size_t>(outSize),
                          true);
}

}  // namespace quillon
