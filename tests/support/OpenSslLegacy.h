#pragma once
// Legacy ciphers (RC4, single DES) live in OpenSSL's legacy provider. Tests
// that use them as an oracle load it once; it is unloaded again at exit so the
// leak checker stays quiet.

#include <openssl/provider.h>

namespace quillon::test {

struct LegacyProviders {
    OSSL_PROVIDER* standard = OSSL_PROVIDER_load(nullptr, "default");
    OSSL_PROVIDER* legacy = OSSL_PROVIDER_load(nullptr, "legacy");
    ~LegacyProviders() {
        if (legacy) OSSL_PROVIDER_unload(legacy);
        if (standard) OSSL_PROVIDER_unload(standard);
    }
};

// True when both providers are available.
inline bool loadLegacyProvider() {
    static const LegacyProviders providers;
    return providers.standard && providers.legacy;
}

}  // namespace quillon::test
