// Writing a document: the incremental update (appended to a file that holds
// the document as opened, or to a copy of it), the full rewrite (plain or
// linearized) and the in-memory update image that the PDF library reads.
//
// The writers work on copies of the entries (rows) and record offsets, marks
// and the "startxref" chain in the table only once every byte went out, so a
// failed write leaves the document as it was and a retry writes everything.
// A snapshot of that bookkeeping is kept until the next write so a caller
// whose output failed afterwards (closing, syncing, renaming the file) can
// still undo it.

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

#include "core/CMemWriter.h"
#include "core/CWriter.h"
#include "core/GString.h"
#include "core/Object.h"
#include "core/Stream.h"
#include "core/TPDFViewer.h"
#include "core/TZipCompress.h"
#include "core/XRef.h"

namespace quillon {

namespace {

// Placeholders in a linearized rewrite: ten digits, so the real values
// written over them later are never longer.
constexpr int kPlaceholder = 2147483647;
// Classic table fields.
constexpr int64_t kMaxTableOffset = 9999999999LL;
constexpr int kMaxTableGen = 99999;
// Cross-reference stream fields are at most four bytes wide.
constexpr int64_t kMaxStreamField = 0xFFFFFFFFLL;
// Rounds of registering direct streams held by streams registered in the
// round before; each round is one level of nesting.
constexpr int kMaxRegisterRounds = 64;
constexpr char kBlankLine[] = "                                \r\n";

// Discards everything; never seekable, so serialising into it neither
// encrypts nor records offsets. It still registers direct streams.
class NullSink : public CWriter {
  public:
    NullSink() : CWriter(256) {}
    void seek(int64_t, int) override {}

