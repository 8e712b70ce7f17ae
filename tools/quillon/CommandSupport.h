#pragma once
// Opening a PDF file the way the subcommands that read it with the engine's
// own reader do: the whole file as a stream, errors reported on standard
// error under the command's name, offsets counted from the "%PDF-" header.

#include <memory>
#include <string>
#include <vector>

#include "core/pdf/Object.h"
#include "core/pdf/Stream.h"
#include "tools/quillon/CommandLine.h"

namespace quillon {
class GString;
class PdfDocEngine;
struct FileStamp;
struct StandardAuthData;
class XRef;
}  // namespace quillon

namespace quillon::tool {

// The whole file at `path`; null after "quillon COMMAND: cannot open PATH",
// "quillon COMMAND: PATH is not a regular file" or "quillon COMMAND: PATH is
// empty" on standard error. stamp (may be null) receives what the file was
// before it was read, for a save over it.
Retained<BaseStream> openInputFile(const char* command, const std::string& path,
                                   FileStamp* stamp = nullptr);

// The error line of a save over IN that was refused because IN changed
// since it was opened; nothing was written.
void reportChangedInput(const char* command, const std::string& path);

// The error line of a save to OUT that failed writing, with the system's
// reason when there is one ("No space left on device"); nothing was changed.
void reportWriteFailure(const char* command, const std::string& out);

// The error line of a save to OUT whose written file our own reader did not
// read back as the document: it was not kept, nothing was changed.
void reportNotReadBack(const char* command, const std::string& out);

// The error line of an encrypted save to OUT that failed because the
// system's random source gave no bytes for the initialisation vectors.
void reportNoRandom(const char* command, const std::string& out);

// The error line of a save of IN that was refused because its catalog or
// its page tree (or, for a full rewrite, an object it refers to) cannot be
// read: it has no readable catalog, as the commands that open it say.
void reportUnsavable(const char* command, const std::string& in, bool full);

// The error line of a save from IN to OUT that failed with saveDocument's
// error code (SaveError), whichever it was.
void reportSaveFailure(const char* command, const std::string& in, const std::string& out,
                       int saveError, bool full);

// True when `path` may be written: it does not exist or is a regular file (or
// a symbolic link to one). Else false after saying so on standard error: a
// device, a FIFO or a folder is never replaced by an output.
bool checkOutputTarget(const char* command, const std::string& path);

// Moves the start of `file` to the "%PDF-" header within its first kilobyte
// (offsets in the file count from it); without a header the file stays as it
// is. The text after the header (digits and dots) goes to `version`.
void moveToHeader(BaseStream* file, std::string* version = nullptr);

// The header's version as a number; 0.0 without one.
double versionNumber(const std::string& version);

// Appends bytes to out as lower-case hexadecimal, two digits a byte.
void appendLowerHex(std::string& out, const unsigned char* bytes, size_t n);

// Answers a password prompt with the next line of standard input; the end
// of input cancels. The prompt goes to standard error, the answer nowhere.
// Commands hand it to the document they open.
StandardAuthData* promptOnStdin(const char* prompt);

// Opens the document at `path` through the engine the viewer uses (our
// document, catalog and pages, drawn by the PDF library from them), with
// `password` (may be null); a password prompt reads standard input. Null
// after "quillon COMMAND: PATH <why>" on standard error.
std::unique_ptr<PdfDocEngine> openEngine(const char* command, const std::string& path,
                                         const GString* password);

// Why a document could not be opened (PDFDoc's error code, which is also
// the cross-reference reader's), as the end of a sentence that starts with
// the file's name; with the document's cross-reference table, a refusal
// that no password would undo says so.
const char* documentErrorText(int code, const XRef* xref = nullptr);

// "quillon COMMAND: cannot read the document in PATH: <why>" on standard
// error, for a cross-reference table that did not open.
void reportUnreadable(const char* command, const std::string& path, const XRef& xref);

// The options several commands share.
inline constexpr Option kPasswordOption{
    "--password", "P", "the document's password (else asked for on standard input when needed)"};
inline constexpr Option kFullOption{"--full", "",
                                    "writes a whole new file instead of an incremental update"};

// The --password given on the command line; null without one.
std::unique_ptr<GString> passwordOption(const CommandLine& line);

// True, after "quillon COMMAND: OUTPUT is the input INPUT; nothing was
// written" on standard error, when the file at `output` already exists and
// is one of `inputs` (the same device and inode, so another path or a
// symbolic link to an input counts too). For commands whose output is of
// another kind than their inputs, where writing over an input destroys it.
bool outputIsAnInput(const char* command, const std::string& output,
                     const std::vector<std::string>& inputs);

// The whole of text as a decimal integer within [lo, hi] into *out; false
// (and *out untouched) for anything else.
bool parseInt(const std::string& text, long lo, long hi, long* out);
// The whole of text as a number within [lo, hi] into *out; false (and *out
// untouched) for anything else, NaN included.
bool parseDouble(const std::string& text, double lo, double hi, double* out);

// Ends a command that succeeded with `code`, once standard output and error
// are flushed, without tearing down what it opened: freeing a large document
// object by object takes longer than reading it, and the process ends
// anyway. Whatever the command wrote to files is complete and closed by then.
// Builds that check for leaks return `code` instead, so the caller's normal
// return frees everything and the check still sees every allocation.
int finishCommand(int code);

// The code points of a UTF-8 text; false when it is not valid UTF-8.
bool decodeUtf8(const std::string& text, std::u32string& out);

}  // namespace quillon::tool
