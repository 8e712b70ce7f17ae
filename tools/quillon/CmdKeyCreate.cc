// `quillon key create DIR --pin PIN --unit UNIT --user USER --seal
// NAME=PICTURE... [--days N] [--ca CA.p12 --ca-pin PIN]`: a software seal key
// with a new key pair, a certificate (self-signed, or issued by the CA whose
// certificate and key the PKCS #12 bundle holds) and one seal per picture
// (PNG, GIF or JPEG in, GIF stored).

#include <charconv>
#include <cstdio>
#include <string>
#include <vector>

#include "platform/sealkit/SealKeyMaker.h"
#include "tools/quillon/Command.h"

namespace quillon::tool {
namespace {

constexpr Option kOptions[] = {
    {"--pin", "PIN", "the PIN that opens the key", Option::kRequired},
    {"--unit", "UNIT", "the unit the seals belong to", Option::kRequired},
    {"--user", "USER", "the key's user", Option::kRequired},
    {"--seal", "NAME=PICTURE", "a seal and its picture (PNG, GIF or JPEG); one or more",
     Option::kRequired | Option::kRepeats},
    {"--days", "N", "the days the certificate is valid (3 years by default)"},
    {"--ca", "CA.p12", "the certificate is issued by this CA (its certificate and key, PKCS #12)"},
    {"--ca-pin", "PIN", "the PIN of the CA's bundle", Option::kWithPrevious},
};
constexpr CommandSyntax kSyntax{"key create", "DIR", kOptions, "makes a software seal key"};

int runKeyCreate(const std::vector<std::string>& args) {
    CommandLine line;
    if (!line.parse(kSyntax, args)) return usageError(kSyntax);
    SealKeyRequest request;
    request.folder = line.words()[0];
    request.pin = line.value("--pin");
    request.unit = line.value("--unit");
    request.user = line.value("--user");
    if (line.has("--days")) {
        const std::string v = line.value("--days");
        auto [end, ec] = std::from_chars(v.data(), v.data() + v.size(), request.days);
        if (ec != std::errc() || end != v.data() + v.size()) return usageError(kSyntax);
    }
    if (line.has("--ca")) {
        // A CA's bundle opens with its own PIN, never the new key's.
        if (!line.has("--ca-pin")) return usageError(kSyntax);
        request.caBundle = line.value("--ca");
        request.caPin = line.value("--ca-pin");
        if (request.caBundle.empty()) return usageError(kSyntax);
    }
    for (const std::string& v : line.values("--seal")) {
        size_t eq = v.find('=');
        if (eq == std::string::npos || eq == 0 || eq + 1 == v.size()) return usageError(kSyntax);
        request.seals.emplace_back(v.substr(0, eq), v.substr(eq + 1));
    }
    if (request.folder.empty() || request.pin.empty() || request.unit.empty() ||
        request.user.empty()) {
        return usageError(kSyntax);
    }
    std::string error;
    const std::string serial = SealKeyMaker::make(request, &error);
    if (serial.empty()) {
        std::fprintf(stderr, "quillon key create: %s\n", error.c_str());
        return 1;
    }
    std::printf("serial: %s\n", serial.c_str());
    return std::fflush(stdout) == 0 ? 0 : 1;
}

const QuillonCommand kKeyCreate(kSyntax, runKeyCreate);

}  // namespace
}  // namespace quillon::tool
