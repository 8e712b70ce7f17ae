// quillon render FILE PAGE ZOOM OUT.png [--rotate R] [--annotations |
// --print] [--password P]: draws one page (from 1) at ZOOM percent of 72 dpi,
// turned by R degrees, into a PNG file, through the engine the viewer uses,
// with the annotations as the screen shows them (--annotations, the default)
// or as a print job prints them (--print: the Print flag, print watermarks).
// A page too large for one bitmap at ZOOM is drawn at the largest zoom that
// fits (said on standard error).

#include <zlib.h>

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <optional>
#include <string>

#include "core/base/GString.h"
#include "document/PrintOptions.h"
#include "document/poppler/PageBudget.h"
#include "document/poppler/PdfEnginePoppler.h"
#include "platform/AtomicFile.h"
#include "tools/quillon/Command.h"
#include "tools/quillon/CommandSupport.h"

namespace quillon::tool {
namespace {

void putU32(std::string& s, uint32_t v) {
    for (int i = 3; i >= 0; --i) s += static_cast<char>((v >> (8 * i)) & 0xFF);
}

void putChunk(std::string& out, const char* type, const std::string& data) {
    putU32(out, static_cast<uint32_t>(data.size()));
    std::string body(type, 4);
    body += data;
    out += body;
    putU32(out, static_cast<uint32_t>(
                    crc32(0, reinterpret_cast<const Bytef*>(body.data()), body.size())));
}

// An 8-bit RGB PNG of the bitmap (blue, green, red in, red first out).
bool writePng(const RenderedBitmap& bmp, const std::string& path) {
    const int w = bmp.getWidth(), h = bmp.getHeight();
    std::string raw;
    raw.reserve(static_cast<size_t>(h) * (static_cast<size_t>(w) * 3 + 1));
    for (int y = 0; y < h; ++y) {
        const unsigned char* row = bmp.getData() + static_cast<size_t>(y) * bmp.getRowSize();
        raw += '\0';
        for (int x = 0; x < w; ++x) {
            raw += static_cast<char>(row[3 * x + 2]);
            raw += static_cast<char>(row[3 * x + 1]);
            raw += static_cast<char>(row[3 * x]);
        }
    }
    uLongf zlen = compressBound(raw.size());
    std::string z(zlen, '\0');
    if (compress2(reinterpret_cast<Bytef*>(z.data()), &zlen,
                  reinterpret_cast<const Bytef*>(raw.data()), raw.size(), 6) != Z_OK)
        return false;
    z.resize(zlen);
    std::string png("\x89PNG\r\n\x1a\n", 8);
    std::string ihdr;
    putU32(ihdr, static_cast<uint32_t>(w));
    putU32(ihdr, static_cast<uint32_t>(h));
    ihdr += std::string("\x08\x02\x00\x00\x00", 5);
    putChunk(png, "IHDR", ihdr);
    putChunk(png, "IDAT", z);
    putChunk(png, "IEND", {});
    // A write that fails half-way (a full disk, a file-size limit) leaves
    // whatever was at path before.
    return writeFileAtomically(path, png);
}

int runRender(const std::vector<std::string>& args) {
    std::vector<std::string> pos;
    long rotate = 0;
    std::unique_ptr<GString> password;
    // None draws as on screen; a print job's options apply its rules.
    std::optional<PrintOptions> printOptions;
    for (size_t i = 0; i < args.size(); ++i) {
        if (args[i] == "--rotate") {
            if (i + 1 >= args.size() || !parseInt(args[i + 1], -3600, 3600, &rotate))
                return usageError("render");
            ++i;
        } else if (args[i] == "--annotations") {
            // What the viewer shows on screen, which is also the default.
            printOptions.reset();
        } else if (args[i] == "--print") {
            printOptions = PrintOptions();
        } else if (bool missing = false; takePassword(args, &i, &password, &missing)) {
            if (missing) return usageError("render");
        } else {
            pos.push_back(args[i]);
        }
    }
    long page = 0;
    char* end = nullptr;
    if (pos.size() != 4 || !parseInt(pos[1], 1, 1000000, &page)) return usageError("render");
    const double zoom = std::strtod(pos[2].c_str(), &end);
    if (pos[2].empty() || *end || !(zoom > 0)) return usageError("render");
    if (outputIsAnInput("render", pos[3], {pos[0]})) return 1;
    PdfEnginePoppler engine;
    if (!openEngine("render", pos[0], password.get(), &engine)) return 1;
    if (!engine.validPageNo(static_cast<int>(page))) {
        std::fprintf(stderr, "quillon render: %s has no page %ld\n", pos[0].c_str(), page);
        return 1;
    }
    std::unique_ptr<RenderedBitmap> bmp(
        engine.renderBitmap(static_cast<int>(page), zoom, static_cast<int>(rotate), nullptr,
                            nullptr, printOptions ? &*printOptions : nullptr));
    if (!lastPageRefusal().empty()) {
        std::fprintf(stderr, "quillon render: page %ld of %s was stopped: %s\n", page,
                     pos[0].c_str(), lastPageRefusal().c_str());
        return 1;
    }
    if (!bmp) {
        std::fprintf(stderr, "quillon render: page %ld cannot be rendered at zoom %g\n", page,
                     zoom);
        return 1;
    }
    errno = 0;
    if (!writePng(*bmp, pos[3])) {
        std::fprintf(stderr, "quillon render: cannot write %s%s%s\n", pos[3].c_str(),
                     errno ? ": " : "", errno ? std::strerror(errno) : "");
        return 1;
    }
    // The bitmap's width against the page's tells the zoom it was made at.
    const PageSize size = engine.getPageSize(static_cast<int>(page));
    const bool turned = normalizeRotation(engine.getPageRotation(static_cast<int>(page)) +
                                          static_cast<int>(rotate)) %
                            180 !=
                        0;
    const double across = turned ? size.height : size.width;
    if (across > 0 && bmp->getWidth() < across * zoom / 100 - 1)
        std::fprintf(stderr, "quillon render: too large for one bitmap; drawn at zoom %.1f\n",
                     bmp->getWidth() * 100.0 / across);
    std::printf("%d x %d\n", bmp->getWidth(), bmp->getHeight());
    return 0;
}

const QuillonCommand kRender("render",
                             "render FILE PAGE ZOOM OUT.png [--rotate R] [--annotations | --print] "
                             "[--password P]  page as PNG (zoom 100 = 72 dpi), annotations as on "
                             "screen or as printed",
                             runRender);

}  // namespace
}  // namespace quillon::tool
