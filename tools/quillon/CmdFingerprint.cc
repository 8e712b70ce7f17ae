// quillon fingerprint FILE --version V [--ids TEXT] [--pages] [--password P]:
// the fingerprint of a document in one protection version, as a seal of
// that version stores it: 40 hexadecimal digits for versions 3, 5, 6, 7, -7
// and 8; for version 10 the digests of the pages the IDS text names (each
// followed by "$"), or without --ids the ALLSEAL digest of the whole
// document. --pages prints version 10's page list instead: one "ID=digest"
// line per page, then "ALLSEAL=digest".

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

int runFingerprint(const std::vector<std::string>& args) {
    EditedInput input;
    std::vector<std::string> rest;
    if (!input.takePassword(args, &rest)) return usageError("fingerprint");
    std::string path;
    std::string ids;
    long version = 0;
    bool haveVersion = false;
    bool pages = false;
    for (size_t i = 0; i < rest.size(); ++i) {
        const std::string& a = rest[i];
        if (a == "--version" && i + 1 < rest.size()) {
            if (!parseInt(rest[++i], -1000000, 1000000, &version)) return usageError("fingerprint");
            haveVersion = true;
        } else if (a == "--ids" && i + 1 < rest.size()) {
            ids = rest[++i];
        } else if (a == "--pages") {
            pages = true;
        } else if (path.empty() && !a.empty() && a[0] != '-') {
            path = a;
        } else {
            return usageError("fingerprint");
        }
    }
    if (path.empty() || !haveVersion) return usageError("fingerprint");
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
    if (!input.open("fingerprint", path)) return 1;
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

const QuillonCommand kFingerprint(
    "fingerprint",
    "fingerprint FILE --version V [--ids TEXT] [--pages] [--password P]  a document's "
    "fingerprint in protection version 3, 5, 6, 7, -7, 8 or 10",
    runFingerprint);

}  // namespace
}  // namespace quillon::tool
