// The writers of a document (see XRefWriter.h). Each write fills rows, copies
// of the table's entries, and records them in the table only on commit.

#include "core/pdf/edit/XRefWriter.h"

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <string>
#include <unordered_set>
#include <utility>
#include <vector>

#include "core/base/GString.h"
#include "core/base/TextNumbers.h"
#include "core/pdf/CryptStream.h"
#include "core/pdf/Object.h"
#include "core/pdf/PageTreeWalk.h"
#include "core/pdf/Stream.h"
#include "core/pdf/TPDFViewer.h"
#include "core/pdf/XRef.h"
#include "core/pdf/edit/CMemWriter.h"
#include "core/pdf/edit/CWriter.h"
#include "core/pdf/edit/TZipCompress.h"

namespace quillon {

namespace {

// Classic table fields.
constexpr int64_t kMaxTableOffset = 9999999999LL;
constexpr int kMaxTableGen = 99999;
// The mark of a row that a section lists but the write did not write (an
// unchanged object, the section's own stream): it gets no new place.
constexpr int kListedOnly = -2;
// Cross-reference stream fields are at most four bytes wide.
constexpr int64_t kMaxStreamField = 0xFFFFFFFFLL;
// Rounds of registering direct streams held by streams registered in the
// round before; each round is one level of nesting.
constexpr int kMaxRegisterRounds = 64;
// Nesting of direct values deeper than any parsed object can reach; a walk
// stops there (the serialiser stops writing there too).
constexpr int kMaxWalkDepth = 1000;

// Writing records an offset and a length in each object written; a write
// that does not take effect, or an image of the document, gives them back.
struct WrittenPlace {
    Object* obj;
    int offset;
    int length;

