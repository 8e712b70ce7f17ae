// quillon show FILE OBJNUM [--password P]: prints one object of a PDF file in
// our text form (strings and streams of an encrypted file decrypted when the
// password fits).
// The object is looked up in the file's cross-reference data; when that
// cannot be read, or does not know the object, it is found by its header
// "OBJNUM GEN obj" in the file (the last one wins, as in an updated file) and
// parsed there.

#include <cstdio>
#include <cstdlib>
#include <memory>
#include <string>
#include <vector>

#include "core/base/GString.h"
#include "core/pdf/Object.h"
#include "core/pdf/XRef.h"
#include "core/pdf/edit/ObjectText.h"
#include "tools/quillon/Command.h"
#include "tools/quillon/CommandSupport.h"

namespace quillon::tool {
namespace {

bool parseNumber(const std::string& s, int& out) {
    if (s.empty() || s.size() > 9) return false;
    for (char c : s)
        if (c < '0' || c > '9') return false;
    out = std::atoi(s.c_str());
    return out > 0;
}

// Registers every "N G obj" header found in the file with the table; headers
// later in the file are entered first, so the newest object wins.
void scanHeaders(BaseStream* file, XRef* xref) {
    const unsigned char* buf = file->getStartPointer();
    const int64_t n = file->getLength();
    int64_t at = n;
    while ((at = file->findKeyword("obj", at - 1, true, 0)) > 0) {
        // Walk back over "<digits> <digits> " before the keyword.
        int64_t p = at;
        auto back = [&](bool digits) {
            const int64_t end = p;
            while (p > 0 && (digits ? (buf[p - 1] >= '0' && buf[p - 1] <= '9')
                                    : (buf[p - 1] == ' ' || buf[p - 1] == '\r' ||
                                       buf[p - 1] == '\n' || buf[p - 1] == '\t')))
                --p;
            return p < end;
        };
        if (!back(false)) continue;
        const int64_t genEnd = p;
        if (!back(true)) continue;
        const int gen = std::atoi(std::string(buf + p, buf + genEnd).c_str());
        if (!back(false)) continue;
        const int64_t numEnd = p;
        if (!back(true) || numEnd - p > 9) continue;
        const int num = std::atoi(std::string(buf + p, buf + numEnd).c_str());
        if (num > 0) xref->setSectionEntry(num, 1, p, gen);
    }
}

constexpr Option kOptions[] = {kPasswordOption};
constexpr CommandSyntax kSyntax{"show", "FILE OBJNUM", kOptions, "print one object of a PDF file"};

int runShow(const std::vector<std::string>& args) {
    CommandLine line;
    if (!line.parse(kSyntax, args)) return usageError(kSyntax);
    const std::vector<std::string>& pos = line.words();
    int num = 0;
    if (!parseNumber(pos[1], num)) return usageError(kSyntax);
    const std::unique_ptr<GString> password = passwordOption(line);
    Retained<BaseStream> stream = openInputFile("show", pos[0]);
    if (!stream) return 1;
    auto print = [](Object* obj) {
        std::string text = objectToText(obj);
        text += '\n';
        std::fwrite(text.data(), 1, text.size(), stdout);
        return 0;
    };
    {
        moveToHeader(stream.get());
        XRef table(stream.get(), nullptr, password.get());
        // Objects of an encrypted file read without its key would show
        // ciphertext for every string and stream.
        if (table.getErrorCode() == XRef::kErrorPassword) {
            reportUnreadable("show", pos[0], table);
            return 1;
        }
        const XRefEntry* e = table.findEntry(num);
        if (table.isOk() && e && e->type != 0) {
            Object* obj = table.fetch(num);
            if (!obj->isNull()) return print(obj);
        }
        stream->moveStart(-stream->getStart());
    }
    XRef xref(nullptr, stream.get(), 0);
    scanHeaders(stream.get(), &xref);
    Object* obj = xref.fetch(num);
    if (obj->isNull() && (!xref.findEntry(num) || xref.findEntry(num)->offset < 0)) {
        std::fprintf(stderr, "quillon show: object %d not found\n", num);
        return 1;
    }
    return print(obj);
}

const QuillonCommand kShow(kSyntax, runShow);

}  // namespace
}  // namespace quillon::tool
