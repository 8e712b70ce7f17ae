#include "document/poppler/GfxResources.h"

// clang-format off
#include <Object.h>
#include <Array.h>
#include <Dict.h>
#include <XRef.h>
#include <PDFDoc.h>
#include <GfxFont.h>
#include <GfxState.h>
#include <Gfx.h>
#include <Page.h>
#include <goo/GooString.h>
// clang-format on

#include <atomic>

#include "core/base/GString.h"
#include "core/base/Mutex.h"
#include "core/pdf/XRef.h"
#include "document/poppler/LibraryObjects.h"
#include "document/poppler/PopplerDocument.h"

namespace quillon {

namespace {

// The library caches fonts by their object reference. A font written as a
// direct dictionary has none, so it gets a number of its own under a
// generation no file uses; a counter never lets two such fonts share a cache
// entry.
constexpr int kDirectFontGen = 100000;

int nextDirectFontNum() {
    static std::atomic<int> counter{0};
    return ++counter;
}

// Holds the bridge's lock for a scope (nothing without a bridge).
using BridgeLock = LockIfAny<PopplerDocument>;

// The library's cross-reference table of the bridged document, brought up to
// date with our edits; null when it cannot be opened. Call under BridgeLock.
::XRef* libraryXRef(PopplerDocument* bridge) {
    if (!bridge || !bridge->refresh() || !bridge->doc()) return nullptr;
    return bridge->doc()->getXRef();
}

}  // namespace

// ---- GfxFontDict -----------------------------------------------------------

GfxFontDict::GfxFontDict(XRef* xref, Object* fontDict, PopplerDocument* bridge)
    : fontDict_(fontDict), xref_(xref), bridge_(bridge) {
    if (!fontDict || !fontDict->isDict() || !bridge_) return;
    BridgeLock guard(bridge_);
    for (int i = 0; i < fontDict->dictLength(); ++i) {
        const char* tag = fontDict->dictGetKey(i);
        Object* value = fontDict->dictGetValNF(i);
        if (!tag || !value->fetch(xref_)->isDict()) continue;
        if (std::shared_ptr<::GfxFont> font = makeFont(tag, value)) fonts_.push_back(font);
    }
}

GfxFontDict::~GfxFontDict() = default;

std::shared_ptr<::GfxFont> GfxFontDict::makeFont(const char* tag, Object* value) {
    BridgeLock guard(bridge_);
    ::XRef* lib = libraryXRef(bridge_);
    if (!lib) return nullptr;
    ::Object ref = libraryReference(lib, value, xref_);
    ::Object dict = ref.isRef() ? lib->fetch(ref.getRef()) : ref.copy();
    if (!dict.isDict()) return nullptr;
    const ::Ref id = ref.isRef() ? ref.getRef() : ::Ref{nextDirectFontNum(), kDirectFontGen};
    std::unique_ptr<::GfxFont> font = ::GfxFont::makeFont(lib, tag, id, dict.getDict());
    if (!font || !font->isOk()) return nullptr;
    return std::shared_ptr<::GfxFont>(std::move(font));
}

::GfxFont* GfxFontDict::findByTag(const char* tag) const {
    if (!tag) return nullptr;
    for (const auto& font : fonts_)
        if (font->matches(tag)) return font.get();
    return nullptr;
}

::GfxFont* GfxFontDict::getFont(int i) const {
    if (i < 0 || i >= getNumFonts()) return nullptr;
    return fonts_[static_cast<size_t>(i)].get();
}

::GfxFont* GfxFontDict::addFont(const char* tag, Object* fontDict) {
    if (!tag || !*tag || !fontDict || !fontDict->fetch(xref_)->isDict()) return nullptr;
    if (::GfxFont* known = findByTag(tag)) return known;
    if (!fontDict_ || !fontDict_->isDict()) return nullptr;
    Object* stored = fontDict_->dictSet(tag, fontDict);
    if (!stored) return nullptr;
    std::shared_ptr<::GfxFont> font = makeFont(tag, stored);
    if (!font) return nullptr;
    fonts_.push_back(font);
    return font.get();
}

// ---- GfxResources ----------------------------------------------------------

GfxResources::GfxResources(XRef* xref, Object* resDict, GfxResources* next, PopplerDocument* bridge)
    : xObjDict_(Object::setNull(nullptr)),
      colorSpaceDict_(Object::setNull(nullptr)),
      patternDict_(Object::setNull(nullptr)),
      shadingDict_(Object::setNull(nullptr)),
      gStateDict_(Object::setNull(nullptr)),
      next_(next),
      xref_(xref),
      bridge_(bridge ? bridge : (next ? next->bridge_ : nullptr)) {
    // The caller's object is only read here, never held: it may be a
    // temporary nobody else refers to.
    Object* res = resDict ? resDict->fetch(xref) : nullptr;
    if (!res || !res->isDict()) return;
    Object* fonts = res->dictGet("Font");
    if (fonts->isDict()) fonts_ = std::make_unique<GfxFontDict>(xref, fonts, bridge_);
    xObjDict_ = Retained<Object>(res->dictGet("XObject"));
    colorSpaceDict_ = Retained<Object>(res->dictGet("ColorSpace"));
    patternDict_ = Retained<Object>(res->dictGet("Pattern"));
    shadingDict_ = Retained<Object>(res->dictGet("Shading"));
    gStateDict_ = Retained<Object>(res->dictGet("ExtGState"));
}

GfxResources::~GfxResources() = default;

::GfxFont* GfxResources::findFont(const char* tag) const {
    int n = 0;
    for (const GfxResources* r = this; r && n < kMaxLevels; r = r->next_, ++n)
        if (r->fonts_)
            if (::GfxFont* font = r->fonts_->findByTag(tag)) return font;
    // A tag nobody knows is drawn with a font that exists.
    n = 0;
    for (const GfxResources* r = this; r && n < kMaxLevels; r = r->next_, ++n)
        if (r->fonts_ && r->fonts_->getNumFonts() > 0) return r->fonts_->getFont(0);
    return nullptr;
}

GfxResources::Found GfxResources::lookUp(Retained<Object> GfxResources::*member,
                                         const char* name) const {
    int n = 0;
    for (const GfxResources* r = this; name && r && n < kMaxLevels; r = r->next_, ++n) {
        Object* dict = (r->*member).get();
        if (!dict || !dict->isDict()) continue;
        Object* value = dict->dictGet(name);
        if (!value->isNull()) return Found{value, dict, r};
    }
    return Found{Object::setNull(nullptr), nullptr, nullptr};
}

bool GfxResources::findXObject(const char* name, Object** out, Object** container) const {
    Found f = lookUp(&GfxResources::xObjDict_, name);
    if (out) *out = f.value;
    if (container) *container = f.holder ? f.holder : Object::setNull(nullptr);
    return f.holder != nullptr;
}

Object* GfxResources::findColorSpace(const char* name, Object** out) const {
    Found f = lookUp(&GfxResources::colorSpaceDict_, name);
    if (out) *out = f.value;
    return f.value;
}

bool GfxResources::findExtGState(const char* name, Object** out) const {
    Found f = lookUp(&GfxResources::gStateDict_, name);
    if (out) *out = f.value;
    return f.holder != nullptr;
}

void LibraryPatternDeleter::operator()(::GfxPattern* pattern) const {
    delete pattern;
}

namespace {

// The library's own one-level resources holding value under name in the
// dictionary key: its look-ups parse patterns and shadings the way its
// interpreter does. Call under BridgeLock.
std::unique_ptr<::GfxResources> libraryLevel(::XRef* lib, const char* key, const char* name,
                                             Object* value, XRef* xref) {
    ::Object entry = libraryReference(lib, value, xref);
    if (entry.isNull()) return nullptr;
    auto* entries = new ::Dict(lib);
    ::Object entriesObj(entries);
    entries->add(name, std::move(entry));
    ::Object res(new ::Dict(lib));
    res.getDict()->add(key, std::move(entriesObj));
    return std::make_unique<::GfxResources>(lib, res.getDict(), nullptr);
}

// The library parses colour spaces against a graphics state (its default
// colour spaces); outside a drawing a plain one at 72 dpi serves.
std::unique_ptr<::GfxState> plainState() {
    const ::PDFRectangle box(0, 0, 1, 1);
    return std::make_unique<::GfxState>(72.0, 72.0, &box, 0, true);
}

}  // namespace

template <typename Result, typename Convert>
Result GfxResources::convertInLibrary(Retained<Object> GfxResources::*member, const char* key,
                                      const char* name, Convert convert) const {
    Found f = lookUp(member, name);
    if (!f.holder) return nullptr;
    PopplerDocument* bridge = f.level->bridge_;
    BridgeLock guard(bridge);
    ::XRef* lib = libraryXRef(bridge);
    if (!lib) return nullptr;
    std::unique_ptr<::GfxResources> level =
        libraryLevel(lib, key, name, f.holder->dictGetNF(name), f.level->xref_);
    if (!level) return nullptr;
    std::unique_ptr<::GfxState> state = plainState();
    return convert(level.get(), state.get());
}

GfxPatternPtr GfxResources::findPattern(const char* name) const {
    return convertInLibrary<GfxPatternPtr>(
        &GfxResources::patternDict_, "Pattern", name,
        [name](::GfxResources* level, ::GfxState* state) {
            return GfxPatternPtr(level->lookupPattern(name, nullptr, state));
        });
}

std::unique_ptr<::GfxShading> GfxResources::findShading(const char* name) const {
    return convertInLibrary<std::unique_ptr<::GfxShading>>(
        &GfxResources::shadingDict_, "Shading", name,
        [name](::GfxResources* level, ::GfxState* state) {
            return std::unique_ptr<::GfxShading>(level->lookupShading(name, nullptr, state));
        });
}

}  // namespace quillon
