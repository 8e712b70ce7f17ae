#pragma once
// The document's table of indirect objects: hands out each indirect object
// once and keeps it, registers new ones, counts modifications and reports the
// first one to the viewer.
//
// The table is filled from the file's cross-reference sections through
// setSectionEntry (the newest section is read first and wins); until then a
// table is empty and every new object is appended.

#include <cstddef>
#include <cstdint>
#include <memory>
#include <unordered_set>
#include <utility>
#include <vector>

#include "core/base/BlockPool.h"
#include "core/base/Mutex.h"
#include "core/pdf/AuthPrompt.h"
#include "core/pdf/Object.h"

namespace quillon {

class BaseStream;
class CWriter;
class GString;
class MemStream;
class Parser;
class SecurityHandler;
class Stream;
class TPDFViewer;
class XRef;

// What an entry's object is, by its "Type".
enum XRefEntryKind {
    xrefKindLinearization = 0,
    xrefKindHintStream = 1,
    xrefKindCatalog = 2,
    xrefKindEncrypt = 3,
    xrefKindXRef = 5,
    xrefKindObjStm = 6,
    xrefKindPages = 8,
    xrefKindPage = 9,
    xrefKindAnnot = 10,
    xrefKindXObject = 11,
    xrefKindMetadata = 12,
    xrefKindOther = 100,
};

// Entries come from a pool of their own: a table makes one for every object
// of the file while it reads the cross-reference data.
struct XRefEntry final : PooledStorage<XRefEntry> {
    // Type 1: position of the object header; type 2: number of the object
    // stream; -1 while no section has set the entry.
    int64_t offset = -1;
    int writtenLength = 0;
    int num = 0;
    // Type 1: the generation; type 2: the index inside the object stream.
    int gen = 0;
    // Reference objects pointing at this entry.
    int refCount = 0;
    // 0 free, 1 in the file, 2 in an object stream.
    int type = 0;
    // The loaded object; the entry holds one reference on it. A raw pointer:
    // entries are copied as plain rows (the writer's), which hold nothing.
    Object* obj = nullptr;
    int kind = xrefKindOther;
    // 0 unchanged, 1 changed or new; the writer stores its own values here.
    int modified = 0;
    // The table's change serial at this entry's last edit (0: never edited).
    // Unlike the marks it survives saving, so a reader of the document that
    // keeps its own copies (the PDF library's view) can tell what changed
    // since it last looked.
    uint64_t changeSerial = 0;
    // Set when the object of an entry in use could not be loaded: it reads
    // as the shared null, but unlike a stored null it holds nothing a writer
    // could pass on.
    bool unreadable = false;
    // Set when the object is a stream whose stored Length was wrong (its
    // data was measured up to "endstream"): an update writes it anew, with
    // the length it was read with, so that readers which trust the Length
    // read it as we do.
    bool lengthRecovered = false;
    XRef* owner = nullptr;

    int incRef() { return ++refCount; }
    // Never below 0.
    int decRef() { return refCount > 0 ? --refCount : 0; }
    // Lets go of the object's reference; obj becomes null.
    void dropObj() { Retained<Object>::adopt(std::exchange(obj, nullptr)).reset(); }
};

class XRef {
  public:
    // What reading the cross-reference data can end in besides 0
    // (getErrorCode); the document reports the same numbers.
    static constexpr int kErrorDamaged = 3;   // no usable cross-reference section
    static constexpr int kErrorPassword = 4;  // encrypted, password not checked

    // An empty table; with a base stream objects registered through
    // setSectionEntry are loaded from it on demand.
    explicit XRef(TPDFViewer* viewer = nullptr, BaseStream* baseStream = nullptr,
                  int64_t streamStart = 0);
    // Reads the cross-reference data of a document (XRefReader.cc). The
    // stream's start is the "%PDF-" header; offsets in the file count from
    // there. isOk and getErrorCode (0 or a kError... code) tell the outcome.
    // An encrypted document whose password does not fit asks through prompt
    // (the process-wide one when it is empty).
    XRef(BaseStream* baseStream, TPDFViewer* viewer, const GString* password,
         AuthPrompt prompt = {});
    ~XRef();
    XRef(const XRef&) = delete;
    XRef& operator=(const XRef&) = delete;

