#pragma once
// The engine's PDF values. Every value is an Object handled by pointer; objects
// are shared and reference counted, know the document (XRef) they belong to,
// the array or dictionary that holds them and, for indirect objects, their
// number. Every edit made through the container operations below is recorded
// in the owning document, so the writer knows which indirect objects changed
// and the document's holder knows it is modified.
//
// Ownership in short: a container, a cross-reference entry or a stream object
// holds one reference on what it stores; the one who drops the last reference
// deletes. Temporary results are released with Object::dispose. Inside our own
// code prefer the Retained<> and ObjSlot helpers, which make a leak or a double
// release take effort.

#include <cstdint>
#include <memory>
#include <vector>

#include "core/base/BlockPool.h"

namespace quillon {

class CSHA1;
class CWriter;
class GString;
class Stream;
class XRef;
struct XRefEntry;
class Object;
class ObjectList;

// The kind of an object. 10 to 13 occur only while parsing or as placeholders.
enum ObjType {
    objBool = 0,
    objInt = 1,
    objReal = 2,
    objString = 3,
    objName = 4,
    objNull = 5,
    objArray = 6,
    objDict = 7,
    objStream = 8,
    objRef = 9,
    objCmd = 10,
    objError = 11,
    objEOF = 12,
    objNone = 13,
};

// One reference held for the lifetime of the handle. Works for any type with
// incRef/decRef returning the new count; the count falling below 1 deletes.
// Shared statics answer 1 and are never deleted. This is the one place that
// deletes a counted object once its last reference goes.
template <class T>
class Retained {
  public:
    Retained() = default;
    explicit Retained(T* p) : p_(p) {
        if (p_) p_->incRef();
    }
    // Takes over a reference the caller already holds (a raw field the
    // interface fixes, a union member): no new one is taken, and the handle
    // drops it as any other.
    static Retained adopt(T* p) {
        Retained r;
        r.p_ = p;
        return r;
    }
    Retained(const Retained& o) : Retained(o.p_) {}
    Retained(Retained&& o) noexcept : p_(o.p_) { o.p_ = nullptr; }
    Retained& operator=(Retained o) noexcept {
        T* t = p_;
        p_ = o.p_;
        o.p_ = t;
        return *this;
    }
    ~Retained() { reset(); }

    void reset() {
        T* p = p_;
        p_ = nullptr;
        if (p && p->decRef() <= 0) delete p;
    }
    T* get() const { return p_; }
    T* operator->() const { return p_; }
    T& operator*() const { return *p_; }
    explicit operator bool() const { return p_ != nullptr; }

  private:
    T* p_ = nullptr;
};

// Objects come from a pool of their own (a document holds hundreds of
// thousands of them, made in a burst while it is read); under
// AddressSanitizer from the general allocator, so that every use is checked.
class Object final : public PooledStorage<Object> {
  public:
    Object() = default;
    ~Object();
    Object(const Object&) = delete;
    Object& operator=(const Object&) = delete;

    // ---- Shared statics -------------------------------------------------
    // The shared null, none, error and end-of-file objects (count -1).
    // They exist from the first use on and live until the process ends;
    // initStatics may be called early to create them up front.
    static void initStatics();
    static Object* setNull(Object** out);
    static Object* setNone(Object** out);
    static Object* setError(Object** out);
    static Object* setEOF(Object** out);
    static bool isStatic(const Object* obj);
    static const char* typeName(ObjType type);

    // Releases a result slot: deletes the object only when nobody holds it
    // (count 0), then leaves the shared none object in the slot.
    static void dispose(Object** slot);

    // ---- Reference counting ---------------------------------------------
    int incRef();
    int decRef();
    int getRefCount() const { return refCount_ == -1 ? 1 : refCount_; }

    // ---- Makers (new object with count 0 into *out, also returned) ------
    // With an owner the object belongs to that document; with indirect as
    // well it is registered at once as a new indirect object there.
    static Object* makeBool(Object** out, bool value, bool indirect = false, XRef* xref = nullptr);
    static Object* makeInt(Object** out, int value, bool indirect = false, XRef* xref = nullptr);
    static Object* makeReal(Object** out, double value, bool indirect = false,
                            XRef* xref = nullptr);
    // Takes over the string.
    static Object* makeString(Object** out, GString* value, bool indirect = false,
                              XRef* xref = nullptr);
    static Object* makeName(Object** out, const char* name, bool indirect = false,
                            XRef* xref = nullptr);
    static Object* makeArray(Object** out, bool indirect = false, XRef* xref = nullptr);
    static Object* makeDict(Object** out, bool indirect = false, XRef* xref = nullptr);
    // Takes one reference on the stream; its dictionary becomes our child.
    static Object* makeStream(Object** out, Stream* stream, bool indirect = false,
                              XRef* xref = nullptr);
    static Object* makeRef(Object** out, int num, int gen, XRef* xref);
    static Object* makeCmd(Object** out, const char* cmd);

