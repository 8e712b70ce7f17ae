// quillon text FILE [PAGE] [--rect x0 y0 x1 y1]: the text of a document, of
// one page (from 1), or of a rectangle of a page (points from the page's top
// left corner), as UTF-8.

#include <cstdio>
#include <cstdlib>
#include <memory>
#include <string>

#include "core/base/GString.h"
#include "document/poppler/BridgedFile.h"
#include "document/poppler/GlobalParams.h"
#include "document/poppler/PopplerDocument.h"
#include "document/poppler/TextPage.h"
#include "tools/quillon/Command.h"

namespace quillon::tool {
namespace {

// Text in the text encoding, as UTF-8 for the terminal.
void printText(const GString* text, const UnicodeMap& map) {
    if (!text || text->getLength() == 0) return;
    GString utf16;
    map.decodeToUTF16BE(text->getCString(), text->getLength(), &utf16);
    std::string out;
    const auto* p = reinterpret_cast<const unsigned char*>(utf16.getCString());
    char buf[4];
    for (int i = 2; i + 1 < utf16.getLength(); i += 2) {
        const uint32_t u = (p[i] << 8) | p[i + 1];
        out.append(buf, utf8Encode(u, buf, sizeof buf));
    }
    std::fwrite(out.data(), 1, out.size(), stdout);
}

int runText(const std::vector<std::string>& args) {
    std::vector<std::string> pos;
    double rect[4] = {0, 0, 0, 0};
    bool haveRect = false;
    for (size_t i = 0; i < args.size(); ++i) {
        if (args[i] == "--rect") {
            if (i + 4 >= args.size()) return usageError("text");
            for (int k = 0; k < 4; ++k) {
                char* end = nullptr;
                rect[k] = std::strtod(args[i + 1 + k].c_str(), &end);
                if (args[i + 1 + k].empty() || *end) return usageError("text");
            }
            haveRect = true;
            i += 4;
        } else {
            pos.push_back(args[i]);
        }
    }
    if (pos.empty() || pos.size() > 2) return usageError("text");
    long page = 0;
    if (pos.size() == 2) {
        char* end = nullptr;
        page = std::strtol(pos[1].c_str(), &end, 10);
        if (*end || page < 1) return usageError("text");
    }
    if (haveRect && page == 0) return usageError("text");
    BridgedFile file;
    if (!file.open(pos[0])) {
        std::fprintf(stderr, "quillon text: %s\n", file.error().c_str());
        return 1;
    }
    GlobalParamsRef params;
    UnicodeMapRef map = params->textUnicodeMap();
    if (!map) {
        std::fprintf(stderr, "quillon text: no map for the text encoding\n");
        return 1;
    }
    GString out;
    if (page == 0) {
        exportDocumentText(file.bridge(), &out, map.get());
    } else {
        std::unique_ptr<TextPage> tp = makeTextPage(file.bridge(), static_cast<int>(page));
        if (!tp) {
            std::fprintf(stderr, "quillon text: no page %ld\n", page);
            return 1;
        }
        if (haveRect) {
            std::unique_ptr<GString> t(tp->getText(rect[0], rect[1], rect[2], rect[3]));
            out.append(t.get());
        } else {
            tp->appendAllText(&out, map.get());
        }
    }
    printText(&out, *map);
    return 0;
}

const QuillonCommand kText("text",
                           "text FILE [PAGE] [--rect x0 y0 x1 y1]  text as UTF-8 (points, top "
                           "left origin)",
                           runText);

}  // namespace
}  // namespace quillon::tool
