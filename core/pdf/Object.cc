/*
 * Implements the document object model: a tagged value that is a scalar, a name or command text,
 * an array or dictionary in an ObjectList, a stream, or a reference to a cross-reference entry. A
 * refCount_ of -1 marks the process-lifetime null, none, error and EOF objects; the init and
 * setter methods return early for them and dispose never deletes them. An object finds its
 * document by climbing parent_ to the first xref_. Edits to live objects run under the document's
 * lock, then trackEdit raises the document's change count and flags the entry of the topmost
 * indirect container. A value stored into a container first passes through prepareValue, which
 * turns it into a reference or copies it across documents, and then through adopt. copyTo rebuilds
 * an object inside a target document.
 */
#include "core/pdf/Object.h"

#include <algorithm>
#include <cstring>
#include <memory>
#include <utility>

#include "core/base/GString.h"
#include "core/base/Mutex.h"
#include "core/base/StringUtil.h"
#include "core/pdf/ObjectList.h"
#include "core/pdf/Stream.h"
#include "core/pdf/XRef.h"

namespace quillon {

namespace {

// Parents never form a loop, but a walk over them must end even if a bug made
// one; no real document nests anywhere near this deep.
constexpr int kMaxParentWalk = 100000;

// A null text copies as empty; the caller frees the result with delete[].
char* copyText(const char* text) {
    if (!text) text = "";
    const size_t n = std::strlen(text);
    char* t = new char[n + 1];
    std::memcpy(t, text, n + 1);
    return t;
}

}  // namespace

// ---- Statics ----------------------------------------------------------------

Object* Object::makeStatic(ObjType type) {
    Object* o = new Object();
    o->type_ = type;
    // A count of -1 makes incRef and decRef leave the object alone and keeps dispose from deleting
    // it.
    o->refCount_ = -1;
    return o;
}

void Object::initStatics() {
    (void)setNull(nullptr);
}

// The statics are made on first use and kept for the life of the process:
// documents released by other static destructors still hand them around.
Object* Object::setNull(Object** out) {
    static Object* const o = makeStatic(objNull);
    if (out) *out = o;
    return o;
}
Object* Object::setNone(Object** out) {
    static Object* const o = makeStatic(objNone);
    if (out) *out = o;
    return o;
}
Object* Object::setError(Object** out) {
    static Object* const o = makeStatic(objError);
    if (out) *out = o;
    return o;
}
Object* Object::setEOF(Object** out) {
    static Object* const o = makeStatic(objEOF);
    if (out) *out = o;
    return o;
}

bool Object::isStatic(const Object* obj) {
    // A null pointer is not static.
    return obj && obj->refCount_ == -1;
}

const char* Object::typeName(ObjType type) {
    static const char* const names[] = {"boolean", "integer", "real",       "string", "name",
                                        "null",    "array",   "dictionary", "stream", "ref",
                                        "cmd",     "error",   "eof",        "none"};
    // The names follow the ObjType order, ending with none; any value outside objBool..objNone
    // reads as "none".
    if (type < objBool || type > objNone) return "none";
    return names[type];
}

void Object::dispose(Object** slot) {
    if (!slot) return;
    Object* o = *slot;
    // Only an object with a count of 0 is deleted; shared and static objects stay. The slot is
    // then always left on the none object, never dangling.
    if (o && o->refCount_ == 0) delete o;
    *slot = setNone(nullptr);
}

ObjSlot::ObjSlot() : p_(Object::setNone(nullptr)) {}

// ---- Reference counting --------------------------------------------------------

// A shared object's count changes only under its document's lock, but
// isLive reads it without the lock to learn whether an edit must take it:
// the count is therefore read and written as a relaxed atomic (plain moves),
// never a locked read-modify-write.
int Object::incRef() {
    const int n = __atomic_load_n(&refCount_, __ATOMIC_RELAXED);
    // A static object reports one holder and its count stays at -1.
    if (n == -1) return 1;
    __atomic_store_n(&refCount_, n + 1, __ATOMIC_RELAXED);
    return n + 1;
}

int Object::decRef() {
    int n = __atomic_load_n(&refCount_, __ATOMIC_RELAXED);
    if (n == -1) return 1;
    // The count never drops below 0. The return is the count after the drop, so 0 means no holder
    // is left; decRef itself never deletes.
    if (n > 0) __atomic_store_n(&refCount_, --n, __ATOMIC_RELAXED);
    return n;
}

// Holds the document's lock while one of its live objects is edited: another
// thread may read the document under that lock (the renderer handing changed
// objects to the PDF library, a writer), and must never see an edit half
// done.
using EditLock = LockIfAny<XRef>;

Object::~Object() {
    // All payload freeing is in release.
    release();
}

void Object::release() {
    // After release the type is none and v_ is zeroed, so a second call reaches the default case
    // and does nothing.
    switch (type_) {
        case objString:
            delete v_.str;
            break;
        case objName:
        case objCmd:
            // Inline text lives inside v_ and has nothing to free.
            if (!inlineText_) delete[] v_.text;
            inlineText_ = false;
            break;
        case objArray:
        case objDict:
            ObjectList::destroy(v_.list);
            break;
        case objStream:
            if (Stream* s = v_.stream) {
                Object* dict = s->getDict();
                // The stream's dictionary stops naming this object as its parent, so a walk from
                // it never reaches a freed object.
                if (dict && dict->parent_ == this) dict->parent_ = nullptr;
                // The reference initStream took goes with this handle.
                Retained<Stream>::adopt(s).reset();
            }
            break;
        case objRef:
            if (v_.entry) {
                // Entries are read under their table's lock (the writers
                // copy them whole), so their counts change under it too.
                EditLock guard(v_.entry->owner);
                v_.entry->decRef();
            }
            break;
        default:
            break;
    }
    // v_ is cleared so no freed pointer remains in the union.
    v_ = {};
    type_ = objNone;
}

// ---- Makers ------------------------------------------------------------------

Object* Object::make(Object** out, Object* obj, bool indirect, XRef* xref) {
    obj->xref_ = xref;
    // addObject gets the pointer's address and may replace it; out and the return value get
    // whatever it leaves.
    if (indirect && xref) xref->addObject(&obj);
    if (out) *out = obj;
    return obj;
}

Object* Object::makeBool(Object** out, bool value, bool indirect, XRef* xref) {
    return make(out, (new Object())->initBool(value), indirect, xref);
}
Object* Object::makeInt(Object** out, int value, bool indirect, XRef* xref) {
    return make(out, (new Object())->initInt(value), indirect, xref);
}
Object* Object::makeReal(Object** out, double value, bool indirect, XRef* xref) {
    return make(out, (new Object())->initReal(value), indirect, xref);
}
Object* Object::makeString(Object** out, GString* value, bool indirect, XRef* xref) {
    return make(out, (new Object())->initString(value), indirect, xref);
}
Object* Object::makeName(Object** out, const char* name, bool indirect, XRef* xref) {
    return make(out, (new Object())->initName(name), indirect, xref);
}
Object* Object::makeArray(Object** out, bool indirect, XRef* xref) {
    return make(out, (new Object())->initArray(), indirect, xref);
}
Object* Object::makeDict(Object** out, bool indirect, XRef* xref) {
    return make(out, (new Object())->initDict(), indirect, xref);
}
Object* Object::makeStream(Object** out, Stream* stream, bool indirect, XRef* xref) {
    Object* o = new Object();
    o->initStream(stream);
    return make(out, o, indirect, xref);
}
Object* Object::makeRef(Object** out, int num, int gen, XRef* xref) {
    Object* o = new Object();
    // A reference is never registered as an indirect object. initRef binds it to entry num in
    // xref, or to no entry when xref is null.
    o->xref_ = xref;
    o->initRef(num, gen, xref);
    if (out) *out = o;
    return o;
}
Object* Object::makeCmd(Object** out, const char* cmd) {
    Object* o = (new Object())->initCmd(cmd);
    if (out) *out = o;
    return o;
}

// ---- Re-typing ---------------------------------------------------------------

XRef* Object::editedDocument() const {
    // Only a live object names its document here, so objects outside a live document edit without
    // taking any document's lock.
    return isLive() ? getXRef() : nullptr;
}

Object* Object::initBool(bool value) {
    // Static objects are never re-typed; the caller gets them back unchanged.
    if (isStatic(this)) return this;
    EditLock guard(editedDocument());
    release();
    type_ = objBool;
    v_.b = value ? 1 : 0;
    return this;
}
Object* Object::initInt(int value) {
    if (isStatic(this)) return this;
    EditLock guard(editedDocument());
    release();
    type_ = objInt;
    v_.i = value;
    return this;
}
Object* Object::initReal(double value) {
    if (isStatic(this)) return this;
    EditLock guard(editedDocument());
    release();
    type_ = objReal;
    v_.r = value;
    return this;
}
Object* Object::initString(GString* value) {
    if (isStatic(this)) {
        // The string is taken over even when it cannot be stored, so it is deleted here.
        delete value;
        return this;
    }
    EditLock guard(editedDocument());
    release();
    type_ = objString;
    v_.str = value;
    return this;
}
Object* Object::initName(const char* name) {
    if (isStatic(this)) return this;
    EditLock guard(editedDocument());
    release();
    type_ = objName;
    setText(name);
    return this;
}
Object* Object::initCmd(const char* cmd) {
    if (isStatic(this)) return this;
    EditLock guard(editedDocument());
    release();
    type_ = objCmd;
    setText(cmd);
    return this;
}

void Object::setText(const char* t) {
    if (!t) t = "";
    const size_t n = std::strlen(t);
    // Text shorter than the inline buffer fits with its terminator. If the buffer is 16 bytes, a
    // 15-character name stays inline and a 16-character one is heap-copied.
    inlineText_ = n < sizeof v_.inlineText;
    if (inlineText_)
        std::memcpy(v_.inlineText, t, n + 1);
    else
        v_.text = copyText(t);
}

Object* Object::initArray() {
    return initList(objArray);
}
Object* Object::initDict() {
    return initList(objDict);
}
Object* Object::initList(ObjType type) {
    if (isStatic(this)) return this;
    EditLock guard(editedDocument());
    // By the enum order typeName follows, only a former boolean, number, string, name, array,
    // dictionary, stream or reference counts as an edit. Re-typing a fresh none object is not
    // tracked.
    const bool tracked = type_ <= objRef && type_ != objNull;
    release();
    type_ = type;
    // A null list is empty; ObjectList::insert gets &v_.list and sets it.
    v_.list = nullptr;
    if (tracked) trackEdit();
    return this;
}
Object* Object::initStream(Stream* stream) {
    if (isStatic(this)) return this;
    EditLock guard(editedDocument());
    const bool tracked = type_ <= objRef && type_ != objNull;
    release();
    type_ = objStream;
    v_.stream = stream;
    if (stream) {
        // This counted reference is the one release gives back.
        stream->incRef();
        Object* dict = stream->getDict();
        // Parenting the dictionary lets getXRef climb from it to this stream object, and lets its
        // edits flag this object's entry.
        if (dict && !isStatic(dict)) dict->parent_ = this;
    }
    if (tracked) trackEdit();
    return this;
}
Object* Object::initRef(int num, int gen, XRef* xref) {
    if (isStatic(this)) return this;
    EditLock guard(editedDocument());
    (void)gen;  // the generation lives in the entry, not in the reference
    const bool tracked = type_ <= objRef && type_ != objNull;
    release();
    type_ = objRef;
    objNum_ = num;
    {
        // The entry is looked up and counted under its table's lock, the same lock release takes
        // for decRef.
        EditLock hold(xref);
        v_.entry = xref ? xref->getEntry(num) : nullptr;
        if (v_.entry) v_.entry->incRef();
    }
    if (tracked) trackEdit();
    return this;
}

// ---- Access ------------------------------------------------------------------

bool Object::isNameNamed(const char* name) const {
    return type_ == objName && name && std::strcmp(text(), name) == 0;
}
bool Object::isCmdNamed(const char* cmd) const {
    return type_ == objCmd && cmd && std::strcmp(text(), cmd) == 0;
}

double Object::getNum() const {
    if (type_ == objInt) return v_.i;
    if (type_ == objReal) return v_.r;
    return 0.0;
}

int Object::getRefNum() const {
    if (type_ != objRef) return 0;
    // With no entry (null xref or unknown number) the number stored by initRef is reported.
    return v_.entry ? v_.entry->num : objNum_;
}

int Object::getRefGen() const {
    if (type_ != objRef || !v_.entry) return 0;
    // Entries of type 2 report generation 0.
    return v_.entry->type == 2 ? 0 : v_.entry->gen;
}

void Object::streamReset() {
    if (type_ == objStream && v_.stream) v_.stream->reset();
}
void Object::streamClose() {
    if (type_ == objStream && v_.stream) v_.stream->close();
}
int Object::streamGetChar() {
    if (type_ == objStream && v_.stream) return v_.stream->getChar();
    return -1;
}
Object* Object::streamGetDict() const {
    if (type_ == objStream && v_.stream) {
        if (Object* d = v_.stream->getDict()) return d;
    }
    // A non-stream, or a stream without a dictionary, gives the null object rather than nullptr,
    // so calls can be chained.
    return setNull(nullptr);
}

// ---- Identity ----------------------------------------------------------------

bool Object::isIndirect(const XRef* doc) const {
    // Only a non-reference with an object number is indirect. Given doc, its own xref_ must match;
    // parents are not consulted.
    return objNum_ > 0 && type_ != objRef && (!doc || xref_ == doc);
}

int Object::getObjNum() const {
    return isIndirect() ? objNum_ : 0;
}

void Object::setObjNum(int num, XRef* xref) {
    if (isStatic(this)) return;
    objNum_ = num;
    // A null xref keeps the current owner.
    if (xref) xref_ = xref;
}

void Object::setParent(Object* parent) {
    if (!isStatic(this)) parent_ = parent;
}

void Object::setOwner(XRef* xref) {
    if (!isStatic(this)) xref_ = xref;
}

XRef* Object::getXRef() const {
    const Object* o = this;
    // The first xref_ found while climbing parents wins; the walk is bounded by kMaxParentWalk.
    for (int i = 0; o && i < kMaxParentWalk; ++i, o = o->parent_) {
        if (o->xref_) return o->xref_;
    }
    return nullptr;
}

// ---- References --------------------------------------------------------------

Object* Object::fetch(XRef* doc, Object** out) {
    Object* result = this;
    // A non-reference fetches to itself. A reference resolves through its entry's table first and
    // falls back to doc; an unresolvable one gives the null object.
    if (type_ == objRef) {
        result = setNull(nullptr);
        // A reference knows its entry, and through it the table it belongs to.
        if (v_.entry && v_.entry->owner) {
            result = v_.entry->owner->fetch(v_.entry->num);
        } else if (doc && objNum_ > 0) {
            result = doc->fetch(objNum_);
        }
    }
    if (out) *out = result;
    return result;
}

Object* Object::toRef() {
    // A direct object is its own reference; an indirect one gets a new reference object in its
    // document.
    if (!isIndirect()) return this;
    return makeRef(nullptr, objNum_, 0, xref_);
}

// ---- Edits -------------------------------------------------------------------

void Object::trackEdit() {
    // The change count rises only for live objects, but the entry is flagged either way.
    if (isLive()) xref_->incModCount();
    markModified(1);
}

void Object::markModified(int value) {
    Object* top = this;
    // The entry flagged belongs to the topmost container; if that container is not indirect in a
    // document, nothing is flagged.
    for (int i = 0; top->parent_ && i < kMaxParentWalk; ++i) top = top->parent_;
    if (top->isIndirect() && top->xref_) {
        if (XRefEntry* e = top->xref_->findEntry(top->objNum_)) {
            e->modified = value;
            top->xref_->noteChange(e);
        }
    }
}

Object* Object::prepareValue(Object* value) {
    // An indirect object is never held directly by another object.
    if (value->isIndirect()) value = value->toRef();
    XRef* valueDoc = value->getXRef();
    XRef* ownDoc = getXRef();
    // A value from another document is copied into this one, with this container as the
    // placeholder its Parent entries point toward.
    if (valueDoc && ownDoc && valueDoc != ownDoc) {
        Object* copied = value->copyTo(ownDoc, this, 0);
        // The copy is stored; the value handed in was a temporary result.
        if (copied != value) dispose(&value);
        value = copied;
    }
    return value;
}

void Object::adopt(Object* value) {
    // Static objects are shared and take no parent. A value takes this container's document only
    // when one is found.
    if (isStatic(value)) return;
    value->parent_ = this;
    if (XRef* doc = getXRef()) value->xref_ = doc;
}

void Object::replaceEntryValue(int index, Object* value) {
    // exchange hands back the old value; adopting it into a Retained releases it at scope end. It
    // is detached only if its parent is still this container.
    Retained<Object> old = Retained<Object>::adopt(v_.list->exchange(index, value));
    adopt(value);
    if (old && old->parent_ == this) old->setParent(nullptr);
}

// ---- Arrays ------------------------------------------------------------------

int Object::arrayLength() const {
    return type_ == objArray ? ObjectList::size(v_.list) : 0;
}

Object* Object::arrayGetNF(int index) const {
    if (type_ != objArray || index < 0 || index >= ObjectList::size(v_.list))
        return setNull(nullptr);
    return v_.list->value(index);
}

Object* Object::fetchMember(Object* member) {
    // Only a reference needs the document, which a direct member's walk up
    // its parents would look for in vain: most members are direct.
    return member->isRef() ? member->fetch(xref_ ? xref_ : getXRef()) : member;
}

Object* Object::arrayGet(int index, Object** out) {
    // An out-of-range index gives the null object, which fetchMember passes through.
    Object* o = fetchMember(arrayGetNF(index));
    if (out) *out = o;
    return o;
}

Object* Object::arrayInsert(Object* value, int index) {
    if (type_ != objArray || !value) return nullptr;
    EditLock guard(editedDocument());
    value = prepareValue(value);
    ObjectList::insert(&v_.list, index, nullptr, value);
    adopt(value);
    trackEdit();
    // The value returned is the one stored, which may be a reference or a copy rather than the
    // argument.
    return value;
}

int Object::arrayIndexOf(Object* value) {
    if (type_ != objArray || !value) return -1;
    return memberIndexOf(value);
}

int Object::memberIndexOf(Object* value) {
    XRef* doc = xref_ ? xref_ : getXRef();
    for (int i = 0; i < ObjectList::size(v_.list); ++i) {
        Object* v = v_.list->value(i);
        // A member matches when it is the value itself or a reference that fetches to it; the
        // first match wins.
        if (v == value || (v->isRef() && v->fetch(doc) == value)) return i;
    }
    return -1;
}

bool Object::arrayRemoveAt(int index) {
    if (type_ != objArray || index < 0 || index >= ObjectList::size(v_.list)) return false;
    EditLock guard(editedDocument());
    // The member goes once it is out of the list.
    v_.list->remove(index);
    trackEdit();
    return true;
}

bool Object::arrayRemove(Object* value) {
    const int i = arrayIndexOf(value);
    // Only the first matching member is removed.
    return i >= 0 && arrayRemoveAt(i);
}

// ---- Dictionaries ------------------------------------------------------------

int Object::dictLength() const {
    return type_ == objDict ? ObjectList::size(v_.list) : 0;
}

const char* Object::dictGetKey(int index) const {
    if (type_ != objDict || index < 0 || index >= ObjectList::size(v_.list)) return nullptr;
    return v_.list->key(index);
}

Object* Object::dictGetValNF(int index) const {
    if (type_ != objDict || index < 0 || index >= ObjectList::size(v_.list))
        return setNull(nullptr);
    return v_.list->value(index);
}

Object* Object::dictGetVal(int index, Object** out) {
    Object* o = fetchMember(dictGetValNF(index));
    if (out) *out = o;
    return o;
}

Object* Object::dictGetNF(const char* key) const {
    if (type_ == objDict) {
        const int i = ObjectList::find(v_.list, key);
        if (i >= 0) return v_.list->value(i);
    }
    return setNull(nullptr);
}

Object* Object::dictGet(const char* key, Object** out, bool create) {
    Object* result = setNull(nullptr);
    if (type_ == objDict && key) {
        const int found = ObjectList::find(v_.list, key);
        if (found >= 0) {
            result = fetchMember(v_.list->value(found));
        } else if (create) {
            EditLock guard(editedDocument());
            // The new member keeps Object's default type for the caller to re-type; no edit is
            // tracked for the insertion here.
            Object* fresh = new Object();
            ObjectList::insert(&v_.list, -1, key, fresh);
            adopt(fresh);
            result = fresh;
        }
    }
    if (out) *out = result;
    return result;
}

Object* Object::dictSet(const char* key, Object* value) {
    if (type_ != objDict || !key || !value) return nullptr;
    EditLock guard(editedDocument());
    value = prepareValue(value);
    const int found = ObjectList::find(v_.list, key);
    if (found >= 0) {
        // An existing key keeps its position; only its value changes.
        replaceEntryValue(found, value);
    } else {
        ObjectList::insert(&v_.list, -1, key, value);
        adopt(value);
    }
    trackEdit();
    return value;
}

Object* Object::dictAppendNew(const char* key, Object* value) {
    if (type_ != objDict || !key || !value) return nullptr;
    EditLock guard(editedDocument());
    value = prepareValue(value);
    // No lookup is made, so the dictionary can end up with the key twice.
    ObjectList::insert(&v_.list, -1, key, value);
    adopt(value);
    trackEdit();
    return value;
}

bool Object::dictRemove(const char* key) {
    if (type_ != objDict || !key) return false;
    EditLock guard(editedDocument());
    const int i = ObjectList::find(v_.list, key);
    if (i < 0) return false;
    // The member goes once it is out of the list.
    v_.list->remove(i);
    trackEdit();
    return true;
}

bool Object::dictHasKey(const char* key) const {
    return type_ == objDict && ObjectList::find(v_.list, key) >= 0;
}

bool Object::dictIs(const char* type) const {
    return type_ == objDict && dictGetNF("Type")->isNameNamed(type);
}

bool Object::isDictOfType(const char* type) const {
    return dictIs(type);
}

bool Object::replaceMember(Object* oldValue, Object* newValue) {
    if ((type_ != objArray && type_ != objDict) || !oldValue || !newValue) {
        // On failure newValue is disposed of, except when it equals oldValue and so is already the
        // member.
        dispose(&newValue);
        return false;
    }
    if (oldValue == newValue) return false;
    EditLock guard(editedDocument());
    const int found = memberIndexOf(oldValue);
    if (found < 0) {
        dispose(&newValue);
        return false;
    }
    newValue = prepareValue(newValue);
    replaceEntryValue(found, newValue);
    trackEdit();
    return true;
}

// ---- Copying into a document -------------------------------------------------

// The object a copied "Parent"/"P" entry may point at: the placeholder when it
// is indirect, else its nearest indirect ancestor. A direct placeholder itself
// would make the copy hold its own container, a loop that no writer survives.
static Object* indirectHolder(Object* placeholder) {
    Object* o = placeholder;
    for (int i = 0; o && i < kMaxParentWalk; ++i, o = o->getParent()) {
        if (o->isIndirect()) return o;
    }
    return nullptr;
}

// Without a target the object is returned itself. Objects keep their indirect number only within
// their own document. depth counts how many same-document references are followed and copied
// before a copy stops at a reference.
Object* Object::copyTo(XRef* target, Object* parentPlaceholder, int depth) {
    if (!target) return this;
    XRef::CrossCopyScope scope;
    XRef* ownDoc = getXRef();
    const bool sameDoc = ownDoc == target;
    const bool indirect = isIndirect() && sameDoc;
    switch (type_) {
        case objBool:
            return makeBool(nullptr, getBool(), indirect, target);
        case objInt:
            return makeInt(nullptr, v_.i, indirect, target);
        case objReal:
            return makeReal(nullptr, v_.r, indirect, target);
        case objString:
            return makeString(nullptr, v_.str ? v_.str->copy() : nullptr, indirect, target);
        case objName:
            return makeName(nullptr, text(), indirect, target);
        case objCmd: {
            Object* o = makeCmd(nullptr, text());
            o->xref_ = target;
            return o;
        }
        // The static objects are returned as they are, never duplicated.
        case objNull:
            return setNull(nullptr);
        case objError:
            return setError(nullptr);
        case objEOF:
            return setEOF(nullptr);
        case objNone:
            return setNone(nullptr);
        case objArray: {
            Object* arr = makeArray(nullptr, indirect, target);
            for (int i = 0; i < ObjectList::size(v_.list); ++i) {
                // Each member is copied with the new array as its placeholder and one level less
                // depth.
                Object* c = v_.list->value(i)->copyTo(target, arr, depth - 1);
                if (!arr->arrayInsert(c, -1)) dispose(&c);
            }
            return arr;
        }
        case objDict: {
            Object* dict = makeDict(nullptr, indirect, target);
            // Parent and P, compared without case, get special handling only in dictionaries whose
            // Type entry is a name.
            const bool typed = dictGetNF("Type")->isName();
            for (int i = 0; i < ObjectList::size(v_.list); ++i) {
                const char* key = v_.list->key(i);
                Object* c = nullptr;
                if (typed && (compareNoCase(key, "parent") == 0 || compareNoCase(key, "p") == 0)) {
                    // With a placeholder the entry points at its nearest indirect holder. Within
                    // the same document a depth of 0 keeps a reference a reference. From another
                    // document with no placeholder, the entry is dropped.
                    if (parentPlaceholder) {
                        c = indirectHolder(parentPlaceholder);
                    } else if (sameDoc) {
                        c = v_.list->value(i)->copyTo(target, dict, 0);
                    }
                    if (!c) continue;
                } else {
                    c = v_.list->value(i)->copyTo(target, dict, depth - 1);
                }
                if (!dict->dictSet(key, c)) dispose(&c);
            }
            return dict;
        }
        case objStream: {
            Stream* s = v_.stream ? v_.stream->copy(target) : nullptr;
            // A stream whose bytes cannot be copied becomes the null object.
            if (!s) return setNull(nullptr);
            return makeStream(nullptr, s, indirect, target);
        }
        case objRef: {
            XRefEntry* e = v_.entry;
            XRef* refDoc = e && e->owner ? e->owner : ownDoc;
            const int num = e ? e->num : objNum_;
            // Within the target's own document, a depth below 1 just re-points. Otherwise the
            // target is copied, and an indirect copy comes back as a reference.
            if (refDoc == target || !refDoc) {
                if (depth < 1) return makeRef(nullptr, num, 0, target);
                Object* t = target->fetch(num);
                // A number the target cannot resolve is still kept as a reference.
                if (t->isNull()) return makeRef(nullptr, num, 0, target);
                Object* c = t->copyTo(target, parentPlaceholder, depth - 1);
                Object* r = c->toRef();
                if (r == c) return c;
                return r;
            }
            if (XRefEntry* done = XRef::copiedEntry(e)) {
                // An entry already copied into target is pointed at again instead of being copied
                // a second time.
                if (done->owner == target) return makeRef(nullptr, done->num, 0, target);
            }
            Object* t = refDoc->fetch(num);
            if (t->isNull()) return setNull(nullptr);
            Object* slot = t;
            // addObject gets the source object's slot and may replace it; the reference is made to
            // what it leaves.
            if (!target->addObject(&slot, parentPlaceholder)) return setNull(nullptr);
            return slot->toRef();
        }
    }
    // Only a type outside the cases above reaches here, giving the none object.
    return setNone(nullptr);
}

}  // namespace quillon
