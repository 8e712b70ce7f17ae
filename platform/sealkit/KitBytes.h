#pragma once
// Small byte helpers the seal kit's parts share: bounded file reading,
// hexadecimal text, and a certificate's DER and PEM forms.

#include <cstddef>
#include <string>
#include <string_view>

typedef struct x509_st X509;

namespace quillon {

// The whole file when it holds at most maxBytes; false (out empty) when it
// cannot be read or is larger.
bool readFileBounded(const std::string& path, size_t maxBytes, std::string* out);
// Two hexadecimal digits per byte.
std::string hexText(std::string_view bytes, bool upperCase);
// Empty on failure.
std::string certificateDer(X509* cert);
std::string certificatePem(X509* cert);

}  // namespace quillon
