// quillon info FILE [--password P]: what the cross-reference data of a PDF
// file says (the header version, the number of objects in use, the
// revisions, whether the file is encrypted and the keys of its trailer), then
// the document as it opens: the pages with their boxes, rotation and IDs, the
// outline as an indented tree and the named destinations.

#include <algorithm>
#include <charconv>
#include <cstdio>
#include <cstring>
#include <initializer_list>
#include <memory>
#include <string>
#include <string_view>

#include "core/base/FixedText.h"
#include "core/base/GString.h"
#include "core/base/GWideString.h"
#include "core/pdf/Object.h"
#include "core/pdf/XRef.h"
#include "document/Catalog.h"
#include "document/Outline.h"
#include "document/PDFDoc.h"
#include "document/Page.h"
#include "document/poppler/EngineStartup.h"
#include "platform/AnsiCodePage.h"
#include "tools/quillon/Command.h"
#include "tools/quillon/CommandSupport.h"

namespace quillon::tool {
namespace {

// Named destinations listed at most.
constexpr size_t kMaxListedDests = 100000;

// The page lines are written in blocks of about this many bytes: few writes,
// and a buffer small enough not to add to the memory a large document needs.
constexpr size_t kPageLinesBlock = 16 * 1024;

// One line of output per item: control characters (line breaks in titles)
// become blanks.
std::string printable(std::u16string_view text) {
    std::string s = WideToUtf8(text);
    for (char& c : s)
        if (static_cast<unsigned char>(c) < 0x20 || c == 0x7f) c = ' ';
    return s;
}

std::string pdfText(const GString* s) {
    GWideString wide;
    if (!s || !s->toWide(&wide)) return {};
    return printable(std::u16string_view(wide.getCString(), static_cast<size_t>(wide.getLength())));
}

// Printable ASCII as it is, anything else as <hex>; appended to out.
void appendIdText(std::string& out, const GString* id) {
    if (!id) {
        out += "none";
        return;
    }
    const auto* bytes = reinterpret_cast<const unsigned char*>(id->getCString());
    const auto length = static_cast<size_t>(id->getLength());
    // The smallest and the largest byte, over every byte without an early
    // exit, so that the check runs over whole blocks of bytes: the usual ID
    // is printable throughout.
    unsigned char lowest = 0xff;
    unsigned char highest = 0;
    for (size_t i = 0; i < length; ++i) {
        lowest = std::min(lowest, bytes[i]);
        highest = std::max(highest, bytes[i]);
    }
    if (length == 0 || (lowest >= 0x21 && highest <= 0x7e)) {
        out.append(reinterpret_cast<const char*>(bytes), length);
        return;
    }
    out += '<';
    appendLowerHex(out, bytes, length);
    out += '>';
}

// Each number as "%.2f" writes it, without going through printf's format
// parsing for every box of every page; at most kBoxChars characters.
constexpr size_t kBoxChars = 4 * (kFixed2MaxChars + 1);
char* writeBox(const PDFRectangle* r, char* out) {
    out = writeFixed2(r->x1, out);
    for (const double v : {r->y1, r->x2, r->y2}) {
        *out++ = ' ';
        out = writeFixed2(v, out);
    }
    return out;
}

// The text of the box last written. Pages of a document mostly share their
// boxes, and the same bits give the same text, so a box equal to the one
// before is copied instead of written again.
class BoxText {
  public:
    std::string_view of(const PDFRectangle& box) {
        if (length_ == 0 || std::memcmp(&box, &box_, sizeof box) != 0) {
            box_ = box;
            length_ = static_cast<size_t>(writeBox(&box, text_) - text_);
        }
        return {text_, length_};
    }