    // ---- Re-typing in place ---------------------------------------------
    // Array, dictionary, stream and reference re-typing of a value of kinds
    // 0 to 9 (null excepted) is an edit and is tracked; the others are not.
    Object* initBool(bool value);
    Object* initInt(int value);
    Object* initReal(double value);
    Object* initString(GString* value);
    Object* initName(const char* name);
    Object* initCmd(const char* cmd);
    Object* initArray();
    Object* initDict();
    Object* initStream(Stream* stream);
    Object* initRef(int num, int gen, XRef* xref);
    // Frees the value; the kind becomes none.
    void release();

    // ---- Kind tests and value access ------------------------------------
    ObjType getType() const { return type_; }
    bool isBool() const { return type_ == objBool; }
    bool isInt() const { return type_ == objInt; }
    bool isReal() const { return type_ == objReal; }
    bool isNum() const { return type_ == objInt || type_ == objReal; }
    bool isString() const { return type_ == objString; }
    bool isName() const { return type_ == objName; }
    bool isNull() const { return type_ == objNull; }
    bool isArray() const { return type_ == objArray; }
    bool isDict() const { return type_ == objDict; }
    bool isStream() const { return type_ == objStream; }
    bool isRef() const { return type_ == objRef; }
    bool isCmd() const { return type_ == objCmd; }
    bool isError() const { return type_ == objError; }
    bool isEOF() const { return type_ == objEOF; }
    bool isNone() const { return type_ == objNone; }
    bool isNameNamed(const char* name) const;
    bool isCmdNamed(const char* cmd) const;

    bool getBool() const { return type_ == objBool && v_.b != 0; }
    int getInt() const { return type_ == objInt ? v_.i : 0; }
    double getReal() const { return type_ == objReal ? v_.r : 0.0; }
    double getNum() const;
    const char* getName() const { return type_ == objName ? text() : nullptr; }
    const char* getCmd() const { return type_ == objCmd ? text() : nullptr; }
    GString* getString() const { return type_ == objString ? v_.str : nullptr; }
    Stream* getStream() const { return type_ == objStream ? v_.stream : nullptr; }
    // For a reference: its entry (may be null when made without a document).
    XRefEntry* getRefEntry() const { return type_ == objRef ? v_.entry : nullptr; }
    // For a reference: the number of its entry, else the number it was made
    // with.
    int getRefNum() const;
    // For a reference: the generation of its entry (0 without one).
    int getRefGen() const;

    void streamReset();
    // Ends a reading begun with streamReset: decoders let go of what they
    // hold until the next reset.
    void streamClose();
    int streamGetChar();
    // The stream's dictionary; the shared null for other kinds.
    Object* streamGetDict() const;

    // ---- Identity -------------------------------------------------------
    bool isIndirect(const XRef* doc = nullptr) const;
    int getObjNum() const;
    // The raw number field (also the target number of a reference).
    int getNumField() const { return objNum_; }
    void setObjNum(int num, XRef* xref = nullptr);
    Object* getParent() const { return parent_; }
    void setParent(Object* parent);
    XRef* getOwner() const { return xref_; }
    void setOwner(XRef* xref);
    // Own owner, else the nearest ancestor's, else null.
    XRef* getXRef() const;
    int getOffset() const { return offset_; }
    void setOffset(int offset) { offset_ = offset; }
    int getWrittenLength() const { return writtenLength_; }
    void setWrittenLength(int length) { writtenLength_ = length; }

    // ---- References -----------------------------------------------------
    // A reference resolved through doc (the shared null when it cannot be);
    // any other object is returned as it is. Written into *out when given.
    Object* fetch(XRef* doc, Object** out = nullptr);
    Object* copy() { return this; }
    // A new reference when indirect, else the object itself.
    Object* toRef();

    // ---- Arrays ---------------------------------------------------------
    int arrayLength() const;
    Object* arrayGet(int index, Object** out = nullptr);
    Object* arrayGetNF(int index) const;
    Object* arrayInsert(Object* value, int index = -1);
    int arrayIndexOf(Object* value);
    bool arrayRemoveAt(int index);
    bool arrayRemove(Object* value);

