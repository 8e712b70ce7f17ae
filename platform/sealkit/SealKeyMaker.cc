/*
 * Builds a new software seal key in a folder. make() checks the request, opens the CA bundle when
 * one is named, turns each seal picture into GIF bytes, makes a P-256 key pair and a self-signed
 * or CA-issued certificate, wraps certificate and key in a PKCS #12 bundle under the PIN, and
 * writes every file through SealKeyFolder. The certificate is built in two steps: newCertificate
 * fills in serial, validity, subject and public key, then selfSigned or issuedBy adds issuer,
 * extensions and signature. The manifest is written last, so a run that fails part way leaves a
 * folder without one.
 */
#include "platform/sealkit/SealKeyMaker.h"

#include <openssl/bn.h>
#include <openssl/err.h>
#include <openssl/evp.h>
#include <openssl/pem.h>
#include <openssl/pkcs12.h>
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

// The same rule SealKeyManifest::parse applies to its texts (1 to kMaxText bytes, no C0 control
// byte, no DEL), so every unit, user and seal name written here will be read back; bytes of 0x80
// and above pass.
bool cleanText(const std::string& text) {
    if (text.empty() || text.size() > SealKeyManifest::kMaxText) return false;
    return std::none_of(text.begin(), text.end(),
                        [](char c) { return static_cast<unsigned char>(c) < 0x20 || c == 0x7F; });
}

// The extension is built from its text form (for example "critical,CA:FALSE") with issuer and
// subject in the context, which values such as "hash" and "keyid:always" need to reach the keys;
// there is no configuration database, so values cannot refer to configuration sections.
bool addExtension(X509* issuer, X509* cert, int nid, const char* value) {
    X509V3_CTX ctx;
    X509V3_set_ctx_nodb(&ctx);
    X509V3_set_ctx(&ctx, issuer, cert, nullptr, nullptr, 0);
    X509_EXTENSION* ext = X509V3_EXT_conf_nid(nullptr, &ctx, nid, value);
    if (!ext) return false;
    // X509_add_ext keeps its own copy, so the extension is freed here on both outcomes.
    bool ok = X509_add_ext(cert, ext, -1) == 1;
    X509_EXTENSION_free(ext);
    return ok;
}

// A certificate for key with a random serial, the request's validity and
// the subject O=unit, CN=user; issuer, extensions and signature to come.
CertPtr newCertificate(EVP_PKEY* key, const SealKeyRequest& r) {
    CertPtr cert(X509_new());
    if (!cert) return nullptr;
    // Version 3 is needed for the extensions added later; each following step is chained with ok
    // so nothing more is tried after a failure.
    bool ok = X509_set_version(cert.get(), X509_VERSION_3) == 1;
    // A positive random serial of 64 bits.
    BIGNUM* bn = BN_new();
    ok = ok && bn && BN_rand(bn, 64, BN_RAND_TOP_ANY, BN_RAND_BOTTOM_ANY) == 1 &&
         BN_to_ASN1_INTEGER(bn, X509_get_serialNumber(cert.get())) != nullptr;
    // Freed on every path; BN_free does nothing with a null pointer.
    BN_free(bn);
    constexpr long kDay = 60L * 60 * 24;
    // Both ends count from now. Example: startDays -10 and days 365 give notBefore now minus 10
    // days and notAfter now plus 355 days; make() keeps both numbers within 36500.
    ok = ok && X509_gmtime_adj(X509_getm_notBefore(cert.get()), kDay * r.startDays) &&
         X509_gmtime_adj(X509_getm_notAfter(cert.get()), kDay * (r.startDays + r.days));
    X509_NAME* name = X509_get_subject_name(cert.get());
    const auto* unit = reinterpret_cast<const unsigned char*>(r.unit.c_str());
    const auto* user = reinterpret_cast<const unsigned char*>(r.user.c_str());
    // Length -1 lets OpenSSL take the C string's length; make() has already ensured both texts are
    // non-empty and free of control bytes.
    ok = ok && X509_NAME_add_entry_by_txt(name, "O", MBSTRING_UTF8, unit, -1, -1, 0) == 1 &&
         X509_NAME_add_entry_by_txt(name, "CN", MBSTRING_UTF8, user, -1, -1, 0) == 1 &&
         X509_set_pubkey(cert.get(), key) == 1;
    // One failure anywhere yields a null pointer, never a half-built certificate.
    if (!ok) cert.reset();
    return cert;
}

