// Turning a page gray (the engine's part of the edit: colours and image pixels
// are converted through the PDF library's colour spaces). The page content,
// the forms it draws, the cells of the coloured tiling patterns it paints
// with and the appearances of its annotations are read as objects and
// commands and written again with every colour setting replaced by the gray
// the colour space gives for it; images, inline ones too, are re-encoded as
// 8-bit gray; shadings, painted by "sh" or through a shading pattern, become
// gray shadings (GrayShading.h). Rewritten streams and shadings are new
// objects that replace the old ones in their containers, so the incremental
// writer writes exactly them and the containers that changed. The colour
// entries of the annotations, from which a viewer draws a link's border and
// an annotation without appearance stream, are set to their gray.

// Poppler's Object.h must come first: it pulls in Array, Dict and Stream.
// clang-format off
#include <Object.h>
#include <GfxState.h>
#include <Page.h>
// clang-format on

#include <cstdint>
#include <cstring>
#include <map>
#include <memory>
#include <mutex>
#include <set>
#include <string>
#include <vector>

#include "core/base/CheckedInt.h"
#include "core/pdf/DecodeLimits.h"
#include "core/pdf/Lexer.h"
#include "core/pdf/Parser.h"
#include "core/pdf/Stream.h"
#include "core/pdf/VirtualMemStream.h"
#include "core/pdf/XRef.h"
#include "core/pdf/edit/ObjectText.h"
#include "core/pdf/edit/StreamDict.h"
#include "document/Annot.h"
#include "document/Page.h"
#include "document/poppler/GfxResources.h"
#include "document/poppler/GrayShading.h"
#include "document/poppler/ImageStream.h"
#include "document/poppler/PageEdits.h"
#include "document/poppler/PopplerStreams.h"

