#include "core/pdf/XRef.h"

#include <algorithm>
#include <cstring>
#include <map>

#include "core/base/CheckedInt.h"
#include "core/base/GString.h"
#include "core/pdf/Lexer.h"
#include "core/pdf/MemStream.h"
#include "core/pdf/Parser.h"
#include "core/pdf/SecurityHandler.h"
#include "core/pdf/Stream.h"
#include "core/pdf/TPDFViewer.h"

namespace quillon {

namespace {
// The highest object number a document may use (the PDF implementation limit).
constexpr int kMaxObjectNumber = 8388607;

// Objects loaded while another one loads, at most.
constexpr size_t kMaxLoadNesting = 64;

// How far before its recorded offset an object header is still taken: the
// header may start anywhere in the first kilobyte, so offsets counted from
// the file's first byte are at most that far off.
constexpr int64_t kMaxOffsetSlip = 1024;

// Additions across documents copy whatever the added object refers to; this
// bounds how deep such a chain of additions may go.
constexpr int kMaxAddNesting = 2000;
thread_local int tAddNesting = 0;

thread_local std::unique_ptr<std::map<const XRefEntry*, XRefEntry*>> tCopied;
}  // namespace

XRef::XRef(TPDFViewer* viewer, BaseStream* baseStream, int64_t streamStart)
    : viewer_(viewer), str_(baseStream), start_(streamStart) {
    Object::initStatics();
    trailerDict_ = Retained<Object>(Object::setNone(nullptr));
    linearization_ = Object::setNone(nullptr);
    metadata_ = Object::setNone(nullptr);
    hintPrimary_ = Object::setNone(nullptr);
    hintOverflow_ = Object::setNone(nullptr);
    encrypt_ = Object::setNone(nullptr);
}

XRef::~XRef() {
    busy_ = true;
    objStmCache_.clear();
    // The order matters. The handler holds a reference on the encryption
    // dictionary, which the entries may hold too; the objects go before the
    // entries, which their references still point at; the stream goes last.
    securityHandler_.reset();
    trailerDict_.reset();
    for (const auto& e : entries_)
        if (e) e->dropObj();
    entries_.clear();
    objStmData_.clear();
    str_.reset();
}

// ---- Entries -----------------------------------------------------------------

XRefEntry* XRef::findEntry(int num) const {
    if (num <= 0 || num >= static_cast<int>(entries_.size())) return nullptr;
    return entries_[static_cast<size_t>(num)].get();
}

int64_t XRef::entryLimit() const {
    // Numbers may be sparse, but a number that only a reference or a claimed
    // /Size names cannot make the table longer than the file has bytes: that
    // would let a few bytes claim megabytes. A section's row may name any
    // number the format allows (entryAt below).
    int64_t limit = kMaxObjectNumber;
    if (str_) limit = std::min<int64_t>(limit, std::max<int64_t>(str_->getLength(), 1024));
    return limit;
}

int64_t XRef::maxObjectNumber() {
    return kMaxObjectNumber;
}

XRefEntry* XRef::getEntry(int num) {
    if (num <= 0) return nullptr;
    // Growing the list moves every entry: never while another thread looks.
    MutexLocker locker(mutex_);
    return getEntryLocked(num);
}

XRefEntry* XRef::getEntryLocked(int num) {
    return entryAt(num, entryLimit());
}

XRefEntry* XRef::entryAt(int num, int64_t limit) {
    if (num <= 0) return nullptr;
    if (num >= static_cast<int>(entries_.size())) {
        if (num > limit) return nullptr;
        // Fresh entries are made when first asked for; the list only grows.
        entries_.resize(static_cast<size_t>(num) + 1);
    }
    std::unique_ptr<XRefEntry>& e = entries_[static_cast<size_t>(num)];
    if (!e) {
        e = std::make_unique<XRefEntry>();
        e->num = num;
        e->owner = this;
    }
    return e.get();
}

bool XRef::setSectionEntry(int num, int type, int64_t offset, int gen) {
    MutexLocker locker(mutex_);
    return setSectionEntryLocked(num, type, offset, gen);
}

bool XRef::setSectionEntryLocked(int num, int type, int64_t offset, int gen) {
    if (num < 1 || type < 0 || type > 2) return false;
    // A row the file really has may name an object above the file's length
    // (numbers are sparse in some files): the format's limit holds there.
    XRefEntry* e = entryAt(num, kMaxObjectNumber);
    if (!e) return false;
    if (e->offset != -1) return true;
    e->type = type;
    e->offset = offset;
    e->gen = gen;
    return true;
}

XRefEntry* XRef::appendEntry() {
    // Number 0 is never used: the head of the free list.
    if (entries_.empty()) entries_.push_back(nullptr);
    std::unique_ptr<XRefEntry>& e = entries_.emplace_back(std::make_unique<XRefEntry>());
    e->num = static_cast<int>(entries_.size()) - 1;
    e->owner = this;
    return e.get();
}

// ---- Fetching ----------------------------------------------------------------

Object* XRef::fetch(int num, Object** out) {
    Object* result = Object::setNull(nullptr);
    // Even a loaded entry is read under the lock: another thread may be
    // loading it right now.
    MutexLocker locker(mutex_);
    XRefEntry* e = findEntry(num);
    if (e) {
        if (e->obj || !str_) {
            if (e->obj) result = e->obj;
        } else {
            // Loading one object may load others (a Length held elsewhere);
            // such chains are short in real files and bounded here.
            const bool busy = std::find(loading_.begin(), loading_.end(), e) != loading_.end() ||
                              loading_.size() >= kMaxLoadNesting;
            if (!e->obj && !busy) {
                // An entry that a full rewrite moved to the written file
                // while its object was not loaded is read, and classified,
                // where it was before; the entry keeps the written place.
                const size_t at = static_cast<size_t>(num);
                const bool moved = at < readPositions_.size() && readPositions_[at].type >= 0;
                const XRefEntry written = moved ? *e : XRefEntry();
                if (moved) {
                    e->type = readPositions_[at].type;
                    e->offset = readPositions_[at].offset;
                    e->gen = readPositions_[at].gen;
                }
                loading_.push_back(e);
                if (e->type == 1) loadFromFile(e);
                // Type 2 entries are loaded with their object stream.
                if (e->type == 2) loadFromObjStm(e);
                loading_.pop_back();
                // While the sections are still being read an entry may not be
                // known yet (the filters of a cross-reference stream may look
                // at its dictionary's references): it is not settled as null.
                if (!e->obj && state_ != 1) {
                    e->obj = Object::setNull(nullptr);
                    e->unreadable = e->type == 1 || e->type == 2;
                    if (e->unreadable) repaired_ = true;
                }
                classify(e);
                if (moved) {
                    e->type = written.type;
                    e->offset = written.offset;
                    e->gen = written.gen;
                }
            }
            if (e->obj) result = e->obj;
        }
    }
    if (out) *out = result;
    return result;
}

void XRef::loadFromFile(XRefEntry* e) {
    int64_t pos = 0;
    if (e->offset < 0 || !checkedAdd(start_, e->offset, &pos)) return;
    const int64_t dataStart = str_->getStart();
    const int64_t dataEnd = dataStart + str_->getLength();
    const unsigned char* data = str_->getStartPointer();
    if (!data || pos < dataStart || pos >= dataEnd) return;
    const unsigned char* buf = data - dataStart;

    // Find "num gen obj" from the offset on; the offset may point a little
    // before the object.
    auto isDigit = [](unsigned char c) { return c >= '0' && c <= '9'; };
    auto readNumber = [&](int64_t& p, long long& v) {
        const int64_t begin = p;
        v = 0;
        while (p < dataEnd && isDigit(buf[p]) && p - begin < 10) v = v * 10 + (buf[p++] - '0');
        return p > begin && (p >= dataEnd || !isDigit(buf[p]));
    };
    auto skipSpace = [&](int64_t& p) {
        const int64_t begin = p;
        while (p < dataEnd && Lexer::isSpace(buf[p])) ++p;
        return p > begin;
    };
    // Where the header's "obj" starts, or -1 when p starts no header.
    auto headerKeyword = [&](int64_t p) -> int64_t {
        int64_t q = p;
        long long n = 0, g = 0;
        if (!readNumber(q, n) || !skipSpace(q) || !readNumber(q, g) || !skipSpace(q)) return -1;
        if (dataEnd - q < 3 || strncasecmp(reinterpret_cast<const char*>(buf + q), "obj", 3) != 0)
            return -1;
        return n == e->num && g == e->gen ? q : -1;
    };
    int64_t found = -1;
    int64_t keyword = -1;
    for (int64_t p = pos; p < dataEnd && found < 0; ++p) {
        if (!isDigit(buf[p]) || (p > pos && isDigit(buf[p - 1]))) continue;
        if ((keyword = headerKeyword(p)) >= 0) found = p;
    }
    // An offset a little past the object: bytes lost before it, or offsets
    // that count from the first byte of a file whose header comes later.
    // The nearest header before it is taken.
    const int64_t back = std::max(dataStart, pos - kMaxOffsetSlip);
    for (int64_t p = pos - 1; p >= back && found < 0; --p) {
        if (!isDigit(buf[p]) || (p > dataStart && isDigit(buf[p - 1]))) continue;
        if ((keyword = headerKeyword(p)) >= 0) found = p;
    }
    if (found < 0) return;
    if (found - start_ != e->offset) repaired_ = true;
    e->offset = found - start_;

    // The number, generation and "obj" were checked above: reading starts
    // after them instead of making tokens of them again. The keyword runs on
    // over the regular bytes after "obj" as the lexer would read it (a
    // keyword token takes at most one byte more than it keeps).
    int64_t body = keyword;
    while (body < dataEnd && body - keyword <= Lexer::kMaxTokenLength &&
           specialChars[buf[body]] == 0)
        ++body;
    BaseStream* window = str_->makeSubStream(body, false, 0, nullptr);
    if (!window) return;
    Parser parser(this, new Lexer(this, window), true, true);
    Object* obj = parser.getObj(nullptr, e->num, e->gen);
    if (obj->isEOF() || obj->isError() || obj->isNone()) {
        Object::dispose(&obj);
        return;
    }
    obj->incRef();
    obj->setObjNum(e->num, this);
    e->obj = obj;
    if (parser.lengthRecovered()) e->lengthRecovered = true;
}

void XRef::loadUnloadedStreams() {
    std::vector<std::pair<int64_t, int>> places;  // offset, number
    std::vector<int64_t> starts;
    {
        MutexLocker locker(mutex_);
        if (!str_ || !str_->getStartPointer()) return;
        for (const auto& e : entries_) {
            if (!e || e->type != 1 || e->offset < 0) continue;
            starts.push_back(e->offset);
            if (!e->obj && e->modified == 0) places.emplace_back(e->offset, e->num);
        }
    }
    if (places.empty()) return;
    std::sort(starts.begin(), starts.end());
    const unsigned char* data = str_->getStartPointer();
    const int64_t dataStart = str_->getStart();
    const int64_t length = str_->getLength();
    static constexpr char kStream[] = "stream";
    for (const auto& [offset, num] : places) {
        // An object runs at most up to the next object's header (or the
        // end of the file); only one holding the keyword can be a stream.
        int64_t from = 0;
        if (!checkedAdd(start_, offset, &from)) continue;
        from -= dataStart;
        auto next = std::upper_bound(starts.begin(), starts.end(), offset);
        int64_t to = length;
        if (next != starts.end()) {
            int64_t nextAt = 0;
            if (checkedAdd(start_, *next, &nextAt)) to = std::min(length, nextAt - dataStart);
        }
        if (from < 0 || from >= to) continue;
        if (memmem(data + from, static_cast<size_t>(to - from), kStream, sizeof kStream - 1))
            fetch(num);
    }
}

void XRef::checkUnloadedOffsets() {
    MutexLocker locker(mutex_);
    if (repaired_ || !str_) return;
    const unsigned char* data = str_->getStartPointer();
    if (!data) return;
    const int64_t dataStart = str_->getStart();
    const int64_t dataEnd = dataStart + str_->getLength();
    const unsigned char* buf = data - dataStart;
    auto number = [&](int64_t& p, long long& v) {
        const int64_t begin = p;
        v = 0;
        while (p < dataEnd && p - begin < 10 && buf[p] >= '0' && buf[p] <= '9')
            v = v * 10 + (buf[p++] - '0');
        return p > begin;
    };
    auto space = [&](int64_t& p) {
        const int64_t begin = p;
        while (p < dataEnd && Lexer::isSpace(buf[p])) ++p;
        return p > begin;
    };
    for (const auto& e : entries_) {
        // Loaded objects were found where they are when they loaded; changed
        // ones are written anew.
        if (!e || e->type != 1 || e->obj || e->modified != 0) continue;
        int64_t p = 0;
        long long num = 0, gen = 0;
        const bool holds = e->offset >= 0 && checkedAdd(start_, e->offset, &p) && p >= dataStart &&
                           number(p, num) && space(p) && number(p, gen) && space(p) &&
                           dataEnd - p >= 3 &&
                           strncasecmp(reinterpret_cast<const char*>(buf + p), "obj", 3) == 0 &&
                           num == e->num && gen == e->gen;
        if (!holds) {
            repaired_ = true;
            return;
        }
    }
}

void XRef::classify(XRefEntry* e) {
    Object* o = e->obj;
    if (!o || Object::isStatic(o)) return;
    if (e->type == 1 && e->offset >= 0 &&
        (e->offset == hintPrimaryOffset_ || e->offset == hintOverflowOffset_)) {
        if (e->offset == hintPrimaryOffset_)
            hintPrimary_ = o;
        else
            hintOverflow_ = o;
        e->kind = xrefKindHintStream;
    }
    Object* d = o->isStream() ? o->streamGetDict() : o;
    if (!d->isDict()) return;
    if (linearization_->isNone() && d->dictGet("Linearized")->isNum()) {
        linearization_ = o;
        e->kind = xrefKindLinearization;
        Object* h = d->dictGet("H");
        if (h->arrayGet(0)->isInt()) hintPrimaryOffset_ = h->arrayGet(0)->getInt();
        if (h->arrayGet(2)->isInt()) hintOverflowOffset_ = h->arrayGet(2)->getInt();
        return;
    }
    Object* type = d->dictGet("Type");
    if (!type->isName()) return;
    static const struct {
        const char* name;
        int kind;
    } kinds[] = {
        {"Metadata", xrefKindMetadata}, {"Catalog", xrefKindCatalog}, {"Encrypt", xrefKindEncrypt},
        {"XRef", xrefKindXRef},         {"ObjStm", xrefKindObjStm},   {"Pages", xrefKindPages},
        {"Page", xrefKindPage},         {"Annot", xrefKindAnnot},     {"XObject", xrefKindXObject}};
    for (const auto& k : kinds) {
        if (type->isNameNamed(k.name)) {
            e->kind = k.kind;
            if (k.kind == xrefKindMetadata) metadata_ = o;
            return;
        }
    }
}

// ---- Registering -------------------------------------------------------------

bool XRef::addObject(Object** slot, Object* parentPlaceholder) {
    if (!slot || !*slot || Object::isStatic(*slot)) return false;
    Object* obj = *slot;
    if (obj->isIndirect(this)) return false;
    if (tAddNesting >= kMaxAddNesting) return false;
    struct Nesting {
        Nesting() { ++tAddNesting; }
        ~Nesting() { --tAddNesting; }
    } nesting;

    CrossCopyScope scope;
    XRefEntry* e = nullptr;
    XRef* src = obj->getXRef();
    if (src && src != this) {
        if (obj->isIndirect(src)) {
            // The entry is reserved (and known to the running copy) before the
            // object is copied, so references back to it name the copy.
            XRefEntry* rec = nullptr;
            {
                MutexLocker srcLock(src->mutex_);
                rec = src->findEntry(obj->getObjNum());
            }
            MutexLocker lock(mutex_);
            e = appendEntry();
            e->type = 1;
            e->modified = 1;
            if (rec && tCopied) (*tCopied)[rec] = e;
        }
        Object* copy = obj->copyTo(this, parentPlaceholder, 0);
        obj = copy;
        *slot = copy;
        if (Object::isStatic(obj)) {
            if (!e) return false;
            MutexLocker lock(mutex_);
            e->obj = obj;
            noteChange(e);
            return true;
        }
    }
    MutexLocker lock(mutex_);
    if (!e) e = appendEntry();
    e->type = 1;
    e->gen = 0;
    e->obj = obj;
    obj->incRef();
    e->modified = 1;
    e->owner = this;
    obj->setObjNum(e->num, this);
    classify(e);
    noteChange(e);
    return true;
}

XRef::CrossCopyScope::CrossCopyScope() : outermost_(tCopied == nullptr) {
    if (outermost_) tCopied = std::make_unique<std::map<const XRefEntry*, XRefEntry*>>();
}

XRef::CrossCopyScope::~CrossCopyScope() {
    if (outermost_) tCopied.reset();
}

XRefEntry* XRef::copiedEntry(const XRefEntry* source) {
    if (!tCopied || !source) return nullptr;
    auto it = tCopied->find(source);
    return it == tCopied->end() ? nullptr : it->second;
}

// ---- Trailer and catalog -----------------------------------------------------

void XRef::setTrailerDict(Object* trailer) {
    trailerDict_ = Retained<Object>(trailer ? trailer : Object::setNone(nullptr));
}

Object* XRef::getCatalog(Object** out) {
    return trailerDict_->dictGet("Root", out);
}

int XRef::parseObjects(const char* text, Object* list) {
    if (!text || !*text || !list || !list->isArray()) return 0;
    auto* mem = new MemStream(reinterpret_cast<unsigned char*>(const_cast<char*>(text)), 0,
                              static_cast<int64_t>(std::strlen(text)), nullptr);
    Parser parser(this, new Lexer(this, mem), false, false);
    for (;;) {
        Object* o = parser.getObj(nullptr);
        if (o->isEOF()) break;
        if (!list->arrayInsert(o, -1)) Object::dispose(&o);
    }
    return list->arrayLength();
}

Object* XRef::addDictFromText(const char* text) {
    Object* list = nullptr;
    Object::makeArray(&list);
    Retained<Object> holdList(list);
    if (parseObjects(text, list) < 1) return nullptr;
    Retained<Object> dict(list->arrayGetNF(0));
    if (!dict->isDict()) return nullptr;
    // Out of the list first, so the dictionary's only holder is the document.
    list->arrayRemoveAt(0);
    Object* obj = dict.get();
    return addObject(&obj) ? obj : nullptr;
}

// ---- Modification count ------------------------------------------------------

void XRef::incModCount() {
    if (modCount_++ == 0 && state_ == 2 && viewer_) viewer_->RefreshActions(true);
}

void XRef::noteChange(XRefEntry* e) {
    if (!e) return;
    MutexLocker lock(mutex_);
    e->changeSerial = ++changeSerial_;
}

void XRef::resetModCount() {
    if (modCount_ == 0) return;
    modCount_ = 0;
    if (state_ == 2 && viewer_) viewer_->RefreshActions(false);
}

// ---- Permissions -------------------------------------------------------------

bool XRef::okToPrint(bool ignore) const {
    return (permFlags_ & 0x4) || (ownerPasswordOk_ && !ignore);
}
bool XRef::okToChange(bool ignore) const {
    return (permFlags_ & 0x8) || (ownerPasswordOk_ && !ignore);
}
bool XRef::okToCopy(bool ignore) const {
    return (permFlags_ & 0x10) || (ownerPasswordOk_ && !ignore);
}
bool XRef::okToAddNotes(bool ignore) const {
    return (permFlags_ & (0x20 | 0x8)) || (ownerPasswordOk_ && !ignore);
}
bool XRef::okToSave(bool ignore) const {
    return (permFlags_ & 0x40) || (ownerPasswordOk_ && !ignore);
}
bool XRef::okToFillForm(bool ignore) const {
    // Filling in fields is given by its own bit (9) or with annotating (6);
    // the right to change the contents (4) does not give it.
    return (permFlags_ & (0x100 | 0x20)) || (ownerPasswordOk_ && !ignore);
}
bool XRef::okToAccessibility(bool ignore) const {
    return (permFlags_ & 0x200) || (ownerPasswordOk_ && !ignore);
}
bool XRef::okToAssemble(bool ignore) const {
    return (permFlags_ & (0x400 | 0x8)) || (ownerPasswordOk_ && !ignore);
}

// ---- Revisions ---------------------------------------------------------------

int XRef::getNumRevisions() const {
    return sectionOffsets_.empty() ? 0 : static_cast<int>(sectionOffsets_.size()) - 1;
}

int XRef::getRevision(int64_t fileOffset) const {
    const int n = getNumRevisions();
    for (int i = 1; i <= n; ++i)
        if (sectionOffsets_[static_cast<size_t>(i)] >= fileOffset) return i - 1;
    return n;
}

// ---- Plumbing ----------------------------------------------------------------

void XRef::reportProgress(int textId, int pos, int max) {
    if (viewer_) viewer_->ShowProgress(textId, pos, max, 0);
}

// Strings and streams of an encrypted document pass through its security
// handler; the objects the format keeps in clear (see cryptExempt) do not.
GString* XRef::encryptString(const GString* s, int num, int gen) {
    if (!securityHandler_ || !s || cryptExempt(num, nullptr)) return nullptr;
    return securityHandler_->encryptString(s, num, gen);
}
GString* XRef::decryptString(const GString* s, int num, int gen) {
    if (!securityHandler_ || !s) return nullptr;
    // Before a password was accepted nothing can be read.
    if (!securityHandler_->isAuthorized()) return nullptr;
    if (cryptExempt(num, nullptr)) return new GString(s);
    return securityHandler_->decryptString(s, num, gen);
}
Stream* XRef::encryptStream(Stream* s, int num, int gen) {
    if (!securityHandler_ || !s || cryptExempt(num, s->getDict())) return nullptr;
    return securityHandler_->makeEncryptStream(s, num, gen);
}
Stream* XRef::decryptStream(Stream* s, int num, int gen) {
    if (!securityHandler_ || !s || !securityHandler_->isAuthorized()) return nullptr;
    // While the sections are read the entries are not known yet; a stream
    // read then is a cross-reference stream, which is never encrypted.
    if (num <= 0 || (findEntry(num) && cryptExempt(num, s->getDict()))) return nullptr;
    if (Object* d = s->getDict(); d && d->isDict() && d->dictGetNF("Type")->isNameNamed("XRef"))
        return nullptr;
    return securityHandler_->makeDecryptStream(s, num, gen);
}

Stream* XRef::makeDecryptedSubStream(XRef* xref, BaseStream* base, int64_t start, int64_t length,
                                     Object* dict, int num, int gen) {
    if (!base || length < 0) return nullptr;
    // Without an accepted password the stored bytes are unreadable: the
    // stream is empty rather than garbage, in every view of it.
    // (Cross-reference streams are stored in clear.)
    SecurityHandler* handler = xref ? xref->getSecurityHandler() : nullptr;
    if (handler && !handler->isAuthorized() &&
        !(dict && dict->isDict() && dict->dictGetNF("Type")->isNameNamed("XRef")))
        length = 0;
    // Windows follow the plain memory rules (a length of 0 is empty), whatever
    // kind of storage the document lives in.
    Retained<BaseStream> all(
        base->makeSubStream(base->getStart(), false, base->getLength(), nullptr));
    if (!all) return nullptr;
    Stream* s = all->makeSubStream(start, true, length, dict);
    if (!s) return nullptr;
    if (xref && xref->getSecurityHandler()) {
        if (Stream* d = xref->decryptStream(s, num, gen)) s = d;
    }
    return Stream::addFilters(s, dict);
}

}  // namespace quillon
