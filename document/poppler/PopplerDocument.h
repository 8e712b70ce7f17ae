#pragma once
// The PDF library's view of one of our documents, bound by bytes: the library
// opens, from memory, the document's bytes as opened (from the "%PDF-" header
// on) followed by an incremental update that holds every object our model
// changed since. Object numbers are kept, so references agree on both sides.
// The image is rebuilt only when the document's modification count moved
// since the last build.
//
// The bytes the library reads stay alive and in one piece until the library's
// document over them is gone.

#include <cstdint>
#include <map>
#include <memory>
#include <string>

#include "core/base/GString.h"
#include "core/base/Mutex.h"
#include "document/poppler/GlobalParams.h"

class OutputDev;
class PDFDoc;  // the library's

namespace quillon {

class XRef;

class PopplerDocument {
  public:
    // xref must outlive this object. password is the one the document was
    // opened with (may be null); the library needs it to read an encrypted
    // image.
    PopplerDocument(XRef* xref, const GString* password);
    ~PopplerDocument();
    PopplerDocument(const PopplerDocument&) = delete;
    PopplerDocument& operator=(const PopplerDocument&) = delete;

    // Brings the library's document up to date with ours. False when it
    // cannot be opened. Callers hold lock() around this and any use of doc().
    bool refresh();
    // The library's document after refresh; null when it could not be opened.
    ::PDFDoc* doc() const { return doc_.get(); }
    // Counts the re-openings; a device started on an earlier one must be
    // started again.
    uint64_t generation() const { return generation_; }
    int getNumPages();

    // Draws a page (1-based) onto out at the given resolution, rotation
    // (added to the page's own), box and slice (sliceX < 0: whole page).
    // A Splash device is started on the current document first when it has
    // not been. False when the document or page is not there.
    bool displayPageSlice(::OutputDev* out, int page, double hDPI, double vDPI, int rotate,
                          bool useMediaBox, bool crop, bool printing, int sliceX, int sliceY,
                          int sliceW, int sliceH, bool (*abortCheck)(void*), void* abortData,
                          bool (*annotFilter)(void* annot, void* data) = nullptr,
                          void* annotData = nullptr);
    // A device that is going away is forgotten, so a new one at the same
    // address is started afresh.
    void forgetDevice(::OutputDev* out);

    void lock() { mutex_.lock(); }
    void unlock() { mutex_.unlock(); }

    // How many bytes the library currently reads (original + update).
    int64_t imageSize() const { return static_cast<int64_t>(imageLength_); }
    int rebuildCount() const { return rebuilds_; }

  private:
    bool open();

    GlobalParamsRef params_;
    XRef* xref_;
    std::unique_ptr<GString> password_;
    Mutex mutex_;
    // The bytes the library reads: either the original buffer itself (not
    // modified) or image_ (original + update).
    std::string image_;
    const char* imageData_ = nullptr;
    size_t imageLength_ = 0;
    std::string original_;  // copy when the base stream has no buffer
    std::unique_ptr<::PDFDoc> doc_;
    int builtModCount_ = -1;
    uint64_t generation_ = 0;
    int rebuilds_ = 0;
    std::map<::OutputDev*, uint64_t> startedDevices_;
};

}  // namespace quillon
