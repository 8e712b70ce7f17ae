#pragma once
// Saving a document to a file: the choice between an incremental update in
// place, a copy of the document as opened followed by an update, and a full
// rewrite, and the file handling around them.
//
// A save either completes or leaves everything as it was: the original file
// keeps its bytes (an in-place update that fails is cut back off; copies and
// rewrites go to a temporary file beside the target that replaces it only
// once it is safely on disk), and the document's table keeps its marks, so a
// retry writes every change again.

#include <cstdint>
#include <string>

namespace quillon {

class Object;
class XRef;

// Error codes saveDocument reports.
enum SaveError {
    saveErrorNone = 0,
    // The target could not be opened or created, or a byte of it could not
    // be written, synced or put in place (a full disk, a size limit); also a
    // target that exists and is not a regular file (a device, a FIFO, a
    // folder), which a save never replaces.
    saveErrorOutput = 1,
    // A full rewrite found that the catalog, the page tree or an object the
    // document refers to cannot be read: writing it would lose them. The
    // document reports it as its unreadable-catalog error.
    saveErrorUnreadable = 2,
};

// Writes the document of xref to targetPath. currentPath is the file the
// document lives in now (empty for a document read from memory; it is then
// always copied, from its first byte on, so the file as opened stays a prefix
// of the copy). pdfVersion is the header version of a full rewrite. A
// document changed since it was read gets "ModDate" set first, unless the
// caller did that itself (stampModDate false). Returns the size of the
// written file; 0 on failure with *errorCode set (errorCode may be null).
int64_t saveDocument(XRef* xref, const std::string& currentPath, const std::string& targetPath,
                     double pdfVersion, int* errorCode, bool stampModDate = true);

// The document information dictionary: the trailer's "Info" as it stands
// now. With create, a document without one gets a new indirect dictionary
// as its "Info". The shared null when there is none (or no trailer).
Object* documentInfoDict(XRef* xref, bool create);

// Sets "ModDate" of the document information to the local date and time,
// creating the information dictionary when the trailer has none. False
// without a trailer dictionary.
bool setInfoModDate(XRef* xref);

}  // namespace quillon
