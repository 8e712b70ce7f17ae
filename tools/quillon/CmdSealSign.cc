// `quillon seal sign IN OUT --key DIR --pin PIN --index N [--password P]`:
// signs seal N (from 0, as `quillon seal list` numbers them) with the
// certificate of the key in DIR and saves the document to OUT as an
// incremental update. Prints the seal and the fingerprint text it signed. A
// seal the check does not find intact (as `quillon seal verify` says) is
// refused with the reason, and nothing is written.

#include <algorithm>
#include <cstdio>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "core/settings/TResManager.h"
#include "platform/AnsiCodePage.h"
#include "seals/TSignature.h"
#include "seals/verify/SealVerifier.h"
#include "session/DocumentSession.h"
#include "tools/quillon/Command.h"
#include "tools/quillon/CommandSupport.h"
#include "tools/quillon/EditSupport.h"
#include "tools/quillon/SealSignCommands.h"
#include "tools/quillon/SessionSupport.h"

namespace quillon::tool {

bool protectedPageList(const char* command, const std::string& list, int count,
                       std::vector<int>* pages) {
    pages->clear();
    std::vector<std::string> pieces;
    std::string piece;
    for (const char c : list + ",") {
        if (c == ',' || static_cast<unsigned char>(c) <= ' ') {
            if (!piece.empty()) pieces.push_back(piece);
            piece.clear();
        } else {
            piece += c;
        }
    }
    auto refuse = [&](const std::string& piece, const std::string& why) {
        std::fprintf(stderr, "quillon %s: --protect %s: %s %s\n", command, list.c_str(),
                     piece.c_str(), why.c_str());
        return false;
    };
    if (pieces.empty()) return refuse("", "names no pages");
    for (const std::string& p : pieces) {
        int first = 0, last = 0;
        if (!parseRange(p, &first, &last) || first < 1 || last < 1)
            return refuse(p, "is not a page number or a range of them (\"1-3\")");
        if (first > last) std::swap(first, last);
        if (last > count)
            return refuse(p, "names a page the document does not have (it has " +
                                 std::to_string(count) + ")");
        for (int n = first; n <= last; ++n) pages->push_back(n);
    }
    return true;
}

int sealRefused(const char* command, const char* what, int code) {
    // The language table is loaded only for the text.
    ResAddRef();
    const std::u16string text = code > 0 ? ResGetText(code) : std::u16string();
    ResRelease();
    std::fprintf(stderr, "quillon %s: %s (%d) %s\n", command, what, code, WideToUtf8(text).c_str());
    return 3;
}

namespace {

constexpr Option kOptions[] = {
    {"--key", "DIR", "the folder of the key whose certificate signs", Option::kRequired},
    {"--pin", "PIN", "the key's PIN", Option::kRequired},
    {"--index", "N", "the seal, from 0", Option::kRequired},
    kPasswordOption,
};
constexpr CommandSyntax kSyntax{"seal sign", "IN OUT", kOptions,
                                "signs seal N (from 0) with the key's certificate; a seal that is not "
                                "intact is refused, with the reason"};

int runSealSign(const std::vector<std::string>& args) {
    CommandLine line;
    if (!line.parse(kSyntax, args)) return usageError(kSyntax);
    const std::vector<std::string>& names = line.words();
    const std::string key = line.value("--key"), pin = line.value("--pin");
    int index = -1;
    if (!parseInt(line.value("--index"), &index) || index < 0 || key.empty())
        return usageError(kSyntax);
    SessionInput input;
    input.takePassword(line);
    if (!input.open("seal sign", names[0], key)) return 1;
    TSignature* seal = &input.seals();
    // A signature vouches for the seal and what it protects as they are: a
    // seal the check does not find intact is not signed.
    SealVerifyOptions options;
    options.password = input.password();
    const std::vector<SealVerdict> verdicts = input.session().verifySeals(options);
    const auto verdict = std::find_if(verdicts.begin(), verdicts.end(),
                                      [&](const SealVerdict& v) { return v.index == index; });
    if (verdict != verdicts.end() && verdict->integrity.state != SealIntegrity::kIntact) {
        std::fprintf(stderr, "quillon seal sign: seal %d is not intact, so it is not signed: %s\n",
                     index, describeIntegrity(verdict->integrity).c_str());
        return 1;
    }
    const int result = seal->CertificateSign(input.doc(), index, Utf8ToWide(pin));
    if (result != 0) return sealRefused("seal sign", "the seal was not signed", result);
    if (int saved = input.save("seal sign", names[1], false)) return saved;
    std::printf("signed: #%d %s\nfingerprint: %s\n", seal->record().sealIndex,
                WideToUtf8(AnsiToWide(seal->record().KeyName)).c_str(),
                seal->record().strMd5.c_str());
    return std::fflush(stdout) == 0 ? 0 : 1;
}

const QuillonCommand kSign(kSyntax, runSealSign);

}  // namespace
}  // namespace quillon::tool