// What a user's certificate may do, whoever issues it.
bool addUserExtensions(X509* issuer, X509* cert) {
    // The public key is already set by newCertificate, which the "hash" subject key identifier is
    // computed from.
    return addExtension(issuer, cert, NID_basic_constraints, "critical,CA:FALSE") &&
           addExtension(issuer, cert, NID_key_usage, "critical,digitalSignature,nonRepudiation") &&
           addExtension(issuer, cert, NID_subject_key_identifier, "hash");
}

CertPtr selfSigned(EVP_PKEY* key, const SealKeyRequest& r) {
    CertPtr cert = newCertificate(key, r);
    // The certificate names itself as issuer, acts as its own issuer for the extensions and is
    // signed with its own key.
    bool ok = cert && X509_set_issuer_name(cert.get(), X509_get_subject_name(cert.get())) == 1 &&
              addUserExtensions(cert.get(), cert.get()) &&
              X509_sign(cert.get(), key, EVP_sha256()) > 0;
    if (!ok) cert.reset();
    return cert;
}

// The certificate and key of a certification authority.
struct CaKey {
    // Both stay empty for a self-signed key; make() passes this object to issuedBy only when a CA
    // bundle is named.
    KeyPtr key;
    CertPtr cert;
};

// The CA of r.caBundle: a PKCS #12 bundle that opens with r.caPin and holds
// a CA certificate with its private key. False with *error telling why.
bool openCa(const SealKeyRequest& r, CaKey* ca, std::string* error) {
    std::string bytes;
    // An empty file counts as unreadable too.
    if (!readFileBounded(r.caBundle, SealKeyBundle::kMaxBytes, &bytes) || bytes.empty()) {
        *error = "cannot read the CA bundle " + r.caBundle;
        return false;
    }
    const auto* p = reinterpret_cast<const unsigned char*>(bytes.data());
    std::unique_ptr<PKCS12, FreeWith<PKCS12_free>> p12(
        d2i_PKCS12(nullptr, &p, static_cast<long>(bytes.size())));
    EVP_PKEY* key = nullptr;
    X509* cert = nullptr;
    STACK_OF(X509)* others = nullptr;
    const bool opened = p12 && PKCS12_parse(p12.get(), r.caPin.c_str(), &key, &cert, &others) == 1;
    // Any further certificates in the bundle are dropped: only the CA's own certificate and key
    // are used.
    sk_X509_pop_free(others, X509_free);
    // Taken into ownership before any check, so that whatever PKCS12_parse handed out is freed on
    // every return path.
    ca->key.reset(key);
    ca->cert.reset(cert);
    // Parse failures leave entries on OpenSSL's error queue; clearing them keeps them from being
    // read by a later, unrelated call.
    ERR_clear_error();
    if (!opened) {
        *error =
            "the CA bundle " + r.caBundle + " is no PKCS #12 bundle that opens with the CA PIN";
        return false;
    }
    // The key must match the certificate, and X509_check_ca must count the certificate as a CA (0
    // means it is not one).
    if (!ca->key || !ca->cert || X509_check_private_key(ca->cert.get(), ca->key.get()) != 1 ||
        X509_check_ca(ca->cert.get()) < 1) {
        ERR_clear_error();
        *error = "the CA bundle " + r.caBundle + " holds no CA certificate with its key";
        return false;
    }
    return true;
}

