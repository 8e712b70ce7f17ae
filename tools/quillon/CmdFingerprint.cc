// quillon fingerprint FILE --version V [--ids TEXT] [--pages] [--password P]:
// the fingerprint of a document in one protection version, as a seal of
// that version stores it: 40 hexadecimal digits for versions 3, 5, 6, 7, -7
// and 8; for version 10 the digests of the pages the IDS text names (each
// followed by "$"), or without --ids the ALLSEAL digest of the whole
// document. --pages prints version 10's page list instead: one "ID=digest"
// line per page (a page without an ID goes by none: reading gives no page
// one), then "ALLSEAL=digest".

#include <cstdio>
#include <memory>
#include <string>
#include <vector>

#include "seals/TSignature.h"
#include "tools/quillon/Command.h"
#include "tools/quillon/CommandSupport.h"
#include "tools/quillon/EditSupport.h"

namespace quillon::tool {
namespace {

bool knownVersion(long v) {
    for (int k : TSignature::kFingerprintVersions)
        if (k == v) return true;
    return false;
}

constexpr Option kOptions[] = {
    {"--version", "V", "the protection version: 3, 5, 6, 7, -7, 8 or 10", Option::kRequired},
    {"--ids", "TEXT", "version 10: the pages whose digests to give (page IDs, each followed by $)"},
    {"--pages", "",
     "version 10: each page's ID (empty for a page without one) and digest, then the ALLSEAL "
     "digest"},
    kPasswordOption,
};
constexpr CommandSyntax kSyntax{
    "fingerprint", "FILE", kOptions,
    "a document's fingerprint in protection version 3, 5, 6, 7, -7, 8 or 10"};

int runFingerprint(const std::vector<std::string>& args) {
    CommandLine line;
    if (!line.parse(kSyntax, args)) return usageError(kSyntax);
    const std::string& path = line.words()[0];
    const std::string ids = line.value("--ids");
    const bool pages = line.has("--pages");
    long version = 0;
    if (!parseInt(line.value("--version"), -1000000, 1000000, &version)) return usageError(kSyntax);
    EditedInput input;
    input.takePassword(line);
    if (!knownVersion(version)) {
        std::fprintf(stderr,
                     "quillon fingerprint: there is no fingerprint version %ld "
                     "(versions: 3, 5, 6, 7, -7, 8, 10)\n",
                     version);
        return 2;
    }
    if (pages && version != 10) {
        std::fprintf(stderr, "quillon fingerprint: --pages lists the pages of version 10\n");
        return 2;
    }
    // Reading the document's fingerprint changes nothing: no permission.
    if (!input.open("fingerprint", path, EditedInput::Needs::nothing)) return 1;
    TSignature seals(nullptr, nullptr, nullptr);
    if (pages) {
        for (const TSignature::PageDigest& e : seals.PageDigestList(input.doc()))
            std::printf("%s=%s\n", e.name.c_str(), e.digest.c_str());
    } else {
        const std::string text =
            seals.Fingerprint(input.doc(), static_cast<int>(version), ids, nullptr);
        std::printf("%s\n", text.c_str());
    }
    return 0;
}

const QuillonCommand kFingerprint(kSyntax, runFingerprint);

}  // namespace
}  // namespace quillon::tool
