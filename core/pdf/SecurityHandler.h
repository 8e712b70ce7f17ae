#pragma once
// The security handler of an encrypted document: checks the password the
// document is opened with, derives the file key, and encrypts and decrypts
// the strings and streams of each object. The standard handler understands
// the "Standard" filter with revisions 2 and 3 (RC4) and revision 4 with the
// crypt filters V2 (RC4) and AESV2 (AES-128). Anything else makes a handler
// that is not ok: every password is refused.
//
// Passwords and keys are secrets: they are never logged, and the handler
// wipes its copies when it goes away.

#include <functional>
#include <memory>

#include "core/pdf/AuthPrompt.h"
#include "core/pdf/CryptStream.h"
#include "core/pdf/Object.h"

namespace quillon {

class GString;
class Object;
class Stream;
class XRef;

// Whether the string at key of dict stays in clear in an encrypted
// document: the Contents of a signature dictionary, whose bytes are the
// signature itself and are never enciphered.
bool isSignatureContents(Object* dict, const char* key);

// What the user typed: an owner password and a user password, each may be
// absent. The handler tries the owner password first, then the user one.
struct StandardAuthData {
    StandardAuthData(const GString* ownerPassword, const GString* userPassword);
    ~StandardAuthData();
    StandardAuthData(const StandardAuthData&) = delete;
    StandardAuthData& operator=(const StandardAuthData&) = delete;

    std::unique_ptr<GString> ownerPassword;
    std::unique_ptr<GString> userPassword;
};

class SecurityHandler {
  public:
    // Answers a password prompt (see AuthPrompt.h).
    using AuthPrompt = quillon::AuthPrompt;

    // The prompts of opening and of changing the password.
    static constexpr const char* kPasswordPrompt = "请输入密码：";
    static constexpr const char* kOwnerPasswordPrompt = "请输入权限密码：";

    // A StandardSecurityHandler for a dictionary whose "Filter" is
    // "Standard"; null for any other filter.
    static SecurityHandler* make(XRef* doc, Object* encryptDict);

    explicit SecurityHandler(XRef* doc) : doc_(doc) {}
    virtual ~SecurityHandler() = default;
    SecurityHandler(const SecurityHandler&) = delete;
    SecurityHandler& operator=(const SecurityHandler&) = delete;

    // Authorises with the given passwords (the empty ones when neither is
    // given), then asks the user up to three times; a cancel ends the asking.
    bool checkEncryption(const GString* ownerPassword, const GString* userPassword);
    // New passwords, permissions and metadata flag for the next save. Asks
    // for the owner password (up to three times) when it was not given.
    virtual bool setPasswords(const GString* ownerPassword, const GString* userPassword,
                              int permissions, bool encryptMetadata) = 0;
    virtual StandardAuthData* makeAuthData(const GString* ownerPassword,
                                           const GString* userPassword);
    // Asks through the prompt of the handler's document when it has one,
    // else through the process-wide one (see setAuthPrompt); null when there
    // is none or the user cancelled.
    virtual StandardAuthData* promptAuthData(const char* prompt);
    virtual void freeAuthData(StandardAuthData* authData);
    // True when the owner or the user password fits.
    virtual bool authorize(StandardAuthData* authData) = 0;
    virtual int getPermissionFlags() const = 0;
    virtual bool getOwnerPasswordOk() const = 0;
    virtual const unsigned char* getFileKey() const = 0;
    virtual int getFileKeyLength() const = 0;
    virtual int getEncVersion() const = 0;
    virtual CryptAlgorithm getEncAlgorithm() const = 0;
    // False when the document's metadata stream is stored in clear.
    virtual bool getEncryptMetadata() const = 0;
    virtual bool isOk() const = 0;
    // True once a password was accepted; until then nothing can be
    // decrypted.
    virtual bool isAuthorized() const = 0;

    // New crypt stages for the object (number, generation) over str; each
    // takes one reference on what it reads.
    virtual Stream* makeDecryptStream(Stream* str, int num, int gen);
    virtual GString* decryptString(const GString* s, int num, int gen);
    // Encrypts a copy of str. When str decrypts with the very key the new
    // stage would use, a copy of its stored bytes is answered instead.
    virtual Stream* makeEncryptStream(Stream* str, int num, int gen);
    virtual GString* encryptString(const GString* s, int num, int gen);

    // The process-wide prompt, for documents that were given none of their
    // own (XRef's constructor, PDFDoc's). The default answers every prompt
    // with a cancel.
    static void setAuthPrompt(AuthPrompt prompt);
    static AuthPrompt getAuthPrompt();

    XRef* getXRef() const { return doc_; }

  protected:
    XRef* doc_;
};

class StandardSecurityHandler : public SecurityHandler {
  public:
    // Reads an existing encryption dictionary.
    StandardSecurityHandler(XRef* doc, Object* encryptDict);
    // New encryption (AES-128, held as version 2, revision 3) with a new
    // indirect encryption dictionary of version 4, revision 4 that becomes
    // the trailer's "Encrypt". The handler starts as owner.
    StandardSecurityHandler(XRef* doc, const GString* ownerPassword, const GString* userPassword,
                            int permissions, bool encryptMetadata);
    ~StandardSecurityHandler() override;

    bool setPasswords(const GString* ownerPassword, const GString* userPassword, int permissions,
                      bool encryptMetadata) override;
    bool authorize(StandardAuthData* authData) override;
    int getPermissionFlags() const override { return permissions_; }
    bool getOwnerPasswordOk() const override { return ownerPasswordOk_; }
    const unsigned char* getFileKey() const override { return fileKey_; }
    int getFileKeyLength() const override { return fileKeyLength_; }
    int getEncVersion() const override { return encVersion_; }
    int getEncRevision() const { return encRevision_; }
    CryptAlgorithm getEncAlgorithm() const override { return encAlgorithm_; }
    bool getEncryptMetadata() const override { return encryptMetadata_; }
    bool isOk() const override { return ok_; }
    bool isAuthorized() const override { return authorized_; }
    // The encryption dictionary (one reference held).
    Object* getEncryptDict() const { return encryptDict_.get(); }
    // The user password the accepted authorisation stands for, padded to its
    // 32 bytes (recovered from "O" when the owner password was given, so
    // also after a prompt): what another reader of the same bytes opens them
    // with. Null until a password was accepted.
    const unsigned char* getPaddedUserPassword() const {
        return authorized_ ? userPassword_ : nullptr;
    }

  private:
    bool authorizeOwner();
    bool checkUserPassword();
    bool computeEncryption();
    // The first element of the trailer's "ID" (empty when there is none).
    void readDocId();

    int permissions_ = 0;
    bool ownerPasswordOk_ = false;
    unsigned char fileKey_[16] = {};
    int fileKeyLength_ = 5;
    int encVersion_ = 0;
    int encRevision_ = 0;
    CryptAlgorithm encAlgorithm_ = cryptRC4;
    bool encryptMetadata_ = true;
    // The dictionary is of version 4 (crypt filters), so "EncryptMetadata"
    // means something in it.
    bool cryptFilters_ = false;
    Retained<Object> encryptDict_;
    unsigned char ownerKey_[32] = {};  // O as stored
    unsigned char userKey_[32] = {};   // U as stored
    unsigned char userPassword_[32] = {};
    unsigned char ownerPassword_[32] = {};
    std::unique_ptr<GString> docId_;
    bool ok_ = false;
    bool authorized_ = false;
};

}  // namespace quillon
