#pragma once
// Opening a PDF file the way the subcommands that read it with the engine's
// own reader do: the whole file as a stream, errors reported on standard
// error under the command's name, offsets counted from the "%PDF-" header.

#include <string>

#include "core/pdf/Object.h"
#include "core/pdf/Stream.h"

namespace quillon {
class GString;
class PdfEnginePoppler;
struct StandardAuthData;
}  // namespace quillon

namespace quillon::tool {

// The whole file at `path`; null after "quillon COMMAND: cannot open PATH",
// "quillon COMMAND: PATH is not a regular file" or "quillon COMMAND: PATH is
// empty" on standard error.
Retained<BaseStream> openInputFile(const char* command, const std::string& path);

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

// Answers a password prompt with the next line of standard input; the end
// of input cancels. The prompt goes to standard error, the answer nowhere.
// Commands install it with SecurityHandler::setAuthPrompt.
StandardAuthData* promptOnStdin(const char* prompt);

// Opens the document at `path` through the engine the viewer uses (our
// document, catalog and pages, drawn by the PDF library from them), with
// `password` (may be null); a password prompt reads standard input. False
// after "quillon COMMAND: PATH <why>" on standard error.
bool openEngine(const char* command, const std::string& path, const GString* password,
                PdfEnginePoppler* engine);

// Why a document could not be opened (PDFDoc's error code), as the end of a
// sentence that starts with the file's name.
const char* documentErrorText(int code);

}  // namespace quillon::tool
