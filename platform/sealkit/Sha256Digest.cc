#include "platform/sealkit/Sha256Digest.h"

#include <openssl/evp.h>
#include <zlib.h>

#include <climits>

#include "platform/sealkit/KitBytes.h"

namespace quillon {

struct Sha256Digest::Context {
    std::unique_ptr<EVP_MD_CTX, FreeWith<EVP_MD_CTX_free>> md{EVP_MD_CTX_new()};
};

Sha256Digest::Sha256Digest() : context_(std::make_unique<Context>()) {
    failed_ = !context_->md || EVP_DigestInit_ex(context_->md.get(), EVP_sha256(), nullptr) != 1;
}

Sha256Digest::~Sha256Digest() = default;

bool Sha256Digest::update(std::string_view bytes) {
    if (failed_) return false;
    if (!bytes.empty() && EVP_DigestUpdate(context_->md.get(), bytes.data(), bytes.size()) != 1)
        failed_ = true;
    return !failed_;
}

bool Sha256Digest::updateInflated(std::string_view deflated, size_t* budget) {
    if (failed_) return false;
    z_stream z{};
    if (deflated.size() > UINT_MAX || inflateInit(&z) != Z_OK) {
        failed_ = true;
        return false;
    }
    z.next_in = reinterpret_cast<Bytef*>(const_cast<char*>(deflated.data()));
    z.avail_in = static_cast<uInt>(deflated.size());
    unsigned char out[16384];
    int status = Z_OK;
    while (status == Z_OK) {
        z.next_out = out;
        z.avail_out = sizeof out;
        status = inflate(&z, Z_NO_FLUSH);
        const size_t n = sizeof out - z.avail_out;
        if (n > *budget || (status != Z_OK && status != Z_STREAM_END)) {
            failed_ = true;
            break;
        }
        *budget -= n;
        if (!update(std::string_view(reinterpret_cast<const char*>(out), n))) break;
    }
    inflateEnd(&z);
    return !failed_;
}

std::string Sha256Digest::finishHex() {
    if (failed_) return {};
    unsigned char digest[EVP_MAX_MD_SIZE];
    unsigned int n = 0;
    failed_ = true;  // finished: nothing more goes in
    if (EVP_DigestFinal_ex(context_->md.get(), digest, &n) != 1) return {};
    return hexText(std::string_view(reinterpret_cast<const char*>(digest), n), false);
}

}  // namespace quillon
