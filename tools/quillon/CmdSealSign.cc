// `quillon seal sign IN OUT --key DIR --pin PIN --index N [--password P]`:
// signs seal N (from 0, as `quillon seal list` numbers them) with the
// certificate of the key in DIR and saves the document to OUT as an
// incremental update. Prints the seal and the fingerprint text it signed.

#include <cstdio>
#include <memory>
#include <string>
#include <vector>

#include "core/settings/TResManager.h"
#include "platform/AnsiCodePage.h"
#include "seals/TSignature.h"
#include "tools/quillon/Command.h"
#include "tools/quillon/EditSupport.h"
#include "tools/quillon/SealSignCommands.h"

namespace quillon::tool {

std::unique_ptr<TSignature> sealObjectFor(const std::string& key) {
    auto seal = std::make_unique<TSignature>(nullptr, nullptr);
    if (!key.empty()) seal->SignatureFileName = Utf8ToWide(key);
    return seal;
}

int sealRefused(const char* command, const char* what, int code) {
    // The language table is loaded only for the text.
    ResAddRef();
    const std::u16string text = code > 0 ? ResGetText(code) : std::u16string();
    ResRelease();
    std::fprintf(stderr, "quillon %s: %s (%d) %s\n", command, what, code, WideToUtf8(text).c_str());
    return 3;
}

int runSealSign(const std::vector<std::string>& args) {
    EditedInput input;
    std::vector<std::string> rest;
    if (!input.takePassword(args, &rest)) return usageError("seal");
    std::vector<std::string> names;
    std::string key, pin;
    int index = -1;
    for (size_t i = 0; i < rest.size(); ++i) {
        const std::string& a = rest[i];
        const bool hasValue = i + 1 < rest.size();
        if (a == "--key" && hasValue) {
            key = rest[++i];
        } else if (a == "--pin" && hasValue) {
            pin = rest[++i];
        } else if (a == "--index" && hasValue) {
            if (!parseInt(rest[++i], &index) || index < 0) return usageError("seal");
        } else if (!a.empty() && a[0] != '-') {
            names.push_back(a);
        } else {
            return usageError("seal");
        }
    }
    if (names.size() != 2 || key.empty() || index < 0) return usageError("seal");
    if (!input.open("seal sign", names[0])) return 1;
    auto seal = sealObjectFor(key);
    const int result = seal->CertificateSign(input.doc(), index, Utf8ToWide(pin));
    if (result != 0) return sealRefused("seal sign", "the seal was not signed", result);
    if (int saved = input.save("seal sign", names[1], false)) return saved;
    std::printf("signed: #%d %s\nfingerprint: %s\n", seal->FSealInfo.sealIndex,
                WideToUtf8(AnsiToWide(seal->FSealInfo.KeyName)).c_str(),
                seal->FSealInfo.strMd5.c_str());
    return std::fflush(stdout) == 0 ? 0 : 1;
}

}  // namespace quillon::tool
