#pragma once
// One open PDF document: the bytes it is read from, its cross-reference
// table, catalog with the page list, document information and outline.
//
// A document opened from a file reads a private copy of it in a temporary
// file without a name (so nothing of it outlives the process, however that
// ends), while the source stays open: saving over the source path then never
// pulls the bytes from under a document that is still reading them. The
// document remembers what its file was when it read it (and after each save,
// what the save made of it), so that a save over it never hides what
// another program or another document wrote there meanwhile.
//
// Built into quillon_document (it opens the catalog, pages and outline of
// document/), so only code above core/ may use it.

#include <atomic>
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "core/base/FileUtil.h"
#include "core/pdf/AuthPrompt.h"
#include "core/pdf/Object.h"
#include "core/pdf/XRef.h"
#include "platform/FileStamp.h"

namespace quillon {

class BaseStream;
class Catalog;
class GString;
class GWideString;
class Outline;
class Page;
class RenderingEngine;
class Stream;
class TextSource;
class TPDFViewer;
class VirtualMemStream;
class XRef;
struct DateRec;
struct DoubleRect;
struct PrintOptions;

// The document's "Info" dictionary: reading and setting its entries. Every
// call looks at the trailer's "Info" as it stands, so a dictionary made
// meanwhile (a save sets "ModDate") is the one read and set: a document has
// one.
class PDFDocInfo {
  public:
    // Looks up the trailer's "Info" (resolved).
    explicit PDFDocInfo(XRef* xref);
    ~PDFDocInfo();
    PDFDocInfo(const PDFDocInfo&) = delete;
    PDFDocInfo& operator=(const PDFDocInfo&) = delete;

    // True when the entry is a string; its text is appended to out.
    bool getString(const char* key, GWideString* out);
    // True when the entry is a string; its date is appended to out as
    // "YYYY-MM-DD hh:mm:ss" when it parses.
    bool getDate(const char* key, GString* out);
    // Stores the text as UTF-16BE with the FE FF marker. False without a key.
    bool setString(const char* key, const char16_t* text);
    // Stores the PDF date with its offset from universal time (see
    // GString's date constructor).
    bool setDate(const char* key, const DateRec* date);
    bool setModDate(const DateRec* date) { return setDate("ModDate", date); }
    // The dictionary (the shared null when there is none); with create, a
    // missing one is made as a new indirect dictionary and set as the
    // trailer's "Info".
    Object* getInfoDict(bool create);
    bool hasInfo();

  private:
    XRef* xref_;
    // The dictionary last found, held while it is in use.
    Retained<Object> info_;
    bool hasInfo_ = false;
};

class PDFDoc {
  public:
    // The reasons an open or a save fails (getErrorCode).
    enum ErrorCode {
        errNone = 0,
        errOpenFile = 1,  // cannot be opened, mapped or copied; a save's output
        errCatalog = 2,
        errDamaged = XRef::kErrorDamaged,
        errPassword = XRef::kErrorPassword,
        errReadOnly = 11,
        errEmptyFile = 12,
        errTempCopy = 13,
        // A save over the document's own file found it changed since it
        // was read (by another program or another save) and wrote nothing.
        errFileChanged = 14,
        // A save wrote a file that our own reader does not read back as the
        // document; it was not kept and the target is as it was.
        errNotReadBack = 15,
        // An encrypted document was not written: the system gave no random
        // bytes for its ciphers' initialisation vectors.
        errNoRandom = 16,
    };
    // The language text that tells the user about an error code; 0 for a
    // code that shows nothing.
    static int errorTextId(int errorCode);

    // Opens the file (a UTF-16 path) through a private copy. The document
    // takes over the name. password may be null. A password that does not
    // fit is asked for through prompt, the document's own for as long as it
    // is open (empty: the process-wide one, SecurityHandler::setAuthPrompt).
    // engine (may be null) is the rendering engine the document's text,
    // watermarks, graying and field appearances go through; without one
    // the document has no text and refuses those edits.
    PDFDoc(GWideString* fileName, TPDFViewer* viewer, const GString* password,
           AuthPrompt prompt = {}, RenderingEngine* engine = nullptr);
    // Reads the given memory stream (one reference is taken); the file name is
    // a copy of the stream's own name when it has one.
    PDFDoc(VirtualMemStream* stream, TPDFViewer* viewer, const GString* password,
           AuthPrompt prompt = {}, RenderingEngine* engine = nullptr);
    ~PDFDoc();
    PDFDoc(const PDFDoc&) = delete;
    PDFDoc& operator=(const PDFDoc&) = delete;

