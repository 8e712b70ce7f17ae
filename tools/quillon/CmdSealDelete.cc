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
#include "tools/quillon/EditSupport.h"
#include "tools/quillon/SealSignCommands.h"

namespace quillon::tool {

namespace {

struct DeleteRequest {
    std::string in, out, key, pin;
    int index = -1;
};

bool parseDelete(const std::vector<std::string>& args, DeleteRequest* r) {
    std::vector<std::string> names;
    for (size_t i = 0; i < args.size(); ++i) {
        const std::string& a = args[i];
        const bool hasValue = i + 1 < args.size();
        if (a == "--key" && hasValue) {
            r->key = args[++i];
        } else if (a == "--pin" && hasValue) {
            r->pin = args[++i];
        } else if (a == "--index" && hasValue) {
            if (!parseInt(args[++i], &r->index) || r->index < 0) return false;
        } else if (!a.empty() && a[0] != '-') {
            names.push_back(a);
        } else {
            return false;
        }
    }
    if (names.size() != 2 || r->key.empty()) return false;
    r->in = names[0];
    r->out = names[1];
    return true;
}

}  // namespace

int runSealDelete(const std::vector<std::string>& args) {
    EditedInput input;
    std::vector<std::string> rest;
    DeleteRequest r;
    if (!input.takePassword(args, &rest) || !parseDelete(rest, &r)) return usageError("seal");
    if (!input.open("seal delete", r.in)) return 1;
    PDFDoc* doc = input.doc();
    auto seals = std::make_unique<TSignature>(nullptr, nullptr);
    seals->SignatureFileName = Utf8ToWide(r.key);
    std::vector<KeySealEntry> list;
    int result = seals->ListKeySeals(list, 0);
    int deleted = -1;
    if (result == 0) {
        const int count = seals->RefreshSealList(doc, true);
        if (r.index >= count) {
            std::fprintf(stderr, "quillon seal delete: %s has no seal %d\n", r.in.c_str(), r.index);
            return 2;
        }
        deleted = r.index >= 0 ? r.index : count - 1;
        result = r.index >= 0 ? seals->DeleteSeal(doc, seals->SealListAnnot(doc, r.index), false,
                                                  Utf8ToWide(r.pin))
                              : seals->DeleteLastSeal(doc, Utf8ToWide(r.pin));
    }
    if (result != 0) return sealRefused("seal delete", "the seal was not deleted", result);
    if (int saved = input.save("seal delete", r.out, false)) return saved;
    std::printf("deleted: #%d %s\nseals left: %zu\n", deleted,
                WideToUtf8(AnsiToWide(seals->FSealInfo.KeyName)).c_str(), seals->FSealList.size());
    return std::fflush(stdout) == 0 ? 0 : 1;
}

}  // namespace quillon::tool
