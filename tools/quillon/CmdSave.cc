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

int runSave(const std::vector<std::string>& args) {
    std::vector<std::string> files;
    bool full = false, xrefStream = false;
    std::unique_ptr<GString> password;
    std::unique_ptr<GString> newUser, newOwner;
    bool removePassword = false;
    for (size_t i = 0; i < args.size(); ++i) {
        if (args[i] == "--full") {
            full = true;
        } else if (args[i] == "--xref-stream") {
            xrefStream = true;
        } else if (bool missing = false; takePassword(args, &i, &password, &missing)) {
            if (missing) return usageError("save");
        } else if (args[i] == "--set-password" && i + 1 < args.size()) {
            newUser = std::make_unique<GString>(args[++i].c_str());
        } else if (args[i] == "--owner" && i + 1 < args.size()) {
            newOwner = std::make_unique<GString>(args[++i].c_str());
        } else if (args[i] == "--remove-password") {
            removePassword = true;
        } else if (args[i].compare(0, 2, "--") == 0) {
            return usageError("save");
        } else {
            files.push_back(args[i]);
        }
    }
    if (files.size() != 2) return usageError("save");
    // New passwords need at least one of the two; --owner goes with them.
    if ((newOwner && !newUser) || (newUser && removePassword) ||
        (newUser && newUser->getLength() == 0 && (!newOwner || newOwner->getLength() == 0)))
        return usageError("save");
    const std::string& in = files[0];
    const std::string& out = files[1];

    if (!checkOutputTarget("save", out)) return 1;
    Retained<BaseStream> stream = openInputFile("save", in);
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
    const int64_t size = saveDocument(&xref, in, out, version, &error);
    if (size <= 0 && error == saveErrorUnreadable) {
        std::fprintf(stderr,
                     "quillon save: %s cannot be rewritten: its catalog, its page tree or an "
                     "object it refers to cannot be read; nothing was written\n",
                     in.c_str());
        return 1;
    }
    if (size <= 0) {
        std::fprintf(stderr, "quillon save: writing %s failed (error %d); nothing was changed\n",
                     out.c_str(), error);
        return 1;
    }
    return finishCommand(0);
}

const QuillonCommand kSave(
    "save",
    "save IN OUT [--full] [--xref-stream] [--password P] "
    "[--set-password USER [--owner OWNER] | --remove-password]  write a copy",
    runSave);

}  // namespace
}  // namespace quillon::tool
