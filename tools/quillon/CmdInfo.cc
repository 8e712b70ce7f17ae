// quillon info FILE [--password P]: what the cross-reference data of a PDF
// file says (the header version, the number of objects in use, the
// revisions, whether the file is encrypted and the keys of its trailer), then
// the document as it opens: the pages with their boxes, rotation and IDs, the
// outline as an indented tree and the named destinations.

#include <charconv>
#include <cstdio>
#include <initializer_list>
#include <memory>
#include <string>

#include "core/base/GString.h"
#include "core/base/GWideString.h"
#include "core/pdf/Object.h"
#include "core/pdf/XRef.h"
#include "document/Catalog.h"
#include "document/Outline.h"
#include "document/PDFDoc.h"
#include "document/Page.h"
#include "platform/AnsiCodePage.h"
#include "tools/quillon/Command.h"
#include "tools/quillon/CommandSupport.h"

namespace quillon::tool {
namespace {

// Named destinations listed at most.
constexpr size_t kMaxListedDests = 100000;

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

// Printable ASCII as it is, anything else as <hex>.
std::string idText(const GString* id) {
    if (!id) return "none";
    std::string plain;
    bool ascii = true;
    for (int i = 0; i < id->getLength(); ++i) {
        const auto c = static_cast<unsigned char>(id->getChar(i));
        if (c < 0x21 || c > 0x7e) ascii = false;
        plain += static_cast<char>(c);
    }
    if (ascii) return plain;
    std::string hex = "<";
    char b[3];
    for (unsigned char c : plain) {
        std::snprintf(b, sizeof b, "%02x", c);
        hex += b;
    }
    return hex + ">";
}

// Each number as "%.2f" writes it (both round the exact value), without
// going through printf's format parsing for every box of every page.
std::string boxText(const PDFRectangle* r) {
    std::string text;
    for (const double v : {r->x1, r->y1, r->x2, r->y2}) {
        char b[400];
        const auto done = std::to_chars(b, b + sizeof b, v, std::chars_format::fixed, 2);
        if (!text.empty()) text += ' ';
        text.append(b, done.ptr);
    }
    return text;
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
                     documentErrorText(doc.getErrorCode()));
        return 1;
    }
    Catalog* catalog = doc.getCatalog();
    std::printf("pages: %d\n", doc.getNumPages());
    for (int n = 1; n <= doc.getNumPages(); ++n) {
        Page* page = doc.getPage(n);
        std::printf("page %d media: %s\n", n, boxText(page->getMediaBox()).c_str());
        std::printf("page %d crop: %s\n", n, boxText(page->getCropBox()).c_str());
        std::printf("page %d rotate: %d\n", n, page->getRotate());
        std::printf("page %d id: %s\n", n, idText(page->getPageID()).c_str());
    }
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

int runInfo(const std::vector<std::string>& args) {
    std::string path;
    std::unique_ptr<GString> password;
    for (size_t i = 0; i < args.size(); ++i) {
        if (bool missing = false; takePassword(args, &i, &password, &missing)) {
            if (missing) return usageError("info");
        } else if (path.empty() && args[i].rfind("--", 0) != 0) {
            path = args[i];
        } else {
            return usageError("info");
        }
    }
    if (path.empty()) return usageError("info");
    Retained<BaseStream> stream = openInputFile("info", path);
    if (!stream) return 1;
    std::string version;
    moveToHeader(stream.get(), &version);
    PDFDoc doc(new GWideString(Utf8ToWide(path).c_str()), nullptr, password.get());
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

const QuillonCommand kInfo("info",
                           "info FILE [--password P]  version, objects, revisions, encryption, "
                           "trailer, pages, outline, named destinations",
                           runInfo);

}  // namespace
}  // namespace quillon::tool