// A certificate for key issued by the CA: its issuer is the CA's subject,
// and it names the CA's key as the one that signed it.
CertPtr issuedBy(const CaKey& ca, EVP_PKEY* key, const SealKeyRequest& r) {
    CertPtr cert = newCertificate(key, r);
    // The CA certificate is the issuer in the extension context, which "keyid:always" needs to
    // take the CA's key identifier; the signature is made with the CA's private key.
    bool ok =
        cert && X509_set_issuer_name(cert.get(), X509_get_subject_name(ca.cert.get())) == 1 &&
        addUserExtensions(ca.cert.get(), cert.get()) &&
        addExtension(ca.cert.get(), cert.get(), NID_authority_key_identifier, "keyid:always") &&
        X509_sign(cert.get(), ca.key.get(), EVP_sha256()) > 0;
    if (!ok) cert.reset();
    return cert;
}

}  // namespace

std::string SealKeyMaker::sizeText(int pixels) {
    // Example: 151 pixels give 151 × 2.54 / 96 ≈ 3.995 cm, written "4.00".
    double cm = pixels * 2.54 / 96.0;
    // The clamp keeps the text inside SealKeyManifest::isSize: 0 pixels give "0.01" (positive),
    // and 3780 pixels, about 100.01 cm, give "100.00".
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
    // The byte bound stands apart from the character count, since a multi-byte character takes up
    // to 4 bytes.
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
    CaKey ca;
    // openCa has set *error already; the folder is not touched when the CA bundle fails.
    if (!r.caBundle.empty() && !openCa(r, &ca, error)) return {};
    // 0700 leaves the folder to its owner; a file of that name also reports EEXIST and is caught
    // by isOpen below.
    if (mkdir(r.folder.c_str(), 0700) != 0 && errno != EEXIST) {
        return fail("cannot make the folder " + r.folder);
    }
    SealKeyFolder folder(r.folder);
    if (!folder.isOpen()) return fail(r.folder + " is not a folder");
    // Only the manifest marks a key, so a folder left without one by an earlier failed run is
    // written over.
    if (folder.hasFile(SealKeyFolder::kManifestName))
        return fail(r.folder + " holds a key already");

    SealKeyManifest manifest;
    std::vector<std::pair<std::string, std::string>> pictures;  // file name, GIF bytes
    // All pictures are read and converted in memory before any file is written.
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
        // Names such as "seal1.gif" are plain names with a dot, as parse() requires of a picture.
        item.picture = "seal" + std::to_string(i + 1) + ".gif";
        pictures.emplace_back(item.picture, std::move(gif));
        manifest.items.push_back(std::move(item));
    }

    KeyPtr key(EVP_EC_gen("P-256"));
    if (!key) return fail("cannot make a key pair");
    // ca holds a CA only when caBundle is set, which is exactly when issuedBy is chosen.
    auto cert = r.caBundle.empty() ? selfSigned(key.get(), r) : issuedBy(ca, key.get(), r);
    if (!cert) return fail("cannot make the certificate");
    const std::string certDer = certificateDer(cert.get());
    std::string bundle = SealKeyBundle::make(certDer, key.get(), r.pin, r.user, r.iterations);
    if (bundle.empty()) return fail("cannot make the PKCS #12 bundle");
    // The key's serial is its certificate's serial number, so that manifest
    // and bundle name one key; the digest tells a damaged bundle apart from
    // a wrong PIN later.
    SealKeyBundleSubject subject;
    // The serial text must meet the manifest's serial rule; a certificate whose serial does not is
    // refused rather than written.
    if (!SealKeyBundle::subjectOf(certDer, &subject) || !SealKeyManifest::isSerial(subject.serial))
        return fail("the certificate's serial number cannot be the key's serial");
    manifest.serial = subject.serial;
    for (size_t i = 0; i < manifest.items.size(); ++i)
        manifest.items[i].sealSerial = manifest.serial + "-" + std::to_string(i + 1);
    // A non-empty digest makes serialise() write a version 2 manifest.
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
