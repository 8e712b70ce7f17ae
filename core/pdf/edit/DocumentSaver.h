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
//
// Two saves over one file, from two processes or two documents, never lose
// an edit silently. An update in place is appended after the document as it
// was read, so it would hide whatever another save appended meanwhile, and a
// rewrite would drop it. A save over the document's own file therefore holds
// the file's exclusive lock from its check to its end, and under the lock
// checks that the file is still exactly the one the document was read from;
// when it is not, the save is refused and the file left as it is. Readers
// take no lock: a viewer and a check of the same file go on reading it.

#include <cstdint>
#include <string>

#include "platform/FileStamp.h"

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
    // The document has no catalog with a page tree that can be read (it
    // would not open from anything written), or a full rewrite found that an
    // object the document refers to cannot be read: writing it would lose
    // them. Nothing is written. The document reports it as its
    // unreadable-catalog error.
    saveErrorUnreadable = 2,
    // The target is the document's own file and it is no longer the file
    // the document was read from: written, replaced or moved meanwhile by
    // another program or another save. Nothing was written; the document
    // keeps its changes (a save to another file still writes them).
    saveErrorChanged = 3,
    // The file was written, but our own reader does not read it back as the
    // document (its cross-reference data, its catalog, or as many pages):
    // it was never put in place (an update in place was cut back off), so
    // the target is as it was.
    saveErrorNotReadBack = 4,
    // An encrypted document could not be written: the system's random
    // source gave no bytes for the initialisation vectors of its ciphers,
    // and a vector that can be guessed or repeated is not written. Nothing
    // was changed.
    saveErrorNoRandom = 5,
};

// Writes the document of xref to targetPath. currentPath is the file the
// document lives in now (empty for a document read from memory; it is then
// always copied, from its first byte on, so the file as opened stays a prefix
// of the copy). pdfVersion is the header version of a full rewrite. A
// document changed since it was read gets "ModDate" set first, unless the
// caller did that itself (stampModDate false). Returns the size of the
// written file; 0 on failure with *errorCode set (errorCode may be null).
//
// fileAsRead is the stamp of currentPath taken before the document was read
// from it (or as the last save left it). A save over currentPath compares it
// with the file under the lock and refuses (saveErrorChanged) when they
// differ; without a stamp (null) the save is locked against others but
// cannot tell a changed file. A stamp not taken says the document was not
// read from currentPath (a document from memory given that name): a save
// over it then writes the document whole, never its update onto the bytes
// of whatever the file holds. On success the stamp
// becomes that of targetPath as written, the document's file from then on;
// a failed update in place that was cut back stamps the file as it is again.
int64_t saveDocument(XRef* xref, const std::string& currentPath, const std::string& targetPath,
                     double pdfVersion, int* errorCode, bool stampModDate = true,
                     FileStamp* fileAsRead = nullptr);

// The system's error number (errno) behind this thread's last saveDocument
// that failed with saveErrorOutput: a full disk, a refused permission, a
// read-only file system. 0 when the save worked, failed otherwise, or the
// cause is not a system error (a target that is not a regular file).
int lastSaveSystemError();

// For tests: a check run on the table of every written file after the
// saver's own (see saveErrorNotReadBack); false fails the save as a file that
// does not read back. Null, the default, adds nothing.
using ReadBackCheck = bool (*)(XRef* written);
void setExtraReadBackCheck(ReadBackCheck check);

// The document information dictionary: the trailer's "Info" as it stands
// now. With create, a document without one gets a new indirect dictionary
// as its "Info". The shared null when there is none (or no trailer).
Object* documentInfoDict(XRef* xref, bool create);

// Sets "ModDate" of the document information to the local date and time,
// creating the information dictionary when the trailer has none. False
// without a trailer dictionary.
bool setInfoModDate(XRef* xref);

}  // namespace quillon
