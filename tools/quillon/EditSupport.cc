/*
 * Opens, checks and saves the document of a page-editing command, and narrows command-line numbers
 * to the ranges editing uses. EditedInput is used in order: takePassword stores --password, then
 * open hands it to openEngine and checks the document's permissions for what the command needs.
 * After that, doc() reaches the document, and save writes it out or takeEngine hands the engine
 * on. After a failed saveAs, the static save maps the document's error code to CommandSupport's
 * report functions.
 */
#include "tools/quillon/EditSupport.h"

#include <cstdio>
#include <cstdlib>
#include <string>

#include "core/base/GString.h"
#include "core/pdf/Stream.h"
#include "core/pdf/XRef.h"
#include "document/PDFDoc.h"
#include "document/PdfDocEngine.h"
#include "platform/AnsiCodePage.h"
#include "tools/quillon/Command.h"
#include "tools/quillon/CommandSupport.h"

namespace quillon::tool {

EditedInput::EditedInput() = default;

EditedInput::~EditedInput() = default;

void EditedInput::takePassword(const CommandLine& line) {
    password_ = passwordOption(line);
}

bool EditedInput::open(const char* command, const std::string& path, Needs needs) {
    engine_ = openEngine(command, path, password_.get());
    if (!engine_) return false;
    path_ = path;
    // A refused permission still leaves engine_ and path_ set; only the false result stops the
    // command.
    if (needs == Needs::changes && !doc()->okToChange()) {
        std::fprintf(stderr, "quillon %s: %s does not permit changes\n", command, path.c_str());
        return false;
    }
    // Needs::nothing passes both checks.
    if (needs == Needs::fillingForms && !doc()->okToFillForm()) {
        std::fprintf(stderr, "quillon %s: %s does not permit filling in form fields\n", command,
                     path.c_str());
        return false;
    }
    return true;
}

PDFDoc* EditedInput::doc() const {
    return engine_ ? engine_->getDoc() : nullptr;
}

std::unique_ptr<PdfDocEngine> EditedInput::takeEngine() {
    return std::move(engine_);
}

int EditedInput::save(const char* command, const std::string& out, bool full) {
    return save(command, doc(), out, full);
}

namespace {

// The document's file, named as the command was given it.
std::string fileNameOf(PDFDoc* doc) {
    const char16_t* name = doc->getFileName();
    // A document without a file name gives an empty string.
    return name ? WideToUtf8(name) : std::string();
}

}  // namespace

int EditedInput::save(const char* command, PDFDoc* doc, const std::string& out, bool full) {
    if (!checkOutputTarget(command, out)) return 1;
    // The full-rewrite flag is set on the cross-reference table before saveAs and is not reset
    // afterwards.
    if (full) doc->getXRef()->setFullRewrite(true);
    // A result above 0 is success; 0 or less is explained through the document's error code.
    if (doc->saveAs(out) > 0) return 0;
    switch (doc->getErrorCode()) {
        case PDFDoc::errFileChanged:
            reportChangedInput(command, out);
            break;
        case PDFDoc::errNotReadBack:
            reportNotReadBack(command, out);
            break;
        case PDFDoc::errNoRandom:
            reportNoRandom(command, out);
            break;
        case PDFDoc::errCatalog:
            // A catalog error names the document's own file, the input, rather than out.
            reportUnsavable(command, fileNameOf(doc), full);
            break;
        default:
            reportWriteFailure(command, out);
            break;
    }
    return 1;
}

bool parseInt(const std::string& text, int* out) {
    long v = 0;
    // The bounds of ±1e9 keep every accepted value within a 32-bit int, so the cast keeps it
    // unchanged.
    if (!parseInt(text, -1000000000L, 1000000000L, &v)) return false;
    *out = static_cast<int>(v);
    return true;
}

bool parseDouble(const std::string& text, double* out) {
    // Strictly inside (-1e9, 1e9): page coordinates, never the bounds.
    double v = 0;
    // The wider parser accepts its bounds, so they are refused here: "1e9" fails, "999999999.5"
    // passes.
    if (!parseDouble(text, -1e9, 1e9, &v) || v == -1e9 || v == 1e9) return false;
    *out = v;
    return true;
}

bool parseRange(const std::string& text, int* first, int* last) {
    // The search starts at index 1 so a leading minus belongs to the first number: "-3" gives -3
    // and -3, "2-5" gives 2 and 5, "2--5" gives 2 and -5. No order between first and last is
    // required.
    const size_t dash = text.find('-', 1);
    if (dash == std::string::npos) return parseInt(text, first) && parseInt(text, last);
    return parseInt(text.substr(0, dash), first) && parseInt(text.substr(dash + 1), last);
}

}  // namespace quillon::tool
