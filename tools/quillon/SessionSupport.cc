#include "tools/quillon/SessionSupport.h"

#include <cstdio>

#include "core/settings/TResManager.h"
#include "document/PDFDoc.h"
#include "document/PdfDocEngine.h"
#include "platform/AnsiCodePage.h"
#include "seals/TSignature.h"
#include "session/DocumentSession.h"

namespace quillon::tool {

SessionInput::SessionInput() = default;
SessionInput::~SessionInput() = default;

bool SessionInput::open(const char* command, const std::string& path, const std::string& key,
                        EditedInput::Needs needs) {
    if (!input_.open(command, path, needs)) return false;
    // The command reports on the seals it was asked about, and changes no
    // other: the opening leaves them as they were read.
    SessionParts parts;
    parts.readSealsOnOpen = false;
    // The seal object reads its options (the date stamp, the protection,
    // the PIN's tries) from the settings when the session makes it, as the
    // window's does: they are held for that moment.
    ResAddRef();
    session_ = std::make_unique<DocumentSession>(std::move(parts));
    ResRelease();
    if (!key.empty()) session_->seals().SetSignatureFileName(Utf8ToWide(key));
    if (!session_->adopt(input_.takeEngine())) {
        std::fprintf(stderr, "quillon %s: %s cannot be opened\n", command, path.c_str());
        return false;
    }
    return true;
}

TSignature& SessionInput::seals() {
    return session_->seals();
}

PDFDoc* SessionInput::doc() const {
    return session_ ? session_->document() : nullptr;
}

int SessionInput::save(const char* command, const std::string& out, bool full) {
    return EditedInput::save(command, doc(), out, full);
}

}  // namespace quillon::tool