    bool isOk() const { return ok_; }
    int getErrorCode() const { return errCode_; }
    // With kErrorPassword: the document is encrypted by a method that cannot
    // be decrypted here (no password would open it), rather than refused
    // for its password.
    bool isEncryptionUnsupported() const { return encryptionUnsupported_; }
    // 1 reading, 2 ready, 3 failed.
    int getState() const { return state_; }
    BaseStream* getBaseStream() const { return str_.get(); }
    int64_t getStreamStart() const { return start_; }

    // ---- Objects --------------------------------------------------------
    // The entry's one shared object, loaded on first use; the shared null
    // when there is no such entry or it cannot be read.
    Object* fetch(int num, Object** out = nullptr);
    // The entry, appending fresh ones up to num; null for num <= 0.
    XRefEntry* getEntry(int num);
    // The same for a caller that holds the lock already.
    XRefEntry* getEntryLocked(int num);
    // The entry when it exists, without growing the table.
    XRefEntry* findEntry(int num) const;
    int getNumEntries() const { return static_cast<int>(entries_.size()); }
    // Registers *slot as a new indirect object (a copy when it belongs to
    // another document; *slot then names the copy). False for an empty slot
    // or an object that already is an indirect object here.
    bool addObject(Object** slot, Object* parentPlaceholder = nullptr);
    // While an object graph is copied from one document into another, each
    // source entry is copied once; later references to it name the copy.
    // Nested scopes share the outermost one.
    class CrossCopyScope {
      public:
        CrossCopyScope();
        ~CrossCopyScope();
        CrossCopyScope(const CrossCopyScope&) = delete;
        CrossCopyScope& operator=(const CrossCopyScope&) = delete;

      private:
        bool outermost_;
    };
    // The entry that source was copied to in the running copy, or null.
    static XRefEntry* copiedEntry(const XRefEntry* source);

    // What a cross-reference section says about one object; taken only while
    // the entry's offset is still -1, so the newest section read first wins.
    // False for a number below 1 or a type other than 0, 1, 2.
    bool setSectionEntry(int num, int type, int64_t offset, int gen);

    // True when any section read was a cross-reference stream.
    bool hadXRefStream() const { return hadXRefStream_; }
    // True once the file as opened was read only by repairing its
    // cross-reference data: a "startxref" or "Prev" that named no section,
    // an object found away from the offset its entry gave, or an entry in
    // use that leads to no object (found while objects load, so it may turn
    // true after opening).
    bool wasRepaired() const { return repaired_; }
    // The validated "startxref" offset; -1 when the file has none.
    int64_t getStartXRefOffset() const { return startXRefOffset_; }
    // Every section read, oldest first.
    const std::vector<int64_t>& getSectionOffsets() const { return sectionOffsets_; }
    // The trailer's "Encrypt" dictionary; the shared none when there is none.
    Object* getEncryptDict() const { return encrypt_; }
    Object* getLinearizationDict() const { return linearization_; }

    Object* getCatalog(Object** out);
    Object* getTrailerDict() const { return trailerDict_.get(); }
    // The trailer; the table holds one reference on it.
    void setTrailerDict(Object* trailer);
    SecurityHandler* getSecurityHandler() const { return securityHandler_.get(); }

    // Parses every object of a NUL-terminated text (no streams, no
    // decryption) and appends each to the array `list`. Returns the count
    // the list holds; 0 for an empty text or no list.
    int parseObjects(const char* text, Object* list);
    // The first object of a NUL-terminated text (as parseObjects reads it)
    // registered as a new indirect object, when it is a dictionary; null
    // otherwise. The document is its only holder.
    Object* addDictFromText(const char* text);

    // ---- Modification tracking ------------------------------------------
    int getModCount() const { return modCount_; }
    void incModCount();
    void resetModCount();
    // Counts every edit of an indirect object (or an addition) since the
    // table was made, and is never reset: the entries whose changeSerial is
    // above a value read earlier are those edited since. Read it under lock().
    uint64_t getChangeSerial() const { return changeSerial_; }
    // Stamps the entry with the next change serial (takes the lock).
    void noteChange(XRefEntry* e);

