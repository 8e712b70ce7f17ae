// `quillon seal delete IN OUT --key DIR --pin PIN [--index N] [--password P]`:
// takes the newest seal (or seal N of the list, which must be the newest)
// off the document with the key in DIR and saves it to OUT as an
// incremental update. Seals go last in, first out.

#include <cstdio>
#include <memory>
#include <string>
#include <vector>

#include "core/settings/TResManager.h"
#include "document/PDFDoc.h"
#include "platform/AnsiCodePage.h"
#include "seals/TSignature.h"
#include "tools/quillon/Command.h"
#include "tools/quillon/CommandSupport.h"
#include "tools/quillon/EditSupport.h"
#include "tools/quillon/SealSignCommands.h"
#include "tools/quillon/SessionSupport.h"

namespace quillon::tool {

namespace {

// Parses the seal delete command line into a DeleteRequest, opens the document in a session with
// the key folder, takes one seal off with the PIN and saves the result incrementally. An index of
// -1 means no --index was given, and the last seal of the refreshed list is then deleted. The
// steps run in order: the key's seals must list successfully before the document's seal list is
// refreshed, and the save runs only after the deletion returns 0.
struct DeleteRequest {
    std::string in, out, key, pin;
    int index = -1;
};

constexpr Option kOptions[] = {
    {"--key", "DIR", "the folder of the key that placed the seal", Option::kRequired},
    {"--pin", "PIN", "the key's PIN", Option::kRequired},
    {"--index", "N", "the seal, from 0; it must be the newest"},
    kPasswordOption,
};
constexpr CommandSyntax kSyntax{"seal delete", "IN OUT", kOptions,
                                "takes the newest seal off and saves incrementally (seal verify "
                                "then warns of the removal, which no one signs)"};

bool parseDelete(const CommandLine& line, DeleteRequest* r) {
    r->key = line.value("--key");
    r->pin = line.value("--pin");
    if (line.has("--index") && (!parseInt(line.value("--index"), &r->index) || r->index < 0))
        return false;
    // The syntax makes --key required, but a --key given an empty value still fails here.
    if (r->key.empty()) return false;
    r->in = line.words()[0];
    r->out = line.words()[1];
    return true;
}

int runSealDelete(const std::vector<std::string>& args) {
    CommandLine line;
    DeleteRequest r;
    if (!line.parse(kSyntax, args) || !parseDelete(line, &r)) return usageError(kSyntax);
    SessionInput input;
    input.takePassword(line);
    if (!input.open("seal delete", r.in, r.key)) return 1;
    PDFDoc* doc = input.doc();
    TSignature* seals = &input.seals();
    std::vector<KeySealEntry> list;
    // A nonzero result from listing the key's seals skips the deletion, and its code goes on to
    // sealRefused.
    int result = seals->ListKeySeals(list, 0);
    int deleted = -1;
    if (result == 0) {
        const int count = seals->RefreshSealList(doc, true);
        // An unset index (-1) always passes this check; with 3 seals, --index 3 or more is refused
        // with status 2.
        if (r.index >= count) {
            std::fprintf(stderr, "quillon seal delete: %s has no seal %d\n", r.in.c_str(), r.index);
            return 2;
        }
        // The number printed after the save: with 3 seals and no --index, this is 2.
        deleted = r.index >= 0 ? r.index : count - 1;
        result = r.index >= 0 ? seals->DeleteSeal(doc, seals->SealListAnnot(doc, r.index), false,
                                                  Utf8ToWide(r.pin))
                              : seals->DeleteLastSeal(doc, Utf8ToWide(r.pin));
    }
    if (result != 0) return sealRefused("seal delete", "the seal was not deleted", result);
    if (int saved = input.save("seal delete", r.out, false)) return saved;
    std::printf("deleted: #%d %s\nseals left: %zu\n", deleted,
                WideToUtf8(AnsiToWide(seals->record().KeyName)).c_str(), seals->sealList().size());
    return std::fflush(stdout) == 0 ? 0 : 1;
}

const QuillonCommand kDelete(kSyntax, runSealDelete);

}  // namespace
}  // namespace quillon::tool