    static WrittenPlace of(Object* o) { return {o, o->getOffset(), o->getWrittenLength()}; }
    void restore() const {
        obj->setOffset(offset);
        obj->setWrittenLength(length);
    }
};

bool wantsBlank(ObjType t) {
    return t == objBool || t == objInt || t == objReal || t == objNull || t == objRef;
}

// Writes v in decimal, zero-padded to width digits, ending at end.
void putPadded(char* end, int64_t v, int width) {
    for (int i = 1; i <= width; ++i, v /= 10) end[-i] = static_cast<char>('0' + v % 10);
}

int fieldWidth(int64_t v) {
    int w = 1;
    while (w < 4 && v >= (int64_t{1} << (8 * w))) ++w;
    return w;
}

// Sets key to an integer in dict.
void setInt(Object* dict, const char* key, int64_t v) {
    dict->dictSet(key, Object::makeInt(nullptr, static_cast<int>(v)));
}

// The positions of the hint streams that a linearization dictionary (or
// its stream) names: every even element of its "H".
std::vector<int64_t> hintOffsets(Object* lin) {
    std::vector<int64_t> hints;
    Object* dict = lin->isStream() ? lin->streamGetDict() : lin;
    Object* h = dict->dictGet("H");
    for (int i = 0; h->isArray() && i < h->arrayLength(); i += 2)
        if (h->arrayGet(i)->isInt()) hints.push_back(h->arrayGet(i)->getInt());
    return hints;
}

// Whether a value that writing walks (the same values as the serialiser)
// holds a stream directly, which writing would register as an object of its
// own.
bool holdsDirectStream(Object* o, int depth) {
    const bool isArray = o->isArray();
    if ((!isArray && !o->isDict()) || depth > kMaxWalkDepth) return false;
    const int n = isArray ? o->arrayLength() : o->dictLength();
    for (int i = 0; i < n; ++i) {
        Object* v = isArray ? o->arrayGetNF(i) : o->dictGetValNF(i);
        if (!isArray && !o->dictGetKey(i)) continue;
        if (v->isStream()) return true;
        if (holdsDirectStream(v, depth + 1)) return true;
    }
    return false;
}

// Appends the numbers of the references that o holds, directly or in its
// direct values at any depth, to refs; references into another document do
// not count. With walked, each container is walked once (a structure shared
// between objects, or holding itself, costs its size once); without it o
// must be a tree, as the parser makes them, and the depth is bounded.
void collectRefs(Object* o, const XRef* owner, std::vector<int>& refs,
                 std::unordered_set<const Object*>* walked) {
    std::vector<std::pair<Object*, int>> todo = {{o, 0}};
    while (!todo.empty()) {
        auto [v, depth] = todo.back();
        todo.pop_back();
        if (!v || Object::isStatic(v)) continue;
        if (v->isRef()) {
            const XRefEntry* e = v->getRefEntry();
            if (e && e->owner == owner) refs.push_back(e->num);
            continue;
        }
        if (!v->isArray() && !v->isDict() && !v->isStream()) continue;
        if (walked ? !walked->insert(v).second : depth > kMaxWalkDepth) continue;
        if (v->isStream()) {
            todo.emplace_back(v->streamGetDict(), depth + 1);
        } else if (v->isArray()) {
            for (int i = 0; i < v->arrayLength(); ++i)
                todo.emplace_back(v->arrayGetNF(i), depth + 1);
        } else {
            for (int i = 0; i < v->dictLength(); ++i)
                todo.emplace_back(v->dictGetValNF(i), depth + 1);
        }
    }
}

// The row written for an entry: an object from an object stream is written
// as an ordinary object from now on (in a classic table that overrides the
// older entry).
XRefEntry writtenRow(const XRefEntry& e) {
    XRefEntry r = e;
    if (r.type == 2) {
        r.type = 1;
        r.gen = 0;
    }
    return r;
}

}  // namespace

size_t XRefWriter::rewriteRows(const XRef& x) {
    // A rewrite lists unused numbers as free rows, keeping one subsection,
    // unless the numbers are sparse (an object numbered far above the rest):
    // then only the used ones are listed, in as many subsections as needed,
    // so the table and the memory it takes follow the objects, not their
    // highest number.
    size_t live = 0;
    for (const auto& e : x.entries_) live += e ? 1 : 0;
    return x.entries_.size() <= 4 * live + 1024 ? x.entries_.size() : live + 1;
}

int64_t XRefWriter::outPos() const {
    return out_->getPos() - base_;
}

void XRefWriter::registerDirectStreams(bool allMarked, bool everyLoaded) {
    size_t from = 1;
    for (int round = 0; round < kMaxRegisterRounds && from < xref_->entries_.size(); ++round) {
        const size_t end = xref_->entries_.size();
        for (size_t i = from; i < end; ++i) {
            XRefEntry* e = xref_->entries_[i].get();
            if (!e) continue;
            if (!everyLoaded && (e->modified == 0 || (!allMarked && e->modified != 1))) continue;
            Object* o = e->obj;
            if (!o || Object::isStatic(o)) continue;
            // The stream's data is not needed: only its dictionary can hold
            // direct streams.
            Object* holder = o->isStream() ? o->streamGetDict() : o;
            holder->registerDirectStreams();
        }
        from = end;
    }
}

// ---- Objects -----------------------------------------------------------------

void XRefWriter::writeObjects(std::vector<XRefEntry>& rows, size_t first, size_t end, int minKind,
                              bool allKinds) {
    int count = 0;
    for (size_t i = first; i < end && i < rows.size(); ++i) {
        reportProgress(kTextProgressWriteObjects, ++count, 0);
        if (rows[i].kind >= minKind) writeObject(rows[i], allKinds);
    }
}

void XRefWriter::writeObject(XRefEntry& r, bool allKinds) {
    if (r.type == 2 && allKinds) return;
    if (!allKinds && (r.kind == xrefKindXRef || r.kind == xrefKindObjStm)) {
        // Not in the output: an old position would point into other bytes.
        r.offset = 0;
        return;
    }
    r.offset = 0;
    if (r.type == 0) return;
    Object* obj = r.obj ? r.obj : xref_->fetch(r.num);
    r.obj = obj;
    if (!obj || obj->getType() >= objCmd) return;
    const int64_t start = outPos();
    r.offset = start;
    out_->writeInt(r.num);
    out_->writeChar(' ');
    out_->writeInt(r.gen);
    out_->writeString(" obj");
    if (wantsBlank(obj->getType())) out_->writeChar(' ');
    obj->writeTo(out_, r.kind == xrefKindEncrypt ? nullptr : xref_, r.num, r.gen, 2);
    out_->writeString("\rendobj\r");
    const int64_t length = outPos() - start;
    r.writtenLength = length > INT32_MAX ? INT32_MAX : static_cast<int>(length);
}

void XRefWriter::writeLateObjects(std::vector<XRefEntry>& rows, size_t knownEntries,
                                  bool allKinds) {
    for (int round = 0; round < kMaxRegisterRounds && knownEntries < xref_->entries_.size();
         ++round) {
        const size_t firstNew = rows.size();
        const size_t end = xref_->entries_.size();
        for (size_t i = knownEntries; i < end; ++i)
            if (xref_->entries_[i] && xref_->entries_[i]->modified != 0)
                rows.push_back(*xref_->entries_[i]);
        knownEntries = end;
        writeObjects(rows, firstNew, rows.size(), 0, allKinds);
    }
    if (knownEntries < xref_->entries_.size()) error_ = true;
}

// ---- Cross-reference sections ------------------------------------------------

void XRefWriter::writeTableLine(int64_t offset, int gen, char type) {
    // "%010lld %05d n\r\n": the fixed twenty bytes of a classic table line,
    // for values already clamped to their widths.
    char line[20] = {0, 0, 0, 0, 0, 0, 0, 0, 0, 0, ' ', 0, 0, 0, 0, 0, ' ', type, '\r', '\n'};
    putPadded(line + 10, offset, 10);
    putPadded(line + 16, gen, 5);
    out_->writeBytes(line, static_cast<int>(sizeof line));
}

int64_t XRefWriter::writeXRefTable(const std::vector<XRefEntry>& rows, size_t first, size_t end,
                                   Object* trailer, int64_t startXRef) {
    end = std::min(end, rows.size());
    out_->writeString("xref\r\n");
    const int64_t result = outPos();
    if (first >= end) {
        // A section needs a subsection to be valid: an update without
        // objects declares the head of the free list again.
        out_->writeString("0 1\r\n0000000000 65535 f\r\n");
    }
    size_t i = first;
    while (i < end) {
        size_t j = i;
        while (j + 1 < end && rows[j + 1].num == rows[j].num + 1) ++j;
        out_->writeFormat("%d %d\r\n", rows[i].num, static_cast<int>(j - i + 1));
        for (size_t k = i; k <= j; ++k) {
            const XRefEntry& r = rows[k];
            if (r.gen < 0 || r.gen > kMaxTableGen) error_ = true;
            const int gen = std::clamp(r.gen, 0, kMaxTableGen);
            if (r.type != 0 && r.kind != xrefKindXRef && r.kind != xrefKindObjStm) {
                // A classic table cannot say "inside an object stream".
                if (r.type == 2 || r.offset < 0 || r.offset > kMaxTableOffset) error_ = true;
                const long long off = std::clamp<int64_t>(r.offset, 0, kMaxTableOffset);
                writeTableLine(off, gen, 'n');
            } else {
                writeTableLine(0, gen, 'f');
            }
        }
        i = j + 1;
    }
    out_->writeString("trailer\r\n");
    ObjSlot fresh;
    if (!trailer || !trailer->isDict()) {
        Object::makeDict(fresh.out());
        fresh->dictSet("Size", Object::makeInt(nullptr, end > first ? rows[end - 1].num + 1 : 1));
        trailer = fresh.get();
    }
    // Trailers are never encrypted.
    trailer->writeTo(out_, nullptr, 0, 0, 2);
    out_->writeFormat("\r\nstartxref\r\n%lld\r\n%%%%EOF\r\n", static_cast<long long>(startXRef));
    return result;
}

void XRefWriter::writeXRefStream(const std::vector<XRefEntry>& rows, Object* trailer,
                                 int64_t startXRef) {
    if (rows.empty()) {
        error_ = true;
        return;
    }
    int64_t maxOffset = 0;
    int64_t maxGen = 0;
    for (const XRefEntry& r : rows) {
        // Free entries count for the generation too, so no value is cut.
        if (r.type != 0) maxOffset = std::max(maxOffset, r.offset);
        maxGen = std::max<int64_t>(maxGen, r.gen);
    }
    if (maxOffset > kMaxStreamField || maxGen > kMaxStreamField) error_ = true;
    const int w1 = fieldWidth(maxOffset);
    const int w2 = fieldWidth(maxGen);
    const int columns = 1 + w1 + w2;

    // Owned by the dictionary once set in it; dropped here on failure.
    Object* index = Object::makeArray(nullptr);
    TZipCompress zip;
    std::vector<unsigned char> prev(static_cast<size_t>(columns), 0);
    std::vector<unsigned char> row(static_cast<size_t>(columns), 0);
    auto putField = [&](size_t at, int width, int64_t v) {
        if (v < 0 || v > kMaxStreamField) v = 0;
        for (int b = width - 1; b >= 0; --b) {
            row[at + static_cast<size_t>(b)] = static_cast<unsigned char>(v & 0xFF);
            v >>= 8;
        }
    };
    size_t i = 0;
    while (i < rows.size()) {
        size_t j = i;
        while (j + 1 < rows.size() && rows[j + 1].num == rows[j].num + 1) ++j;
        index->arrayInsert(Object::makeInt(nullptr, rows[i].num));
        index->arrayInsert(Object::makeInt(nullptr, static_cast<int>(j - i + 1)));
        for (size_t k = i; k <= j; ++k) {
            const XRefEntry& r = rows[k];
            const int type = r.type == 1 || r.type == 2 ? r.type : 0;
            row[0] = static_cast<unsigned char>(type);
            putField(1, w1, type == 0 ? 0 : r.offset);
            putField(static_cast<size_t>(1 + w1), w2, r.gen);
            // PNG Up: each byte minus the one above it.
            zip.writeChar(2);
            for (size_t c = 0; c < row.size(); ++c)
                zip.writeChar(static_cast<unsigned char>(row[c] - prev[c]));
            prev = row;
        }
        i = j + 1;
    }
    Object* scratch = nullptr;
    Retained<Stream> data(zip.finish(&scratch));
    if (!data) {
        Object::dispose(&index);
        error_ = true;
        return;
    }
    const int length = data->getDict() ? data->getDict()->dictGet("Length")->getInt() : 0;

    ObjSlot fresh;
    Object* dict = trailer;
    if (!dict || !dict->isDict()) {
        Object::makeDict(fresh.out());
        fresh->dictSet("Size", Object::makeInt(nullptr, rows.back().num + 1));
        dict = fresh.get();
    }
    // The trailer serves as the stream's dictionary for this one write; the
    // keys of the stream go again afterwards, as when the trailer is read.
    const bool addType = !dict->dictGet("Type")->isNameNamed("XRef");
    if (addType) dict->dictSet("Type", Object::makeName(nullptr, "XRef"));
    {
        Object* w = Object::makeArray(nullptr);
        w->arrayInsert(Object::makeInt(nullptr, 1));
        w->arrayInsert(Object::makeInt(nullptr, w1));
        w->arrayInsert(Object::makeInt(nullptr, w2));
        dict->dictSet("W", w);
    }
    dict->dictSet("Index", index);
    Object* parms = Object::makeDict(nullptr);
    parms->dictSet("Columns", Object::makeInt(nullptr, columns));
    parms->dictSet("Predictor", Object::makeInt(nullptr, 12));
    dict->dictSet("DecodeParms", parms);
    dict->dictSet("Length", Object::makeInt(nullptr, length));
    dict->dictSet("Filter", Object::makeName(nullptr, "FlateDecode"));

    out_->writeFormat("%d 0 obj", rows.back().num);
    // Cross-reference streams are never encrypted.
    dict->writeTo(out_, nullptr, 0, 0, 2);
    out_->writeString("stream\r\n");
    if (out_->writeStream(data.get()) != length) error_ = true;
    out_->writeString("\r\nendstream");
    out_->writeString("\rendobj\r");
    out_->writeFormat("startxref\r\n%lld\r\n%%%%EOF\r\n", static_cast<long long>(startXRef));

    for (const char* key : {"W", "Index", "DecodeParms", "Length", "Filter"}) dict->dictRemove(key);
    if (addType) dict->dictRemove("Type");
}

// ---- Object streams ----------------------------------------------------------

bool XRefWriter::repackObjectStreams() {
    std::vector<XRefEntry*> members;
    for (size_t i = 1; i < xref_->entries_.size(); ++i) {
        XRefEntry* e = xref_->entries_[i].get();
        if (!e || e->type != 2 || e->modified == 0 || !e->obj || Object::isStatic(e->obj)) continue;
        if (e->obj->isStream()) {
            // A stream cannot live in an object stream: it becomes an
            // ordinary object, or the change would never be written.
            relocations_.push_back({e->num, 1, e->offset, 0});
            continue;
        }
        members.push_back(e);
    }
    size_t i = 0;
    while (i < members.size()) {
        size_t j = i;
        while (j + 1 < members.size() && members[j + 1]->num == members[j]->num + 1) ++j;
        std::string header;
        CMemWriter data;
        for (size_t k = i; k <= j; ++k) {
            header += std::to_string(members[k]->num);
            header += ' ';
            header += std::to_string(data.getPos());
            header += ' ';
            const int savedOffset = members[k]->obj->getOffset();
            const int savedLength = members[k]->obj->getWrittenLength();
            members[k]->obj->writeTo(&data, nullptr, members[k]->num, 0, 2);
            members[k]->obj->setOffset(savedOffset);
            members[k]->obj->setWrittenLength(savedLength);
            // Members meet without a delimiter otherwise ("12" and "34"
            // would read as 1234).
            data.writeChar('\n');
        }
        if (data.hasFailed()) return false;
        const std::string& body = data.data();
        Object* dict = Object::makeDict(nullptr);
        dict->dictSet("N", Object::makeInt(nullptr, static_cast<int>(j - i + 1)));
        dict->dictSet("Type", Object::makeName(nullptr, "ObjStm"));
        dict->dictSet("First", Object::makeInt(nullptr, static_cast<int>(header.size())));
        TZipCompress zip;
        zip.writeBytes(header.data(), static_cast<int>(header.size()));
        zip.writeBytes(body.data(), static_cast<int>(body.size()));
        Object* slot = dict;
        Stream* s = zip.finish(&slot);
        if (!s) {
            Object::dispose(&dict);
            return false;
        }
        Object* objStm = Object::makeStream(nullptr, s);
        if (!xref_->addObject(&objStm)) {
            Object::dispose(&objStm);
            return false;
        }
        const int num = objStm->getObjNum();
        repacked_.push_back(num);
        for (size_t k = i; k <= j; ++k)
            relocations_.push_back({members[k]->num, 2, num, static_cast<int>(k - i)});
        i = j + 1;
    }
    return true;
}

// ---- Incremental update ------------------------------------------------------

int XRefWriter::sizeOfListedEntries() const {
    const XRef& x = *xref_;
    for (size_t i = x.entries_.size(); i-- > 1;) {
        const XRefEntry* e = x.entries_[i].get();
        // A section set the offset, or the object is in use or new.
        if (e && (e->offset != -1 || e->type != 0 || e->modified != 0))
            return static_cast<int>(i) + 1;
    }
    return 1;
}

void XRefWriter::addUnchangedRows(std::vector<XRefEntry>& rows) const {
    const XRef& x = *xref_;
    const int size = sizeOfListedEntries();
    std::vector<bool> written(static_cast<size_t>(size), false);
    for (const XRefEntry& r : rows)
        if (r.num > 0 && r.num < size) written[static_cast<size_t>(r.num)] = true;
    XRefEntry head;
    head.num = 0;
    head.gen = 65535;
    head.modified = kListedOnly;
    rows.push_back(head);
    for (int num = 1; num < size; ++num) {
        if (written[static_cast<size_t>(num)]) continue;
        const XRefEntry* e = x.entries_[static_cast<size_t>(num)].get();
        XRefEntry row;
        row.num = num;
        row.modified = kListedOnly;
        if (e && (e->type == 1 || e->type == 2) && !e->unreadable && e->kind != xrefKindXRef) {
            row.type = e->type;
            row.offset = e->offset;
            row.gen = e->gen;
            row.kind = e->kind;
        } else if (e && e->type == 0) {
            row.gen = e->gen;
        } else if (e && e->type == 1 && e->unreadable) {
            // An object that is not there is free from now on; its number
            // is used again only by a later generation.
            row.gen = std::min(e->gen + 1, kMaxTableGen);
        }
        rows.push_back(row);
    }
    std::sort(rows.begin(), rows.end(),
              [](const XRefEntry& a, const XRefEntry& b) { return a.num < b.num; });
}

int64_t XRefWriter::writeIncrementalUpdate(bool copyMode) {
    if (!out_ || done_ != Kind::none) return 0;
    XRef& x = *xref_;
    registerDirectStreams(copyMode);
    takeMarks();
    if (!x.openedStartXRefKnown_) {
        x.openedStartXRef_ = x.startXRefOffset_;
        x.openedStartXRefKnown_ = true;
    }
    const int64_t prev = copyMode ? x.openedStartXRef_ : x.startXRefOffset_;
    // Offsets count from the header; a copy keeps whatever came before it.
    const int64_t headerPos = copyMode ? x.start_ : (x.headerPos_ >= 0 ? x.headerPos_ : x.start_);

    x.updateDocId();
    if (!repackObjectStreams()) return 0;
    // Streams whose Length is wrong in the bytes as opened are written
    // anew with the length they were read with: the update is then read the
    // same by readers that trust a Length and by those that look for the
    // end, and the original bytes stay as they were.
    const bool overOpened = copyMode || !x.listedWhole_;
    if (overOpened) x.loadUnloadedStreams();
    std::vector<XRefEntry> rows;
    for (size_t i = 1; i < x.entries_.size(); ++i) {
        XRefEntry* e = x.entries_[i].get();
        if (!e) continue;
        const bool changed = copyMode ? e->modified != 0 : e->modified == 1;
        const bool remeasured = e->lengthRecovered && e->obj && e->obj->isStream() &&
                                e->type == 1 && (copyMode || e->modified == 0);
        if (changed || remeasured) rows.push_back(*e);
    }
    for (const Relocation& m : relocations_) {
        for (XRefEntry& r : rows) {
            if (r.num != m.num) continue;
            r.type = m.type;
            r.offset = m.offset;
            r.gen = m.gen;
        }
    }
    const size_t known = x.entries_.size();
    // A file that was read only through repair keeps what misled the
    // reader (offsets beside their objects, entries that lead nowhere) in
    // bytes an update leaves as they are, and that seals may cover. So the
    // update's section lists every object where it really is, and what
    // cannot be read as free: the sections before it are then never needed
    // for an object, and readers that do not repair read the file as we do.
    // Each object is loaded first, which finds its true place.
    if (overOpened) x.checkUnloadedOffsets();
    const bool listAll = x.repaired_ && overOpened;
    if (listAll) {
        for (size_t i = 1; i < x.entries_.size(); ++i) {
            const XRefEntry* e = x.entries_[i].get();
            if (e && !e->obj && (e->type == 1 || e->type == 2)) x.fetch(static_cast<int>(i));
        }
    }

    out_->seek(0, SEEK_END);
    base_ = headerPos;
    reportProgress(kTextProgressSaveStart, 0, static_cast<int>(rows.size()));
    writeObjects(rows, 0, rows.size(), 0, true);
    writeLateObjects(rows, known, true);
    std::sort(rows.begin(), rows.end(),
              [](const XRefEntry& a, const XRefEntry& b) { return a.num < b.num; });
    if (listAll) addUnchangedRows(rows);

    Object* trailer = x.getTrailerDict();
    if (trailer->isDict()) {
        if (prev >= 0 && prev <= INT32_MAX)
            setInt(trailer, "Prev", prev);
        else
            trailer->dictRemove("Prev");
        setInt(trailer, "Size", sizeOfListedEntries());
    }
    out_->seek(0, SEEK_END);
    const int64_t startXRef = outPos();
    if (x.hadXRefStream_ || x.writeXRefStream_) {
        XRefEntry self;
        self.num = static_cast<int>(x.entries_.size());
        self.offset = startXRef;
        self.type = 1;
        self.gen = 0;
        self.kind = xrefKindXRef;
        self.modified = kListedOnly;
        rows.push_back(self);
        if (trailer->isDict()) setInt(trailer, "Size", static_cast<int64_t>(x.entries_.size()) + 1);
        writeXRefStream(rows, trailer->isDict() ? trailer : nullptr, startXRef);
    } else {
        writeXRefTable(rows, 0, rows.size(), trailer->isDict() ? trailer : nullptr, startXRef);
    }
    int64_t end = 0;
    if (!finish(&end)) return 0;
    // Only the rows written here have new places.
    rows.erase(std::remove_if(rows.begin(), rows.end(),
                              [](const XRefEntry& r) { return r.modified == kListedOnly; }),
               rows.end());
    rows_ = std::move(rows);
    listedWhole_ = listAll && !copyMode;
    startXRef_ = startXRef;
    headerPos_ = headerPos;
    done_ = Kind::incremental;
    return end;
}

// ---- Full rewrite ------------------------------------------------------------

std::vector<bool> XRefWriter::reachableEntries() {
    XRef& x = *xref_;
    std::vector<bool> reached(x.entries_.size(), false);
    // Direct containers are walked once each, so even a shared or looping
    // structure costs no more than its size.
    std::unordered_set<const Object*> walked;
    std::vector<Object*> todo = {x.getTrailerDict()};
    while (!todo.empty()) {
        Object* o = todo.back();
        todo.pop_back();
        if (!o || Object::isStatic(o)) continue;
        if (o->isRef()) {
            const XRefEntry* e = o->getRefEntry();
            if (!e || e->owner != xref_) continue;
            const auto num = static_cast<size_t>(e->num);
            if (num == 0 || num >= reached.size() || reached[num]) continue;
            reached[num] = true;
            todo.push_back(x.fetch(e->num));
            continue;
        }
        if (!o->isArray() && !o->isDict() && !o->isStream()) continue;
        if (!walked.insert(o).second) continue;
        if (o->isStream()) {
            todo.push_back(o->streamGetDict());
        } else if (o->isArray()) {
            for (int i = 0; i < o->arrayLength(); ++i) todo.push_back(o->arrayGetNF(i));
        } else {
            for (int i = 0; i < o->dictLength(); ++i) todo.push_back(o->dictGetValNF(i));
        }
    }
    return reached;
}

bool XRefWriter::hasReadableCatalog() {
    // The least a document is: a catalog whose page tree can be walked, as
    // the document itself needs it to open.
    Object* trailer = xref_->getTrailerDict();
    if (!trailer->isDict()) return false;
    Object* catalog = trailer->dictGet("Root");
    if (!catalog->isDict()) return false;
    Object* pages = catalog->dictGet("Pages");
    if (!pages->isDict()) return false;
    // A tree that is one page stands for itself, as readers take it.
    if (pages->dictGet("Type")->isNameNamed("Page")) return true;
    return pages->dictGet("Count")->isNum() && pages->dictGet("Kids")->isArray();
}

std::vector<bool> XRefWriter::entriesLeftOut(const std::vector<bool>& reached) {
    XRef& x = *xref_;
    std::vector<bool> out(x.entries_.size(), false);
    // The layout of a linearized file does not survive a rewrite: its
    // dictionary and hint streams would describe offsets that no longer
    // hold. Nothing refers to them, so they go.
    std::vector<int64_t> hints;
    if (Object* lin = x.linearization_; !lin->isNone()) {
        const int num = lin->getObjNum();
        if (num > 0 && static_cast<size_t>(num) < out.size()) out[static_cast<size_t>(num)] = true;
        hints = hintOffsets(lin);
    }
    for (size_t i = 1; i < x.entries_.size(); ++i) {
        const XRefEntry* e = x.entries_[i].get();
        if (!e) continue;
        if (e->kind == xrefKindHintStream ||
            (e->type == 1 && std::find(hints.begin(), hints.end(), e->offset) != hints.end()))
            out[i] = true;
        // An object that cannot be read and that nothing refers to has
        // nothing to pass on.
        if (e->unreadable) out[i] = true;
    }
    // What the document refers to is always written (an unreadable one has
    // stopped the rewrite before).
    for (size_t i = 0; i < out.size() && i < reached.size(); ++i)
        if (reached[i]) out[i] = false;
    return out;
}

int64_t XRefWriter::finishFullRewrite(std::vector<XRefEntry>& rows) {
    XRef& x = *xref_;
    Object* trailer = x.getTrailerDict();
    if (trailer->isDict()) {
        trailer->dictRemove("XRefStm");
        trailer->dictRemove("Prev");
        setInt(trailer, "Size", static_cast<int64_t>(x.entries_.size()));
    }
    reportProgress(kTextProgressWriteXRef, 0, 0);
    const int64_t startXRef = outPos();
    writeXRefTable(rows, 0, rows.size(), trailer->isDict() ? trailer : nullptr, startXRef);
    int64_t end = 0;
    if (!finish(&end)) return 0;
    rows_ = std::move(rows);
    startXRef_ = startXRef;
    headerPos_ = 0;
    done_ = Kind::full;
    return end;
}

std::vector<XRefWriter::CountChange> XRefWriter::setPageCounts() {
    // Other readers trust "Count": a tree that claims more pages than it
    // has does not open in some of them. The rewrite writes, for every node,
    // the pages the document found below it.
    XRef& x = *xref_;
    std::vector<bool> loadedBefore(x.entries_.size(), false);
    for (size_t i = 1; i < x.entries_.size(); ++i)
        loadedBefore[i] = x.entries_[i] && x.entries_[i]->obj;
    std::vector<CountChange> changes;
    {
        const PageTreeWalk tree(xref_);
        if (tree.readable()) {
            for (const PageTreeWalk::Node& node : tree.nodes()) {
                Object* count = node.dict->dictGet("Count");
                if (count->isInt() && count->getInt() == node.pages) continue;
                const int num = node.dict->getObjNum();
                changes.push_back(
                    {node.dict, count->isNone() ? nullptr : count->copyTo(&x, nullptr, 0), num});
                node.dict->dictSet("Count", Object::makeInt(nullptr, node.pages));
            }
        }
    }
    // What the walk alone loaded goes again, so a rewrite that lets go of
    // the objects it reads still does.
    for (size_t i = 1; i < loadedBefore.size() && i < x.entries_.size(); ++i) {
        XRefEntry* e = x.entries_[i].get();
        if (!e || loadedBefore[i] || e->modified == 1) continue;
        if (std::none_of(changes.begin(), changes.end(),
                         [&](const CountChange& c) { return c.num == static_cast<int>(i); }))
            releaseLoaded(e);
    }
    return changes;
}

void XRefWriter::putCountsBack(std::vector<CountChange>& changes) {
    for (CountChange& c : changes) {
        if (c.old)
            c.dict->dictSet("Count", std::exchange(c.old, nullptr));
        else
            c.dict->dictRemove("Count");
    }
    changes.clear();
}

int64_t XRefWriter::writeFullRewrite(double pdfVersion) {
    if (!out_ || done_ != Kind::none) return 0;
    unreadable_ = false;
    // The new counts are the document's only once the rewrite is: a write
    // that does not take effect leaves the document as it was.
    takeMarks();
    const std::vector<int> marks = std::exchange(marks_, {});
    const int modCount = modCount_;
    std::vector<CountChange> counts = setPageCounts();
    bool settled = false;
    int64_t result = writeFullRewriteInTurn(pdfVersion, &settled);
    if (!settled) result = writeFullRewriteHeld(pdfVersion);
    if (result <= 0 && !counts.empty()) {
        putCountsBack(counts);
        marks_ = marks;
        modCount_ = modCount;
        keepMarks();
        marks_.clear();
    }
    for (CountChange& c : counts) Object::dispose(&c.old);
    return result;
}

void XRefWriter::keepReadPosition(XRefEntry* e) {
    XRef& x = *xref_;
    // A loaded object is never read again; one read before keeps the place
    // it was first read from.
    if (e->obj || e->type == 0) return;
    const auto at = static_cast<size_t>(e->num);
    if (at < x.readPositions_.size() && x.readPositions_[at].type >= 0) return;
    // Grown as far as needed only: object numbers may be sparse.
    if (at >= x.readPositions_.size()) x.readPositions_.resize(at + 1);
    x.readPositions_[at] = {e->offset, e->type, e->gen};
}

void XRefWriter::releaseLoaded(XRefEntry* e) {
    XRef& x = *xref_;
    MutexLocker lock(x.mutex_);
    Object* o = e->obj;
    // Only the table's own reference goes, and only on an object that the
    // table does not also name elsewhere.
    if (!o || Object::isStatic(o) || o->getRefCount() != 1) return;
    if (o == x.linearization_ || o == x.metadata_ || o == x.hintPrimary_ || o == x.hintOverflow_ ||
        o == x.encrypt_)
        return;
    e->dropObj();
}

int64_t XRefWriter::writeFullRewriteInTurn(double pdfVersion, bool* settled) {
    XRef& x = *xref_;
    *settled = false;
    Object* trailer = x.getTrailerDict();
    // Refusing after the objects went out takes their bytes back and puts
    // the "ID" back as it was: that needs a sink that can, and an "ID" held
    // in the trailer itself.
    if (!out_->canTakeBack() || (trailer->isDict() && trailer->dictGetNF("ID")->isRef())) return 0;
    const size_t count = x.entries_.size();
    // What was loaded before the write stays loaded; it keeps its recorded
    // position when the write does not take effect.
    std::vector<WrittenPlace> kept;
    std::vector<bool> held(count, false);
    for (size_t i = 1; i < count; ++i) {
        XRefEntry* e = x.entries_[i].get();
        if (!e || !e->obj) continue;
        held[i] = true;
        Object* o = e->obj;
        if (Object::isStatic(o)) continue;
        // Registering direct streams while writing would number them as the
        // write before the listing does only when nothing is refused; such
        // a document is written the way that registers them first. Objects
        // read from the file never hold one.
        if (holdsDirectStream(o->isStream() ? o->streamGetDict() : o, 0)) return 0;
        kept.push_back(WrittenPlace::of(o));
    }
    const bool hadId = trailer->dictHasKey("ID");
    Object* savedId = hadId ? trailer->dictGetNF("ID")->copyTo(&x, nullptr, 0) : nullptr;
    auto putBack = [&]() {
        out_->takeBack(base_);
        if (trailer->isDict()) {
            if (savedId)
                trailer->dictSet("ID", std::exchange(savedId, nullptr));
            else
                trailer->dictRemove("ID");
        }
        for (const WrittenPlace& k : kept) k.restore();
        keepMarks();
        marks_.clear();
    };

    takeMarks();
    x.updateDocId();
    const int total = static_cast<int>(std::min<size_t>(count * 2 + 3, INT32_MAX));
    reportProgress(kTextProgressWriteObjects, 1, total);
    reportProgress(kTextProgressSaveStart, static_cast<int>(std::min<size_t>(count, INT32_MAX)),
                   total);
    base_ = out_->getPos();
    out_->writeFormat("%%PDF-%.1f\r\n", pdfVersion);

    std::vector<XRefEntry> rows;
    const size_t listed = rewriteRows(x);
    const bool holeRows = listed == count;
    rows.reserve(listed);
    {
        XRefEntry head;
        head.num = 0;
        head.type = 0;
        head.gen = 65535;
        rows.push_back(head);
    }
    // Each object is read, written and let go of in turn; the references it
    // holds are kept (object i's from edgeStart[i] to edgeStart[i + 1]) to
    // find afterwards what the document reaches. What is left out is
    // guessed from what is known at the time and checked against that.
    std::unordered_set<const Object*> walked;
    std::vector<size_t> edgeStart(2, 0);
    std::vector<int> edges;
    std::vector<bool> guessedOut(1, false);
    Object* lin = nullptr;
    int linNum = -1;
    std::vector<int64_t> hints;
    for (size_t i = 1; i < x.entries_.size(); ++i) {
        reportProgress(kTextProgressWriteObjects, static_cast<int>(i), 0);
        XRefEntry* e = x.entries_[i].get();
        const bool wasHeld = i < count && held[i];
        Object* obj = nullptr;
        if (e) obj = e->type != 0 ? x.fetch(e->num) : e->obj;
        if (obj) collectRefs(obj, xref_, edges, wasHeld ? &walked : nullptr);
        edgeStart.push_back(edges.size());
        if (!e) {
            // Indexed by number, hole or not.
            guessedOut.push_back(false);
            if (!holeRows) continue;
            XRefEntry hole;
            hole.num = static_cast<int>(i);
            rows.push_back(hole);
            continue;
        }
        if (x.linearization_ != lin) {
            lin = x.linearization_;
            linNum = lin->isNone() ? -1 : lin->getObjNum();
            hints = lin->isNone() ? std::vector<int64_t>() : hintOffsets(lin);
        }
        const bool out =
            e->unreadable || static_cast<int>(i) == linNum || e->kind == xrefKindHintStream ||
            (e->type == 1 && std::find(hints.begin(), hints.end(), e->offset) != hints.end());
        guessedOut.push_back(out);
        XRefEntry row = writtenRow(*e);
        if (row.offset < 0) row.offset = 0;
        if (out) row.type = 0;
        rows.push_back(row);
        writeObject(rows.back(), false);
        rows.back().obj = nullptr;
        if (!wasHeld) releaseLoaded(e);
    }
    const size_t known = x.entries_.size();
    writeLateObjects(rows, known, false);

    // What the document reaches, from its trailer.
    std::vector<bool> reached(known, false);
    std::vector<int> todo;
    collectRefs(trailer, xref_, todo, &walked);
    while (!todo.empty()) {
        const int n = todo.back();
        todo.pop_back();
        if (n <= 0 || static_cast<size_t>(n) >= known || reached[static_cast<size_t>(n)]) continue;
        const auto num = static_cast<size_t>(n);
        reached[num] = true;
        if (num + 1 < edgeStart.size())
            todo.insert(todo.end(), edges.begin() + static_cast<ptrdiff_t>(edgeStart[num]),
                        edges.begin() + static_cast<ptrdiff_t>(edgeStart[num + 1]));
    }
    bool lost = !hasReadableCatalog();
    for (size_t i = 1; i < known && !lost; ++i)
        lost = reached[i] && x.entries_[i] && x.entries_[i]->unreadable;
    const std::vector<bool> leftOut = lost ? std::vector<bool>() : entriesLeftOut(reached);
    bool guessedRight = !lost;
    for (size_t i = 1; i < leftOut.size() && guessedRight; ++i)
        guessedRight = (i < guessedOut.size() && guessedOut[i]) == leftOut[i];
    // Whatever was read for the write alone goes again, including objects
    // loaded with others from their object stream.
    for (size_t i = 1; i < x.entries_.size(); ++i)
        if (x.entries_[i] && (i >= count || !held[i])) releaseLoaded(x.entries_[i].get());
    for (XRefEntry& r : rows) r.obj = nullptr;
    if (!guessedRight) {
        putBack();
        if (lost) {
            unreadable_ = true;
            *settled = true;
        }
        return 0;
    }
    Object::dispose(&savedId);
    *settled = true;
    return finishFullRewrite(rows);
}

int64_t XRefWriter::writeFullRewriteHeld(double pdfVersion) {
    XRef& x = *xref_;
    // Every object is written, so a direct stream in any of them (even one
    // never edited) becomes an object of its own before the list is made.
    for (size_t i = 1; i < x.entries_.size(); ++i)
        if (x.entries_[i] && x.entries_[i]->type != 0) x.fetch(static_cast<int>(i));
    // A rewrite replaces every byte of the document, so whatever it cannot
    // read would be lost for good: it writes nothing instead.
    const std::vector<bool> reached = reachableEntries();
    bool lost = !hasReadableCatalog();
    for (size_t i = 1; i < reached.size() && !lost; ++i)
        lost = reached[i] && x.entries_[i]->unreadable;
    if (lost) {
        unreadable_ = true;
        return 0;
    }
    const std::vector<bool> leftOut = entriesLeftOut(reached);
    registerDirectStreams(true, true);
    takeMarks();
    x.updateDocId();
    const int total = static_cast<int>(std::min<size_t>(x.entries_.size() * 2 + 3, INT32_MAX));
    reportProgress(kTextProgressWriteObjects, 1, total);
    const size_t listed = rewriteRows(x);
    const bool holeRows = listed == x.entries_.size();
    std::vector<XRefEntry> rows;
    rows.reserve(listed);
    {
        XRefEntry head;
        head.num = 0;
        head.type = 0;
        head.gen = 65535;
        rows.push_back(head);
    }
    for (size_t i = 1; i < x.entries_.size(); ++i) {
        reportProgress(kTextProgressWriteObjects, static_cast<int>(i), 0);
        XRefEntry* e = x.entries_[i].get();
        if (!e && !holeRows) continue;
        if (!e) {
            XRefEntry hole;
            hole.num = static_cast<int>(i);
            rows.push_back(hole);
            continue;
        }
        if (e->type != 0) x.fetch(e->num);
        XRefEntry row = writtenRow(*e);
        // Every position is set anew by writing; an object registered just
        // now has none yet.
        if (row.offset < 0) row.offset = 0;
        if (i < leftOut.size() && leftOut[i]) row.type = 0;
        rows.push_back(row);
    }
    const size_t known = x.entries_.size();
    reportProgress(kTextProgressSaveStart, static_cast<int>(rows.size()), total);

    base_ = out_->getPos();
    out_->writeFormat("%%PDF-%.1f\r\n", pdfVersion);
    writeObjects(rows, 0, rows.size(), 0, false);
    writeLateObjects(rows, known, false);
    return finishFullRewrite(rows);
}

// ---- Update image ------------------------------------------------------------

bool XRefWriter::writeUpdateImage() {
    XRef& x = *xref_;
    if (!out_ || !x.str_ || done_ != Kind::none) return false;
    // The image may be built on another thread than the one editing the
    // document: the whole build holds the table's lock, which every edit
    // takes too, the registration of direct streams (an edit) included.
    MutexLocker lock(x.mutex_);
    const int savedModCount = x.modCount_;
    registerDirectStreams(true);

    std::vector<XRefEntry> rows;
    for (size_t i = 1; i < x.entries_.size(); ++i) {
        XRefEntry* e = x.entries_[i].get();
        if (!e || e->modified == 0) continue;
        rows.push_back(writtenRow(*e));
    }
    const size_t known = x.entries_.size();
    // Writing records offsets in the objects; they keep the ones they had.
    std::vector<WrittenPlace> kept;
    for (const XRefEntry& r : rows)
        if (r.obj && !Object::isStatic(r.obj)) kept.push_back(WrittenPlace::of(r.obj));

    // Offsets count from the header of the document as opened, whether or
    // not the output already holds those bytes.
    base_ = out_->getPos() - x.str_->getLength();
    writeObjects(rows, 0, rows.size(), 0, false);
    writeLateObjects(rows, known, false);
    std::sort(rows.begin(), rows.end(),
              [](const XRefEntry& a, const XRefEntry& b) { return a.num < b.num; });
    const int64_t startXRef = outPos();
    Object* trailer = x.getTrailerDict();
    if (trailer->isDict()) {
        // The image's own "Prev" and "Size" go into a copy: the document's
        // trailer is never changed for the image, not even for a moment.
        ObjSlot copy;
        *copy.out() = trailer->copyTo(&x, nullptr, 0);
        const int64_t prev = x.openedStartXRef();
        if (prev >= 0 && prev <= INT32_MAX)
            setInt(copy.get(), "Prev", prev);
        else
            copy->dictRemove("Prev");
        setInt(copy.get(), "Size", static_cast<int64_t>(x.entries_.size()));
        writeXRefTable(rows, 0, rows.size(), copy.get(), startXRef);
    } else {
        writeXRefTable(rows, 0, rows.size(), nullptr, startXRef);
    }
    out_->flush();
    for (const WrittenPlace& k : kept) k.restore();
    // Building the image is not an edit: the count stays, so the image is
    // not rebuilt for its own sake.
    x.modCount_ = savedModCount;
    return !out_->hasFailed() && !error_;
}

// ---- One write ---------------------------------------------------------------

XRefWriter::XRefWriter(XRef* xref, CWriter* out)
    : xref_(xref), out_(out), missingVectors_(CryptStream::missingVectors()) {}

XRefWriter::~XRefWriter() {
    if (done_ == Kind::none && !marks_.empty()) keepMarks();
}

void XRefWriter::takeMarks() {
    marks_.clear();
    marks_.reserve(xref_->entries_.size());
    for (const auto& e : xref_->entries_) marks_.push_back(e ? e->modified : 0);
    modCount_ = xref_->modCount_;
}

void XRefWriter::keepMarks() {
    XRef& x = *xref_;
    for (size_t i = 0; i < x.entries_.size(); ++i) {
        XRefEntry* e = x.entries_[i].get();
        if (!e) continue;
        if (i < marks_.size()) {
            e->modified = marks_[i];
        } else if (std::find(repacked_.begin(), repacked_.end(), static_cast<int>(i)) !=
                   repacked_.end()) {
            // An object stream made for a write that never took effect holds
            // nothing: its members are still in their old places. It stays
            // free.
            e->dropObj();
            e->obj = Object::setNull(nullptr);
            e->type = 0;
            e->offset = 0;
            e->modified = 0;
            e->kind = xrefKindOther;
            x.noteChange(e);
        } else {
            // Registered while writing (direct streams): new objects that a
            // retry has to write.
            e->modified = 1;
        }
    }
    const bool changedCount = x.modCount_ != modCount_;
    x.modCount_ = modCount_;
    if (changedCount && x.state_ == 2 && x.viewer_) x.viewer_->RefreshActions(x.modCount_ != 0);
}

bool XRefWriter::finish(int64_t* end) {
    out_->flush();
    *end = out_->getPos();
    noRandom_ = CryptStream::missingVectors() != missingVectors_;
    return !out_->hasFailed() && !error_ && !noRandom_ && *end >= 0;
}

void XRefWriter::commit() {
    XRef& x = *xref_;
    if (done_ == Kind::incremental) {
        if (listedWhole_) x.listedWhole_ = true;
        for (const Relocation& m : relocations_) {
            XRefEntry* e = x.findEntry(m.num);
            if (!e) continue;
            e->type = m.type;
            e->offset = m.offset;
            e->gen = m.gen;
        }
        for (const XRefEntry& r : rows_) {
            XRefEntry* e = x.findEntry(r.num);
            if (!e) continue;
            e->offset = r.offset;
            e->writtenLength = r.writtenLength;
            e->modified = -1;
            e->lengthRecovered = false;
        }
    } else if (done_ == Kind::full) {
        for (const XRefEntry& r : rows_) {
            XRefEntry* e = x.findEntry(r.num);
            if (!e) continue;
            keepReadPosition(e);
            if (r.type != 0 && r.kind != xrefKindXRef && r.kind != xrefKindObjStm) {
                e->type = r.type;
                e->gen = r.gen;
                e->modified = -1;
            } else if (r.type == 0) {
                // Left out of the file (or free before): free from now on.
                e->type = 0;
            }
            e->offset = r.offset;
            e->writtenLength = r.writtenLength;
            e->lengthRecovered = false;
        }
    } else {
        return;
    }
    x.startXRefOffset_ = startXRef_;
    x.headerPos_ = headerPos_;
    reportProgress(kTextOk, 0, 0);
    x.resetModCount();
    done_ = Kind::none;
    marks_.clear();
    repacked_.clear();
    rows_.clear();
}

// ---- The table's entry points ------------------------------------------------

int64_t XRef::writeIncrementalUpdate(CWriter* writer, bool copyMode) {
    // A save reads and changes the whole table; the renderer waits for it.
    MutexLocker lock(mutex_);
    XRefWriter write(this, writer);
    const int64_t size = write.writeIncrementalUpdate(copyMode);
    write.commit();
    return size;
}

int64_t XRef::writeFullRewrite(CWriter* writer, double pdfVersion) {
    MutexLocker lock(mutex_);
    XRefWriter write(this, writer);
    const int64_t size = write.writeFullRewrite(pdfVersion);
    write.commit();
    return size;
}

bool XRef::writeUpdateImage(CWriter* writer) {
    XRefWriter write(this, writer);
    return write.writeUpdateImage();
}

}  // namespace quillon