    // ---- Permissions ----------------------------------------------------
    bool okToPrint(bool ignoreOwnerPW = false) const;
    bool okToChange(bool ignoreOwnerPW = false) const;
    bool okToCopy(bool ignoreOwnerPW = false) const;
    bool okToAddNotes(bool ignoreOwnerPW = false) const;
    bool okToSave(bool ignoreOwnerPW = false) const;
    bool okToFillForm(bool ignoreOwnerPW = false) const;
    bool okToAccessibility(bool ignoreOwnerPW = false) const;
    bool okToAssemble(bool ignoreOwnerPW = false) const;
    uint32_t getPermFlags() const { return permFlags_; }

    // ---- Revisions ------------------------------------------------------
    int getNumRevisions() const;
    int getRevision(int64_t fileOffset) const;
    // For a table made empty over a file's bytes (the first constructor):
    // reads the one cross-reference section at offset, with its trailer,
    // without following its "Prev". False when the section cannot be read.
    bool readOneSection(int64_t offset);
    // Then takes every entry in use of older (the table of the file as it
    // stood before that section) that the section did not set: with both,
    // the table of one revision is made from the one before it without
    // reading the older sections again. Unencrypted files only.
    void takeEntriesOf(const XRef& older);

    // ---- Identity -------------------------------------------------------
    // Makes sure the trailer has an "ID" array whose first element is a
    // string (a new one, the MD5 of the local time, when it is not) and, when
    // out is given, appends that element to it as two characters a byte:
    // '0' or 'P' by the top bit, then the low four bits as '0'-'9', 'K'-'P'.
    void getDocId(GString* out);
    // Before an incremental update: keeps the first "ID" element (a new one
    // when there is none), drops the others and appends a new second one.
    void updateDocId();

    // ---- Writing (core/pdf/edit/XRefWriter.cc) ----------------------------
    // Each is one write that records what it did in the table once every
    // byte went out (see XRefWriter, which a caller with more to do after
    // the write, such as putting a file in place, uses directly). Appends the changed objects, a
    // cross-reference section and a trailer to writer (positioned on a file that already holds the
    // document). In copy mode the file holds the bytes as opened, so every object changed since
    // opening is written. Returns the file size, 0 on failure.
    int64_t writeIncrementalUpdate(CWriter* writer, bool copyMode);
    // Writes the whole document anew. Returns the file size, 0 on failure.
    int64_t writeFullRewrite(CWriter* writer, double pdfVersion);
    // For the PDF library: writes an incremental update, to be placed right
    // after the document's bytes as opened (from the "%PDF-" header on), that
    // holds every object changed since opening. Leaves the document as it is:
    // no marks, offsets, modification count or "ID" change. False when
    // nothing could be written.
    bool writeUpdateImage(CWriter* writer);
    // Our addition: incremental updates use a cross-reference stream even
    // when the document was read from classic tables. Off by default.
    void setWriteXRefStream(bool on) { writeXRefStream_ = on; }

    // ---- Stream objects from bytes (core/pdf/edit/XRefMakeStream.cc) -------
    // filterKind 0 none, 1 ASCIIHex, 2 ASCII85, 3 LZW, 4 RunLength, 5 CCITTFax,
    // 6 DCT, 7 Flate (the only kind that encodes), 8 JBIG2, 9 JPX.
    Stream* makeStream(const void* bytes, int count, Object** dictSlot, int filterKind);

    // ---- Plumbing -------------------------------------------------------
    // The table's lock: held while an object is fetched or registered, while
    // a live object of the document is edited (Object takes it), and by a
    // thread that reads the document while another one may edit it (the
    // renderer handing changed objects to the PDF library, the writers). A
    // page's lock, when needed too, is taken first.
    void lock() { mutex_.lock(); }
    void unlock() { mutex_.unlock(); }
    void reportProgress(int textId, int pos, int max);
    TPDFViewer* getViewer() const { return viewer_; }
    bool getFullRewrite() const { return fullRewrite_; }
    void setFullRewrite(bool on) { fullRewrite_ = on; }

    // Without a security handler these give null.
    GString* encryptString(const GString* s, int num, int gen);
    GString* decryptString(const GString* s, int num, int gen);
    Stream* encryptStream(Stream* s, int num, int gen);
    Stream* decryptStream(Stream* s, int num, int gen);

