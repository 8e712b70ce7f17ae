// `quillon key create DIR --pin PIN --unit UNIT --user USER --seal
// NAME=PICTURE... [--days N]`: a software seal key with a new key pair, a
// self-signed certificate and one seal per picture (PNG, GIF or JPEG in,
// GIF stored).

#include <charconv>
#include <cstdio>
#include <string>
#include <vector>

#include "platform/sealkit/SealKeyMaker.h"
#include "tools/quillon/Command.h"

namespace quillon::tool {

int runKeyCreate(const std::vector<std::string>& args) {
    SealKeyRequest request;
    bool haveFolder = false;
    for (size_t i = 0; i < args.size(); ++i) {
        const std::string& a = args[i];
        const bool hasValue = i + 1 < args.size();
        if (a == "--pin" && hasValue) {
            request.pin = args[++i];
        } else if (a == "--unit" && hasValue) {
            request.unit = args[++i];
        } else if (a == "--user" && hasValue) {
            request.user = args[++i];
        } else if (a == "--days" && hasValue) {
            const std::string& v = args[++i];
            auto [end, ec] = std::from_chars(v.data(), v.data() + v.size(), request.days);
            if (ec != std::errc() || end != v.data() + v.size()) return usageError("key");
        } else if (a == "--seal" && hasValue) {
            const std::string& v = args[++i];
            size_t eq = v.find('=');
            if (eq == std::string::npos || eq == 0 || eq + 1 == v.size()) return usageError("key");
            request.seals.emplace_back(v.substr(0, eq), v.substr(eq + 1));
        } else if (!haveFolder && !a.empty() && a[0] != '-') {
            request.folder = a;
            haveFolder = true;
        } else {
            return usageError("key");
        }
    }
    if (!haveFolder || request.pin.empty() || request.unit.empty() || request.user.empty() ||
        request.seals.empty()) {
        return usageError("key");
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

}  // namespace quillon::tool
