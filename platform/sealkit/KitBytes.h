#pragma once
// Small helpers the seal kit's parts share: bounded file reading,
// hexadecimal text, a certificate's DER and PEM forms, and owning pointers
// over the C libraries' free functions.

#include <cstddef>
#include <string>
#include <string_view>

typedef struct x509_st X509;
typedef struct X509_name_st X509_NAME;
typedef struct asn1_string_st ASN1_TIME;

namespace quillon {

// The deleter of a std::unique_ptr that hands the object to a C library's
// free function: std::unique_ptr<BIO, FreeWith<BIO_free>>.
template <auto Free>
struct FreeWith {
    template <typename T>
    void operator()(T* object) const {
        Free(object);
    }
};

// The whole file when it holds at most maxBytes; false (out empty) when it
// cannot be read or is larger.
bool readFileBounded(const std::string& path, size_t maxBytes, std::string* out);
// Two hexadecimal digits per byte.
std::string hexText(std::string_view bytes, bool upperCase);
// Empty on failure.
std::string certificateDer(X509* cert);
std::string certificatePem(X509* cert);
// A certificate name in RFC 2253 form, non-ASCII characters kept as UTF-8;
// empty on failure.
std::string certificateNameText(const X509_NAME* name);
// A certificate's or revocation list's time as "YYYY-MM-DD HH:MM:SS" (UTC);
// empty for none or one that does not read.
std::string certificateTimeText(const ASN1_TIME* time);

}  // namespace quillon
