#include "core/pdf/Parser.h"

#include <cstring>
#include <string>
#include <unordered_map>
#include <vector>

#include "core/base/CheckedInt.h"
#include "core/base/GString.h"
#include "core/pdf/MemStream.h"
#include "core/pdf/ObjectList.h"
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

// The members of the containers being read on this thread, innermost last.
// A container collects its members above where the stack stood when it
// opened and makes its list once, at its final size: grown member by member
// a list would move again and again. A parser started while another one is
// inside a container (for a stream's Length held in another object) stacks
// its members above the other's.
struct MemberStack {
    struct Member {
        Object* value;
        size_t keyAt;  // a dictionary member's key in keyText
    };
    std::vector<Member> members;
    std::vector<char> keyText;  // the keys, each NUL-terminated
};
thread_local MemberStack tStack;

// Past this many members a stack that is empty again gives its memory back:
// one huge container read once does not keep its room for the thread's life.
constexpr size_t kKeptStackRoom = 4096;

// One container's part of the stack. Whatever way reading it ends, the stack
// is left as the container found it; members no list took are dropped.
class MemberFrame {
  public:
    MemberFrame() : s_(tStack), base_(s_.members.size()), keyBase_(s_.keyText.size()) {}
    ~MemberFrame() {
        for (size_t i = base_; i < s_.members.size(); ++i) Object::dispose(&s_.members[i].value);
        s_.members.resize(base_);
        s_.keyText.resize(keyBase_);
        // Only the outermost container empties the stack: a container that
        // is the first value of a dictionary starts where the stack is empty
        // too, but that dictionary's key is still waiting in the key text.
        if (base_ == 0 && keyBase_ == 0 && s_.members.capacity() > kKeptStackRoom)
            s_ = MemberStack();
    }
    MemberFrame(const MemberFrame&) = delete;
    MemberFrame& operator=(const MemberFrame&) = delete;

    size_t size() const { return s_.members.size() - base_; }
    Object*& value(size_t i) { return s_.members[base_ + i].value; }
    const char* key(size_t i) const { return keyAt(s_.members[base_ + i].keyAt); }
    // A copy of the key kept for the member about to be read; where it is.
    size_t addKey(const char* text) {
        const size_t at = s_.keyText.size();
        s_.keyText.insert(s_.keyText.end(), text, text + std::strlen(text) + 1);
        return at;
    }
    const char* keyAt(size_t at) const { return s_.keyText.data() + at; }
    // Forgets the last key added (a repeated one, whose member is kept).
    void dropKey(size_t at) { s_.keyText.resize(at); }
    void push(Object* value, size_t keyAt = 0) { s_.members.push_back({value, keyAt}); }
    // The members as one list, which now holds them (null when there are
    // none); they are off the stack.
    ObjectList* take(bool keyed) {
        const size_t n = size();
        if (n == 0) return nullptr;
        ObjectList* list = ObjectList::make(n, keyed);
        for (size_t i = 0; i < n; ++i) list->append(keyed ? key(i) : nullptr, value(i));
        s_.members.resize(base_);
        return list;
    }

  private:
    MemberStack& s_;
    const size_t base_;
    const size_t keyBase_;
};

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

void Parser::restart() {
    lexer_->rewind();
    first_ = 0;
    inlineImg_ = 0;
    lexer_->getToken(&buf1());
    lexer_->getToken(&buf2());
}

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

// Integers, reals and names, nearly every value a document holds, are made
// in place: a new object needs none of the edit path's checks (see
// makeContainer). The rest go through Token::toObject, with the same owners.
Object* Parser::takeBuf1(XRef* owner) {
    const Token& t = buf1();
    Object* o;
    switch (t.type) {
        case objInt:
            o = makeInt(t.intValue);
            break;
        case objReal:
            o = new Object();
            o->type_ = objReal;
            o->v_.r = t.realValue;
            o->xref_ = owner;
            break;
        case objName:
            o = new Object();
            o->type_ = objName;
            o->setText(t.text);
            o->xref_ = owner;
            break;
        default:
            o = buf1().toObject(owner);
            break;
    }
    shift();
    return o;
}

Object* Parser::makeInt(int value) {
    auto* o = new Object();
    o->type_ = objInt;
    o->v_.i = value;
    return o;
}

