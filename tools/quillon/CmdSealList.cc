// `quillon seal list FILE [--xml] [--trust DIR] [--password P]`: every seal
// of the document in the order of its numbers, one line each
// (tab-separated): index, page, kind, name, unit, user, time, protected
// pages, integrity, signature. Seal annotations whose record cannot be read
// follow. With --xml the seal-list XML a host reads instead.
//
// `quillon seal verify FILE [--json] [--trust DIR] [--password P]`: each
// seal's verdict with its reasons (--json: as JSON). Exit status 0 when
// every seal is intact and signed by a trusted signer its record names, 1
// when a seal changed or a signature does not hold, 2 otherwise, 3 when the
// document has no seals.
//
// Both only read: the document is opened without the right to change it,
// and nothing is written.

#include <algorithm>
#include <cstdio>
#include <memory>
#include <string>
#include <vector>

#include "core/base/GString.h"
#include "core/settings/TResManager.h"
#include "document/PDFDoc.h"
#include "document/PdfDocEngine.h"
#include "platform/AnsiCodePage.h"
#include "seals/TSignature.h"
#include "seals/verify/SealVerifier.h"
#include "session/DocumentSession.h"
#include "tools/quillon/Command.h"
#include "tools/quillon/CommandSupport.h"
#include "tools/quillon/TrustCommands.h"

