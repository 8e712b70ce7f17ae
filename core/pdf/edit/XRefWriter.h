#pragma once
// One write of a document: an incremental update (appended to a file that
// holds the document as opened, or to a copy of it), a full rewrite, or the
// in-memory update image that the PDF library reads.
//
// A write works on copies of the table's entries (rows) and leaves the
// table's bookkeeping alone: offsets, generations, the "startxref" chain and
// the modification count change only when the caller commits the write, once
// every byte is where it belongs. A write that is never committed leaves the
// document as it was, so a retry writes everything again: the marks that
// serialising sets (a repaired stream "Length") are put back. What a write
// does to the document itself stays: direct streams become objects of their
// own, the trailer gets its new "ID", "Prev" and "Size".

#include <cstdint>
#include <vector>

#include "core/pdf/XRef.h"

namespace quillon {

class CWriter;
class Object;

class XRefWriter {
  public:
    XRefWriter(XRef* xref, CWriter* out);
    // A write that was not committed takes back the object streams it made.
    ~XRefWriter();
    XRefWriter(const XRefWriter&) = delete;
    XRefWriter& operator=(const XRefWriter&) = delete;

    // Appends the changed objects, a cross-reference section and a trailer
    // to the output (positioned on a file that already holds the document).
    // In copy mode the file holds the whole file as opened, from its first
    // byte (bytes before the header included), so every object changed since
    // opening is written. Returns the file size, 0 on failure.
    int64_t writeIncrementalUpdate(bool copyMode);
    // Writes the whole document anew, as a plain (not linearized) file.
    // Returns the file size, 0 on failure. A document whose catalog or page
    // tree cannot be read, or that refers to an object that cannot be read,
    // is not written at all (see refusedUnreadable). Objects that cannot be
    // read and that nothing refers to, and the linearization dictionary and
    // hint streams of a linearized file, are left out as free entries.
    int64_t writeFullRewrite(double pdfVersion);
    // True after a full rewrite that wrote nothing because part of the
    // document could not be read.
    bool refusedUnreadable() const { return unreadable_; }
    // True after a write of an encrypted document that failed because the
    // system's random source gave no bytes for an initialisation vector.
    bool lackedRandomBytes() const { return noRandom_; }
    // An incremental update, to be placed right after the document's bytes
    // as opened (from the "%PDF-" header on), that holds every object
    // changed since opening. Never committed. False when nothing could be
    // written.
    bool writeUpdateImage();

    // Records what a successful write did in the table: offsets, marks,
    // generations, the "startxref" chain; resets the modification count.
    // Does nothing after a failed write, or a second time.
    void commit();

  private:
    enum class Kind { none, incremental, full };
    // Where an object-stream member goes when the write is committed.
    struct Relocation {
        int num;
        int type;
        int64_t offset;
        int gen;
    };

    // Registers the direct streams held by the objects of marked entries as
    // new indirect objects, so the list of rows is complete before it is
    // built.
    void registerDirectStreams(bool allMarked, bool everyLoaded = false);
    // Packs the changed members of object streams into new object streams.
    bool repackObjectStreams();
    // One more than the highest object number a section of the file or this
    // write lists: entries made only because something refers to a number
    // that the file never lists do not count.
    int sizeOfListedEntries() const;
    // Adds to the rows written by an update a row for every other number
    // below the listed size, from 0: in use where its object is, free when
    // it is free or its object cannot be read; sorted by number.
    void addUnchangedRows(std::vector<XRefEntry>& rows) const;
    // The output position counted from the header of the file being written.
    int64_t outPos() const;
    // How many rows a full rewrite lists for the entries known now: one a
    // number up to the highest, or, for sparse numbers, the used ones and
    // the head of the free list.
    static size_t rewriteRows(const XRef& x);
    // Writes rows[first, end); each written row gets its offset and length.
    void writeObjects(std::vector<XRefEntry>& rows, size_t first, size_t end, int minKind,
                      bool allKinds);
    void writeObject(XRefEntry& r, bool allKinds);
    // Objects registered while writing (none when the registration before
    // listing caught them all) are written and listed too.
    void writeLateObjects(std::vector<XRefEntry>& rows, size_t knownEntries, bool allKinds);
    // Returns the position after "xref\r\n".
    void writeTableLine(int64_t offset, int gen, char type);
    int64_t writeXRefTable(const std::vector<XRefEntry>& rows, size_t first, size_t end,
                           Object* trailer, int64_t startXRef);
    void writeXRefStream(const std::vector<XRefEntry>& rows, Object* trailer, int64_t startXRef);

    // What a full rewrite must be able to read: the entries the trailer
    // leads to (by number), and whether the catalog and its page tree are
    // whole. entriesLeftOut names the entries written as free.
    std::vector<bool> reachableEntries();
    bool hasReadableCatalog();
    std::vector<bool> entriesLeftOut(const std::vector<bool>& reached);

    // Before a full rewrite: every node of the page tree gets as its
    // "Count" the pages found below it (PageTreeWalk), whatever it said.
    // Returns what was changed (the old value a copy, null when there was
    // none), for putCountsBack when the rewrite does not take effect.
    struct CountChange {
        Object* dict;
        Object* old;
        int num;
    };
    std::vector<CountChange> setPageCounts();
    void putCountsBack(std::vector<CountChange>& changes);

    // The full rewrite in two forms with the same output. In turn: each
    // object is read, written and let go of again unless it was loaded
    // before, so the memory a rewrite needs stays flat; what the document
    // reaches is worked out from the references kept on the way, and a
    // refusal takes the written bytes back. *settled false when this
    // document or sink needs the other form (nothing then changed). Held:
    // every object is loaded and walked first, and stays loaded.
    int64_t writeFullRewriteInTurn(double pdfVersion, bool* settled);
    int64_t writeFullRewriteHeld(double pdfVersion);
    // The trailer and the table after the objects of a full rewrite.
    int64_t finishFullRewrite(std::vector<XRefEntry>& rows);
    // Lets go of the table's reference on the object of e when nobody
    // else holds the object.
    void releaseLoaded(XRefEntry* e);
    // Before commit gives e the written file's place: where its object, not
    // loaded, is still to be read from.
    void keepReadPosition(XRefEntry* e);

    // The marks and the modification count as the write found them, and
    // putting them back when the write does not take effect.
    void takeMarks();
    void keepMarks();
    // Flushes the output at the end of a write: true with its position in
    // end, false when the output or the write failed.
    bool finish(int64_t* end);
    void reportProgress(int textId, int pos, int max) { xref_->reportProgress(textId, pos, max); }

    XRef* xref_;
    CWriter* out_;
    // Where the header of the file being written lies in the output.
    int64_t base_ = 0;
    // A value that the format cannot hold came up while writing.
    bool error_ = false;
    // A full rewrite found something it must write that it cannot read.
    bool unreadable_ = false;
    // The initialisation vectors this thread had no random bytes for before
    // the write, and whether the write added to them.
    uint64_t missingVectors_ = 0;
    bool noRandom_ = false;

    // What commit() records.
    Kind done_ = Kind::none;
    std::vector<XRefEntry> rows_;
    std::vector<Relocation> relocations_;
    int64_t startXRef_ = -1;
    int64_t headerPos_ = -1;
    // The update written lists every object, on the document's own file.
    bool listedWhole_ = false;
    // Object streams made by re-packing for this write.
    std::vector<int> repacked_;
    std::vector<int> marks_;
    int modCount_ = 0;
};

}  // namespace quillon
