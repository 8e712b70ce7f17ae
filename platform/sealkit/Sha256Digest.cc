#include "platform/sealkit/Sha256Digest.h"

#include <openssl/evp.h>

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

std::string Sha256Digest::finishHex() {
    if (failed_) return {};
    unsigned char digest[EVP_MAX_MD_SIZE];
    unsigned int n = 0;
    failed_ = true;  // finished: nothing more goes in
    if (EVP_DigestFinal_ex(context_->md.get(), digest, &n) != 1) return {};
    return hexText(std::string_view(reinterpret_cast<const char*>(digest), n), false);
}

}  // namespace quillon
