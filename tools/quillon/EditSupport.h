#pragma once
// What the page-editing commands share: the document opened through the
// engine the viewer uses, numbers and page ranges from the command line, and
// the save as an incremental update (or a full rewrite). Pictures turned into
// image streams are in PictureSupport.h: they need the drawing libraries.

#include <memory>
#include <string>

#include "core/pdf/Object.h"

namespace quillon {
class GString;
class PdfDocEngine;
class PDFDoc;
class XRef;
}  // namespace quillon

namespace quillon::tool {

class CommandLine;

// The document of an editing command, open until the object goes.
class EditedInput {
  public:
    // What the command does to the document, so what the document's
    // permissions must allow: reading needs nothing, filling in form fields
    // the form-filling permission only, any other edit the right to change.
    enum class Needs { nothing, fillingForms, changes };

    EditedInput();
    ~EditedInput();
    EditedInput(const EditedInput&) = delete;
    EditedInput& operator=(const EditedInput&) = delete;

    // The --password of the command line, for opening.
    void takePassword(const CommandLine& line);
    // That password; null without --password.
    const GString* password() const { return password_.get(); }
    // False after a message on standard error, also when the document does
    // not permit what the command needs. Without --password the prompt asks
    // when the document needs one.
    bool open(const char* command, const std::string& path, Needs needs = Needs::changes);
    PDFDoc* doc() const;

    // Saves to out: an incremental update, or with full a whole new file.
    // 0, or 1 after a message on standard error (nothing written then).
    int save(const char* command, const std::string& out, bool full);
    // The same for any document.
    static int save(const char* command, PDFDoc* doc, const std::string& out, bool full);
    // The open document's engine, handed over (to a document session).
    std::unique_ptr<PdfDocEngine> takeEngine();

  private:
    std::unique_ptr<PdfDocEngine> engine_;
    std::unique_ptr<GString> password_;
    std::string path_;
};

// The editing commands' numbers: the whole text (sign allowed), an integer
// within +-1e9 or a number strictly inside it, into *out; false for anything
// else.
bool parseInt(const std::string& text, int* out);
bool parseDouble(const std::string& text, double* out);
// "A-B" or "A" (then B = A) into first and last.
bool parseRange(const std::string& text, int* first, int* last);

}  // namespace quillon::tool
