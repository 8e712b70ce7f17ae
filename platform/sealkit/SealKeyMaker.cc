#include "platform/sealkit/SealKeyMaker.h"

#include <openssl/bn.h>
#include <openssl/evp.h>
#include <openssl/pem.h>
#include <openssl/x509.h>
#include <openssl/x509v3.h>
#include <sys/stat.h>

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <memory>

#include "platform/sealkit/GifWriter.h"
#include "platform/sealkit/KitBytes.h"
#include "platform/sealkit/PictureReader.h"
#include "platform/sealkit/SealKeyBundle.h"
#include "platform/sealkit/SealKeyFolder.h"
#include "platform/sealkit/SealKeyManifest.h"

namespace quillon {

namespace {

using KeyPtr = std::unique_ptr<EVP_PKEY, FreeWith<EVP_PKEY_free>>;
using CertPtr = std::unique_ptr<X509, FreeWith<X509_free>>;

bool cleanText(const std::string& text) {
    if (text.empty() || text.size() > SealKeyManifest::kMaxText) return false;
    return std::none_of(text.begin(), text.end(),
                        [](char c) { return static_cast<unsigned char>(c) < 0x20 || c == 0x7F; });
}

bool addExtension(X509* cert, int nid, const char* value) {
    X509V3_CTX ctx;
    X509V3_set_ctx_nodb(&ctx);
    X509V3_set_ctx(&ctx, cert, cert, nullptr, nullptr, 0);
    X509_EXTENSION* ext = X509V3_EXT_conf_nid(nullptr, &ctx, nid, value);
    if (!ext) return false;
    bool ok = X509_add_ext(cert, ext, -1) == 1;
    X509_EXTENSION_free(ext);
    return ok;
}

CertPtr selfSigned(EVP_PKEY* key, const SealKeyRequest& r) {
    CertPtr cert(X509_new());
    if (!cert) return nullptr;
    bool ok = X509_set_version(cert.get(), X509_VERSION_3) == 1;
    // A positive random serial of 64 bits.
    BIGNUM* bn = BN_new();
    ok = ok && bn && BN_rand(bn, 64, BN_RAND_TOP_ANY, BN_RAND_BOTTOM_ANY) == 1 &&
         BN_to_ASN1_INTEGER(bn, X509_get_serialNumber(cert.get())) != nullptr;
    BN_free(bn);
    constexpr long kDay = 60L * 60 * 24;
    ok = ok && X509_gmtime_adj(X509_getm_notBefore(cert.get()), kDay * r.startDays) &&
         X509_gmtime_adj(X509_getm_notAfter(cert.get()), kDay * (r.startDays + r.days));
    X509_NAME* name = X509_get_subject_name(cert.get());
    const auto* unit = reinterpret_cast<const unsigned char*>(r.unit.c_str());
    const auto* user = reinterpret_cast<const unsigned char*>(r.user.c_str());
    ok = ok && X509_NAME_add_entry_by_txt(name, "O", MBSTRING_UTF8, unit, -1, -1, 0) == 1 &&
         X509_NAME_add_entry_by_txt(name, "CN", MBSTRING_UTF8, user, -1, -1, 0) == 1 &&
         X509_set_issuer_name(cert.get(), name) == 1 && X509_set_pubkey(cert.get(), key) == 1;
    ok = ok && addExtension(cert.get(), NID_basic_constraints, "critical,CA:FALSE") &&
         addExtension(cert.get(), NID_key_usage, "critical,digitalSignature,nonRepudiation") &&
         addExtension(cert.get(), NID_subject_key_identifier, "hash");
    ok = ok && X509_sign(cert.get(), key, EVP_sha256()) > 0;
    if (!ok) cert.reset();
    return cert;
}

}  // namespace

std::string SealKeyMaker::sizeText(int pixels) {
    double cm = pixels * 2.54 / 96.0;
    cm = std::clamp(cm, 0.01, SealKeyManifest::kMaxSize);
    char text[32];
    std::snprintf(text, sizeof text, "%.2f", cm);
    return text;
}

std::string SealKeyMaker::make(const SealKeyRequest& r, std::string* error) {
    auto fail = [error](const std::string& why) {
        *error = why;
        return std::string();
    };
    // Characters, not bytes: a PIN's strength is in what the user chose.
    const auto pinCharacters = std::count_if(r.pin.begin(), r.pin.end(), [](char c) {
        return (static_cast<unsigned char>(c) & 0xC0) != 0x80;
    });
    if (pinCharacters < kMinPinCharacters) {
        return fail("the PIN must have at least " + std::to_string(kMinPinCharacters) +
                    " characters");
    }
    if (r.pin.size() > 64) return fail("the PIN must have at most 64 bytes");
    if (!cleanText(r.unit) || !cleanText(r.user))
        return fail("unit and user must be short plain texts");
    if (r.seals.empty() || r.seals.size() > SealKeyManifest::kMaxItems) {
        return fail("a key holds 1 to 64 seals");
    }
    if (r.days < 1 || r.days > 36500) return fail("the certificate is valid for 1 to 36500 days");
    if (r.startDays < -36500 || r.startDays > 36500)
        return fail("the certificate starts within 36500 days of now");
    for (const auto& [name, picture] : r.seals) {
        if (!cleanText(name)) return fail("seal names must be short plain texts");
    }
    if (mkdir(r.folder.c_str(), 0700) != 0 && errno != EEXIST) {
        return fail("cannot make the folder " + r.folder);
    }
    SealKeyFolder folder(r.folder);
    if (!folder.isOpen()) return fail(r.folder + " is not a folder");
    if (folder.hasFile(SealKeyFolder::kManifestName))
        return fail(r.folder + " holds a key already");

    SealKeyManifest manifest;
    std::vector<std::pair<std::string, std::string>> pictures;  // file name, GIF bytes
    for (size_t i = 0; i < r.seals.size(); ++i) {
        const auto& [name, path] = r.seals[i];
        std::string bytes;
        RgbImage image;
        if (!readFileBounded(path, kMaxSealPictureBytes, &bytes) || !readPicture(bytes, &image)) {
            return fail("cannot read the picture " + path + " (PNG, GIF or JPEG, at most " +
                        std::to_string(kMaxSealPictureSide) + " pixels a side)");
        }
        std::string gif = writeGif(image);
        if (gif.empty()) return fail("cannot write the picture of " + name + " as GIF");
        SealKeyManifestItem item;
        item.name = name;
        item.unit = r.unit;
        item.user = r.user;
        item.width = sizeText(image.width);
        item.height = sizeText(image.height);
        item.picture = "seal" + std::to_string(i + 1) + ".gif";
        pictures.emplace_back(item.picture, std::move(gif));
        manifest.items.push_back(std::move(item));
    }

    KeyPtr key(EVP_EC_gen("P-256"));
    if (!key) return fail("cannot make a key pair");
    auto cert = selfSigned(key.get(), r);
    if (!cert) return fail("cannot make the certificate");
    const std::string certDer = certificateDer(cert.get());
    std::string bundle = SealKeyBundle::make(certDer, key.get(), r.pin, r.user);
    if (bundle.empty()) return fail("cannot make the PKCS #12 bundle");
    // The key's serial is its certificate's serial number, so that manifest
    // and bundle name one key; the digest tells a damaged bundle apart from
    // a wrong PIN later.
    SealKeyBundleSubject subject;
    if (!SealKeyBundle::subjectOf(certDer, &subject) || !SealKeyManifest::isSerial(subject.serial))
        return fail("the certificate's serial number cannot be the key's serial");
    manifest.serial = subject.serial;
    for (size_t i = 0; i < manifest.items.size(); ++i)
        manifest.items[i].sealSerial = manifest.serial + "-" + std::to_string(i + 1);
    manifest.bundleDigest = SealKeyBundle::digest(bundle);
    const std::string pem = certificatePem(cert.get());
    if (pem.empty()) return fail("cannot write the certificate");

    // The manifest goes last: until it is there the folder is no key.
    bool ok = folder.writeFile(SealKeyFolder::kBundleName, bundle, 0600) &&
              folder.writeFile(SealKeyFolder::kCertificateName, pem, 0644);
    for (const auto& [file, gif] : pictures) ok = ok && folder.writeFile(file, gif, 0644);
    ok = ok && folder.writeFile(SealKeyFolder::kManifestName, manifest.serialise(), 0644);
    if (!ok) return fail("cannot write the key's files into " + r.folder);
    return manifest.serial;
}

}  // namespace quillon