namespace quillon {

namespace {

// Operands kept for one command; more are dropped.
constexpr size_t kMaxOperands = 33;
// Forms drawn inside forms deeper than this are left as they are: a chain of
// distinct forms in a hostile file must not exhaust the stack.
constexpr int kMaxFormDepth = 32;
// Nested "q" deeper than this no longer saves the colour spaces (the
// interpreter itself caps its state stack too).
constexpr size_t kMaxSavedStates = 256;

using ColorSpacePtr = std::shared_ptr<::GfxColorSpace>;

// The entry under its full name, else under its abbreviation.
Object* lookUp(Object* dict, const char* name, const char* abbreviation) {
    Object* v = dict->dictGet(name);
    return v->isNull() && abbreviation ? dict->dictGet(abbreviation) : v;
}

bool isGrayName(Object* o) {
    return o->isNameNamed("DeviceGray") || o->isNameNamed("G") || o->isNameNamed("CalGray");
}

// True for a colour space object that paints in gray already.
bool isGraySpace(Object* cs) {
    if (isGrayName(cs)) return true;
    return cs->isArray() && isGrayName(cs->arrayGet(0));
}

// Our colour space value parsed by the library; null when it cannot be.
ColorSpacePtr parseColorSpace(Object* cs) {
    ::Object lib = toLibraryObject(cs);
    const ::PDFRectangle box(0, 0, 1, 1);
    ::GfxState state(72.0, 72.0, &box, 0, true);
    return ColorSpacePtr(::GfxColorSpace::parse(nullptr, &lib, nullptr, &state));
}

// A new indirect FlateDecode stream object of bytes with dict (taken over);
// null on failure (dict released).
Object* newStreamObject(XRef* xref, const std::string& bytes, Object* dict) {
    // A stream holds at least one byte; an emptied content stays valid.
    const std::string body = bytes.empty() ? std::string("\r\n") : bytes;
    int size = 0;
    if (!checkedAdd(body.size(), 0, &size)) {
        Object::dispose(&dict);
        return nullptr;
    }
    Stream* s = xref->makeStream(body.data(), size, &dict, streamFlate);
    if (!s) {
        Object::dispose(&dict);
        return nullptr;
    }
    return Object::makeStream(nullptr, s, true, xref);
}

// True when the stream decodes to at least `want` bytes (image filters
// included). An image whose data ends early (or whose filter cannot be
// applied) would be read as white: graying it would lose the picture.
bool decodesAtLeast(Stream* data, int64_t want) {
    Retained<Stream> copy(decodeWithImageFilters(data));
    if (!copy) return false;
    copy->reset();
    char buf[16384];
    int64_t got = 0;
    while (got < want) {
        const int n = copy->readBlock(buf, static_cast<int>(sizeof buf));
        if (n <= 0) break;
        got += n;
    }
    copy->close();
    return got >= want;
}

// The pixels of an image (its stream, whose stored bytes are decoded here)
// as 8-bit gray, one byte a pixel, through the library's colour map; false
// when the image cannot be read or is larger than a stream may decode to.
bool grayPixels(Stream* data, GfxResources* chain, int width, int height, std::string* out) {
    int64_t pixels = 0;
    if (width < 1 || height < 1 || !checkedMul(int64_t{width}, int64_t{height}, &pixels) ||
        pixels > decodeLimits().maxStreamBytes)
        return false;
    std::unique_ptr<ImageStream> image(makeImageStream(data, chain));
    if (!image) return false;
    ::GfxImageColorMap* map = image->getColorMap();
    const int comps = image->getNumComps();
    int64_t rowBits = 0, want = 0;
    if (!checkedMul(int64_t{width}, int64_t{comps} * image->getBits(), &rowBits) ||
        !checkedMul((rowBits + 7) / 8, int64_t{height}, &want) || !decodesAtLeast(data, want))
        return false;
    out->clear();
    out->reserve(static_cast<size_t>(pixels));
    for (int y = 0; y < height; ++y) {
        const unsigned char* line = image->getLine();
        if (!line) return false;
        for (int x = 0; x < width; ++x) {
            ::GfxGray gray;
            map->getGray(line + static_cast<size_t>(x) * comps, &gray);
            double g = ::colToDbl(gray);
            g = g < 0 ? 0 : (g > 1 ? 1 : g);
            out->push_back(static_cast<char>(static_cast<int>(g * 255)));
        }
    }
    return true;
}

// Rewrites one content (stream or array of streams) at a time; remembers the
// forms it has been through, so a form drawn twice is grayed once and a form
// that draws itself is not followed again.
class GrayRewriter {
  public:
    // pageResources: the page's resource dictionary, where the resources of
    // every content rewritten are looked up last.
    GrayRewriter(XRef* xref, Object* pageResources) : xref_(xref), resources_{pageResources} {}

    // The stroking and filling colour spaces in force.
    struct ColorState {
        ColorSpacePtr stroke;
        ColorSpacePtr fill;
    };
    // Where a page or an appearance starts: both in DeviceGray.
    static ColorState initialColors();

    // The rewritten content as a new stream object whose dictionary is a
    // copy of dictTemplate's (a new one when null), or null when nothing
    // changed or the content could not be rewritten. chain: the resources
    // the content is drawn with, whose innermost level is the dictionary
    // resources (null: the level of the page). start: the colour spaces in
    // force where the content is drawn.
    Object* rewrite(Object* content, Object* dictTemplate, GfxResources* chain, Object* resources,
                    int depth, const ColorState& start);

    // Points the XObject entries of every rewritten form that still name a
    // form rewritten since at its new object: a form that draws itself (or
    // forms that draw each other) then draws the gray forms only.
    void relinkForms();
    // True once an image, a form, a pattern or a shading was replaced.
    bool replacedAny() const { return !replaced_.empty() || !shadings_.empty(); }

