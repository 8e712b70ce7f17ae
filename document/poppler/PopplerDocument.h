#pragma once
// The PDF library's view of one of our documents, bound by bytes: the library
// opens the document's bytes as opened (from the "%PDF-" header on), once.
// Afterwards every object our model changes is handed over on the next
// refresh: converted into the library's form (references kept, stream bytes
// copied) and set into the library's cross-reference table under the same
// number, which the library then answers instead of the object in the file.
// An edit therefore costs the library the changed objects only, never a new
// reading of the file, and the library's caches (fonts) survive it.
//
// A document without bytes behind it (made in memory) is opened over an empty
// skeleton that names its catalog, and every object is handed over.
//
// The library only ever reads its own copies: our objects are read while
// handing over, under our XRef's lock, so a render on another thread and an
// edit on the user-interface thread never meet. The bytes the library reads
// stay alive and in one piece as long as its document does.

#include <cstdint>
#include <map>
#include <memory>
#include <string>
#include <unordered_set>
#include <vector>

#include "core/base/Mutex.h"
#include "document/poppler/GlobalParams.h"
#include "document/poppler/PageBudget.h"

class OutputDev;
class PDFDoc;  // the library's
class XRef;    // the library's

namespace quillon {

class XRef;

class PopplerDocument {
  public:
    // xref must outlive this object. An encrypted document is opened in the
    // library with the password that opened ours (typed at a prompt too).
    explicit PopplerDocument(XRef* xref);
    ~PopplerDocument();
    PopplerDocument(const PopplerDocument&) = delete;
    PopplerDocument& operator=(const PopplerDocument&) = delete;

    // Opens the library's document on first use and hands over every object
    // changed since the last refresh. False when the library cannot open the
    // document. Callers hold lock() around this and any use of doc(); the
    // XRef's lock is taken inside, so it must not be held already by a
    // thread that could wait for this lock (the order is page lock, this
    // lock, XRef lock).
    bool refresh();
    // The library's document after refresh; null when it could not be opened.
    ::PDFDoc* doc() const { return doc_.get(); }
    ::XRef* libraryXRef() const;
    XRef* getXRef() const { return xref_; }

    // Makes a rasterising device ready to draw from the library's document:
    // started on it when it was not, or when an object the device may hold
    // on to by its number (a font) was replaced since. Other devices need
    // nothing. Call under lock().
    void prepareDevice(::OutputDev* out);
    // A device that is going away is forgotten, so a new one at the same
    // address is started afresh.
    void forgetDevice(::OutputDev* out);
    // What the document's objects reach, for charging its pages; used under
    // lock() and the XRef's lock.
    PageBudget::Reach* budgetReach() { return &reach_; }
    // The library reads the streams a page draws (contents, forms, patterns,
    // glyph procedures) with its own decoders from its own copy of the
    // file, where nothing counts how often a stream is read. Hands over,
    // once, those of the streams numbered here that the library still reads
    // from the file, so that every read of them counts for the page drawn
    // (PageBudget.h). Fonts are left alone: a device may hold on to them by
    // number. Call under lock() and the XRef's lock, after refresh().
    void countReadsOf(const std::vector<int>& streams);
    // The engine settings this document holds a reference on.
    GlobalParams* params() const { return params_.get(); }

    void lock() { mutex_.lock(); }
    void unlock() { mutex_.unlock(); }

    // How often the library opened the document (1 after the first refresh
    // for as long as the document lives), and how many objects were handed
    // over in all.
    int openCount() const { return opens_; }
    uint64_t handedOverCount() const { return handedOver_; }

  private:
    bool open();
    bool openLibrary(const char* bytes, size_t length);
    // The bytes of a document that has none: a header, its catalog as an
    // empty placeholder, a table and a trailer.
    std::string skeleton();
    void handOver();

    // The engine settings (the library's own among them) live at least as
    // long as a document the library reads.
    GlobalParamsRef params_;
    XRef* xref_;
    Mutex mutex_;
    std::string original_;  // the bytes, when the base stream has no buffer
    std::string skeleton_;
    std::unique_ptr<::PDFDoc> doc_;
    bool failed_ = false;
    // The library reads nothing of the file: every object is handed over.
    bool handAll_ = false;
    // The XRef's change serial that the library has seen.
    uint64_t syncedSerial_ = 0;
    // Grows with every replaced object a device may have cached by number.
    uint64_t fontEpoch_ = 0;
    int opens_ = 0;
    uint64_t handedOver_ = 0;
    std::map<::OutputDev*, uint64_t> startedDevices_;
    // Streams countReadsOf has seen.
    std::unordered_set<int> counted_;
    PageBudget::Reach reach_;
};

}  // namespace quillon
