/*
 * Keeps certificates and revocation lists as files in one folder and answers questions about them
 * with OpenSSL. Every query (list, check, hasIssuerOf, certificates) rereads the folder through
 * loadStore, which takes up to kMaxFiles store-named files and decodes them under one object
 * budget, so nothing but the folder path lasts between calls. add and addBytes check a file fully
 * before writing it, and remove deletes one by name. check runs an OpenSSL chain verification with
 * the store's self-signed certificates as the only anchors, and its lists turn revocation checking
 * on.
 */
#include "platform/sealkit/TrustStore.h"

#include <dirent.h>
#include <fcntl.h>
#include <openssl/bio.h>
#include <openssl/err.h>
#include <openssl/pem.h>
#include <openssl/x509.h>
#include <openssl/x509_vfy.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cctype>
#include <cerrno>
#include <cstdint>
#include <cstdio>
#include <ctime>
#include <memory>

#include "platform/AtomicFile.h"
#include "platform/FileDescriptor.h"
#include "platform/sealkit/KitBytes.h"
#include "platform/sealkit/OpenSslOwners.h"
#include "platform/sealkit/SealKeyFolder.h"

namespace quillon {

namespace {

using CertPtr = std::unique_ptr<X509, FreeWith<X509_free>>;
using CrlPtr = std::unique_ptr<X509_CRL, FreeWith<X509_CRL_free>>;
using StorePtr = std::unique_ptr<X509_STORE, FreeWith<X509_STORE_free>>;
using StoreContextPtr = std::unique_ptr<X509_STORE_CTX, FreeWith<X509_STORE_CTX_free>>;

// Entries of the folder looked at, at most (whatever their names).
constexpr int kMaxDirectoryEntries = 4096;
// Certificates a signature may hand over to help build a chain.
constexpr size_t kMaxHandedOver = 64;

// A failed decode or check leaves OpenSSL's reasons on this thread's error
// queue; nobody reads them, and they must not be taken for a later call's.
struct ClearErrors {
    // Runs on every way out of the scope, early returns included, so callers see an empty queue
    // afterwards.
    ~ClearErrors() { ERR_clear_error(); }
};

// Only the name's characters are lowered, so the ending must be given in lower case: "ca.PEM"
// matches ".pem".
bool endsWithNoCase(std::string_view name, std::string_view ending) {
    if (name.size() < ending.size()) return false;
    return std::equal(ending.begin(), ending.end(), name.end() - ending.size(), [](char a, char b) {
        return a == std::tolower(static_cast<unsigned char>(b));
    });
}

// DER, or PEM when the bytes start like PEM; one certificate and nothing
// after it.
CertPtr decodeCertificate(std::string_view bytes) {
    if (bytes.empty() || bytes.size() > TrustStore::kMaxCertificateBytes) return nullptr;
    // The PEM marker may stand anywhere in the bytes; without it the bytes are taken as DER.
    if (bytes.find("-----BEGIN") != std::string_view::npos) {
        BioPtr bio(BIO_new_mem_buf(bytes.data(), static_cast<int>(bytes.size())));
        return CertPtr(bio ? PEM_read_bio_X509(bio.get(), nullptr, nullptr, nullptr) : nullptr);
    }
    const auto* p = reinterpret_cast<const unsigned char*>(bytes.data());
    CertPtr cert(d2i_X509(nullptr, &p, static_cast<long>(bytes.size())));
    // d2i_X509 advances p past what it parsed, so DER with trailing bytes is refused.
    if (cert && p != reinterpret_cast<const unsigned char*>(bytes.data()) + bytes.size())
        return nullptr;
    return cert;
}

// The certificates and revocation lists of one file.
struct FileObjects {
    std::vector<CertPtr> certificates;
    std::vector<CrlPtr> lists;
    // The count is what is held against the object budget.
    size_t count() const { return certificates.size() + lists.size(); }
};

// Decodes a file of the store: PEM blocks of certificates and revocation
// lists (any other block, a key say, spoils the file), or one DER
// certificate or list. False when the file holds nothing usable or more
// than budget objects.
bool decodeFile(std::string_view bytes, size_t budget, FileObjects* out) {
    ClearErrors clear;
    *out = FileObjects{};
    if (bytes.empty() || bytes.size() > TrustStore::kMaxFileBytes) return false;
    if (bytes.find("-----BEGIN") == std::string_view::npos) {
        const auto* start = reinterpret_cast<const unsigned char*>(bytes.data());
        const auto* end = start + bytes.size();
        const unsigned char* p = start;
        // A DER file is tried as a certificate first, then as a list; either must consume every
        // byte.
        if (CertPtr cert{d2i_X509(nullptr, &p, static_cast<long>(bytes.size()))};
            cert && p == end) {
            out->certificates.push_back(std::move(cert));
            // With a budget of 0 even a valid file fails, so loadStore lists it as unreadable.
            return budget > 0;
        }
        p = start;
        if (CrlPtr crl{d2i_X509_CRL(nullptr, &p, static_cast<long>(bytes.size()))};
            crl && p == end) {
            out->lists.push_back(std::move(crl));
            return budget > 0;
        }
        return false;
    }
    BioPtr bio(BIO_new_mem_buf(bytes.data(), static_cast<int>(bytes.size())));
    if (!bio) return false;
    for (;;) {
        char* name = nullptr;
        char* header = nullptr;
        unsigned char* data = nullptr;
        long length = 0;
        // Anything other than 1 means no further block could be read, which ends the loop.
        if (PEM_read_bio(bio.get(), &name, &header, &data, &length) != 1) break;
        const std::string kind = name ? name : "";
        const unsigned char* p = data;
        bool taken = false;
        // A block past the budget, an empty block or a block of any other kind leaves taken false,
        // and that spoils the whole file.
        if (out->count() < budget && length > 0) {
            if (kind == PEM_STRING_X509 || kind == PEM_STRING_X509_OLD) {
                CertPtr cert(d2i_X509(nullptr, &p, length));
                taken = cert && p == data + length;
                if (taken) out->certificates.push_back(std::move(cert));
            } else if (kind == PEM_STRING_X509_CRL) {
                CrlPtr crl(d2i_X509_CRL(nullptr, &p, length));
                taken = crl && p == data + length;
                if (taken) out->lists.push_back(std::move(crl));
            }
        }
        // PEM_read_bio allocated all three; they are freed on each pass before any return.
        OPENSSL_free(name);
        OPENSSL_free(header);
        OPENSSL_free(data);
        if (!taken) return false;
    }
    // Text with a marker but no block that reads gives false.
    return out->count() > 0;
}

// A name on one line: RFC 2253 order and escapes, parts separated by ", ",
// UTF-8 kept.
std::string oneLine(const X509_NAME* name) {
    BioPtr bio(BIO_new(BIO_s_mem()));
    // RFC 2253 form without escaping bytes above 0x7f, so UTF-8 is kept, and with ", " between
    // parts, as in "CN=Root, O=Example".
    const unsigned long flags =
        ((XN_FLAG_RFC2253 & ~ASN1_STRFLGS_ESC_MSB) & ~XN_FLAG_SEP_MASK) | XN_FLAG_SEP_CPLUS_SPC;
    std::string text;
    if (bio && name && X509_NAME_print_ex(bio.get(), name, 0, flags) >= 0) {
        char* data = nullptr;
        const long n = BIO_get_mem_data(bio.get(), &data);
        // Empty text when the name is null or printing fails.
        if (n > 0) text.assign(data, static_cast<size_t>(n));
    }
    return text;
}

std::vector<std::string> entriesOf(const X509_NAME* name, int nid) {
    std::vector<std::string> texts;
    // Each search starts after the last index found, -1 meaning from the start, and the loop stops
    // when it returns -1.
    for (int at = -1; (at = X509_NAME_get_index_by_NID(name, nid, at)) >= 0;) {
        const ASN1_STRING* s = X509_NAME_ENTRY_get_data(X509_NAME_get_entry(name, at));
        unsigned char* utf8 = nullptr;
        // An entry that does not convert still adds an empty text, so there is one text for each
        // matching entry.
        const int n = s ? ASN1_STRING_to_UTF8(&utf8, s) : -1;
        texts.emplace_back(n > 0
                               ? std::string(reinterpret_cast<char*>(utf8), static_cast<size_t>(n))
                               : std::string());
        OPENSSL_free(utf8);
    }
    return texts;
}

// The store's file names in the folder, sorted.
std::vector<std::string> storeNames(const SealKeyFolder& folder) {
    // At most kMaxDirectoryEntries entries are read before filtering, so in a fuller folder some
    // store files may never be seen.
    std::vector<std::string> names = folder.names(kMaxDirectoryEntries);
    std::erase_if(names, [](const std::string& name) { return !TrustStore::isStoreName(name); });
    return names;
}

// Everything the store's files hold, within the bounds; files that do not
// decode are named in unreadable.
struct StoreObjects {
    std::vector<std::pair<std::string, FileObjects>> files;
    std::vector<std::string> unreadable;
};

StoreObjects loadStore(const std::string& folder) {
    StoreObjects store;
    const SealKeyFolder handle(folder);
    std::vector<std::string> names = storeNames(handle);
    // Names past kMaxFiles are dropped without a trace, not even as unreadable.
    if (names.size() > TrustStore::kMaxFiles) names.resize(TrustStore::kMaxFiles);
    size_t budget = TrustStore::kMaxObjects;
    for (const std::string& name : names) {
        std::string bytes;
        FileObjects objects;
        // A file that fails to read, or holds more objects than the budget left, counts as
        // unreadable; the hasEntry test drops names that vanished meanwhile.
        if (handle.readFile(name, TrustStore::kMaxFileBytes, &bytes) &&
            decodeFile(bytes, budget, &objects)) {
            // Later files get only the budget that earlier files leave.
            budget -= objects.count();
            store.files.emplace_back(name, std::move(objects));
        } else if (handle.hasEntry(name)) {
            store.unreadable.push_back(name);
        }
    }
    return store;
}

// The lists' issuers, for the verification callback.
struct CrlIssuers {
    // Points into lists owned by the StoreObjects of the same check, which outlives the
    // verification.
    std::vector<const X509_NAME*> names;
};

// A missing revocation list is an error only for an issuer that has one in
// the store: an issuer without any is not asked about revocation.
int verifyCallback(int ok, X509_STORE_CTX* ctx) {
    // Only a failure to find a list is reconsidered; every other result passes through unchanged.
    if (ok || X509_STORE_CTX_get_error(ctx) != X509_V_ERR_UNABLE_TO_GET_CRL) return ok;
    const auto* issuers = static_cast<const CrlIssuers*>(X509_STORE_CTX_get_app_data(ctx));
    X509* cert = X509_STORE_CTX_get_current_cert(ctx);
    if (!issuers || !cert) return 0;
    for (const X509_NAME* name : issuers->names) {
        // The issuer has a list in the store, so the missing list still counts as a failure.
        if (X509_NAME_cmp(name, X509_get_issuer_name(cert)) == 0) return 0;
    }
    // The issuer has no list in the store, so the failure is forgiven.
    return 1;
}

// Names itself as issuer and carries a signature of its own that holds.
// (OpenSSL's own test also asks for the right to sign certificates, which a
// user's self-signed seal certificate, trusted as it is, does not claim.)
bool isSelfSigned(X509* cert) {
    // The cheap name comparison comes first; the signature is checked only when the names match.
    if (X509_NAME_cmp(X509_get_issuer_name(cert), X509_get_subject_name(cert)) != 0) return false;
    EVP_PKEY* key = X509_get0_pubkey(cert);
    return key && X509_verify(cert, key) == 1;
}

bool pushCopy(STACK_OF(X509) * stack, X509* cert) {
    // The stack takes a reference of its own, since the caller's CertPtr frees its own reference.
    if (X509_up_ref(cert) != 1) return false;
    // sk_X509_push returns the new count, or 0 on failure, in which case the extra reference is
    // dropped.
    if (sk_X509_push(stack, cert) > 0) return true;
    X509_free(cert);
    return false;
}

}  // namespace

TrustStore::TrustStore(std::string folder) : folder_(std::move(folder)) {}

bool TrustStore::isStoreName(std::string_view name) {
    if (!SealKeyFolder::isPlainName(name)) return false;
    for (std::string_view ending : {".pem", ".crt", ".cer", ".der", ".crl"}) {
        // The name must be longer than its ending, so ".pem" alone is not a store name.
        if (name.size() > ending.size() && endsWithNoCase(name, ending)) return true;
    }
    return false;
}

std::vector<TrustEntry> TrustStore::list() const {
    std::vector<TrustEntry> entries;
    StoreObjects store = loadStore(folder_);
    for (const auto& [file, objects] : store.files) {
        for (const CertPtr& cert : objects.certificates) {
            TrustEntry e;
            e.file = file;
            e.kind = TrustEntry::Kind::kCertificate;
            // Only self-signed certificates are anchors in check, so only they are shown as roots.
            e.root = isSelfSigned(cert.get());
            e.subject = oneLine(X509_get_subject_name(cert.get()));
            e.issuer = oneLine(X509_get_issuer_name(cert.get()));
            e.until = certificateTimeText(X509_get0_notAfter(cert.get()));
            entries.push_back(std::move(e));
        }
        for (const CrlPtr& crl : objects.lists) {
            TrustEntry e;
            e.file = file;
            e.kind = TrustEntry::Kind::kRevocationList;
            e.subject = oneLine(X509_CRL_get_issuer(crl.get()));
            e.until = certificateTimeText(X509_CRL_get0_nextUpdate(crl.get()));
            STACK_OF(X509_REVOKED)* revoked = X509_CRL_get_REVOKED(crl.get());
            // A list without a revoked stack counts as revoking none.
            e.revoked = revoked ? static_cast<size_t>(sk_X509_REVOKED_num(revoked)) : 0;
            entries.push_back(std::move(e));
        }
    }
    // Unreadable files show only their name.
    for (const std::string& file : store.unreadable) {
        TrustEntry e;
        e.file = file;
        entries.push_back(std::move(e));
    }
    // The stable sort keeps each file's decoded order: its certificates, then its lists.
    std::stable_sort(entries.begin(), entries.end(),
                     [](const TrustEntry& a, const TrustEntry& b) { return a.file < b.file; });
    return entries;
}

bool TrustStore::add(const std::string& path, std::string* name, std::string* error) {
    const size_t slash = path.find_last_of('/');
    *name = slash == std::string::npos ? path : path.substr(slash + 1);
    std::string bytes;
    const int fd = openRegularFileForRead(path.c_str());
    if (fd < 0) {
        *error = "cannot read " + path;
        return false;
    }
    FileStatus status;
    bool ok = statusOfDescriptor(fd, &status) && status.kind == FileKind::Regular &&
              status.size >= 0 && static_cast<uint64_t>(status.size) <= kMaxFileBytes;
    if (ok) {
        bytes.resize(static_cast<size_t>(status.size));
        // A short read fails.
        ok = readDescriptor(fd, bytes.data(), status.size) == status.size;
    }
    closeDescriptor(fd);
    if (!ok) {
        *error = "cannot read " + path + " (a file of at most " +
                 std::to_string(kMaxFileBytes / (1024 * 1024)) + " MB)";
        return false;
    }
    return addBytes(bytes, *name, error);
}

bool TrustStore::addBytes(std::string_view bytes, const std::string& name, std::string* error) {
    // Every check of name and content comes before the folder is touched, so a bad file creates no
    // folder.
    if (!isStoreName(name)) {
        *error = "'" + name +
                 "' is no name for the store: a plain file name ending in .pem, .crt, .cer, "
                 ".der or .crl";
        return false;
    }
    FileObjects objects;
    if (!decodeFile(bytes, kMaxObjects, &objects)) {
        *error = name + " holds no certificates or revocation lists alone (PEM or DER)";
        return false;
    }
    // The folder is made private; an existing folder is accepted.
    if (folder_.empty() || (mkdir(folder_.c_str(), 0700) != 0 && errno != EEXIST)) {
        *error = "cannot make the folder " + folder_;
        return false;
    }
    const SealKeyFolder handle(folder_);
    if (!handle.isOpen()) {
        *error = folder_ + " is not a folder";
        return false;
    }
    if (handle.hasFile(name)) {
        std::string present;
        // Adding the same bytes again under the same name succeeds without writing; different
        // bytes are refused.
        if (handle.readFile(name, kMaxFileBytes, &present) && present == bytes) return true;
        *error = "the store holds another " + name + " already; remove it first";
        return false;
    }
    if (handle.hasEntry(name)) {
        *error = name + " in the store is not a plain file";
        return false;
    }
    // Counts the store files already present, so the store never grows past kMaxFiles.
    if (storeNames(handle).size() >= kMaxFiles) {
        *error = "the store holds " + std::to_string(kMaxFiles) + " files already";
        return false;
    }
    if (!handle.writeFile(name, bytes, 0644)) {
        *error = "cannot write " + name + " into " + folder_;
        return false;
    }
    return true;
}

bool TrustStore::remove(const std::string& name, std::string* error) {
    if (!isStoreName(name)) {
        *error = "'" + name + "' is no name of the store";
        return false;
    }
    const SealKeyFolder handle(folder_);
    // hasEntry also matches entries that are not plain files, so removing them is attempted too.
    if (!handle.hasEntry(name)) {
        *error = "the store holds no " + name;
        return false;
    }
    if (!handle.removeFile(name)) {
        *error = "cannot remove " + name + " from " + folder_;
        return false;
    }
    return true;
}

ChainAnswer TrustStore::check(const std::string& certificate,
                              const std::vector<std::string>& untrusted) const {
    ClearErrors clear;
    ChainAnswer answer;
    // The subject defaults to the leaf's; later steps replace it with the anchor's or the failing
    // certificate's.
    CertPtr leaf = decodeCertificate(certificate);
    if (!leaf) {
        answer.reason = "the certificate does not decode";
        return answer;
    }
    answer.subject = oneLine(X509_get_subject_name(leaf.get()));
    // Declared before the OpenSSL objects, so it is destroyed after them and the lists that
    // issuers points into outlive the verification.
    StoreObjects objects = loadStore(folder_);
    StorePtr store(X509_STORE_new());
    CertStackPtr helpers(sk_X509_new_null());
    StoreContextPtr ctx(X509_STORE_CTX_new());
    if (!store || !helpers || !ctx) {
        answer.reason = "out of memory";
        return answer;
    }
    // Only the store's self-signed certificates are anchors; its other
    // certificates, like those handed over, only help build a chain.
    CrlIssuers issuers;
    for (const auto& [file, parts] : objects.files) {
        for (const CertPtr& cert : parts.certificates) {
            if (isSelfSigned(cert.get()))
                X509_STORE_add_cert(store.get(), cert.get());
            else
                pushCopy(helpers.get(), cert.get());
        }
        for (const CrlPtr& crl : parts.lists) {
            // Only lists the store accepted name an issuer for the callback.
            if (X509_STORE_add_crl(store.get(), crl.get()) == 1)
                issuers.names.push_back(X509_CRL_get_issuer(crl.get()));
        }
    }
    size_t taken = 0;
    for (const std::string& bytes : untrusted) {
        // At most kMaxHandedOver certificates are taken; ones that fail to decode are skipped and
        // do not count.
        if (taken >= kMaxHandedOver) break;
        CertPtr cert = decodeCertificate(bytes);
        if (cert && pushCopy(helpers.get(), cert.get())) ++taken;
    }
    // Without lists no revocation is checked. With them every certificate in the chain is checked,
    // and verifyCallback forgives issuers that have no list.
    if (!issuers.names.empty())
        X509_STORE_set_flags(store.get(), X509_V_FLAG_CRL_CHECK | X509_V_FLAG_CRL_CHECK_ALL);
    X509_STORE_set_verify_cb(store.get(), verifyCallback);
    // The context gets a pointer to issuers, which lives on this frame for the whole verification.
    if (X509_STORE_CTX_init(ctx.get(), store.get(), leaf.get(), helpers.get()) != 1 ||
        X509_STORE_CTX_set_app_data(ctx.get(), &issuers) != 1) {
        answer.reason = "the check cannot be set up";
        return answer;
    }
    if (X509_verify_cert(ctx.get()) == 1) {
        STACK_OF(X509)* chain = X509_STORE_CTX_get0_chain(ctx.get());
        const int n = chain ? sk_X509_num(chain) : 0;
        answer.state = ChainState::kTrusted;
        // On success the subject reported is the chain's last certificate, the anchor.
        if (n > 0) answer.subject = oneLine(X509_get_subject_name(sk_X509_value(chain, n - 1)));
        return answer;
    }
    const int error = X509_STORE_CTX_get_error(ctx.get());
    // On failure the subject reported is that of the certificate where verification stopped.
    if (X509* at = X509_STORE_CTX_get_current_cert(ctx.get()))
        answer.subject = oneLine(X509_get_subject_name(at));
    answer.reason = X509_verify_cert_error_string(error);
    // Validity errors map to expired, revocation to revoked, and every other error to untrusted.
    switch (error) {
        case X509_V_ERR_CERT_HAS_EXPIRED:
        case X509_V_ERR_CERT_NOT_YET_VALID:
            answer.state = ChainState::kExpired;
            break;
        case X509_V_ERR_CERT_REVOKED:
            answer.state = ChainState::kRevoked;
            break;
        default:
            answer.state = ChainState::kUntrusted;
            break;
    }
    return answer;
}

// Matches names only, against any certificate in the store, self-signed or not, with no signature
// check.
bool TrustStore::hasIssuerOf(const std::string& certificate) const {
    ClearErrors clear;
    CertPtr cert = decodeCertificate(certificate);
    if (!cert) return false;
    StoreObjects objects = loadStore(folder_);
    for (const auto& [file, parts] : objects.files) {
        for (const CertPtr& c : parts.certificates) {
            if (X509_NAME_cmp(X509_get_subject_name(c.get()), X509_get_issuer_name(cert.get())) ==
                0)
                return true;
        }
    }
    return false;
}

// Each certificate of every file read, in file order, re-encoded through certificateDer.
std::vector<std::string> TrustStore::certificates() const {
    std::vector<std::string> all;
    StoreObjects objects = loadStore(folder_);
    for (const auto& [file, parts] : objects.files) {
        for (const CertPtr& c : parts.certificates) all.push_back(certificateDer(c.get()));
    }
    return all;
}

// out is reset first, so a certificate that does not decode leaves it empty.
bool TrustStore::subjectNames(const std::string& certificate, CertificateNames* out) {
    ClearErrors clear;
    *out = CertificateNames{};
    CertPtr cert = decodeCertificate(certificate);
    if (!cert) return false;
    const X509_NAME* subject = X509_get_subject_name(cert.get());
    out->subject = oneLine(subject);
    out->commonNames = entriesOf(subject, NID_commonName);
    out->organizations = entriesOf(subject, NID_organizationName);
    return true;
}

}  // namespace quillon