  private:
    void writeOperands(std::string& out) const;
    void clearOperands() { operands_.clear(); }
    // A colour setting as its gray; false when it is dropped.
    bool grayColor(const char* cmd, std::string& out);
    void setColorSpace(const char* cmd, GfxResources* chain);
    // "Do": grays the image or rewrites the form the operand names.
    void drawXObject(GfxResources* chain, int depth);
    // Rewrites the form or the tiling pattern stream, held by container, in
    // its place; it starts in the colour state start.
    void rewriteNested(Object* stream, Object* container, GfxResources* chain, int depth,
                       const ColorState& start);
    // "scn" / "SCN" with a pattern name: rewrites the cell of a coloured
    // tiling pattern or grays the shading of a shading pattern.
    void paintPattern(GfxResources* chain, int depth);
    // Puts the gray of shading (held by holder) in its place.
    void grayShadingIn(Object* holder, Object* shading);
    // The first non-null entry under name in the category dictionary
    // ("Pattern", "Shading") of the resources in force, innermost first,
    // with that dictionary in *holder; null when none.
    Object* findResource(const char* category, const char* name, Object** holder) const;
    void grayImage(Object* image, Object* container, GfxResources* chain);
    // "BI": the inline image up to and through "EI", grayed when it can be,
    // else as it was. False at the end of the content.
    bool inlineImage(Parser* parser, GfxResources* chain, std::string& out);

