#include "tools/quillon/CommandSupport.h"

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "core/base/FileUtil.h"
#include "core/pdf/FileStream.h"

namespace quillon::tool {

Retained<BaseStream> openInputFile(const char* command, const std::string& path) {
    if (isOtherThanRegularFile(path.c_str())) {
        std::fprintf(stderr, "quillon %s: %s is not a regular file\n", command, path.c_str());
        return {};
    }
    FileHandle file = openFileForRead(path.c_str());
    if (!file) {
        std::fprintf(stderr, "quillon %s: cannot open %s\n", command, path.c_str());
        return {};
    }
    Retained<BaseStream> stream(new FileStream(file, nullptr, nullptr));
    if (!stream->isOk()) {
        std::fprintf(stderr, "quillon %s: %s is empty\n", command, path.c_str());
        return {};
    }
    return stream;
}

bool checkOutputTarget(const char* command, const std::string& path) {
    if (!isOtherThanRegularFile(path.c_str())) return true;
    std::fprintf(stderr,
                 "quillon %s: %s exists and is not a regular file; it is never replaced, "
                 "nothing was written\n",
                 command, path.c_str());
    return false;
}

void moveToHeader(BaseStream* file, std::string* version) {
    const unsigned char* buf = file->getStartPointer();
    const int64_t n = std::min<int64_t>(file->getLength(), 1024);
    for (int64_t i = 0; buf && i + 5 <= n; ++i) {
        if (std::memcmp(buf + i, "%PDF-", 5) != 0) continue;
        for (int64_t k = i + 5; version && k < n && version->size() < 8; ++k) {
            const char c = static_cast<char>(buf[k]);
            if (!((c >= '0' && c <= '9') || c == '.')) break;
            *version += c;
        }
        file->moveStart(i);
        return;
    }
}

double versionNumber(const std::string& version) {
    return version.empty() ? 0.0 : std::strtod(version.c_str(), nullptr);
}

}  // namespace quillon::tool
