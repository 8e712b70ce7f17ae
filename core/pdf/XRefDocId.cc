// The document ID in the trailer: read for the page and seal identities,
// renewed before each incremental update.

#include <cstdio>
#include <ctime>

#include "core/base/GString.h"
#include "core/crypto/Md5.h"
#include "core/pdf/Object.h"
#include "core/pdf/XRef.h"

namespace quillon {

namespace {

// A new ID element: the MD5 of the local time as text, 16 raw bytes written
// in hexadecimal.
Object* newIdElement() {
    const std::time_t now = std::time(nullptr);
    std::tm local{};
    localtime_r(&now, &local);
    char text[64];
    const int n =
        std::snprintf(text, sizeof text, "%4d-%02d-%02d %02d:%02d:%02d", local.tm_year + 1900,
                      local.tm_mon + 1, local.tm_mday, local.tm_hour, local.tm_min, local.tm_sec);
    unsigned char digest[16];
    md5Digest(reinterpret_cast<const unsigned char*>(text), static_cast<size_t>(n), digest,
              sizeof digest);
    return Object::makeString(nullptr, new GString(reinterpret_cast<const char*>(digest), 16, 1));
}

// The trailer's "ID" as an array, a new direct one when it is missing or of
// another kind; null without a trailer dictionary.
Object* idArray(Object* trailer) {
    if (!trailer->isDict()) return nullptr;
    Object* id = trailer->dictGet("ID");
    if (id->isArray()) return id;
    Object* fresh = Object::makeArray(nullptr);
    if (!trailer->dictSet("ID", fresh)) {
        Object::dispose(&fresh);
        return nullptr;
    }
    id = trailer->dictGet("ID");
    return id->isArray() ? id : nullptr;
}

// The first element that a document without one receives. An encrypted
// document's key was derived from the first element as it was (none counts
// as empty), so it gets an empty one: any other value would make the file
// unreadable after saving.
Object* newFirstIdElement(const Object* encrypt) {
    if (encrypt && encrypt->isDict()) return Object::makeString(nullptr, new GString("", 0, 1));
    return newIdElement();
}

}  // namespace

void XRef::getDocId(GString* out) {
    Object* id = idArray(trailerDict_.get());
    if (!id) return;
    if (!id->arrayGet(0)->isString()) {
        // The first element is what identifies the document, so a new one
        // takes that place (an empty array simply receives it).
        Object* fresh = newFirstIdElement(encrypt_);
        if (!id->arrayInsert(fresh, 0)) Object::dispose(&fresh);
    }
    Object* first = id->arrayGet(0);
    if (!out || !first->isString()) return;
    const GString* s = first->getString();
    for (int i = 0; i < s->getLength(); ++i) {
        const unsigned char b = static_cast<unsigned char>(s->getChar(i));
        const int low = b & 0x0F;
        out->append((b & 0x80) ? 'P' : '0');
        out->append(static_cast<char>(low < 10 ? '0' + low : 'K' + (low - 10)));
    }
}

void XRef::updateDocId() {
    Object* id = idArray(trailerDict_.get());
    if (!id) return;
    while (id->arrayLength() > 1) id->arrayRemoveAt(id->arrayLength() - 1);
    if (id->arrayLength() == 0) {
        Object* first = newFirstIdElement(encrypt_);
        if (!id->arrayInsert(first, -1)) Object::dispose(&first);
    }
    Object* second = newIdElement();
    if (!id->arrayInsert(second, -1)) Object::dispose(&second);
}

}  // namespace quillon
