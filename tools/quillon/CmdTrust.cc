// `quillon trust add FILE`, `quillon trust list` and `quillon trust remove
// NAME`, each with [--trust DIR]: the trust store, the folder of the
// certificates (roots and intermediates) that seals' signers may chain to and
// of their issuers' revocation lists (PEM or DER).

#include <cstdio>
#include <string>
#include <vector>

#include "core/settings/TResManager.h"
#include "platform/sealkit/TrustStore.h"
#include "seals/TSignature.h"
#include "tools/quillon/Command.h"
#include "tools/quillon/TrustCommands.h"

namespace quillon::tool {

// An explicit --trust folder wins. Otherwise the folder comes from the stored setting.
std::string trustFolderOf(const CommandLine& line) {
    if (line.has("--trust")) return line.value("--trust");
    // The setting lives in the settings file, read while the store is held.
    ResAddRef();
    std::string folder = TSignature::TrustFolder();
    // The hold taken by ResAddRef is released once the folder has been read. Every call to
    // trustFolderOf leaves the count as it found it.
    ResRelease();
    return folder;
}

namespace {

constexpr Option kOptions[] = {kTrustOption};
constexpr CommandSyntax kAdd{"trust add", "FILE", kOptions,
                             "copies a file of certificates or revocation lists (PEM or DER) "
                             "into the trust store under its own name"};
constexpr CommandSyntax kList{"trust list", "", kOptions,
                              "every certificate and revocation list of the trust store"};
constexpr CommandSyntax kRemove{"trust remove", "NAME", kOptions,
                                "takes a file (as listed) out of the trust store"};

// Prints "quillon COMMAND: ERROR" on standard error and gives exit code 1 for the caller to
// return.
int failed(const char* command, const std::string& error) {
    std::fprintf(stderr, "quillon %s: %s\n", command, error.c_str());
    return 1;
}

// The root flag only matters for certificates. Any kind other than certificate or revocation list
// is listed as "unreadable".
const char* kindText(const TrustEntry& e) {
    switch (e.kind) {
        case TrustEntry::Kind::kCertificate:
            return e.root ? "root" : "certificate";
        case TrustEntry::Kind::kRevocationList:
            return "revocation list";
        default:
            return "unreadable";
    }
}

// A text of a certificate for one tab-separated column.
std::string column(std::string text) {
    // Tabs and line breaks become spaces so each entry stays one row of six tab-separated columns.
    // An empty text becomes "-" so no column is left blank.
    for (char& c : text)
        if (c == '\t' || c == '\r' || c == '\n') c = ' ';
    return text.empty() ? "-" : text;
}

int runAdd(const std::vector<std::string>& args) {
    CommandLine line;
    if (!line.parse(kAdd, args)) return usageError(kAdd);
    TrustStore store(trustFolderOf(line));
    std::string name, error;
    if (!store.add(line.words()[0], &name, &error)) return failed("trust add", error);
    std::printf("added: %s\nfolder: %s\n", name.c_str(), store.folder().c_str());
    // The exit code is 1 when flushing standard output fails, so a lost write is reported even
    // though printf's result is not checked.
    return std::fflush(stdout) == 0 ? 0 : 1;
}

int runList(const std::vector<std::string>& args) {
    CommandLine line;
    if (!line.parse(kList, args)) return usageError(kList);
    TrustStore store(trustFolderOf(line));
    const std::vector<TrustEntry> entries = store.list();
    std::printf("folder: %s\nentries: %zu\n", store.folder().c_str(), entries.size());
    // The header row names the same six columns that each entry row fills.
    std::printf("file\tkind\tsubject\tissuer\tuntil\trevoked\n");
    for (const TrustEntry& e : entries) {
        const bool list = e.kind == TrustEntry::Kind::kRevocationList;
        // A root's issuer column shows "-". The revoked count is printed only for revocation
        // lists; every other kind shows "-".
        std::printf("%s\t%s\t%s\t%s\t%s\t%s\n", column(e.file).c_str(), kindText(e),
                    column(e.subject).c_str(), column(e.root ? "" : e.issuer).c_str(),
                    column(e.until).c_str(), list ? std::to_string(e.revoked).c_str() : "-");
    }
    return std::fflush(stdout) == 0 ? 0 : 1;
}

int runRemove(const std::vector<std::string>& args) {
    CommandLine line;
    if (!line.parse(kRemove, args)) return usageError(kRemove);
    TrustStore store(trustFolderOf(line));
    std::string error;
    if (!store.remove(line.words()[0], &error)) return failed("trust remove", error);
    // Echoes NAME as it was given, after the store has accepted the removal.
    std::printf("removed: %s\n", line.words()[0].c_str());
    return std::fflush(stdout) == 0 ? 0 : 1;
}

// These three objects register "trust add", "trust list" and "trust remove" during static
// initialisation, each under its two words.
const QuillonCommand kAddCommand(kAdd, runAdd);
const QuillonCommand kListCommand(kList, runList);
const QuillonCommand kRemoveCommand(kRemove, runRemove);

}  // namespace
}  // namespace quillon::tool
