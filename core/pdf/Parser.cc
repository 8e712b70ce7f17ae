#include "core/pdf/Parser.h"

#include <strings.h>

#include <cstring>
#include <string>
#include <unordered_set>

#include "core/base/CheckedInt.h"
#include "core/base/GString.h"
#include "core/pdf/MemStream.h"
#include "core/pdf/SecurityHandler.h"
#include "core/pdf/Stream.h"
#include "core/pdf/XRef.h"

namespace quillon {

namespace {
constexpr char kEndStream[] = "endstream";
constexpr int kEndStreamLength = 9;
// Dictionaries with fewer keys than this look a repeated key up among their
// entries; larger ones in a set.
constexpr int kKeysComparedDirectly = 16;

inline unsigned char lower(unsigned char c) {
    return c >= 'A' && c <= 'Z' ? c + 32 : c;
}

bool isEndStreamAt(const unsigned char* p, const unsigned char* end) {
    if (end - p < kEndStreamLength) return false;
    for (int i = 0; i < kEndStreamLength; ++i)
        if (lower(p[i]) != static_cast<unsigned char>(kEndStream[i])) return false;
    return true;
}
}  // namespace

Parser::Parser(XRef* xref, Lexer* lexer, bool allowStreams, bool decryptStrings)
    : xref_(xref), lexer_(lexer), allowStreams_(allowStreams), decryptStrings_(decryptStrings) {
    lexer_->getToken(&buf1());
    lexer_->getToken(&buf2());
}

Parser::~Parser() = default;

void Parser::shift() {
    if (inlineImg_ > 0) {
        if (inlineImg_ < 2)
            ++inlineImg_;
        else
            inlineImg_ = 0;
    } else if (buf2().isCmd(Keyword::kID)) {
        lexer_->skipChar();  // the white space after "ID"
        inlineImg_ = 1;
    }
    first_ ^= 1;
    // The slot buf1 was is buf2 now.
    if (inlineImg_ > 0)
        buf2().reset(objNull);
    else
        lexer_->getToken(&buf2());
}

Object* Parser::takeBuf1(XRef* owner) {
    Object* o = buf1().toObject(owner);
    shift();
    return o;
}

Object* Parser::getObj(Object** out, int num, int gen) {
    Object* o = getObj(num, gen, 0);
    if (decrypting() && (o->isArray() || o->isDict() || o->isStream())) {
        // A cross-reference stream is stored in clear, but its dictionary
        // is only known to be one once it is complete: the strings inside a
        // container are decrypted after it was read.
        Object* d = o->isStream() ? o->streamGetDict() : o;
        if (!(d->isDict() && d->dictGetNF("Type")->isNameNamed("XRef")))
            decryptNested(o, num, gen, 0);
    }
    if (out) *out = o;
    return o;
}

bool Parser::decrypting() const {
    return decryptStrings_ && xref_ && xref_->getSecurityHandler();
}

void Parser::decryptNested(Object* obj, int num, int gen, int depth) {
    if (depth > kMaxNesting + 1) return;
    if (obj->isStream()) obj = obj->streamGetDict();
    const bool isArray = obj->isArray();
    if (!isArray && !obj->isDict()) return;
    const int n = isArray ? obj->arrayLength() : obj->dictLength();
    for (int i = 0; i < n; ++i) {
        Object* v = isArray ? obj->arrayGetNF(i) : obj->dictGetValNF(i);
        if (v->isString() && !isArray && isSignatureContents(obj, obj->dictGetKey(i))) continue;
        if (v->isString()) {
            GString* plain = xref_->decryptString(v->getString(), num, gen);
            // Without a readable key the string is dropped, never shown as
            // the enciphered bytes.
            v->initString(plain ? plain : new GString());
        } else if (v->isArray() || v->isDict()) {
            decryptNested(v, num, gen, depth + 1);
        }
    }
}

Object* Parser::getObj(int num, int gen, int depth) {
    if (inlineImg_ == 2) {
        lexer_->getToken(&buf1());
        lexer_->getToken(&buf2());
        inlineImg_ = 0;
    }
    const bool opensContainer =
        buf1().isCmd(Keyword::kArrayOpen) || buf1().isCmd(Keyword::kDictOpen);
    if (opensContainer && depth >= kMaxNesting) {
        // Too deep: the opening token is consumed, so every call still makes
        // progress and the rest reads as a flat token sequence.
        shift();
        return Object::setError(nullptr);
    }

    if (buf1().isCmd(Keyword::kArrayOpen)) {
        shift();
        Object* arr = Object::makeArray(nullptr, false, xref_);
        while (!buf1().isCmd(Keyword::kArrayClose) && buf1().type != objEOF) {
            Object* elem = getObj(num, gen, depth + 1);
            if (!arr->arrayInsert(elem, -1)) Object::dispose(&elem);
        }
        if (buf1().isCmd(Keyword::kArrayClose)) shift();
        return arr;
    }

    if (buf1().isCmd(Keyword::kDictOpen)) {
        shift();
        Object* dict = Object::makeDict(nullptr, false, xref_);
        // A repeated key replaces the earlier value. The few keys of a usual
        // dictionary are compared directly; past that a set of the keys keeps
        // a dictionary with many keys from costing quadratic time.
        std::unordered_set<std::string> keys;
        const auto seenBefore = [&](const std::string& key) {
            const int n = dict->dictLength();
            if (n < kKeysComparedDirectly) {
                for (int i = 0; i < n; ++i)
                    if (const char* k = dict->dictGetKey(i); k && key == k) return true;
                return false;
            }
            if (keys.empty())
                for (int i = 0; i < n; ++i)
                    if (const char* k = dict->dictGetKey(i)) keys.insert(k);
            return !keys.insert(key).second;
        };
        while (!buf1().isCmd(Keyword::kDictClose) && buf1().type != objEOF) {
            if (buf1().type != objName) {
                shift();
                continue;
            }
            // The token's text is read over by the value's tokens.
            std::string key = buf1().text;
            shift();
            if (buf1().type == objEOF || buf1().type == objError) break;
            Object* val = getObj(num, gen, depth + 1);
            Object* stored = !seenBefore(key) ? dict->dictAppendNew(key.c_str(), val)
                                              : dict->dictSet(key.c_str(), val);
            if (!stored) Object::dispose(&val);
        }
        if (allowStreams_ && buf1().isCmd(Keyword::kDictClose) && buf2().isCmd(Keyword::kStream)) {
            return makeStream(dict, num, gen);
        }
        if (buf1().isCmd(Keyword::kDictClose)) shift();
        return dict;
    }

    if (buf1().type == objInt) {
        const int first = buf1().intValue;
        if (buf2().type == objInt) {
            shift();
            if (buf2().isCmd(Keyword::kR)) {
                const int g = buf1().intValue;
                shift();
                shift();
                return Object::makeRef(nullptr, first, g, xref_);
            }
            return Object::makeInt(nullptr, first, false, nullptr);
        }
        return takeBuf1(nullptr);
    }

    if (buf1().type == objString && decrypting() && depth == 0) {
        GString* plain = xref_->decryptString(buf1().string.get(), num, gen);
        shift();
        if (!plain) return Object::setError(nullptr);
        return Object::makeString(nullptr, plain, false, xref_);
    }

    if (buf1().type == objEOF) return Object::setEOF(nullptr);
    return takeBuf1(xref_);
}

Object* Parser::makeStream(Object* dict, int num, int gen) {
    // buf1 is ">>", buf2 "stream"; the Lexer stands just after "stream".
    lexer_->skipToNextLine();
    Stream* cur = lexer_->getStream();
    BaseStream* base = cur ? cur->getBaseStream() : nullptr;
    const unsigned char* data = base ? base->getStartPointer() : nullptr;
    auto fail = [&]() {
        Object::dispose(&dict);
        // Skip what follows "stream" so reading goes on after the data.
        shift();
        shift();
        return Object::setError(nullptr);
    };
    if (!base || cur != static_cast<Stream*>(base) || !data) return fail();
    const int64_t start = lexer_->getPos();
    const int64_t dataStart = base->getStart();
    const int64_t dataEnd = dataStart + base->getLength();
    const unsigned char* buf = data - dataStart;  // positions are buffer offsets

    int64_t length = 0;
    bool haveLength = false;
    {
        ObjSlot lengthObj;
        dict->dictGet("Length", lengthObj.out());
        haveLength = lengthObj->isInt();
        length = lengthObj->getInt();
    }
    if (!haveLength) return fail();

    // The stated length stands when "endstream" follows it after nothing but
    // white space. (Skipping any bytes up to the next 'e' would accept a
    // Length that cuts the data short whenever the cut-off tail holds no 'e'.)
    bool lengthOk = false;
    if (length >= 0 && length <= dataEnd - start) {
        const unsigned char* p = buf + start + length;
        while (p < buf + dataEnd && Lexer::isSpace(*p)) ++p;
        lengthOk = isEndStreamAt(p, buf + dataEnd);
    }
    if (!lengthOk) {
        // Otherwise the data runs up to the first "endstream" after its start.
        const unsigned char* p = buf + start;
        const unsigned char* found = nullptr;
        for (; p < buf + dataEnd; ++p) {
            if ((*p == 'e' || *p == 'E') && isEndStreamAt(p, buf + dataEnd)) {
                found = p;
                break;
            }
        }
        if (!found) return fail();
        // One end-of-line byte is assumed before "endstream".
        length = (found - buf) - start - 1;
        if (length < 0) length = 0;
        int storedLength = 0;
        if (!checkedCast(length, &storedLength)) return fail();
        Object* len = Object::makeInt(nullptr, storedLength, false, xref_);
        if (!dict->dictSet("Length", len)) Object::dispose(&len);
    }

    // Data that is already plain (inside an object stream) is not
    // decrypted a second time.
    Stream* str = XRef::makeDecryptedSubStream(decryptStrings_ ? xref_ : nullptr, base, start,
                                               length, dict, num, gen);
    if (!str) return fail();
    Object* obj = Object::makeStream(nullptr, str, false, nullptr);
    lexer_->setPos(start + length);
    shift();
    shift();
    return obj;
}

}  // namespace quillon