    XRef* xref_;
    std::vector<Retained<Object>> operands_;
    ColorState colors_;
    std::vector<ColorState> saved_;
    bool changed_ = false;
    // Forms and images already handled (and what replaced them), and the
    // forms being rewritten now.
    std::set<const Object*> done_;
    std::set<const Object*> active_;
    // Each grayed image, rewritten form and tiling pattern, and what
    // replaced it.
    std::map<Object*, Retained<Object>> replaced_;
    // Each grayed shading and its gray.
    std::map<Object*, Retained<Object>> shadings_;
    // The resource dictionaries in force, the page's first: shadings and
    // patterns are replaced in the dictionary that holds them.
    std::vector<Object*> resources_;
    // The replaced objects, kept while their addresses serve as keys above.
    std::vector<Retained<Object>> kept_;
};

GrayRewriter::ColorState GrayRewriter::initialColors() {
    return ColorState{std::make_shared<::GfxDeviceGrayColorSpace>(),
                      std::make_shared<::GfxDeviceGrayColorSpace>()};
}

void GrayRewriter::writeOperands(std::string& out) const {
    for (const Retained<Object>& o : operands_) {
        writeObjectText(o.get(), out, 2);
        out += ' ';
    }
}

void GrayRewriter::setColorSpace(const char* cmd, GfxResources* chain) {
    if (operands_.size() != 1) return;
    Object* cs = operands_[0].get();
    if (cs->isName()) {
        Object* named = chain->findColorSpace(cs->getName());
        if (!named->isNull()) cs = named;
    }
    ColorSpacePtr space = parseColorSpace(cs);
    if (!space) return;
    (cmd[0] == 'C' ? colors_.stroke : colors_.fill) = space;
}

bool GrayRewriter::grayColor(const char* cmd, std::string& out) {
    const bool stroke = cmd[0] >= 'A' && cmd[0] <= 'Z';
    ColorSpacePtr& current = stroke ? colors_.stroke : colors_.fill;
    const char kind = static_cast<char>(cmd[0] | 0x20);
    if (kind == 'g') current = std::make_shared<::GfxDeviceGrayColorSpace>();
    if (std::strcmp(cmd, "RG") == 0 || std::strcmp(cmd, "rg") == 0)
        current = std::make_shared<::GfxDeviceRGBColorSpace>();
    if (kind == 'k') current = std::make_shared<::GfxDeviceCMYKColorSpace>();
    if (!current || operands_.size() != static_cast<size_t>(current->getNComps()) ||
        operands_.size() > gfxColorMaxComps)
        return false;
    ::GfxColor color;
    for (size_t i = 0; i < operands_.size(); ++i) {
        if (!operands_[i]->isNum()) return false;
        color.c[i] = ::dblToCol(operands_[i]->getNum());
    }
    ::GfxGray gray;
    current->getGray(&color, &gray);
    char text[64];
    std::snprintf(text, sizeof text, "%f %s\r\n", ::colToDbl(gray), stroke ? "G" : "g");
    out += text;
    changed_ = true;
    return true;
}

void GrayRewriter::grayImage(Object* image, Object* container, GfxResources* chain) {
    Object* dict = image->streamGetDict();
    Object* w = lookUp(dict, "Width", "W");
    Object* h = lookUp(dict, "Height", "H");
    if (!w->isInt() || !h->isInt()) return;
    // A stencil mask paints in the fill colour, which is grayed already.
    if (lookUp(dict, "ImageMask", "IM")->getBool()) return;
    Object* cs = lookUp(dict, "ColorSpace", "CS");
    if (isGraySpace(cs)) return;
    if (cs->isName()) {
        Object* named = chain->findColorSpace(cs->getName());
        if (isGraySpace(named)) return;
    }
    // A colour-key mask names sample values of the colour components; gray
    // samples would be masked by chance.
    if (dict->dictGet("Mask")->isArray()) return;
    std::string pixels;
    if (!grayPixels(image->getStream(), chain, w->getInt(), h->getInt(), &pixels)) return;

    Object* fresh = dictForNewBytes(xref_, dict,
                                    {"Width", "W", "Height", "H", "ColorSpace", "CS",
                                     "BitsPerComponent", "BPC", "Decode", "D"});
    fresh->dictSet("Width", Object::makeInt(nullptr, w->getInt()));
    fresh->dictSet("Height", Object::makeInt(nullptr, h->getInt()));
    fresh->dictSet("ColorSpace", Object::makeName(nullptr, "DeviceGray"));
    fresh->dictSet("BitsPerComponent", Object::makeInt(nullptr, 8));
    Object* gray = newStreamObject(xref_, pixels, fresh);
    if (!gray) return;
    Retained<Object> hold(gray);
    kept_.emplace_back(image);
    if (!container->replaceMember(image, gray)) return;
    done_.insert(gray);
    replaced_[image] = hold;
    // A matte colour is given in the image's colour space, which is gone.
    Object* smask = dict->dictGet("SMask");
    if (smask->isStream()) smask->streamGetDict()->dictRemove("Matte");
}

void GrayRewriter::drawXObject(GfxResources* chain, int depth) {
    if (operands_.size() != 1 || !operands_[0]->isName()) return;
    Object* xobject = nullptr;
    Object* container = nullptr;
    if (!chain->findXObject(operands_[0]->getName(), &xobject, &container) ||
        !xobject->isStream() || !container->isDict())
        return;
    if (auto found = replaced_.find(xobject); found != replaced_.end()) {
        // Grayed already under another name of the same dictionary.
        container->replaceMember(xobject, found->second.get());
        return;
    }
    if (done_.count(xobject) || active_.count(xobject)) return;
    done_.insert(xobject);
    Object* dict = xobject->streamGetDict();
    Object* subtype = dict->dictGet("Subtype");
    GfxResources level(xref_, dict->dictGet("Resources"), chain);
    if (subtype->isNameNamed("Image")) {
        grayImage(xobject, container, &level);
    } else if (subtype->isNameNamed("Form")) {
        // The form starts from the colour state of the place it is drawn.
        rewriteNested(xobject, container, chain, depth, colors_);
    }
}

void GrayRewriter::rewriteNested(Object* stream, Object* container, GfxResources* chain, int depth,
                                 const ColorState& start) {
    if (depth >= kMaxFormDepth) return;
    Object* dict = stream->streamGetDict();
    Object* resources = dict->dictGet("Resources");
    GfxResources level(xref_, resources, chain);
    kept_.emplace_back(stream);
    active_.insert(stream);
    // What the stream sets stays inside it.
    const ColorState outer = colors_;
    const std::vector<ColorState> saved = saved_;
    std::vector<Retained<Object>> operands;
    operands.swap(operands_);
    Object* gray = rewrite(stream, dict, &level, resources, depth + 1, start);
    operands.swap(operands_);
    colors_ = outer;
    saved_ = saved;
    active_.erase(stream);
    if (gray) {
        Retained<Object> hold(gray);
        if (container->replaceMember(stream, gray)) {
            done_.insert(gray);
            replaced_[stream] = hold;
        }
    }
}

Object* GrayRewriter::findResource(const char* category, const char* name, Object** holder) const {
    for (auto level = resources_.rbegin(); level != resources_.rend(); ++level) {
        if (!*level || !(*level)->isDict()) continue;
        Object* dict = (*level)->dictGet(category);
        if (!dict->isDict()) continue;
        Object* value = dict->dictGet(name);
        if (value->isNull()) continue;
        *holder = dict;
        return value;
    }
    return nullptr;
}

void GrayRewriter::grayShadingIn(Object* holder, Object* shading) {
    if (!shading->isDict() && !shading->isStream()) return;
    if (auto found = shadings_.find(shading); found != shadings_.end()) {
        // Grayed already, held here as well.
        holder->replaceMember(shading, found->second.get());
        return;
    }
    if (done_.count(shading)) return;
    done_.insert(shading);
    Object* gray = grayShading(xref_, shading);
    if (!gray) return;
    Retained<Object> hold(gray);
    kept_.emplace_back(shading);
    if (!holder->replaceMember(shading, gray)) return;
    done_.insert(gray);
    shadings_[shading] = hold;
}

void GrayRewriter::paintPattern(GfxResources* chain, int depth) {
    Object* holder = nullptr;
    Object* pattern = findResource("Pattern", operands_.back()->getName(), &holder);
    if (!pattern) return;
    if (auto found = replaced_.find(pattern); found != replaced_.end()) {
        holder->replaceMember(pattern, found->second.get());
        return;
    }
    if (done_.count(pattern) || active_.count(pattern)) return;
    done_.insert(pattern);
    if (pattern->isStream()) {
        // A tiling pattern. An uncoloured one paints in the colour given with
        // it, which stays as it is: its cell sets no colour.
        Object* paintType = pattern->streamGetDict()->dictGet("PaintType");
        if (paintType->isInt() && paintType->getInt() == 1)
            rewriteNested(pattern, holder, chain, depth, initialColors());
    } else if (pattern->isDict()) {
        Object* shading = pattern->dictGet("Shading");
        grayShadingIn(pattern, shading);
    }
}

bool GrayRewriter::inlineImage(Parser* parser, GfxResources* chain, std::string& out) {
    // The image's dictionary: keys and values up to "ID".
    Retained<Object> dict(Object::makeDict(nullptr, false, xref_));
    std::string head = "BI\r\n";
    for (;;) {
        Object* key = nullptr;
        parser->getObj(&key);
        Retained<Object> k(key);
        if (k->isEOF()) return false;
        if (k->isCmdNamed("ID")) break;
        Object* value = nullptr;
        parser->getObj(&value);
        if (value->isEOF() || !k->isName() || value->isCmd()) {
            const bool end = value->isEOF();
            Object::dispose(&value);
            if (end) return false;
            continue;
        }
        writeObjectText(k.get(), head, 2);
        head += ' ';
        writeObjectText(value, head, 2);
        head += "\r\n";
        if (!dict->dictSet(k->getName(), value)) Object::dispose(&value);
    }

    Object* cs = lookUp(dict.get(), "ColorSpace", "CS");
    Object* named = cs->isName() ? chain->findColorSpace(cs->getName()) : cs;
    if (named->isNull()) named = cs;
    const bool mask = lookUp(dict.get(), "ImageMask", "IM")->getBool();
    Object* w = lookUp(dict.get(), "Width", "W");
    Object* h = lookUp(dict.get(), "Height", "H");
    Object* filter = lookUp(dict.get(), "Filter", "F");

    // Unencoded data has a known size (and may hold "EI" among its bytes);
    // encoded data runs up to white space, "EI" and white space or the end.
    Lexer* lexer = parser->getLexer();
    std::string data;
    const int64_t bound = decodeLimits().maxStreamBytes;
    int64_t exact = -1;
    if (filter->isNull() && w->isInt() && h->isInt() && w->getInt() > 0 && h->getInt() > 0) {
        Object* bpc = lookUp(dict.get(), "BitsPerComponent", "BPC");
        int comps = 1;
        if (!mask) {
            ColorSpacePtr space = parseColorSpace(named);
            comps = space ? space->getNComps() : 0;
        }
        const int bits = mask ? 1 : (bpc->isInt() ? bpc->getInt() : 0);
        int64_t rowBits = 0, size = 0;
        if (comps > 0 && bits > 0 && bits <= 16 &&
            checkedMul(int64_t{w->getInt()}, int64_t{comps} * bits, &rowBits) &&
            checkedMul((rowBits + 7) / 8, int64_t{h->getInt()}, &size) && size <= bound)
            exact = size;
    }
    if (exact >= 0) {
        for (int c; static_cast<int64_t>(data.size()) < exact && (c = lexer->getChar()) != -1;)
            data += static_cast<char>(c);
    } else {
        for (int c; (c = lexer->getChar()) != -1;) {
            data += static_cast<char>(c);
            const size_t n = data.size();
            if (n >= 3 && data[n - 2] == 'E' && data[n - 1] == 'I' && Lexer::isSpace(data[n - 3])) {
                const int next = lexer->lookChar();
                if (next == -1 || Lexer::isSpace(next)) break;
            }
            if (static_cast<int64_t>(n) > bound) break;
        }
        if (data.size() >= 3 && data.compare(data.size() - 2, 2, "EI") == 0)
            data.resize(data.size() - 3);
    }
    const bool colour =
        !mask && !isGraySpace(cs) && !isGraySpace(named) && !dict->dictGet("Mask")->isArray();
    std::string pixels;
    if (colour && w->isInt() && h->isInt() && !data.empty()) {
        // The library's decoders read the full names of the filter entries.
        Object* params = lookUp(dict.get(), "DecodeParms", "DP");
        Object* f = filter->copyTo(xref_, dict.get(), 0);
        if (!dict->dictSet("Filter", f)) Object::dispose(&f);
        Object* p = params->copyTo(xref_, dict.get(), 0);
        if (!dict->dictSet("DecodeParms", p)) Object::dispose(&p);
        // grayPixels decodes the stored bytes itself.
        Retained<Stream> stored(
            new VirtualMemStream(data.data(), static_cast<int64_t>(data.size()), dict.get()));
        if (grayPixels(stored.get(), chain, w->getInt(), h->getInt(), &pixels)) {
            char size[64];
            std::snprintf(size, sizeof size, "BI\r\n/W %d /H %d /BPC 8 /CS /G /F /AHx\r\nID ",
                          w->getInt(), h->getInt());
            out += size;
            static const char kHex[] = "0123456789ABCDEF";
            for (size_t i = 0; i < pixels.size(); ++i) {
                const auto b = static_cast<unsigned char>(pixels[i]);
                out += kHex[b >> 4];
                out += kHex[b & 15];
                if (i % 64 == 63) out += "\r\n";
            }
            out += ">\r\nEI\r\n";
            changed_ = true;
            return true;
        }
    }
    out += head;
    out += "ID ";
    out += data;
    out += "\r\nEI\r\n";
    return true;
}

Object* GrayRewriter::rewrite(Object* content, Object* dictTemplate, GfxResources* chain,
                              Object* resources, int depth, const ColorState& start) {
    if (!content->isStream() && !content->isArray()) return nullptr;
    resources_.push_back(resources);
    const bool outerChanged = changed_;
    changed_ = false;
    colors_ = start;
    saved_.clear();
    // Strings inside content are never encrypted on their own.
    Parser parser(xref_, new Lexer(xref_, content), false, false);
    std::string out;
    for (;;) {
        Object* next = nullptr;
        parser.getObj(&next);
        Retained<Object> obj(next);
        if (obj->isEOF()) break;
        if (!obj->isCmd()) {
            if (operands_.size() < kMaxOperands) operands_.push_back(obj);
            continue;
        }
        const char* cmd = obj->getCmd();
        if (std::strcmp(cmd, "BI") == 0) {
            clearOperands();
            if (!inlineImage(&parser, chain, out)) break;
            continue;
        }
        if (std::strcmp(cmd, "EI") == 0) {
            // The end of an inline image of known size, written with it.
            clearOperands();
            continue;
        }
        static const char* const kColorCommands[] = {"SC", "sc", "SCN", "scn", "G",
                                                     "g",  "RG", "rg",  "K",   "k"};
        bool isColor = false;
        for (const char* c : kColorCommands) isColor = isColor || std::strcmp(c, cmd) == 0;
        if (std::strcmp(cmd, "CS") == 0 || std::strcmp(cmd, "cs") == 0) {
            setColorSpace(cmd, chain);
        } else if (isColor && (cmd[0] | 0x20) == 's' && std::strlen(cmd) == 3 &&
                   !operands_.empty() && operands_.back()->isName()) {
            // A pattern: painting with it stays, what it paints turns gray.
            paintPattern(chain, depth);
            writeOperands(out);
            out += cmd;
            out += "\r\n";
        } else if (isColor) {
            if (!grayColor(cmd, out)) changed_ = true;
        } else {
            if (std::strcmp(cmd, "q") == 0 && saved_.size() < kMaxSavedStates) {
                saved_.push_back(colors_);
            } else if (std::strcmp(cmd, "Q") == 0 && !saved_.empty()) {
                colors_ = saved_.back();
                saved_.pop_back();
            } else if (std::strcmp(cmd, "Do") == 0) {
                drawXObject(chain, depth);
            } else if (std::strcmp(cmd, "sh") == 0 && operands_.size() == 1 &&
                       operands_[0]->isName()) {
                Object* holder = nullptr;
                if (Object* shading = findResource("Shading", operands_[0]->getName(), &holder))
                    grayShadingIn(holder, shading);
            }
            writeOperands(out);
            out += cmd;
            out += "\r\n";
        }
        clearOperands();
    }
    clearOperands();
    resources_.pop_back();
    const bool changed = changed_;
    changed_ = outerChanged;
    if (!changed) return nullptr;
    Object* dict = dictTemplate ? dictForNewBytes(xref_, dictTemplate)
                                : Object::makeDict(nullptr, false, xref_);
    return newStreamObject(xref_, out, dict);
}

void GrayRewriter::relinkForms() {
    for (const auto& entry : replaced_) {
        Object* xobjects = entry.second->streamGetDict()->dictGet("Resources")->dictGet("XObject");
        for (int i = 0; i < xobjects->dictLength(); ++i) {
            const char* key = xobjects->dictGetKey(i);
            auto found = replaced_.find(xobjects->dictGetVal(i));
            if (key && found != replaced_.end()) xobjects->dictSet(key, found->second.get());
        }
    }
}

// Sets the colour under key in holder (an array of RGB or CMYK components) to
// its gray in the same space: viewers that draw a border in RGB only (a
// link's) still draw it; true when it changed.
bool grayColourEntry(Object* holder, const char* key) {
    Object* c = holder->dictGet(key);
    if (!c->isArray()) return false;
    const int n = c->arrayLength();
    ColorSpacePtr space;
    if (n == 3) space = std::make_shared<::GfxDeviceRGBColorSpace>();
    if (n == 4) space = std::make_shared<::GfxDeviceCMYKColorSpace>();
    if (!space) return false;
    ::GfxColor color;
    double v[4];
    for (int i = 0; i < n; ++i) {
        Object* o = c->arrayGet(i);
        if (!o->isNum()) return false;
        v[i] = o->getNum();
        color.c[i] = ::dblToCol(v[i]);
    }
    if (n == 3 ? v[0] == v[1] && v[1] == v[2] : v[0] == 0 && v[1] == 0 && v[2] == 0) return false;
    ::GfxGray gray;
    space->getGray(&color, &gray);
    const double g = ::colToDbl(gray);
    Object* a = Object::makeArray(nullptr);
    for (int i = 0; i < n; ++i)
        a->arrayInsert(Object::makeReal(nullptr, n == 3 ? g : (i == 3 ? 1 - g : 0)));
    holder->dictSet(key, a);
    return true;
}

// An annotation's colour entries as gray: a viewer draws a link's border and
// an annotation without appearance stream (a widget's from its appearance
// characteristics) in them, and makes new appearances from them.
bool grayColourEntries(Object* annot) {
    bool changed = grayColourEntry(annot, "C");
    changed = grayColourEntry(annot, "IC") || changed;
    Object* mk = annot->dictGet("MK");
    if (mk->isDict()) {
        changed = grayColourEntry(mk, "BC") || changed;
        changed = grayColourEntry(mk, "BG") || changed;
    }
    return changed;
}

// True when every stream of the content decodes to something, or is empty:
// content the decoders cannot read would be rewritten short and lost.
bool contentReadable(Object* content) {
    const int n = content->isArray() ? content->arrayLength() : 1;
    for (int i = 0; i < n; ++i) {
        Object* s = content->isArray() ? content->arrayGet(i) : content;
        if (!s->isStream()) continue;
        if (s->streamGetDict()->dictGet("Length")->getNum() <= 0) continue;
        s->streamReset();
        if (s->streamGetChar() == -1) return false;
    }
    return true;
}

}  // namespace

bool convertPageToGray(Page* page) {
    XRef* xref = page ? page->getXRef() : nullptr;
    if (!xref) return false;
    std::lock_guard<Page> hold(*page);
    Object* dict = page->getDict();
    if (!dict->isDict()) return false;
    Object* contents = page->getContents();
    if ((contents->isStream() || contents->isArray()) && !contentReadable(contents)) return false;

    GfxResources chain(xref, page->getResourceDict(), nullptr);
    GrayRewriter rewriter(xref, page->getResourceDict());
    bool changed = false;
    if (contents->isStream() || contents->isArray()) {
        Object* gray = rewriter.rewrite(contents, contents->isStream() ? contents : nullptr, &chain,
                                        nullptr, 0, GrayRewriter::initialColors());
        if (gray && page->replaceContentsLocked(gray)) changed = true;
    }

    // The annotations, seals excepted (a seal keeps its colours): their
    // colour entries and appearances; an appearance with states (a check
    // box) has a stream per state.
    Object* annots = dict->dictGet("Annots");
    for (int i = 0; i < annots->arrayLength(); ++i) {
        Object* annot = annots->arrayGet(i);
        if (!annot->isDict() || annot->dictGet("Subtype")->isNameNamed(kSealAnnotSubtype)) continue;
        if (grayColourEntries(annot)) changed = true;
        Object* ap = annot->dictGet("AP");
        if (!ap->isDict()) continue;
        Object* normal = ap->dictGet("N");
        std::vector<std::pair<Object*, Object*>> appearances;  // holder, stream
        if (normal->isStream()) {
            appearances.emplace_back(ap, normal);
        } else if (normal->isDict()) {
            for (int j = 0; j < normal->dictLength(); ++j)
                if (Object* s = normal->dictGetVal(j); s->isStream())
                    appearances.emplace_back(normal, s);
        }
        for (const auto& [holder, stream] : appearances) {
            Object* own = stream->streamGetDict();
            if (!own->isDict()) continue;
            Object* resources = own->dictGet("Resources");
            GfxResources level(xref, resources, &chain);
            Object* gray =
                rewriter.rewrite(stream, own, &level, resources, 0, GrayRewriter::initialColors());
            if (!gray) continue;
            Retained<Object> keep(gray);
            if (holder->replaceMember(stream, gray)) changed = true;
        }
    }
    rewriter.relinkForms();
    changed = changed || rewriter.replacedAny();
    if (changed) page->notifyChanged();
    return changed;
}

}  // namespace quillon