    // A window of the base stream, decrypted for the object when the
    // document is encrypted, with the dictionary's filters stacked on it.
    // Also usable without a document (xref null). Null when the window
    // cannot be made.
    static Stream* makeDecryptedSubStream(XRef* xref, BaseStream* base, int64_t start,
                                          int64_t length, Object* dict, int num, int gen);

    // ---- Encryption (XRefEncrypt.cc) ------------------------------------------
    // Sets the document password for the next save (owner and user password
    // both `password`), or removes the encryption for an empty or null one.
    // Setting keeps the permission flags of an encrypted document (65535 for
    // a new one); removing needs the owner password to have been given (or a
    // password to have been set since). True when the encryption changed;
    // every later save is then a full rewrite.
    bool setPassword(const GString* password);
    // The same with separate passwords: the user password opens the
    // document, the owner password (the user one when empty) also lifts the
    // permission flags. Both empty removes the encryption as setPassword
    // does. A document that was not encrypted gets AES-128 with a new
    // encryption dictionary; an encrypted one keeps its method and gets new
    // passwords, flags and metadata flag. Asks for the owner password when
    // the document was opened with the user password only.
    bool setPasswords(const GString* ownerPassword, const GString* userPassword, int permissions,
                      bool encryptMetadata);
    // True when the owner password was given or a password was set since.
    bool getOwnerPasswordOk() const { return ownerPasswordOk_; }
    // The prompt this document asks for passwords through (when opening and
    // when its encryption is changed); empty: the process-wide one.
    const AuthPrompt& getAuthPrompt() const { return authPrompt_; }
    void setAuthPrompt(AuthPrompt prompt) { authPrompt_ = std::move(prompt); }

  private:
    // A fresh entry numbered after the last one, owned by this table.
    XRefEntry* appendEntry();
    // Encryption (XRefEncrypt.cc): makes the security handler for the
    // "Encrypt" dictionary and checks the password; false when refused.
    bool setUpSecurity(const GString* password);
    // Loads every object still unloaded, while the current key still
    // decrypts them.
    void loadAllObjects();
    // Objects whose strings (and, for streams with dict, data) are stored
    // in clear in an encrypted document.
    bool cryptExempt(int num, Object* streamDict) const;

    // Loads the object of a type 1 entry: finds the header "num gen obj"
    // from the entry's offset on (else the nearest one up to a kilobyte
    // before it) and parses the object there.
    void loadFromFile(XRefEntry* e);
    void classify(XRefEntry* e);
    // Checks, without loading them, that the unchanged objects of the file
    // as opened start where their entries say ("num gen obj" at the offset);
    // when one does not, the file counts as repaired (wasRepaired).
    void checkUnloadedOffsets();
    // Loads the unchanged objects of the file as opened that hold a
    // "stream" keyword, so that those whose Length is wrong are known
    // (lengthRecovered) before an update lists the file's objects.
    void loadUnloadedStreams();
    // Loads e from the object stream holding it: the stream's offset table
    // is read when one of its members is first fetched and kept with the
    // decoded bytes in a small cache until every member is loaded; only the
    // member asked for is parsed. A stream that must be decoded again has all
    // its unloaded members loaded at once, so no fetch order decodes a stream
    // more than twice.
    void loadFromObjStm(XRefEntry* e);
    // An object stream's offset table with its decoded bytes.
    struct ObjStmIndex {
        ObjStmIndex();
        ~ObjStmIndex();
        int num = 0;
        Retained<Object> stream;    // the stream object the table was read from
        Retained<BaseStream> data;  // a MemStream (see readObjStmIndex)
        int64_t first = 0;
        int64_t size = 0;
        std::vector<std::pair<int, int64_t>> members;  // (number, offset) by index
        size_t loaded = 0;                             // members loaded from it
        // The parser of the members, kept from one member to the next with
        // its window over data moved to each (see loadObjStmMember).
        std::unique_ptr<Parser> parser;
        MemStream* window = nullptr;  // its Lexer's stream
    };
    std::unique_ptr<ObjStmIndex> readObjStmIndex(int stmNum, Object* stm);
    void loadObjStmMember(ObjStmIndex& index, size_t i, XRefEntry* asked);