    // ---- Dictionaries ---------------------------------------------------
    int dictLength() const;
    const char* dictGetKey(int index) const;
    Object* dictGetVal(int index, Object** out = nullptr);
    Object* dictGetValNF(int index) const;
    Object* dictGet(const char* key, Object** out = nullptr, bool create = false);
    // The value as stored (no resolving); the shared null when absent.
    Object* dictGetNF(const char* key) const;
    Object* dictSet(const char* key, Object* value);
    bool dictRemove(const char* key);
    // Whether the dictionary has an entry under key, whatever its value
    // (a null one included).
    bool dictHasKey(const char* key) const;
    bool dictIs(const char* type) const;
    bool isDictOfType(const char* type) const;

    // Arrays and dictionaries: puts newValue where oldValue is held.
    bool replaceMember(Object* oldValue, Object* newValue);

    // A copy owned by target (see Object.cc for the rules per kind).
    Object* copyTo(XRef* target, Object* parentPlaceholder, int depth);

    // Stores the mark in the entry of the topmost holder when that is an
    // indirect object with an owner.
    void markModified(int value);

    // ---- Serialisation (defined in ObjectSerialise.cc) --------------------
    // Writes the PDF syntax of this object in layout 0, 1 or 2. doc is the
    // document whose encryption applies (or null); num and gen are those of
    // the enclosing indirect object. A seekable writer also gets the object's
    // offset and written length set and a wrong stream "Length" repaired.
    // Direct streams inside arrays and dictionaries are registered as new
    // indirect objects of their document and written as references.
    void writeTo(CWriter* writer, XRef* doc, int num, int gen, int layout);
    // Feeds the same syntax into digest: no offsets, no encryption. A
    // negative layout measures written strings up to their first NUL; with
    // withRefs false references add nothing.
    void hashTo(CSHA1* digest, int layout, bool withRefs);
    // Registers the direct streams inside this array or dictionary (at any
    // depth, but not inside the streams it registers) exactly as writing it
    // would, without producing any output.
    void registerDirectStreams();

  private:
    // initArray and initDict: an empty container of the given kind.
    Object* initList(ObjType type);
    friend class Parser;
    friend class ObjectSerialiser;
    // Appends without looking for the key first (the caller knows it is new).
    Object* dictAppendNew(const char* key, Object* value);
    // The storing rules shared by insert, set and replace.
    Object* prepareValue(Object* value);
    // Makes this the parent (and document) of a value an entry now holds.
    void adopt(Object* value);
    // Puts value into member index; the old value loses this parent and the
    // member's reference.
    void replaceEntryValue(int index, Object* value);
    // The index of the first member of this array or dictionary that is
    // value or a reference to it; -1 when none.
    int memberIndexOf(Object* value);
    // A member as the getters give it: a reference fetched through this
    // container's document, anything else as it is.
    Object* fetchMember(Object* member);
    void trackEdit();
    bool isLive() const {
        return xref_ != nullptr && __atomic_load_n(&refCount_, __ATOMIC_RELAXED) != 0;
    }
    // The document whose lock an edit of this object holds; null when the
    // object is not live (nobody else can reach it yet).
    XRef* editedDocument() const;
    static Object* make(Object** out, Object* obj, bool indirect, XRef* xref);
    static Object* makeStatic(ObjType type);
    // The text of a name or command.
    const char* text() const { return inlineText_ ? v_.inlineText : v_.text; }
    void setText(const char* text);

    // Two ints next to each other and the small fields in one word keep an
    // object at 48 bytes; a document holds hundreds of thousands of them.
    int objNum_ = 0;
    int refCount_ = 0;
    XRef* xref_ = nullptr;
    Object* parent_ = nullptr;
    int offset_ = 0;
    int writtenLength_ = 0;
    ObjType type_ = objNone;
    // A name or command of up to seven bytes is held in the value itself
    // (most names and every structural keyword): no allocation per token.
    bool inlineText_ = false;
    union {
        int b;
        int i;
        double r;
        GString* str;
        char* text;
        char inlineText[8];
        // Null while the array or dictionary is empty.
        ObjectList* list;
        Stream* stream;
        XRefEntry* entry;
    } v_{};
};

// A result slot that is released with Object::dispose at the end of the scope.
class ObjSlot {
  public:
    ObjSlot();
    ~ObjSlot() { Object::dispose(&p_); }
    ObjSlot(const ObjSlot&) = delete;
    ObjSlot& operator=(const ObjSlot&) = delete;
    // Releases the result; the slot holds the shared none again.
    void reset() { Object::dispose(&p_); }
    Object** out() {
        reset();
        return &p_;
    }
    Object* get() const { return p_; }
    Object* operator->() const { return p_; }

  private:
    Object* p_;
};

}  // namespace quillon