  protected:
    bool rawWrite(const void*, int) override { return true; }
};

bool wantsBlank(ObjType t) {
    return t == objBool || t == objInt || t == objReal || t == objNull || t == objRef;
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

// Holds a dictionary value so it can be put back after a temporary change.
class SavedValue {
  public:
    SavedValue(Object* dict, const char* key) : dict_(dict), key_(key) {
        Object* v = dict->dictGetNF(key);
        if (!v->isNull() && !Object::isStatic(v)) {
            value_ = v;
            value_->incRef();
        }
    }
    ~SavedValue() {
        if (value_) {
            dict_->dictSet(key_, value_);
            if (value_->decRef() == 0) delete value_;
        } else {
            dict_->dictRemove(key_);
        }
    }
    SavedValue(const SavedValue&) = delete;
    SavedValue& operator=(const SavedValue&) = delete;

  private:
    Object* dict_;
    const char* key_;
    Object* value_ = nullptr;
};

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

// What a write changes in the table, as it was before.
struct XRef::WriteSnapshot {
    struct Entry {
        int64_t offset;
        int writtenLength;
        int gen;
        int type;
        int kind;
        int modified;
    };
    std::vector<Entry> entries;
    int modCount = 0;
    int64_t startXRef = -1;
    int64_t headerPos = -1;
    int64_t openedStartXRef = -1;
    bool openedKnown = false;
    // Object streams made by re-packing during this write.
    std::vector<int> repacked;
};

void XRef::WriteSnapshotDeleter::operator()(WriteSnapshot* s) const {
    delete s;
}

void XRef::takeWriteSnapshot() {
    auto* s = new WriteSnapshot();
    s->entries.reserve(entries_.size());
    for (XRefEntry* e : entries_) {
        if (e)
            s->entries.push_back(
                {e->offset, e->writtenLength, e->gen, e->type, e->kind, e->modified});
        else
            s->entries.push_back({-1, 0, 0, 0, xrefKindOther, 0});
    }
    s->modCount = modCount_;
    s->startXRef = startXRefOffset_;
    s->headerPos = headerPos_;
    s->openedStartXRef = openedStartXRef_;
    s->openedKnown = openedStartXRefKnown_;
    writeSnapshot_.reset(s);
    writeError_ = false;
}

bool XRef::finishWrite(CWriter* writer, int64_t* end) {
    writer->flush();
    *end = writer->getPos();
    if (writer->hasFailed() || writeError_ || *end < 0) {
        rollbackWrite();
        return false;
    }
    return true;
}

void XRef::rollbackWrite() {
    WriteSnapshot* s = writeSnapshot_.get();
    if (!s) return;
    for (size_t i = 0; i < entries_.size(); ++i) {
        XRefEntry* e = entries_[i];
        if (!e) continue;
        if (i < s->entries.size()) {
            const WriteSnapshot::Entry& o = s->entries[i];
            e->offset = o.offset;
            e->writtenLength = o.writtenLength;
            e->gen = o.gen;
            e->type = o.type;
            e->kind = o.kind;
            e->modified = o.modified;
        } else if (std::find(s->repacked.begin(), s->repacked.end(), static_cast<int>(i)) !=
                   s->repacked.end()) {
            // An object stream made for this write holds nothing any more:
            // its members are back in their old places. It stays free.
            if (e->obj && !Object::isStatic(e->obj) && e->obj->decRef() == 0) delete e->obj;
            e->obj = Object::setNull(nullptr);
            e->type = 0;
            e->offset = 0;
            e->modified = 0;
            e->kind = xrefKindOther;
        } else {
            // Registered during the write (direct streams): new objects that
            // a retry has to write.
            e->modified = 1;
        }
    }
    const bool changedCount = modCount_ != s->modCount;
    modCount_ = s->modCount;
    if (changedCount && state_ == 2 && viewer_) viewer_->RefreshActions(modCount_ != 0);
    startXRefOffset_ = s->startXRef;
    headerPos_ = s->headerPos;
    openedStartXRef_ = s->openedStartXRef;
    openedStartXRefKnown_ = s->openedKnown;
    writeSnapshot_.reset();
}

int64_t XRef::outPos(CWriter* writer) const {
    return writer->getPos() - writeBase_;
}

void XRef::registerDirectStreams(bool allMarked, bool everyLoaded) {
    NullSink sink;
    size_t from = 1;
    for (int round = 0; round < kMaxRegisterRounds && from < entries_.size(); ++round) {
        const size_t end = entries_.size();
        for (size_t i = from; i < end; ++i) {
            XRefEntry* e = entries_[i];
            if (!e) continue;
            if (!everyLoaded && (e->modified == 0 || (!allMarked && e->modified != 1))) continue;
            Object* o = e->obj;
            if (!o || Object::isStatic(o)) continue;
            // The stream's data is not needed: only its dictionary can hold
            // direct streams.
            Object* holder = o->isStream() ? o->streamGetDict() : o;
            if (holder->isDict() || holder->isArray()) holder->writeTo(&sink, nullptr, 0, 0, 2);
        }
        from = end;
    }
}

// ---- Objects -----------------------------------------------------------------

void XRef::writeObjects(CWriter* writer, std::vector<XRefEntry>& rows, size_t first, size_t end,
                        int minKind, bool allKinds) {
    int count = 0;
    for (size_t i = first; i < end && i < rows.size(); ++i) {
        XRefEntry& r = rows[i];
        reportProgress(416, ++count, 0);
        if (r.kind < minKind) continue;
        if (r.type == 2 && allKinds) continue;
        if (!allKinds && (r.kind == xrefKindXRef || r.kind == xrefKindObjStm)) {
            // Not in the output: an old position would point into other bytes.
            r.offset = 0;
            continue;
        }
        r.offset = 0;
        if (r.type == 0) continue;
        Object* obj = r.obj ? r.obj : fetch(r.num);
        r.obj = obj;
        if (!obj || obj->getType() >= objCmd) continue;
        const int64_t start = outPos(writer);
        r.offset = start;
        writer->writeFormat("%d %d obj", r.num, r.gen);
        if (wantsBlank(obj->getType())) writer->writeChar(' ');
        obj->writeTo(writer, r.kind == xrefKindEncrypt ? nullptr : this, r.num, r.gen, 2);
        writer->writeString("\rendobj\r");
        const int64_t length = outPos(writer) - start;
        r.writtenLength = length > INT32_MAX ? INT32_MAX : static_cast<int>(length);
    }
}

void XRef::writeLateObjects(CWriter* writer, std::vector<XRefEntry>& rows, size_t knownEntries,
                            bool allKinds) {
    for (int round = 0; round < kMaxRegisterRounds && knownEntries < entries_.size(); ++round) {
        const size_t firstNew = rows.size();
        const size_t end = entries_.size();
        for (size_t i = knownEntries; i < end; ++i)
            if (entries_[i] && entries_[i]->modified != 0) rows.push_back(*entries_[i]);
        knownEntries = end;
        writeObjects(writer, rows, firstNew, rows.size(), 0, allKinds);
    }
    if (knownEntries < entries_.size()) writeError_ = true;
}

// ---- Cross-reference sections ------------------------------------------------

int64_t XRef::writeXRefTable(CWriter* writer, const std::vector<XRefEntry>& rows, size_t first,
                             size_t end, Object* trailer, int64_t startXRef) {
    end = std::min(end, rows.size());
    writer->writeString("xref\r\n");
    const int64_t result = outPos(writer);
    if (first >= end) {
        // A section needs a subsection to be valid: an update without
        // objects declares the head of the free list again.
        writer->writeString("0 1\r\n0000000000 65535 f\r\n");
    }
    size_t i = first;
    while (i < end) {
        size_t j = i;
        while (j + 1 < end && rows[j + 1].num == rows[j].num + 1) ++j;
        writer->writeFormat("%d %d\r\n", rows[i].num, static_cast<int>(j - i + 1));
        for (size_t k = i; k <= j; ++k) {
            const XRefEntry& r = rows[k];
            if (r.gen < 0 || r.gen > kMaxTableGen) writeError_ = true;
            const int gen = std::clamp(r.gen, 0, kMaxTableGen);
            if (r.type != 0 && r.kind != xrefKindXRef && r.kind != xrefKindObjStm) {
                // A classic table cannot say "inside an object stream".
                if (r.type == 2 || r.offset < 0 || r.offset > kMaxTableOffset) writeError_ = true;
                const long long off = std::clamp<int64_t>(r.offset, 0, kMaxTableOffset);
                writer->writeFormat("%010lld %05d n\r\n", off, gen);
            } else {
                writer->writeFormat("0000000000 %05d f\r\n", gen);
            }
        }
        i = j + 1;
    }
    writer->writeString("trailer\r\n");
    ObjSlot fresh;
    if (!trailer || !trailer->isDict()) {
        Object::makeDict(fresh.out());
        fresh->dictSet("Size", Object::makeInt(nullptr, end > first ? rows[end - 1].num + 1 : 1));
        trailer = fresh.get();
    }
    // Trailers are never encrypted.
    trailer->writeTo(writer, nullptr, 0, 0, 2);
    writer->writeFormat("\r\nstartxref\r\n%lld\r\n%%%%EOF\r\n", static_cast<long long>(startXRef));
    return result;
}

void XRef::writeXRefStream(CWriter* writer, const std::vector<XRefEntry>& rows, Object* trailer,
                           int64_t startXRef) {
    if (rows.empty()) {
        writeError_ = true;
        return;
    }
    int64_t maxOffset = 0;
    int64_t maxGen = 0;
    for (const XRefEntry& r : rows) {
        // Free entries count for the generation too, so no value is cut.
        if (r.type != 0) maxOffset = std::max(maxOffset, r.offset);
        maxGen = std::max<int64_t>(maxGen, r.gen);
    }
    if (maxOffset > kMaxStreamField || maxGen > kMaxStreamField) writeError_ = true;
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
        writeError_ = true;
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

    writer->writeFormat("%d 0 obj", rows.back().num);
    // Cross-reference streams are never encrypted.
    dict->writeTo(writer, nullptr, 0, 0, 2);
    writer->writeString("stream\r\n");
    if (writer->writeStream(data.get()) != length) writeError_ = true;
    writer->writeString("\r\nendstream");
    writer->writeString("\rendobj\r");
    writer->writeFormat("startxref\r\n%lld\r\n%%%%EOF\r\n", static_cast<long long>(startXRef));

    for (const char* key : {"W", "Index", "DecodeParms", "Length", "Filter"}) dict->dictRemove(key);
    if (addType) dict->dictRemove("Type");
}

// ---- Object streams ----------------------------------------------------------

bool XRef::repackObjectStreams() {
    std::vector<XRefEntry*> members;
    for (size_t i = 1; i < entries_.size(); ++i) {
        XRefEntry* e = entries_[i];
        if (!e || e->type != 2 || e->modified == 0 || !e->obj || Object::isStatic(e->obj)) continue;
        if (e->obj->isStream()) {
            // A stream cannot live in an object stream: it becomes an
            // ordinary object, or the change would never be written.
            e->type = 1;
            e->gen = 0;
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
            char pair[48];
            std::snprintf(pair, sizeof pair, "%d %lld ", members[k]->num,
                          static_cast<long long>(data.getPos()));
            header += pair;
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
        if (!addObject(&objStm)) {
            Object::dispose(&objStm);
            return false;
        }
        const int num = objStm->getObjNum();
        if (writeSnapshot_) writeSnapshot_->repacked.push_back(num);
        for (size_t k = i; k <= j; ++k) {
            members[k]->offset = num;
            members[k]->gen = static_cast<int>(k - i);
        }
        i = j + 1;
    }
    return true;
}

// ---- Incremental update ------------------------------------------------------

int64_t XRef::writeIncrementalUpdate(CWriter* writer, bool copyMode) {
    if (!writer) return 0;
    registerDirectStreams(copyMode);
    takeWriteSnapshot();
    if (!openedStartXRefKnown_) {
        openedStartXRef_ = startXRefOffset_;
        openedStartXRefKnown_ = true;
    }
    const int64_t prev = copyMode ? openedStartXRef_ : startXRefOffset_;
    const int64_t headerPos = copyMode ? 0 : (headerPos_ >= 0 ? headerPos_ : start_);

    updateDocId();
    if (!repackObjectStreams()) {
        rollbackWrite();
        return 0;
    }
    std::vector<XRefEntry> rows;
    for (size_t i = 1; i < entries_.size(); ++i) {
        XRefEntry* e = entries_[i];
        if (e && (copyMode ? e->modified != 0 : e->modified == 1)) rows.push_back(*e);
    }
    const size_t known = entries_.size();

    writer->seek(0, SEEK_END);
    writeBase_ = headerPos;
    reportProgress(415, 0, static_cast<int>(rows.size()));
    writeObjects(writer, rows, 0, rows.size(), 0, true);
    writeLateObjects(writer, rows, known, true);
    std::sort(rows.begin(), rows.end(),
              [](const XRefEntry& a, const XRefEntry& b) { return a.num < b.num; });
    const size_t written = rows.size();

    Object* trailer = trailerDict_;
    if (trailer->isDict()) {
        if (prev >= 0 && prev <= INT32_MAX)
            setInt(trailer, "Prev", prev);
        else
            trailer->dictRemove("Prev");
        setInt(trailer, "Size", static_cast<int64_t>(entries_.size()));
    }
    writer->seek(0, SEEK_END);
    const int64_t startXRef = outPos(writer);
    if (hadXRefStream_ || writeXRefStream_) {
        XRefEntry self;
        self.num = static_cast<int>(entries_.size());
        self.offset = startXRef;
        self.type = 1;
        self.gen = 0;
        self.kind = xrefKindXRef;
        rows.push_back(self);
        if (trailer->isDict()) setInt(trailer, "Size", static_cast<int64_t>(entries_.size()) + 1);
        writeXRefStream(writer, rows, trailer->isDict() ? trailer : nullptr, startXRef);
    } else {
        writeXRefTable(writer, rows, 0, rows.size(), trailer->isDict() ? trailer : nullptr,
                       startXRef);
    }
    int64_t end = 0;
    if (!finishWrite(writer, &end)) return 0;
    for (size_t k = 0; k < written; ++k) {
        XRefEntry* e = findEntry(rows[k].num);
        if (!e) continue;
        e->offset = rows[k].offset;
        e->writtenLength = rows[k].writtenLength;
        e->modified = -1;
    }
    startXRefOffset_ = startXRef;
    headerPos_ = headerPos;
    reportProgress(0, 0, 0);
    resetModCount();
    return end;
}

// ---- Full rewrite ------------------------------------------------------------

int64_t XRef::writeFullRewrite(CWriter* writer, double pdfVersion) {
    if (!writer) return 0;
    // Every object is written, so a direct stream in any of them (even one
    // never edited) becomes an object of its own before the list is made.
    for (size_t i = 1; i < entries_.size(); ++i)
        if (entries_[i] && entries_[i]->type != 0) fetch(static_cast<int>(i));
    registerDirectStreams(true, true);
    takeWriteSnapshot();
    updateDocId();
    const int total = static_cast<int>(std::min<size_t>(entries_.size() * 2 + 3, INT32_MAX));
    reportProgress(416, 1, total);
    std::vector<XRefEntry> rows;
    rows.reserve(entries_.size());
    {
        XRefEntry head;
        head.num = 0;
        head.type = 0;
        head.gen = 65535;
        rows.push_back(head);
    }
    for (size_t i = 1; i < entries_.size(); ++i) {
        reportProgress(416, static_cast<int>(i), 0);
        XRefEntry* e = entries_[i];
        if (!e) {
            XRefEntry hole;
            hole.num = static_cast<int>(i);
            rows.push_back(hole);
            continue;
        }
        if (e->type != 0) fetch(e->num);
        XRefEntry row = writtenRow(*e);
        // Every position is set anew by writing; an object registered just
        // now has none yet, and the first table of the linearized layout is
        // written before any object.
        if (row.offset < 0) row.offset = 0;
        rows.push_back(row);
    }
    const size_t known = entries_.size();
    Object* trailer = trailerDict_;
    if (trailer->isDict()) setInt(trailer, "Size", static_cast<int64_t>(entries_.size()));
    reportProgress(415, static_cast<int>(rows.size()), total);

    writeBase_ = writer->getPos();
    int64_t startXRef = 0;
    const int linNum = linearization_->isNone() ? 0 : linearization_->getObjNum();
    if (linNum > 0 && static_cast<size_t>(linNum) < rows.size() && trailer->isDict()) {
        startXRef = writeLinearized(writer, rows, linNum, pdfVersion);
    } else {
        writer->writeFormat("%%PDF-%.1f\r\n", pdfVersion);
        writeObjects(writer, rows, 0, rows.size(), 0, false);
        writeLateObjects(writer, rows, known, false);
        if (trailer->isDict()) {
            trailer->dictRemove("XRefStm");
            trailer->dictRemove("Prev");
            setInt(trailer, "Size", static_cast<int64_t>(entries_.size()));
        }
        reportProgress(417, 0, 0);
        startXRef = outPos(writer);
        writeXRefTable(writer, rows, 0, rows.size(), trailer->isDict() ? trailer : nullptr,
                       startXRef);
    }
    int64_t end = 0;
    if (!finishWrite(writer, &end)) return 0;
    for (const XRefEntry& r : rows) {
        XRefEntry* e = findEntry(r.num);
        if (!e) continue;
        if (r.type != 0 && r.kind != xrefKindXRef && r.kind != xrefKindObjStm) {
            e->type = r.type;
            e->gen = r.gen;
            e->modified = -1;
        }
        e->offset = r.offset;
        e->writtenLength = r.writtenLength;
    }
    startXRefOffset_ = startXRef;
    headerPos_ = 0;
    reportProgress(0, 0, 0);
    resetModCount();
    return end;
}

void XRef::writeLinearizationDict(CWriter* writer, XRefEntry& row, Object* lin) {
    row.offset = outPos(writer);
    writer->writeFormat("%d %d obj ", row.num, row.gen);
    lin->writeTo(writer, this, row.num, row.gen, 1);
    writer->writeString("\rendobj\r");
}

// A text rewritten in place with its real numbers is shorter than the
// placeholders it replaces; blanks cover what is left of the first text, so
// no stray piece of it remains in the file.
void XRef::padWithBlanks(CWriter* writer, int64_t end) {
    for (int64_t pos = outPos(writer); pos < end; ++pos) writer->writeChar(' ');
}

int64_t XRef::writeLinearized(CWriter* writer, std::vector<XRefEntry>& rows, int n,
                              double pdfVersion) {
    Object* trailer = trailerDict_;
    Object* lin = linearization_;
    Object* linDict = lin->isStream() ? lin->streamGetDict() : lin;
    const size_t last = rows.size() - 1;
    const size_t first = static_cast<size_t>(n);
    std::vector<bool> written(rows.size(), false);
    written[first] = true;
    for (const char* key : {"L", "E", "T"}) setInt(linDict, key, kPlaceholder);
    setInt(trailer, "Prev", kPlaceholder);

    writer->writeFormat("%%PDF-%.1f\r%%", pdfVersion);
    writer->writeBytes("\xE2\xE3\xCF\xD3\r\n", 6);
    writeLinearizationDict(writer, rows[first], lin);
    const int64_t dictEnd = outPos(writer);
    writer->writeString(kBlankLine);
    const int64_t dictRoom = outPos(writer) - rows[first].offset;
    const int64_t firstTable = outPos(writer);
    reportProgress(417, 0, 0);
    writeXRefTable(writer, rows, first, rows.size(), trailer, 0);
    const int64_t firstTableEnd = outPos(writer);
    writer->writeString(kBlankLine);
    const int64_t tableRoom = outPos(writer) - firstTable;

    // The hint streams, then the first page's objects, then the rest.
    Object* hint = Object::setNull(nullptr);
    Object* h = Object::makeArray(nullptr);
    for (Object* stream : {hintPrimary_, hintOverflow_}) {
        if (!stream || !stream->isStream()) continue;
        const int num = stream->getObjNum();
        if (num <= 0 || static_cast<size_t>(num) >= rows.size() ||
            written[static_cast<size_t>(num)])
            continue;
        writeObjects(writer, rows, static_cast<size_t>(num), static_cast<size_t>(num) + 1, 0,
                     false);
        written[static_cast<size_t>(num)] = true;
        h->arrayInsert(
            Object::makeInt(nullptr, static_cast<int>(rows[static_cast<size_t>(num)].offset)));
        h->arrayInsert(Object::makeInt(nullptr, rows[static_cast<size_t>(num)].writtenLength));
        hint = stream;
    }
    if (hint->isStream())
        linDict->dictSet("H", h);
    else
        Object::dispose(&h);
    auto writeRange = [&](size_t from, size_t to, int minKind) {
        for (size_t k = from; k < to; ++k) {
            if (written[k]) continue;
            writeObjects(writer, rows, k, k + 1, minKind, false);
            if (rows[k].kind >= minKind) written[k] = true;
        }
    };
    if (last > first) writeRange(last, last + 1, 2);
    if (last > first + 1) writeRange(first + 1, last, 2);
    writeRange(0, first, 0);
    // The tables of this layout were sized before writing; an object
    // registered while writing would be named without being listed.
    if (entries_.size() > rows.size()) writeError_ = true;

    trailer->dictRemove("XRefStm");
    const int64_t mainTable = outPos(writer);
    if (mainTable > INT32_MAX) writeError_ = true;
    setInt(trailer, "Prev", mainTable);
    reportProgress(417, 0, 0);
    const int64_t afterXref = writeXRefTable(writer, rows, 0, first, nullptr, firstTable);
    const int64_t fileLength = outPos(writer);
    if (fileLength > INT32_MAX) writeError_ = true;

    writer->seek(firstTable + writeBase_, SEEK_SET);
    reportProgress(417, 0, 0);
    writeXRefTable(writer, rows, first, rows.size(), trailer, 0);
    if (outPos(writer) - firstTable > tableRoom) writeError_ = true;
    padWithBlanks(writer, firstTableEnd);

    setInt(linDict, "L", fileLength);
    setInt(linDict, "E", rows.size() > 1 ? rows[1].offset : 0);
    setInt(linDict, "T", afterXref - 1);
    const int64_t dictStart = rows[first].offset;
    writer->seek(dictStart + writeBase_, SEEK_SET);
    writeLinearizationDict(writer, rows[first], lin);
    if (outPos(writer) - dictStart > dictRoom) writeError_ = true;
    padWithBlanks(writer, dictEnd);
    writer->seek(0, SEEK_END);
    return firstTable;
}

// ---- Update image ------------------------------------------------------------

bool XRef::writeUpdateImage(CWriter* writer) {
    if (!writer || !str_) return false;
    const int savedModCount = modCount_;
    const bool savedError = writeError_;
    writeError_ = false;
    registerDirectStreams(true);

    std::vector<XRefEntry> rows;
    for (size_t i = 1; i < entries_.size(); ++i) {
        XRefEntry* e = entries_[i];
        if (!e || e->modified == 0) continue;
        rows.push_back(writtenRow(*e));
    }
    const size_t known = entries_.size();
    // Writing records offsets in the objects; they keep the ones they had.
    struct Kept {
        Object* obj;
        int offset;
        int length;
    };
    std::vector<Kept> kept;
    for (const XRefEntry& r : rows)
        if (r.obj && !Object::isStatic(r.obj))
            kept.push_back({r.obj, r.obj->getOffset(), r.obj->getWrittenLength()});

    // Offsets count from the header of the document as opened, whether or
    // not the writer already holds those bytes.
    writeBase_ = writer->getPos() - str_->getLength();
    writeObjects(writer, rows, 0, rows.size(), 0, false);
    writeLateObjects(writer, rows, known, false);
    std::sort(rows.begin(), rows.end(),
              [](const XRefEntry& a, const XRefEntry& b) { return a.num < b.num; });
    const int64_t startXRef = outPos(writer);
    Object* trailer = trailerDict_;
    if (trailer->isDict()) {
        SavedValue keepPrev(trailer, "Prev");
        SavedValue keepSize(trailer, "Size");
        const int64_t prev = openedStartXRef();
        if (prev >= 0 && prev <= INT32_MAX)
            setInt(trailer, "Prev", prev);
        else
            trailer->dictRemove("Prev");
        setInt(trailer, "Size", static_cast<int64_t>(entries_.size()));
        writeXRefTable(writer, rows, 0, rows.size(), trailer, startXRef);
    } else {
        writeXRefTable(writer, rows, 0, rows.size(), nullptr, startXRef);
    }
    writer->flush();
    for (const Kept& k : kept) {
        k.obj->setOffset(k.offset);
        k.obj->setWrittenLength(k.length);
    }
    // Building the image is not an edit: the count stays, so the image is
    // not rebuilt for its own sake.
    modCount_ = savedModCount;
    const bool ok = !writer->hasFailed() && !writeError_;
    writeError_ = savedError;
    return ok;
}

}  // namespace quillon