    bool isOk() const { return ok_; }
    int getErrorCode() const { return errCode_; }
    uint32_t getLoadTick() const { return loadTick_; }
    double getPDFVersion() const { return pdfVersion_; }
    XRef* getXRef() const { return xref_.get(); }
    Catalog* getCatalog() const { return catalog_.get(); }
    PDFDocInfo* getDocInfo() const { return docInfo_.get(); }
    // Read on first use (once, whichever thread asks first) and before the
    // first page-tree edit, so its page numbers are those of the document as
    // opened; null when the document did not open.
    Outline* getOutline() const;
    TPDFViewer* getViewer() const { return viewer_; }
    // The wide name; null without one.
    const char16_t* getFileName() const;
    // Replaces the name (taken over); null gives an empty name. The document
    // then no longer knows what that file was when it was read: a save over
    // it checks nothing, as for a document read from memory.
    void setFileName(GWideString* name);
    int getModCount() const;

    // ---- Pages (1-based) -------------------------------------------------
    int getNumPages() const;
    // Null out of range.
    Page* getPage(int pageNum) const;
    double getPageCropWidth(int pageNum) const;
    double getPageCropHeight(int pageNum) const;
    double getPageMediaWidth(int pageNum) const;
    double getPageMediaHeight(int pageNum) const;
    int getPageRotate(int pageNum) const;

    // ---- Permissions -----------------------------------------------------
    bool okToPrint(bool ignoreOwnerPW = false) const;
    bool okToCopy(bool ignoreOwnerPW = false) const;
    bool okToSave(bool ignoreOwnerPW = false) const;
    bool okToChange(bool ignoreOwnerPW = false) const;
    // Filling in the existing form fields (signing included), which the
    // right to change alone does not give.
    bool okToFillForm(bool ignoreOwnerPW = false) const;

    // ---- Streams the document holds ------------------------------------
    // Takes one reference and appends it; false for a null stream.
    bool keepStream(Stream* stream);
    // Null out of range. Index 0 is the stream the document reads.
    Stream* getStream(int index) const;

    // ---- Text, through the rendering engine (PDFDocText.cc) ----------------
    // The text source of the document's engine; null without an engine.
    TextSource* getTextSource() const;
    // Appends the text of every page in page order, each line in the engine's
    // text encoding and ended by CR LF. False when out is null, the document
    // has no engine or the text encoding cannot be had; a document without
    // pages gives no text.
    bool getAllText(GString* out);
    // Searches for text from startPage on (down to page 1 when not forward),
    // on the first page from its top or on from its last hit; the page of
    // the first hit, 0 when none (or without an engine). rect receives the
    // hit's box grown by 1.5 points on every side, in the page's bottom-up
    // space; top (when given) the top of that box in the text's top-down
    // space.
    int findText(const char16_t* text, bool startAtTop, int startPage, bool caseSensitive,
                 bool forward, DoubleRect* rect, double* top);

    // ---- Page content edits over a range (PDFDocEdit.cc) -----------------
    // Each runs the page's editor on pages first..last in order and tells
    // the viewer after each page. 0, with nothing done, unless the document
    // permits changes and 0 < first <= last <= page count (and, for the
    // watermark, the text is not empty); else 1.
    int addTextWatermark(int first, int last, const GString* text, int opacity, int size, int angle,
                         bool back, int x, int y);
    int addImage(int first, int last, Object* imageStream, double x, double y, double width,
                 double height, const char* procSet);
    int convertToGray(int first, int last);

    // Writes the document to targetPath (UTF-8); the writer decides between
    // an incremental update and a full rewrite. On success the document takes
    // targetPath as its name. Returns the size written, 0 on failure (the
    // error code then tells why; errFileChanged when the document's own file
    // was changed since it was read and the save was refused).
    int64_t saveAs(const std::string& targetPath);

  private:
    // Makes the private copy of the named file; the error code or 0.
    int openFileCopy(BaseStream** out);
    // Header, cross-reference table, catalog, information, outline.
    void setup(BaseStream* stream, const GString* password);
    void finishProgress();

    uint32_t loadTick_ = 0;
    TPDFViewer* viewer_ = nullptr;
    FileHandle source_ = nullptr;
    std::unique_ptr<GWideString> fileName_;
    // The named file as it was read, or as the last save left it; not taken
    // for a document read from memory or renamed by setFileName.
    FileStamp fileStamp_;
    // Handed to the cross-reference table when it is read.
    AuthPrompt authPrompt_;
    // Handed to the catalog, whose pages and form ask it for their edits.
    RenderingEngine* engine_ = nullptr;
    double pdfVersion_ = 0;
    std::unique_ptr<XRef> xref_;
    std::unique_ptr<PDFDocInfo> docInfo_;
    std::unique_ptr<Catalog> catalog_;
    // Made by getOutline; outlineRead_ is set once it is there.
    mutable std::unique_ptr<Outline> outline_;
    mutable std::atomic<bool> outlineRead_{false};
    std::vector<Retained<Stream>> streams_;
    bool ok_ = false;
    int errCode_ = errNone;
};

}  // namespace quillon
