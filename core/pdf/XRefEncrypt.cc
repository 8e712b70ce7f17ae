// The document side of encryption: setting the security handler up while
// reading, deciding which objects are stored in clear, and setting or
// removing the document password.

#include <memory>
#include <utility>

#include "core/base/GString.h"
#include "core/pdf/Object.h"
#include "core/pdf/SecurityHandler.h"
#include "core/pdf/Stream.h"
#include "core/pdf/XRef.h"

namespace quillon {

namespace {
// The permission flags of a newly encrypted document: bits 1 to 16.
constexpr int kNewPermissions = 65535;

bool isNonEmpty(const GString* s) {
    return s && s->getLength() > 0;
}
}  // namespace

bool XRef::setUpSecurity(const GString* password) {
    securityHandler_.reset(SecurityHandler::make(this, encrypt_));
    encryptionUnsupported_ = !securityHandler_ || !securityHandler_->isOk();
    if (!securityHandler_) return false;
    if (!securityHandler_->checkEncryption(password, password)) return false;
    permFlags_ = static_cast<uint32_t>(securityHandler_->getPermissionFlags());
    ownerPasswordOk_ = securityHandler_->getOwnerPasswordOk();
    return true;
}

bool XRef::cryptExempt(int num, Object* streamDict) const {
    // Only indirect objects of this table are encrypted: the trailer is not,
    // nor the cross-reference stream the writer appends after the table.
    const XRefEntry* e = findEntry(num);
    if (!e) return true;
    if (e->kind == xrefKindEncrypt || e->kind == xrefKindXRef) return true;
    if (streamDict && streamDict->isDict()) {
        Object* type = streamDict->dictGetNF("Type");
        if (type->isNameNamed("XRef")) return true;
        if ((e->kind == xrefKindMetadata || type->isNameNamed("Metadata")) && securityHandler_ &&
            !securityHandler_->getEncryptMetadata())
            return true;
    }
    return false;
}

void XRef::loadAllObjects() {
    for (int num = 1; num < getNumEntries(); ++num) {
        const XRefEntry* e = findEntry(num);
        if (e && !e->obj && (e->type == 1 || e->type == 2)) fetch(num);
    }
}

bool XRef::setPassword(const GString* password) {
    if (!isNonEmpty(password)) return setPasswords(nullptr, nullptr, 0, true);
    // A changed password keeps what the document allows and how it stores
    // its metadata; the dictionary would otherwise contradict the new key.
    const int permissions = securityHandler_ ? static_cast<int>(permFlags_) : kNewPermissions;
    const bool encryptMetadata = securityHandler_ ? securityHandler_->getEncryptMetadata() : true;
    return setPasswords(password, password, permissions, encryptMetadata);
}

bool XRef::setPasswords(const GString* ownerPassword, const GString* userPassword, int permissions,
                        bool encryptMetadata) {
    const bool removing = !isNonEmpty(ownerPassword) && !isNonEmpty(userPassword);
    if (removing && !ownerPasswordOk_) return false;
    // Objects not loaded yet are read under the current key (or none); once
    // the key changes, goes or comes they could no longer be read.
    loadAllObjects();
    if (removing) {
        securityHandler_.reset();
        trailerDict_->dictRemove("Encrypt");
        encrypt_ = Object::setNone(nullptr);
    } else if (securityHandler_) {
        if (!securityHandler_->setPasswords(ownerPassword, userPassword, permissions,
                                            encryptMetadata))
            return false;
        permFlags_ = static_cast<uint32_t>(securityHandler_->getPermissionFlags());
    } else {
        auto handler = std::make_unique<StandardSecurityHandler>(this, ownerPassword, userPassword,
                                                                 permissions, encryptMetadata);
        if (!handler->isOk()) return false;
        encrypt_ = handler->getEncryptDict();
        securityHandler_ = std::move(handler);
        permFlags_ = static_cast<uint32_t>(permissions);
    }
    ownerPasswordOk_ = true;
    fullRewrite_ = true;
    return true;
}

}  // namespace quillon
