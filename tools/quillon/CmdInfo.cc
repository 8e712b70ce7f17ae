// quillon info FILE: what the cross-reference data of a PDF file says: the
// header version, the number of objects in use, the revisions, whether the
// file is encrypted and the keys of its trailer.

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <string>

#include "core/FileStream.h"
#include "core/FileUtil.h"
#include "core/Object.h"
#include "core/XRef.h"
#include "document/poppler/PopplerStreams.h"
#include "tools/quillon/Command.h"

namespace quillon::tool {
namespace {

// The "%PDF-" header within the first kilobyte; offsets in the file count
// from it. The version is the text after it.
int64_t findHeader(BaseStream* file, std::string& version) {
    const unsigned char* buf = file->getStartPointer();
    const int64_t n = std::min<int64_t>(file->getLength(), 1024);
    for (int64_t i = 0; buf && i + 5 <= n; ++i) {
        if (std::memcmp(buf + i, "%PDF-", 5) != 0) continue;
        for (int64_t k = i + 5; k < n && version.size() < 8; ++k) {
            const char c = static_cast<char>(buf[k]);
            if (!((c >= '0' && c <= '9') || c == '.')) break;
            version += c;
        }
        return i;
    }
    return 0;
}

int runInfo(const std::vector<std::string>& args) {
    if (args.size() != 1) return usageError("info");
    FileHandle file = openFileForRead(args[0].c_str());
    if (!file) {
        std::fprintf(stderr, "quillon info: cannot open %s\n", args[0].c_str());
        return 1;
    }
    Retained<BaseStream> stream(new FileStream(file, nullptr, nullptr));
    if (!stream->isOk()) {
        std::fprintf(stderr, "quillon info: %s is empty\n", args[0].c_str());
        return 1;
    }
    std::string version;
    stream->moveStart(findHeader(stream.get(), version));
    registerPopplerFilters();
    XRef xref(stream.get(), nullptr, nullptr);
    // An encrypted file is still described; only damaged data is refused.
    if (!xref.isOk() && xref.getErrorCode() != 4) {
        std::fprintf(stderr, "quillon info: the cross-reference data of %s is damaged\n",
                     args[0].c_str());
        return 1;
    }
    if (xref.getTrailerDict()->isNone()) {
        std::fprintf(stderr, "quillon info: no cross-reference data found in %s\n",
                     args[0].c_str());
        return 1;
    }
    int objects = 0;
    for (int i = 1; i < xref.getNumEntries(); ++i) {
        const XRefEntry* e = xref.findEntry(i);
        if (e && (e->type == 1 || e->type == 2)) ++objects;
    }
    std::string keys;
    Object* trailer = xref.getTrailerDict();
    for (int i = 0; i < trailer->dictLength(); ++i) {
        if (!keys.empty()) keys += ' ';
        keys += trailer->dictGetKey(i);
    }
    std::printf("version: %s\n", version.empty() ? "unknown" : version.c_str());
    std::printf("objects: %d\n", objects);
    std::printf("revisions: %d\n", xref.getNumRevisions());
    std::printf("encrypted: %s\n", xref.getEncryptDict()->isDict() ? "yes" : "no");
    std::printf("trailer keys: %s\n", keys.c_str());
    return 0;
}

const QuillonCommand kInfo("info",
                           "info FILE         version, objects, revisions, encryption, trailer",
                           runInfo);

}  // namespace
}  // namespace quillon::tool