    // Reading the cross-reference data (XRefReader.cc).
    void readXRef(const GString* password);
    // One section at offset; *prev receives the validated "Prev" or -1.
    // The lock is held for the whole section, and its entries are taken
    // with setSectionEntryLocked: taken and given back for each of tens of
    // thousands of entries, it cost more than reading them.
    bool readSection(int64_t offset, int64_t* prev);
    bool setSectionEntryLocked(int num, int type, int64_t offset, int gen);
    bool readTable(int64_t offset, int64_t* prev);
    bool readXRefStream(int64_t offset, int64_t* prev);
    // Handles the "Prev" of a section's dictionary (see readSection).
    void takePrev(Object* dict, int64_t sectionOffset, int64_t* prev);
    // An offset made valid against search point a, or -1.
    int64_t validateOffset(int64_t offset, int64_t a);
    // The highest object number the format allows.
    static int64_t maxObjectNumber();
    // The highest number a reference or a claimed size may grow the table to.
    int64_t entryLimit() const;
    // The entry, growing the table up to limit.
    XRefEntry* entryAt(int num, int64_t limit);

    bool busy_ = false;
    int modCount_ = 0;
    uint64_t changeSerial_ = 0;
    TPDFViewer* viewer_ = nullptr;
    int state_ = 2;
    Retained<BaseStream> str_;
    int64_t start_ = 0;
    bool hadXRefStream_ = false;
    bool repaired_ = false;
    bool ok_ = true;
    int errCode_ = 0;
    bool encryptionUnsupported_ = false;
    Retained<Object> trailerDict_;
    Object* linearization_ = nullptr;
    Object* metadata_ = nullptr;
    Object* hintPrimary_ = nullptr;
    Object* hintOverflow_ = nullptr;
    int64_t hintPrimaryOffset_ = -1;
    int64_t hintOverflowOffset_ = -1;
    std::unique_ptr<SecurityHandler> securityHandler_;
    uint32_t permFlags_ = 0xFFFFFC;
    bool ownerPasswordOk_ = false;
    AuthPrompt authPrompt_;
    Mutex mutex_;
    bool fullRewrite_ = false;
    std::vector<std::unique_ptr<XRefEntry>> entries_;
    std::vector<int64_t> sectionOffsets_;
    Object* encrypt_ = nullptr;
    int64_t startXRefOffset_ = -1;
    // Sections already read, so a chain of "Prev" offsets cannot loop.
    std::vector<int64_t> visitedSections_;
    // The decoded data of object streams that hold a nested object stream,
    // whose data is a window on it; kept as long as the objects are.
    std::vector<Retained<BaseStream>> objStmData_;
    std::vector<std::unique_ptr<ObjStmIndex>> objStmCache_;  // most recently used last
    int64_t objStmCacheBytes_ = 0;                           // their decoded bytes
    std::unordered_set<int> objStmDecoded_;                  // numbers decoded at least once
    // Entries being loaded: an object whose loading needs itself (a stream
    // whose Length refers to it) reads as null instead of recursing forever.
    std::vector<XRefEntry*> loading_;

    // Writing (core/pdf/edit/XRefWriter.cc): one write's state lives in the
    // writer; what stays here describes the file the document lives in.
    friend class XRefWriter;
    // The "startxref" of the file as opened.
    int64_t openedStartXRef() const {
        return openedStartXRefKnown_ ? openedStartXRef_ : startXRefOffset_;
    }
    int64_t openedStartXRef_ = -1;
    bool openedStartXRefKnown_ = false;
    // The header's position in the document's current file: -1 while that
    // is the file as opened (start_), 0 once a save wrote a file of its own.
    int64_t headerPos_ = -1;
    // The current file ends in a section that lists every object where it
    // is (or was written whole): updates of it no longer lead readers to
    // the repaired data of the file as opened.
    bool listedWhole_ = false;
    bool writeXRefStream_ = false;
    // Where an object is still read from after a full rewrite recorded the
    // written file's positions in its entry while the object was not loaded
    // (the document goes on reading the file as opened); by number, type -1
    // for an entry whose object is read where the entry says.
    struct ReadPosition {
        int64_t offset = 0;
        int type = -1;
        int gen = 0;
    };
    std::vector<ReadPosition> readPositions_;
};

}  // namespace quillon