Object* Parser::getObj(Object** out, int num, int gen) {
    // The document's lock taken by the first reference read (see makeRef) is
    // let go once the object is complete, whatever way reading it ends.
    struct Unlock {
        Parser* p;
        ~Unlock() {
            if (p->locked_) p->xref_->unlock();
            p->locked_ = false;
        }
    } unlock{this};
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
        return readArray(num, gen, depth);
    }
    if (buf1().isCmd(Keyword::kDictOpen)) {
        shift();
        return readDict(num, gen, depth);
    }

    if (buf1().type == objInt) {
        const int first = buf1().intValue;
        if (buf2().type == objInt) {
            shift();
            if (buf2().isCmd(Keyword::kR)) {
                // The generation lives in the entry, not in the reference.
                shift();
                shift();
                return makeRef(first);
            }
            return makeInt(first);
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

Object* Parser::readArray(int num, int gen, int depth) {
    MemberFrame frame;
    while (!buf1().isCmd(Keyword::kArrayClose) && buf1().type != objEOF)
        frame.push(getObj(num, gen, depth + 1));
    Object* arr = makeContainer(objArray, frame.take(false));
    if (buf1().isCmd(Keyword::kArrayClose)) shift();
    return arr;
}

Object* Parser::readDict(int num, int gen, int depth) {
    MemberFrame frame;
    // A repeated key replaces the earlier value in its place. The few keys of
    // a usual dictionary are compared directly; past that an index of the
    // keys keeps a dictionary with many keys from costing quadratic time.
    std::unordered_map<std::string, size_t> index;
    const auto find = [&](const char* key) -> size_t {
        const size_t n = frame.size();
        if (n < kKeysComparedDirectly) {
            for (size_t i = 0; i < n; ++i)
                if (const char* k = frame.key(i); k[0] == key[0] && std::strcmp(k, key) == 0)
                    return i;
            return n;
        }
        if (index.empty())
            for (size_t i = 0; i < n; ++i) index.emplace(frame.key(i), i);
        return index.emplace(key, n).first->second;
    };
    while (!buf1().isCmd(Keyword::kDictClose) && buf1().type != objEOF) {
        if (buf1().type != objName) {
            shift();
            continue;
        }
        // The token's text is read over by the value's tokens.
        const size_t keyAt = frame.addKey(buf1().text);
        shift();
        if (buf1().type == objEOF || buf1().type == objError) break;
        Object* val = getObj(num, gen, depth + 1);
        const size_t at = find(frame.keyAt(keyAt));
        if (at == frame.size()) {
            frame.push(val, keyAt);
        } else {
            Object::dispose(&frame.value(at));
            frame.value(at) = val;
            frame.dropKey(keyAt);
        }
    }
    Object* dict = makeContainer(objDict, frame.take(true));
    if (allowStreams_ && buf1().isCmd(Keyword::kDictClose) && buf2().isCmd(Keyword::kStream)) {
        return makeStream(dict, num, gen);
    }
    if (buf1().isCmd(Keyword::kDictClose)) shift();
    return dict;
}

// The container is new and nobody else can reach it yet: it is filled
// without the edit path's lock, checks and change tracking.
Object* Parser::makeContainer(ObjType type, ObjectList* list) {
    auto* c = new Object();
    c->type_ = type;
    c->xref_ = xref_;
    c->v_.list = list;
    for (int i = 0; i < ObjectList::size(list); ++i) {
        Object* v = list->value(i);
        if (v->refCount_ == -1) continue;  // a shared static
        v->parent_ = c;
        if (xref_) v->xref_ = xref_;
    }
    return c;
}

Object* Parser::makeRef(int num) {
    if (!xref_) return Object::makeRef(nullptr, num, 0, nullptr);
    // A reference counts on its entry, which changes under the document's
    // lock; the lock is held from the first reference to the end of the
    // object instead of once for each (getObj lets go of it).
    if (!locked_) {
        xref_->lock();
        locked_ = true;
    }
    auto* r = new Object();
    r->type_ = objRef;
    r->objNum_ = num;
    r->xref_ = xref_;
    r->v_.entry = xref_->getEntryLocked(num);
    if (r->v_.entry) r->v_.entry->incRef();
    return r;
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

    // The stated length stands when "endstream" follows it after nothing but
    // white space. (Skipping any bytes up to the next 'e' would accept a
    // Length that cuts the data short whenever the cut-off tail holds no 'e'.)
    // A stream without a usable Length (none, or not a number) is measured
    // up to its "endstream" as a wrong one is, as other readers do.
    bool lengthOk = false;
    if (haveLength && length >= 0 && length <= dataEnd - start) {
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
        lengthRecovered_ = true;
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