  private:
    PDFRectangle box_;
    char text_[kBoxChars];
    size_t length_ = 0;
};

// The last media and crop box texts, kept from one page to the next.
struct PageBoxTexts {
    BoxText media;
    BoxText crop;
};

// The four lines of one page, appended to out.
void appendPageLines(std::string& out, int n, Page* page, PageBoxTexts& boxes) {
    char number[16];
    const std::string_view num(
        number, static_cast<size_t>(std::to_chars(number, number + sizeof number, n).ptr - number));
    // All but the ID has a bounded length and is written in place: two
    // boxes, four labels with their line ends, the rotation.
    char text[2 * kBoxChars + 4 * (sizeof "\npage  rotate: " + sizeof number) + sizeof number];
    char* end = text;
    auto put = [&end](std::string_view part) { end = std::copy(part.begin(), part.end(), end); };
    auto label = [&](std::string_view what) {
        put("page ");
        put(num);
        put(what);
    };
    const PDFRectangle& mediaBox = *page->getMediaBox();
    const PDFRectangle& cropBox = *page->getCropBox();
    const std::string_view media = boxes.media.of(mediaBox);
    label(" media: ");
    put(media);
    put("\n");
    label(" crop: ");
    // Most pages show their whole media box.
    put(std::memcmp(&cropBox, &mediaBox, sizeof cropBox) == 0 ? media : boxes.crop.of(cropBox));
    put("\n");
    label(" rotate: ");
    end = std::to_chars(end, end + sizeof number, page->getRotate()).ptr;
    put("\n");
    label(" id: ");
    out.append(text, end);
    // As stored: looking gives no page an ID.
    appendIdText(out, page->peekPageID());
    out += '\n';
}

// The page an outline item leads to; 0 when it names none of this document.
int outlinePage(const OutlineItem* item) {
    const LinkDest* dest = item->getDest();
    return dest ? dest->getPageNum() : 0;
}

void printOutline(const OutlineItem* item, int depth) {
    for (int i = 0; i < item->getLength(); ++i) {
        const OutlineItem* kid = item->getKid(i);
        std::string line(static_cast<size_t>(2 * depth), ' ');
        line += printable(std::u16string_view(kid->getTitle() ? kid->getTitle() : u"",
                                              static_cast<size_t>(kid->getTitleLength())));
        if (const int page = outlinePage(kid)) line += " (page " + std::to_string(page) + ")";
        std::printf("%s\n", line.c_str());
        printOutline(kid, depth + 1);
    }
}

// What the cross-reference data says; false (with the message) when there
// is nothing to describe.
bool describeTable(XRef& xref, const std::string& version, const std::string& path) {
    // An encrypted file is still described; only damaged data is refused.
    if (!xref.isOk() && xref.getErrorCode() != XRef::kErrorPassword) {
        std::fprintf(stderr, "quillon info: the cross-reference data of %s is damaged\n",
                     path.c_str());
        return false;
    }
    if (xref.getTrailerDict()->isNone()) {
        std::fprintf(stderr, "quillon info: no cross-reference data found in %s\n", path.c_str());
        return false;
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
    return true;
}

// The document as it opens: pages, outline, named destinations.
int describeDocument(PDFDoc& doc, const std::string& path) {
    if (!doc.isOk()) {
        // What the cross-reference data says was described above even so; a
        // refused (or missing) password still fails the command.
        std::fprintf(stderr, "quillon info: %s %s\n", path.c_str(),
                     documentErrorText(doc.getErrorCode(), doc.getXRef()));
        return 1;
    }
    Catalog* catalog = doc.getCatalog();
    std::printf("pages: %d\n", doc.getNumPages());
    // Four lines a page: gathered and written in large blocks, not a
    // formatted write each.
    std::string lines;
    lines.reserve(2 * kPageLinesBlock);
    PageBoxTexts boxes;
    for (int n = 1; n <= doc.getNumPages(); ++n) {
        appendPageLines(lines, n, doc.getPage(n), boxes);
        if (lines.size() >= kPageLinesBlock) {
            std::fwrite(lines.data(), 1, lines.size(), stdout);
            lines.clear();
        }
    }
    std::fwrite(lines.data(), 1, lines.size(), stdout);
    const OutlineItem* root = doc.getOutline() ? doc.getOutline()->getItems() : nullptr;
    std::printf("outline: %d\n", root ? root->getLength() : 0);
    if (root) printOutline(root, 1);
    const auto dests = catalog->listNamedDests(kMaxListedDests);
    std::printf("named destinations: %zu\n", dests.size());
    for (const auto& d : dests) {
        GString name(d.name.data(), static_cast<int>(d.name.size()), 0);
        std::string line = "  " + pdfText(&name);
        if (const int page = d.dest.getPageNum()) line += " (page " + std::to_string(page) + ")";
        std::printf("%s\n", line.c_str());
    }
    return finishCommand(0);
}

constexpr Option kOptions[] = {kPasswordOption};
constexpr CommandSyntax kSyntax{
    "info", "FILE", kOptions,
    "version, objects, revisions, encryption, trailer, pages, outline, named destinations"};

int runInfo(const std::vector<std::string>& args) {
    CommandLine line;
    if (!line.parse(kSyntax, args)) return usageError(kSyntax);
    const std::string& path = line.words()[0];
    const std::unique_ptr<GString> password = passwordOption(line);
    Retained<BaseStream> stream = openInputFile("info", path);
    if (!stream) return 1;
    std::string version;
    moveToHeader(stream.get(), &version);
    PDFDoc doc(new GWideString(Utf8ToWide(path).c_str()), nullptr, password.get(), {},
               startEngine());
    // The document read the cross-reference data already, from the same
    // bytes with the same password: its table says what a second reading
    // would, as long as it starts at the same header and nothing was edited
    // while the document opened (a form's appearances made on opening are
    // new objects). Otherwise the data is read once more, as it is on disk.
    XRef* table = doc.getXRef();
    std::unique_ptr<XRef> own;
    if (!table || table->getStreamStart() != stream->getStart() || table->getModCount() != 0 ||
        table->getChangeSerial() != 0) {
        own = std::make_unique<XRef>(stream.get(), nullptr, password.get());
        table = own.get();
    }
    if (!describeTable(*table, version, path)) return 1;
    own.reset();
    stream.reset();
    std::fflush(stdout);
    return describeDocument(doc, path);
}

const QuillonCommand kInfo(kSyntax, runInfo);

}  // namespace
}  // namespace quillon::tool
