// quillon save IN OUT [--full] [--xref-stream] [--password P]: opens a
// document with the engine's own reader and writes it again: an update
// appended in place (OUT = IN), a copy with an update, or with --full a
// whole new file. --xref-stream makes the update use a cross-reference
// stream even when IN has classic tables.
// --set-password USER [--owner OWNER] encrypts the written file with new
// passwords, --remove-password writes it without encryption; both rewrite
// the whole file. Passwords the document asks for while opening or
// changing its encryption are read from standard input, one line each.

#include <algorithm>
#include <cstdio>
#include <memory>
#include <string>

#include "core/base/GString.h"
#include "core/pdf/Object.h"
#include "core/pdf/SecurityHandler.h"
#include "core/pdf/XRef.h"
#include "core/pdf/edit/DocumentSaver.h"
#include "tools/quillon/Command.h"
#include "tools/quillon/CommandSupport.h"

namespace quillon::tool {
namespace {

constexpr Option kOptions[] = {
    kFullOption,
    {"--xref-stream", "", "the update's cross-reference data as a stream, even after tables"},
    kPasswordOption,
    {"--set-password", "USER", "encrypts the new file with this user password"},
    {"--owner", "OWNER", "and this owner password", Option::kWithPrevious},
    {"--remove-password", "", "writes the new file without encryption", Option::kOr},
};
constexpr CommandSyntax kSyntax{"save", "IN OUT", kOptions, "write a copy"};

int runSave(const std::vector<std::string>& args) {
    CommandLine line;
    if (!line.parse(kSyntax, args)) return usageError(kSyntax);
    const std::vector<std::string>& files = line.words();
    const bool full = line.has("--full"), xrefStream = line.has("--xref-stream");
    const std::unique_ptr<GString> password = passwordOption(line);
    std::unique_ptr<GString> newUser, newOwner;
    if (line.has("--set-password"))
        newUser = std::make_unique<GString>(line.value("--set-password").c_str());
    if (line.has("--owner")) newOwner = std::make_unique<GString>(line.value("--owner").c_str());
    const bool removePassword = line.has("--remove-password");
    // New passwords need at least one of the two.
    if (newUser && newUser->getLength() == 0 && (!newOwner || newOwner->getLength() == 0))
        return usageError(kSyntax);
    const std::string& in = files[0];
    const std::string& out = files[1];

    if (!checkOutputTarget("save", out)) return 1;
    FileStamp stamp;
    Retained<BaseStream> stream = openInputFile("save", in, &stamp);
    if (!stream) return 1;
    std::string header;
    moveToHeader(stream.get(), &header);
    const double version = versionNumber(header);
    XRef xref(stream.get(), nullptr, password.get(), promptOnStdin);
    if (!xref.isOk() || xref.getTrailerDict()->isNone()) {
        reportUnreadable("save", in, xref);
        return 1;
    }
    if (full) xref.setFullRewrite(true);
    if (newUser || removePassword) {
        // A changed password keeps what an encrypted document allows and
        // how it stores its metadata.
        const SecurityHandler* handler = xref.getSecurityHandler();
        const bool changed =
            removePassword ? xref.setPassword(nullptr)
                           : xref.setPasswords(newOwner.get(), newUser.get(),
                                               handler ? handler->getPermissionFlags() : 65535,
                                               handler ? handler->getEncryptMetadata() : true);
        if (!changed) {
            std::fprintf(stderr,
                         "quillon save: the encryption of %s cannot be changed without its "
                         "owner password; nothing was written\n",
                         in.c_str());
            return 1;
        }
    }
    xref.setWriteXRefStream(xrefStream);
    int error = 0;
    const int64_t size = saveDocument(&xref, in, out, version, &error, true, &stamp);
    if (size <= 0) {
        reportSaveFailure("save", in, out, error, xref.getFullRewrite());
        return 1;
    }
    return finishCommand(0);
}

const QuillonCommand kSave(kSyntax, runSave);

}  // namespace
}  // namespace quillon::tool
