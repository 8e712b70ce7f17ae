#pragma once
// SHA-1 of bytes as 40 upper-case hexadecimal digits, computed by OpenSSL:
// the outside answer our digests and fingerprints are checked against.
// Header only; the suites that include it link OpenSSL themselves.

#include <openssl/sha.h>

#include <string>

namespace quillon::test {

inline std::string sha1Hex(const std::string& bytes) {
    unsigned char d[SHA_DIGEST_LENGTH];
    SHA1(reinterpret_cast<const unsigned char*>(bytes.data()), bytes.size(), d);
    static const char hex[] = "0123456789ABCDEF";
    std::string out;
    for (unsigned char c : d) {
        out += hex[c >> 4];
        out += hex[c & 15];
    }
    return out;
}

}  // namespace quillon::test
