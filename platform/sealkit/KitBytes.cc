/*
 * Implements the seal kit's shared helpers over stdio and OpenSSL: a file reader that gives up
 * once a size limit would be passed, a byte-to-hex encoder, and converters from a certificate, a
 * certificate name or a time to text. Each OpenSSL helper writes into a temporary DER buffer or
 * memory BIO, copies the bytes into the returned string and frees the temporary, so the caller
 * owns only the string.
 */
#include "platform/sealkit/KitBytes.h"

#include <openssl/bio.h>
#include <openssl/pem.h>
#include <openssl/x509.h>

#include <cstdio>

namespace quillon {

bool readFileBounded(const std::string& path, size_t maxBytes, std::string* out) {
    out->clear();
    std::FILE* f = std::fopen(path.c_str(), "rb");
    if (!f) return false;
    char buffer[65536];
    bool ok = true;
    for (size_t n; (n = std::fread(buffer, 1, sizeof buffer, f)) > 0;) {
        // The check comes before appending, so a file of exactly maxBytes is accepted and one byte
        // more fails.
        if (out->size() + n > maxBytes) {
            ok = false;
            break;
        }
        out->append(buffer, n);
    }
    // A read error ends the loop just like end of file; ferror tells them apart so that a partial
    // read fails.
    ok = ok && !std::ferror(f);
    std::fclose(f);
    if (!ok) out->clear();
    return ok;
}

std::string hexText(std::string_view bytes, bool upperCase) {
    const char* digits = upperCase ? "0123456789ABCDEF" : "0123456789abcdef";
    std::string out(bytes.size() * 2, '\0');
    char* at = out.data();
    for (unsigned char b : bytes) {
        *at++ = digits[b >> 4];
        *at++ = digits[b & 15];
    }
    return out;
}

std::string certificateDer(X509* cert) {
    unsigned char* der = nullptr;
    int n = cert ? i2d_X509(cert, &der) : -1;
    std::string out;
    if (n > 0) out.assign(reinterpret_cast<char*>(der), static_cast<size_t>(n));
    OPENSSL_free(der);
    return out;
}

std::string certificatePem(X509* cert) {
    BIO* bio = cert ? BIO_new(BIO_s_mem()) : nullptr;
    std::string out;
    if (bio && PEM_write_bio_X509(bio, cert) == 1) {
        char* data = nullptr;
        long n = BIO_get_mem_data(bio, &data);
        if (n > 0) out.assign(data, static_cast<size_t>(n));
    }
    BIO_free(bio);
    return out;
}

std::string certificateNameText(const X509_NAME* name) {
    BIO* bio = BIO_new(BIO_s_mem());
    std::string text;
    if (bio && X509_NAME_print_ex(bio, name, 0, XN_FLAG_RFC2253 & ~ASN1_STRFLGS_ESC_MSB) >= 0) {
        char* data = nullptr;
        const long n = BIO_get_mem_data(bio, &data);
        if (n > 0) text.assign(data, static_cast<size_t>(n));
    }
    BIO_free(bio);
    return text;
}

std::string certificateTimeText(const ASN1_TIME* time) {
    struct tm tm {};
    if (!time || ASN1_TIME_to_tm(time, &tm) != 1) return {};
    char text[64];
    // tm_year counts from 1900 and tm_mon from 0, hence the offsets.
    std::snprintf(text, sizeof text, "%04d-%02d-%02d %02d:%02d:%02d", tm.tm_year + 1900,
                  tm.tm_mon + 1, tm.tm_mday, tm.tm_hour, tm.tm_min, tm.tm_sec);
    return text;
}

}  // namespace quillon