namespace quillon::tool {

namespace {

const char* kindName(int typeSign) {
    switch (typeSign) {
        case kSealKindKey:
            return "key";
        case kSealKindBarcode:
            return "barcode";
        case kSealKindHandwriting:
            return "handwriting";
        case kSealKindPostil:
            return "postil";
        case kSealKindStraddle:
            return "straddle";
        case kSealKindRaycode:
            return "raycode";
        default:
            return "other";
    }
}

// A text of the record for one column: system code page to UTF-8, with
// tabs and line ends as blanks.
std::string column(const std::string& ansi) {
    std::string text = WideToUtf8(AnsiToWide(ansi));
    for (char& c : text)
        if (c == '\t' || c == '\r' || c == '\n') c = ' ';
    return text;
}

// The language table, for the protected-pages text, while the command runs.
struct LanguageTexts {
    LanguageTexts() { ResAddRef(); }
    ~LanguageTexts() { ResRelease(); }
    LanguageTexts(const LanguageTexts&) = delete;
    LanguageTexts& operator=(const LanguageTexts&) = delete;
};

constexpr Option kListOptions[] = {
    {"--xml", "", "the seal-list XML a host reads instead"},
    kTrustOption,
    kPasswordOption,
};
constexpr CommandSyntax kList{"seal list", "FILE", kListOptions,
                              "every seal with its kind, name, unit, user, time, protected pages, "
                              "integrity and signature (--xml: the seal-list XML)"};

constexpr Option kVerifyOptions[] = {
    {"--json", "", "the verdicts as JSON"},
    kTrustOption,
    kPasswordOption,
};
constexpr CommandSyntax kVerify{
    "seal verify", "FILE", kVerifyOptions,
    "each seal's verdict: integrity (with what was found, by page and object, the checks made "
    "and what the check does not compare), signature, signer; exit status 0 when every seal is intact and signed by a trusted "
    "signer its record names, 1 when one changed, cannot be read or checked or its signature "
    "does not hold, 2 otherwise (a warning among them, or a seal an earlier revision held "
    "taken off since, which no one signs, so a seal deleted by its owner warns too), 3 when no "
    "revision of the file ever held a seal"};

// The document opened to be read, in a session that leaves it as it was
// read: changes need not be permitted, and nothing is ever saved. Null after
// a message on standard error.
std::unique_ptr<DocumentSession> openForReading(const char* command, const CommandLine& line,
                                                std::unique_ptr<GString>* password) {
    *password = passwordOption(line);
    std::unique_ptr<PdfDocEngine> engine = openEngine(command, line.words()[0], password->get());
    if (!engine) return nullptr;
    SessionParts parts;
    parts.readSealsOnOpen = false;
    auto session = std::make_unique<DocumentSession>(std::move(parts));
    if (!session->adopt(std::move(engine))) return nullptr;
    return session;
}

int runSealList(const std::vector<std::string>& args) {
    CommandLine line;
    if (!line.parse(kList, args)) return usageError(kList);
    std::unique_ptr<GString> password;
    std::unique_ptr<DocumentSession> session = openForReading("seal list", line, &password);
    if (!session) return 1;
    LanguageTexts texts;
    PDFDoc* doc = session->document();
    TSignature& seals = session->seals();
    SealVerifyOptions options;
    options.trustFolder = trustFolderOf(line);
    options.password = password.get();
    if (line.has("--xml")) {
        std::fputs(session->sealListXml(-1, &options).c_str(), stdout);
        return std::fflush(stdout) == 0 ? 0 : 1;
    }
    // The seals the document holds, as a host counts them; those an earlier
    // revision held are seal verify's to report.
    std::vector<SealVerdict> verdicts = session->verifySeals(options);
    verdicts.erase(std::remove_if(verdicts.begin(), verdicts.end(),
                                  [](const SealVerdict& v) { return v.removedAfter >= 0; }),
                   verdicts.end());
    std::printf("seals: %zu\n", verdicts.size());
    std::printf("index\tpage\tkind\tname\tunit\tuser\ttime\tprotects\tintegrity\tsignature\n");
    for (const SealVerdict& v : verdicts) {
        if (v.integrity.state == SealIntegrity::kUnreadable) {
            std::printf("-\t%d\t-\t-\t-\t-\t-\t-\t%s\t-\n", v.page,
                        column(describeIntegrity(v.integrity)).c_str());
            continue;
        }
        const SealInfo& r = v.record;
        std::printf("%d\t%d\t%s\t%s\t%s\t%s\t%s\t%s\t%s\t%s\n", v.index, v.page,
                    kindName(r.typeSign), column(r.KeyName).c_str(), column(r.CompName).c_str(),
                    column(r.UserName).c_str(), column(r.CreateTime).c_str(),
                    WideToUtf8(seals.ProtectAreaText(doc, r)).c_str(),
                    describeIntegrity(v.integrity).c_str(), describeSignature(v.signature).c_str());
    }
    return std::fflush(stdout) == 0 ? 0 : 1;
}

int runSealVerify(const std::vector<std::string>& args) {
    CommandLine line;
    if (!line.parse(kVerify, args)) return usageError(kVerify);
    std::unique_ptr<GString> password;
    std::unique_ptr<DocumentSession> session = openForReading("seal verify", line, &password);
    if (!session) return 1;
    SealVerifyOptions options;
    options.trustFolder = trustFolderOf(line);
    options.password = password.get();
    const std::vector<SealVerdict> verdicts = session->verifySeals(options);
    const int status = verdictStatus(verdicts);
    if (line.has("--json")) {
        std::fputs(verdictsJson(verdicts).c_str(), stdout);
        return std::fflush(stdout) == 0 ? status : 1;
    }
    for (const SealVerdict& v : verdicts) {
        if (v.integrity.state == SealIntegrity::kUnreadable)
            std::printf("seal on page %d: %s\n", v.page, describeIntegrity(v.integrity).c_str());
        else
            std::printf("#%d %s (page %d): %s; %s\n", v.index, column(v.record.KeyName).c_str(),
                        v.page, describeIntegrity(v.integrity).c_str(),
                        describeSignature(v.signature).c_str());
    }
    const bool warned = std::any_of(verdicts.begin(), verdicts.end(), [](const SealVerdict& v) {
        return std::any_of(v.integrity.findings.begin(), v.integrity.findings.end(),
                           [](const SealFinding& f) {
                               return f.weight == SealFinding::Weight::kWarning;
                           });
    });
    const bool removed = std::any_of(verdicts.begin(), verdicts.end(), [](const SealVerdict& v) {
        return v.integrity.state == SealIntegrity::kRemoved;
    });
    std::printf("%s\n", verdicts.empty() ? "no seals"
                        : status == 0    ? "every seal is intact and signed by a trusted signer"
                        : status == 1 ? "a seal changed, cannot be checked or its signature does not "
                                        "hold"
                        : removed ? "no seal changed, but a seal was taken off the document "
                                    "(see the warnings)"
                        : warned  ? "no seal changed, but the document does what its seals do not "
                                    "vouch for (see the warnings)"
                                 : "every seal is intact, but not every one is signed by a "
                                   "trusted signer its record names");
    // The same for every seal that protects: said once.
    for (const SealVerdict& v : verdicts) {
        if (v.integrity.uncovered.empty()) continue;
        std::string list;
        for (const std::string& what : v.integrity.uncovered)
            list += (list.empty() ? "" : ", ") + what;
        std::printf("not compared: %s\n", list.c_str());
        break;
    }
    return std::fflush(stdout) == 0 ? status : 1;
}

const QuillonCommand kListCommand(kList, runSealList);
const QuillonCommand kVerifyCommand(kVerify, runSealVerify);

}  // namespace
}  // namespace quillon::tool
