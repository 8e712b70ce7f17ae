/*
 * Implements the standard PDF password security handler for reading and for writing. make builds a
 * handler only for a Standard filter, and the constructor takes V, R, P, O, U and any crypt filter
 * from the encryption dictionary. checkEncryption tries the given passwords and then a prompt.
 * authorize pads both passwords, then authorizeOwner tries the owner password by recovering the
 * user password from O. checkUserPassword derives fileKey_ and checks it against U. That shared
 * key, with each object's number and generation, drives the string and stream crypt stages. The
 * writing constructor fills a new dictionary, and setPasswords and computeEncryption then produce
 * O, U and the key.
 */
#include "core/pdf/SecurityHandler.h"

#include <cstring>
#include <string>

#include "core/base/GString.h"
#include "core/base/Mutex.h"
#include "core/base/StringUtil.h"
#include "core/crypto/Md5.h"
#include "core/crypto/Rc4.h"
#include "core/pdf/MemStream.h"
#include "core/pdf/Object.h"
#include "core/pdf/XRef.h"

namespace quillon {

bool isSignatureContents(Object* dict, const char* key) {
    // Any null dict, a non-dictionary, a null key or a key other than "Contents" gives false
    // before the dictionary is read.
    if (!dict || !dict->isDict() || !key || std::strcmp(key, "Contents") != 0) return false;
    // A signature dictionary is known by its byte range; its type, when
    // given, names a signature or a document time stamp.
    if (!dict->dictGetNF("ByteRange")->isArray()) return false;
    Object* type = dict->dictGetNF("Type");
    return type->isNull() || type->isNameNamed("Sig") || type->isNameNamed("DocTimeStamp");
}

namespace {

// The padding string of the standard security handler (Algorithm 3.2).
constexpr unsigned char kPasswordPad[32] = {
    0x28, 0xbf, 0x4e, 0x5e, 0x4e, 0x75, 0x8a, 0x41, 0x64, 0x00, 0x4e, 0x56, 0xff, 0xfa, 0x01, 0x08,
    0x2e, 0x2e, 0x00, 0xb6, 0xd0, 0x68, 0x3e, 0x80, 0x2f, 0x0c, 0xa9, 0xfe, 0x64, 0x53, 0x69, 0x7a};

// How often an answer to a prompt is tried.
constexpr int kPromptTries = 3;

// Function-local statics are built on first use, so the hook and its lock are ready whatever order
// static objects start in.
Mutex& promptMutex() {
    static Mutex m;
    return m;
}
SecurityHandler::AuthPrompt& promptHook() {
    static SecurityHandler::AuthPrompt hook;
    return hook;
}

// The password in its 32-byte buffer, completed from the start of the pad;
// no password is the pad itself, a longer one is cut.
void padPassword(const GString* password, unsigned char out[32]) {
    // Example: a 5-byte password gives those 5 bytes and then the first 27 pad bytes. A 40-byte
    // one keeps its first 32 bytes and takes no pad.
    int n = password ? password->getLength() : 0;
    if (n > 32) n = 32;
    if (n > 0) std::memcpy(out, password->getCString(), static_cast<size_t>(n));
    std::memcpy(out + n, kPasswordPad, static_cast<size_t>(32 - n));
}

// RC4 encrypts and decrypts in the same way, so one routine serves both. The cipher state is wiped
// afterwards so no key schedule stays in memory.
void rc4Buffer(const unsigned char* key, int keyLength, unsigned char* buf, int n) {
    Rc4State s;
    rc4Init(&s, key, keyLength);
    for (int i = 0; i < n; ++i) buf[i] = rc4CryptByte(&s, buf[i]);
    std::memset(&s, 0, sizeof s);
}

// RC4 passes with the key XORed with each counter value in turn.
void rc4Passes(const unsigned char* key, int keyLength, unsigned char* buf, int n, bool downwards) {
    // The key copy holds 16 bytes, so keyLength must be 1 to 16. The reading constructor clamps
    // fileKeyLength_ to 16, and the writing one sets exactly 16.
    unsigned char k[16];
    for (int step = 0; step < 20; ++step) {
        // Downwards applies counters 19 to 0, the order that undoes an upward pass. Decrypting O
        // and U goes down, and computeEncryption goes up.
        const int counter = downwards ? 19 - step : step;
        for (int j = 0; j < keyLength; ++j) k[j] = static_cast<unsigned char>(key[j] ^ counter);
        rc4Buffer(k, keyLength, buf, n);
    }
    std::memset(k, 0, sizeof k);
}

// The key that encrypts O (Algorithm 3.3, steps 1 to 4).
// Its first key-length bytes are used.
void ownerKey(const unsigned char ownerPassword[32], int revision, unsigned char key[16]) {
    // Revision 2 uses only the first 5 bytes of this digest, because its key length is 5.
    md5Digest(ownerPassword, 32, key, 16);
    if (revision == 3)
        for (int i = 0; i < 50; ++i) md5Digest(key, 16, key, 16);
}

// Runs a crypt stage over a string's bytes and collects the output; the
// result keeps the source's literal-or-hex flag.
template <class Stage>
GString* runOverString(const GString* s, const unsigned char* fileKey, CryptAlgorithm algorithm,
                       int keyLength, int num, int gen) {
    const int n = s->getLength();
    std::string bytes(s->getCString(), static_cast<size_t>(n));
    // stage is declared after bytes and is destroyed first, so the memory stream is never read
    // after its buffer is gone.
    auto* mem = new MemStream(reinterpret_cast<unsigned char*>(bytes.data()), 0, n, nullptr);
    Stage stage(mem, fileKey, algorithm, keyLength, num, gen);
    stage.reset();
    std::string out;
    // The extra 32 bytes leave room for the initialization vector and padding block that AES
    // encryption adds to a string.
    out.reserve(static_cast<size_t>(n) + 32);
    for (int c; (c = stage.getChar()) >= 0;) out += static_cast<char>(c);
    return new GString(out.data(), static_cast<int>(out.size()), s->getHexFlag());
}

Object* setDictString(Object* dict, const char* key, const unsigned char* bytes, int n) {
    Object* value =
        Object::makeString(nullptr, new GString(reinterpret_cast<const char*>(bytes), n, 1));
    if (!dict->dictSet(key, value)) Object::dispose(&value);
    return value;
}

void setDictValue(Object* dict, const char* key, Object* value) {
    if (!dict->dictSet(key, value)) Object::dispose(&value);
}

}  // namespace

// ---- StandardAuthData --------------------------------------------------------

StandardAuthData::StandardAuthData(const GString* owner, const GString* user)
    : ownerPassword(owner ? new GString(owner) : nullptr),
      userPassword(user ? new GString(user) : nullptr) {}

StandardAuthData::~StandardAuthData() {
    // Both passwords are zeroed before their owning pointers free them.
    for (GString* s : {ownerPassword.get(), userPassword.get()}) {
        if (s && s->getLength() > 0)
            std::memset(s->getCString(), 0, static_cast<size_t>(s->getLength()));
    }
}

// ---- SecurityHandler ---------------------------------------------------------

SecurityHandler* SecurityHandler::make(XRef* doc, Object* encryptDict) {
    if (!encryptDict || !encryptDict->isDict()) return nullptr;
    ObjSlot filter;
    encryptDict->dictGet("Filter", filter.out());
    // No dictionary, or any filter other than Standard, gives no handler at all.
    if (!filter->isNameNamed("Standard")) return nullptr;
    return new StandardSecurityHandler(doc, encryptDict);
}

void SecurityHandler::setAuthPrompt(AuthPrompt prompt) {
    MutexLocker lock(promptMutex());
    promptHook() = std::move(prompt);
}

SecurityHandler::AuthPrompt SecurityHandler::getAuthPrompt() {
    MutexLocker lock(promptMutex());
    return promptHook();
}

bool SecurityHandler::checkEncryption(const GString* ownerPassword, const GString* userPassword) {
    // A method this handler cannot decrypt (a key length or revision it
    // does not know) fits no password: nobody is asked for one.
    if (!isOk()) return false;
    bool ok;
    // Given passwords are tried first. With neither one, authorize(nullptr) tries the empty
    // password, which is the bare pad for both.
    if (ownerPassword || userPassword) {
        StandardAuthData* auth = makeAuthData(ownerPassword, userPassword);
        ok = authorize(auth);
        freeAuthData(auth);
    } else {
        ok = authorize(nullptr);
    }
    // Each prompt answer gets one authorize call, for at most three tries. A null answer, whether
    // from a cancel or from no prompt, stops at once.
    for (int i = 0; !ok && i < kPromptTries; ++i) {
        StandardAuthData* auth = promptAuthData(kPasswordPrompt);
        if (!auth) break;
        ok = authorize(auth);
        freeAuthData(auth);
    }
    return ok;
}

StandardAuthData* SecurityHandler::makeAuthData(const GString* ownerPassword,
                                                const GString* userPassword) {
    return new StandardAuthData(ownerPassword, userPassword);
}

StandardAuthData* SecurityHandler::promptAuthData(const char* prompt) {
    // The document's own prompt, when whoever opened it gave one, is the
    // only one asked: another document's window never sees the question.
    AuthPrompt hook = doc_ ? doc_->getAuthPrompt() : AuthPrompt();
    if (!hook) hook = getAuthPrompt();
    return hook ? hook(prompt) : nullptr;
}

void SecurityHandler::freeAuthData(StandardAuthData* authData) {
    delete authData;
}

Stream* SecurityHandler::makeDecryptStream(Stream* str, int num, int gen) {
    if (!str) return nullptr;
    // The file key is handed over whole; the stream derives the object key from it, num and gen.
    return new DecryptStream(str, getFileKey(), getEncAlgorithm(), getFileKeyLength(), num, gen);
}

GString* SecurityHandler::decryptString(const GString* s, int num, int gen) {
    if (!s) return nullptr;
    return runOverString<DecryptStream>(s, getFileKey(), getEncAlgorithm(), getFileKeyLength(), num,
                                        gen);
}

Stream* SecurityHandler::makeEncryptStream(Stream* str, int num, int gen) {
    if (!str) return nullptr;
    if (str->getKind() == streamDecrypt) {
        // Bytes that decrypt with the very key we would encrypt with are
        // written back as they are stored.
        auto* plain = dynamic_cast<DecryptStream*>(str);
        unsigned char key[CryptStream::kMaxObjectKey];
        const int keyLength = CryptStream::makeObjectKey(getFileKey(), getFileKeyLength(),
                                                         getEncAlgorithm(), num, gen, key);
        // Algorithm, object key length and key bytes must all match. Any difference, or a copy
        // that cannot be made, falls through to encrypting.
        if (plain && plain->getAlgorithm() == getEncAlgorithm() &&
            plain->getObjectKeyLength() == keyLength &&
            std::memcmp(plain->getObjectKey(), key, sizeof key) == 0) {
            if (Stream* stored = plain->getNextStream()->copy(nullptr)) return stored;
        }
    }
    Stream* source = str->copy(nullptr);
    // When str cannot be copied, str itself is wrapped.
    if (!source) source = str;
    return new EncryptStream(source, getFileKey(), getEncAlgorithm(), getFileKeyLength(), num, gen);
}

GString* SecurityHandler::encryptString(const GString* s, int num, int gen) {
    if (!s) return nullptr;
    return runOverString<EncryptStream>(s, getFileKey(), getEncAlgorithm(), getFileKeyLength(), num,
                                        gen);
}

// ---- StandardSecurityHandler -------------------------------------------------

StandardSecurityHandler::StandardSecurityHandler(XRef* doc, Object* encryptDict)
    : SecurityHandler(doc), encryptDict_(encryptDict) {
    ObjSlot v, r, p, o, u, length;
    encryptDict_->dictGet("V", v.out());
    encryptDict_->dictGet("R", r.out());
    encryptDict_->dictGet("P", p.out());
    encryptDict_->dictGet("O", o.out());
    encryptDict_->dictGet("U", u.out());
    encryptDict_->dictGet("Length", length.out());
    // Any missing or mistyped V, R, P, O or U, or an O or U that is not 32 bytes, returns before
    // ok_ is computed, so nothing can be authorized.
    if (!v->isInt() || !r->isInt() || !p->isInt() || !o->isString() || !u->isString() ||
        o->getString()->getLength() != 32 || u->getString()->getLength() != 32)
        return;
    encVersion_ = v->getInt();
    encRevision_ = r->getInt();
    encAlgorithm_ = cryptRC4;
    // The key length is in bytes. Revision 2 always uses 5. Otherwise Length is read as bits, e.g.
    // 128 becomes 16, and a missing Length gives 5.
    fileKeyLength_ = (encRevision_ == 2 || !length->isInt()) ? 5 : length->getInt() / 8;
    encryptMetadata_ = true;

    // Version 4 revision 4 is read as revision 3 with its crypt filter's method, but only when
    // StmF and StrF name the same filter, with case ignored.
    if (encVersion_ == 4 && encRevision_ == 4) {
        cryptFilters_ = true;
        ObjSlot cf, stmF, strF;
        encryptDict_->dictGet("CF", cf.out());
        encryptDict_->dictGet("StmF", stmF.out());
        encryptDict_->dictGet("StrF", strF.out());
        if (cf->isDict() && stmF->isName() && strF->isName() &&
            compareNoCase(stmF->getName(), strF->getName()) == 0) {
            ObjSlot filter, method, filterLength;
            cf->dictGet(stmF->getName(), filter.out());
            if (filter->isDict()) {
                filter->dictGet("CFM", method.out());
                filter->dictGet("Length", filterLength.out());
                bool known = true;
                if (method->isNameNamed("V2"))
                    encAlgorithm_ = cryptRC4;
                else if (method->isNameNamed("AESV2"))
                    encAlgorithm_ = cryptAES;
                else
                    known = false;
                if (known) {
                    encVersion_ = 2;
                    encRevision_ = 3;
                    if (filterLength->isInt()) {
                        // The standard gives this length in bits (40 to 128);
                        // some writers give bytes. A value above 16 that is a
                        // whole number of bytes can only be bits.
                        const int l = filterLength->getInt();
                        // Examples: Length 128 gives 16 bytes, 40 gives 5, and 16 or 5 are taken
                        // as bytes. A value of 20 is not a multiple of 8 and stays 20 until the
                        // clamp below.
                        fileKeyLength_ = (l > 16 && l % 8 == 0) ? l / 8 : l;
                    }
                }
            }
        }
        ObjSlot encryptMetadata;
        encryptDict_->dictGet("EncryptMetadata", encryptMetadata.out());
        // EncryptMetadata is honoured only for crypt-filter dictionaries; the others keep it true.
        if (encryptMetadata->isBool()) encryptMetadata_ = encryptMetadata->getBool();
    }

    permissions_ = p->getInt();
    std::memcpy(ownerKey_, o->getString()->getCString(), 32);
    std::memcpy(userKey_, u->getString()->getCString(), 32);
    // A key of no bytes cannot decrypt anything.
    ok_ = (encVersion_ == 1 || encVersion_ == 2) && (encRevision_ == 2 || encRevision_ == 3) &&
          fileKeyLength_ >= 1;
    // The document ID goes into the key hashes, so it is read only when the handler can decrypt.
    if (ok_) readDocId();
    // The clamp comes after ok_ is decided, so a 256-bit Length still passes and is used as 16
    // bytes, the most the key buffers hold.
    if (fileKeyLength_ > 16) fileKeyLength_ = 16;
}

StandardSecurityHandler::StandardSecurityHandler(XRef* doc, const GString* ownerPassword,
                                                 const GString* userPassword, int permissions,
                                                 bool encryptMetadata)
    : SecurityHandler(doc) {
    // A handler for writing uses AES with a 16-byte key. Its dictionary says version 4 revision 4,
    // while the keys are made with the revision 3 algorithms.
    encVersion_ = 2;
    encRevision_ = 3;
    encAlgorithm_ = cryptAES;
    fileKeyLength_ = 16;
    permissions_ = permissions;
    encryptMetadata_ = encryptMetadata;
    cryptFilters_ = true;
    ok_ = true;
    // Starting owner-authorized lets setPasswords skip its owner prompt.
    ownerPasswordOk_ = true;
    authorized_ = true;
    if (!doc) {
        ok_ = false;
        return;
    }
    doc->getDocId(nullptr);
    readDocId();

    Object* dict = Object::makeDict(nullptr, true, doc);
    encryptDict_ = Retained<Object>(dict);
    if (XRefEntry* e = doc->findEntry(dict->getObjNum())) e->kind = xrefKindEncrypt;
    setDictValue(dict, "Length", Object::makeInt(nullptr, 128));
    setDictValue(dict, "Filter", Object::makeName(nullptr, "Standard"));
    setDictValue(dict, "P", Object::makeInt(nullptr, permissions));
    setDictValue(dict, "V", Object::makeInt(nullptr, 4));
    setDictValue(dict, "R", Object::makeInt(nullptr, 4));
    setDictValue(dict, "StrF", Object::makeName(nullptr, "StdCF"));
    setDictValue(dict, "StmF", Object::makeName(nullptr, "StdCF"));
    Object* cf = Object::makeDict(nullptr);
    setDictValue(dict, "CF", cf);
    Object* stdCF = Object::makeDict(nullptr);
    setDictValue(cf, "StdCF", stdCF);
    setDictValue(stdCF, "Length", Object::makeInt(nullptr, 16));
    setDictValue(stdCF, "AuthEvent", Object::makeName(nullptr, "DocOpen"));
    setDictValue(stdCF, "CFM", Object::makeName(nullptr, "AESV2"));
    // On failure ok_ is false and the trailer gets no Encrypt entry.
    if (!setPasswords(ownerPassword, userPassword, permissions, encryptMetadata)) {
        ok_ = false;
        return;
    }
    if (Object* trailer = doc->getTrailerDict(); trailer && trailer->isDict())
        setDictValue(trailer, "Encrypt", dict);
}

StandardSecurityHandler::~StandardSecurityHandler() {
    // The key and both padded passwords are wiped when the handler goes.
    std::memset(fileKey_, 0, sizeof fileKey_);
    std::memset(userPassword_, 0, sizeof userPassword_);
    std::memset(ownerPassword_, 0, sizeof ownerPassword_);
}

void StandardSecurityHandler::readDocId() {
    // docId_ always exists. It stays empty without a trailer, without an ID array or when the
    // first element is not a string, and then the hashes leave the ID out.
    docId_ = std::make_unique<GString>();
    Object* trailer = doc_ ? doc_->getTrailerDict() : nullptr;
    if (!trailer || !trailer->isDict()) return;
    ObjSlot id, first;
    trailer->dictGet("ID", id.out());
    if (!id->isArray()) return;
    id->arrayGet(0, first.out());
    if (first->isString()) docId_->append(first->getString());
}

bool StandardSecurityHandler::authorize(StandardAuthData* authData) {
    if (!ok_) return false;
    // A refused password leaves the handler as it was: the document may
    // already be open with the key of an earlier, accepted one.
    unsigned char savedKey[16], savedUser[32], savedOwner[32];
    std::memcpy(savedKey, fileKey_, sizeof savedKey);
    std::memcpy(savedUser, userPassword_, sizeof savedUser);
    std::memcpy(savedOwner, ownerPassword_, sizeof savedOwner);
    // A null authData pads both passwords to the bare pad, which is the empty password.
    padPassword(authData ? authData->ownerPassword.get() : nullptr, ownerPassword_);
    padPassword(authData ? authData->userPassword.get() : nullptr, userPassword_);
    const bool ok = authorizeOwner();
    // Success keeps the new key and padded passwords for later calls.
    if (ok) {
        authorized_ = true;
    } else if (authorized_) {
        std::memcpy(fileKey_, savedKey, sizeof savedKey);
        std::memcpy(userPassword_, savedUser, sizeof savedUser);
        std::memcpy(ownerPassword_, savedOwner, sizeof savedOwner);
    }
    // The saved copies are wiped on every path.
    std::memset(savedKey, 0, sizeof savedKey);
    std::memset(savedUser, 0, sizeof savedUser);
    std::memset(savedOwner, 0, sizeof savedOwner);
    return ok;
}

bool StandardSecurityHandler::authorizeOwner() {
    // Algorithm 3.7: O decrypted with the owner key is the padded user
    // password when the owner password fits.
    unsigned char key[16];
    ownerKey(ownerPassword_, encRevision_, key);
    unsigned char candidate[32];
    std::memcpy(candidate, ownerKey_, sizeof candidate);
    // Revision 2 decrypts O with one RC4 pass, and revision 3 with twenty passes, counters 19 down
    // to 0.
    if (encRevision_ == 2)
        rc4Buffer(key, fileKeyLength_, candidate, 32);
    else
        rc4Passes(key, fileKeyLength_, candidate, 32, true);
    unsigned char typedUser[32];
    std::memcpy(typedUser, userPassword_, sizeof typedUser);
    // The user password recovered from O is tried first; if it fits, the owner password was right.
    // Otherwise the typed user password is put back and tried by itself.
    std::memcpy(userPassword_, candidate, sizeof candidate);
    bool ok = checkUserPassword();
    if (ok) {
        ownerPasswordOk_ = true;
    } else {
        std::memcpy(userPassword_, typedUser, sizeof typedUser);
        ok = checkUserPassword();
    }
    std::memset(key, 0, sizeof key);
    std::memset(candidate, 0, sizeof candidate);
    std::memset(typedUser, 0, sizeof typedUser);
    return ok;
}

// Besides its result, this leaves fileKey_ computed from whatever is in userPassword_;
// computeEncryption relies on that.
bool StandardSecurityHandler::checkUserPassword() {
    // Algorithm 3.2: the file key.
    Md5Context ctx;
    md5Init(&ctx);
    md5Update(&ctx, userPassword_, 32);
    md5Update(&ctx, ownerKey_, 32);
    // P goes in as four bytes, low byte first. Example: P = -4 is 0xFFFFFFFC, giving FC FF FF FF.
    const uint32_t p = static_cast<uint32_t>(permissions_);
    const unsigned char pBytes[4] = {
        static_cast<unsigned char>(p & 0xFF), static_cast<unsigned char>((p >> 8) & 0xFF),
        static_cast<unsigned char>((p >> 16) & 0xFF), static_cast<unsigned char>((p >> 24) & 0xFF)};
    md5Update(&ctx, pBytes, 4);
    if (docId_ && docId_->getLength() > 0)
        md5Update(&ctx, reinterpret_cast<const unsigned char*>(docId_->getCString()),
                  static_cast<size_t>(docId_->getLength()));
    // Metadata left in clear adds four 0xFF bytes, so the same password gives a different key.
    if (!encryptMetadata_) {
        static constexpr unsigned char kAllOnes[4] = {0xFF, 0xFF, 0xFF, 0xFF};
        md5Update(&ctx, kAllOnes, 4);
    }
    md5Final(&ctx, fileKey_, sizeof fileKey_);
    // Each of the 50 rounds hashes only the first fileKeyLength_ bytes, e.g. 5 for a 40-bit key.
    // The full 16-byte digest is stored each time.
    if (encRevision_ == 3)
        for (int i = 0; i < 50; ++i)
            md5Digest(fileKey_, static_cast<size_t>(fileKeyLength_), fileKey_, sizeof fileKey_);

    unsigned char u[32];
    std::memcpy(u, userKey_, sizeof u);
    bool ok;
    if (encRevision_ == 2) {
        // Algorithm 3.4: U is the pad encrypted with the file key.
        rc4Buffer(fileKey_, fileKeyLength_, u, 32);
        // Revision 2 fits when the whole 32 bytes decrypt to the pad.
        ok = std::memcmp(u, kPasswordPad, 32) == 0;
    } else {
        // Algorithm 3.5: U starts with MD5 of the pad and the ID, encrypted
        // twenty times.
        rc4Passes(fileKey_, fileKeyLength_, u, 32, true);
        md5Init(&ctx);
        md5Update(&ctx, kPasswordPad, 32);
        if (docId_ && docId_->getLength() > 0)
            md5Update(&ctx, reinterpret_cast<const unsigned char*>(docId_->getCString()),
                      static_cast<size_t>(docId_->getLength()));
        unsigned char expected[16];
        md5Final(&ctx, expected, sizeof expected);
        // Only the first 16 bytes are compared; the last 16 of U are not checked.
        ok = std::memcmp(u, expected, 16) == 0;
    }
    std::memset(u, 0, sizeof u);
    return ok;
}

bool StandardSecurityHandler::computeEncryption() {
    // O can be rebuilt only with a known owner password and a revision these algorithms cover.
    if (!ownerPasswordOk_ || (encRevision_ != 2 && encRevision_ != 3)) return false;
    // Algorithm 3.3: O is the padded user password encrypted with the key
    // from the owner password.
    unsigned char key[16];
    ownerKey(ownerPassword_, encRevision_, key);
    // O encrypts the padded user password, so userPassword_ must already hold the new one.
    std::memcpy(ownerKey_, userPassword_, 32);
    if (encRevision_ == 2)
        rc4Buffer(key, fileKeyLength_, ownerKey_, 32);
    else
        rc4Passes(key, fileKeyLength_, ownerKey_, 32, false);
    std::memset(key, 0, sizeof key);

    // The file key from the new O (Algorithm 3.2); then U (3.4 or 3.5).
    checkUserPassword();
    if (encRevision_ == 2) {
        std::memcpy(userKey_, kPasswordPad, 32);
        rc4Buffer(fileKey_, fileKeyLength_, userKey_, 32);
    } else {
        Md5Context ctx;
        md5Init(&ctx);
        md5Update(&ctx, kPasswordPad, 32);
        if (docId_ && docId_->getLength() > 0)
            md5Update(&ctx, reinterpret_cast<const unsigned char*>(docId_->getCString()),
                      static_cast<size_t>(docId_->getLength()));
        // The digest fills the first 16 bytes of U. The twenty passes then run over all 32 bytes,
        // including the 16 already held.
        md5Final(&ctx, userKey_, 16);
        rc4Passes(fileKey_, fileKeyLength_, userKey_, 32, false);
    }
    return true;
}

bool StandardSecurityHandler::setPasswords(const GString* ownerPassword,
                                           const GString* userPassword, int permissions,
                                           bool encryptMetadata) {
    // A handler read from a file needs the owner password before passwords can change. The owner
    // prompt is asked at most three times, and a null answer stops.
    for (int i = 0; !ownerPasswordOk_ && i < kPromptTries; ++i) {
        StandardAuthData* auth = promptAuthData(kOwnerPasswordPrompt);
        if (!auth) break;
        authorize(auth);
        freeAuthData(auth);
    }
    // Without the owner password, or with a handler that cannot decrypt, nothing is changed.
    if (!ownerPasswordOk_ || !ok_) return false;

    padPassword(userPassword, userPassword_);
    // With no owner password, or an empty one, the owner password is the user password.
    std::memcpy(ownerPassword_, userPassword_, 32);
    if (ownerPassword && ownerPassword->getLength() > 0) padPassword(ownerPassword, ownerPassword_);
    permissions_ = permissions;
    // Only dictionaries with crypt filters can leave the metadata in clear;
    // for the others readers always include it in the key.
    encryptMetadata_ = cryptFilters_ ? encryptMetadata : true;
    if (!computeEncryption()) return false;

    // The dictionary carries everything the key was made from, so the file
    // opens again with the new passwords.
    setDictString(encryptDict_.get(), "O", ownerKey_, 32);
    setDictString(encryptDict_.get(), "U", userKey_, 32);
    setDictValue(encryptDict_.get(), "P", Object::makeInt(nullptr, permissions_));
    if (cryptFilters_) {
        // A true value is the default, so the entry is dropped rather than written.
        if (encryptMetadata_)
            encryptDict_->dictRemove("EncryptMetadata");
        else
            setDictValue(encryptDict_.get(), "EncryptMetadata", Object::makeBool(nullptr, false));
    }
    return true;
}

}  // namespace quillon
