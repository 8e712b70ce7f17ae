#pragma once
// Owning pointers of the OpenSSL objects the seal kit's certificate code
// holds: each frees its object through the library's own free function.

#include <openssl/bio.h>
#include <openssl/cms.h>
#include <openssl/x509.h>

#include <memory>

#include "platform/sealkit/KitBytes.h"

namespace quillon {

inline void freeCertStack(STACK_OF(X509) * s) {
    sk_X509_pop_free(s, X509_free);
}

using BioPtr = std::unique_ptr<BIO, FreeWith<BIO_free>>;
using CmsPtr = std::unique_ptr<CMS_ContentInfo, FreeWith<CMS_ContentInfo_free>>;
using CertStackPtr = std::unique_ptr<STACK_OF(X509), FreeWith<freeCertStack>>;

}  // namespace quillon
