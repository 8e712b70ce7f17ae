// quillon set-info IN OUT KEY VALUE [--password P]: sets one entry of the document
// information through the object model and saves incrementally (in place
// when OUT = IN, else a copy with the update). VALUE is UTF-8; it is stored
// in PDFDocEncoding when every character has a byte there, else as UTF-16BE
// with a byte-order mark.

#include <cstdio>
#include <memory>
#include <string>
#include <vector>

#include "core/base/GString.h"
#include "core/pdf/Object.h"
#include "core/pdf/XRef.h"
#include "core/pdf/edit/DocumentSaver.h"
#include "tools/quillon/Command.h"
#include "tools/quillon/CommandSupport.h"

namespace quillon::tool {
namespace {

// The PDF text string for the code points.
GString* textString(const std::u32string& cps) {
    std::string bytes;
    bool fits = true;
    for (char32_t cp : cps) {
        int found = -1;
        if (cp < 0x80 && cp != 0 && pdfDocEncodingToUnicode(static_cast<unsigned char>(cp)) == cp)
            found = static_cast<int>(cp);
        for (int b = 1; found < 0 && b < 256; ++b)
            if (pdfDocEncodingToUnicode(static_cast<unsigned char>(b)) == cp) found = b;
        if (found < 0) {
            fits = false;
            break;
        }
        bytes += static_cast<char>(found);
    }
    // A text starting with the byte-order mark's bytes would read as UTF-16.
    if (fits && !(bytes.size() >= 2 && bytes[0] == '\xFE' && bytes[1] == '\xFF'))
        return new GString(bytes.data(), static_cast<int>(bytes.size()), 0);
    std::u16string units;
    for (char32_t cp : cps) {
        if (cp >= 0x10000) {
            cp -= 0x10000;
            units.push_back(static_cast<char16_t>(0xD800 + (cp >> 10)));
            units.push_back(static_cast<char16_t>(0xDC00 + (cp & 0x3FF)));
        } else {
            units.push_back(static_cast<char16_t>(cp));
        }
    }
    if (units.empty()) return new GString("", 0, 0);
    return new GString(units.data(), static_cast<int>(units.size()));
}

constexpr Option kOptions[] = {kPasswordOption};
constexpr CommandSyntax kSyntax{"set-info", "IN OUT KEY VALUE", kOptions,
                                "set one document information entry"};

int runSetInfo(const std::vector<std::string>& args) {
    CommandLine line;
    if (!line.parse(kSyntax, args)) return usageError(kSyntax);
    const std::vector<std::string>& pos = line.words();
    if (pos[2].empty()) return usageError(kSyntax);
    const std::unique_ptr<GString> password = passwordOption(line);
    const std::string& in = pos[0];
    const std::string& out = pos[1];
    std::u32string value;
    if (!decodeUtf8(pos[3], value)) {
        std::fprintf(stderr, "quillon set-info: the value is not UTF-8 text\n");
        return 2;
    }

    if (!checkOutputTarget("set-info", out)) return 1;
    FileStamp stamp;
    Retained<BaseStream> stream = openInputFile("set-info", in, &stamp);
    if (!stream) return 1;
    std::string header;
    moveToHeader(stream.get(), &header);
    const double version = versionNumber(header);
    XRef xref(stream.get(), nullptr, password.get(), promptOnStdin);
    Object* trailer = xref.getTrailerDict();
    if (!xref.isOk() || !trailer->isDict()) {
        reportUnreadable("set-info", in, xref);
        return 1;
    }
    Object* info = trailer->dictGet("Info");
    if (!info->isDict()) {
        Object* fresh = Object::makeDict(nullptr, true, &xref);
        trailer->dictSet("Info", fresh);
        info = trailer->dictGet("Info");
    }
    if (!info->isDict() ||
        !info->dictSet(pos[2].c_str(), Object::makeString(nullptr, textString(value)))) {
        std::fprintf(stderr, "quillon set-info: cannot edit the document information\n");
        return 1;
    }
    int error = 0;
    if (saveDocument(&xref, in, out, version, &error, true, &stamp) <= 0) {
        reportSaveFailure("set-info", in, out, error, false);
        return 1;
    }
    return 0;
}

const QuillonCommand kSetInfo(kSyntax, runSetInfo);

}  // namespace
}  // namespace quillon::tool
