#pragma once
// The resources a content stream names (fonts, images and forms, colour
// spaces, patterns, shadings, graphics states), one level at a time: a form
// XObject or an annotation appearance puts its own level in front of the
// page's. Looked up in our object model; fonts, patterns and shadings are
// made by the PDF library from its view of the same document (object numbers
// agree on both sides of the bridge).
//
// A font tag that no level knows falls back to the first font of the nearest
// level that has fonts, so text always finds a font to be drawn with.

#include <memory>
#include <vector>

#include "core/pdf/Object.h"

class GfxFont;     // the library's
class GfxPattern;  // the library's
class GfxShading;  // the library's

namespace quillon {

class PopplerDocument;
class XRef;

// The library keeps the type information of its pattern classes to itself,
// so a pattern is deleted inside the bridge, where that is not needed.
struct LibraryPatternDeleter {
    void operator()(::GfxPattern* pattern) const;
};
using GfxPatternPtr = std::unique_ptr<::GfxPattern, LibraryPatternDeleter>;

// The fonts of one Font dictionary.
class GfxFontDict {
  public:
    // A font for every entry whose value (references resolved) is a
    // dictionary, made by the library through bridge; fonts the library finds
    // unusable are left out. Without a bridge the list stays empty. bridge
    // must outlive the object.
    GfxFontDict(XRef* xref, Object* fontDict, PopplerDocument* bridge);
    ~GfxFontDict();
    GfxFontDict(const GfxFontDict&) = delete;
    GfxFontDict& operator=(const GfxFontDict&) = delete;

    // The first font with the tag, or null.
    ::GfxFont* findByTag(const char* tag) const;
    // The font held for tag when there is one (no edit). Otherwise stores
    // fontDict under tag in the Font dictionary (a document edit) and returns
    // the font made from it, or null when the library cannot use it. Null
    // without a tag or when fontDict is not a dictionary.
    ::GfxFont* addFont(const char* tag, Object* fontDict);

    int getNumFonts() const { return static_cast<int>(fonts_.size()); }
    // Null out of range.
    ::GfxFont* getFont(int i) const;
    Object* getFontDictObject() const { return fontDict_.get(); }

    // The library's font for value (a reference or a direct dictionary)
    // under tag, not kept in the list; null when it cannot be made or is
    // unusable. One font of a dictionary costs less than all of them.
    std::shared_ptr<::GfxFont> makeFont(const char* tag, Object* value);

  private:

    Retained<Object> fontDict_;
    XRef* xref_;
    PopplerDocument* bridge_;
    std::vector<std::shared_ptr<::GfxFont>> fonts_;
};

// One level of a resource chain.
class GfxResources {
  public:
    // Chains longer than this are treated as ending there; a chain is made by
    // its callers, but a mistaken loop must not hang a look-up.
    static constexpr int kMaxLevels = 100;

    // resDict: the resource dictionary (a reference is resolved) or null /
    // anything else for a level without resources. next: the enclosing level,
    // not owned. bridge: the library's view of the document (null: the one of
    // next); it must outlive the level.
    GfxResources(XRef* xref, Object* resDict, GfxResources* next,
                 PopplerDocument* bridge = nullptr);
    ~GfxResources();
    GfxResources(const GfxResources&) = delete;
    GfxResources& operator=(const GfxResources&) = delete;

    GfxResources* getNext() const { return next_; }
    // The fonts of this level; null when it has no Font dictionary.
    GfxFontDict* getFonts() const { return fonts_.get(); }
    PopplerDocument* getBridge() const { return bridge_; }

    // The first font with the tag from this level outward; when no level has
    // it, the first font of the nearest level that has any; null when none.
    ::GfxFont* findFont(const char* tag) const;
    // The first level whose XObject dictionary holds a non-null value under
    // name gives the value (resolved) and, when container is given, that
    // XObject dictionary. False (and the shared null) when none.
    bool findXObject(const char* name, Object** out, Object** container = nullptr) const;
    // The first non-null ColorSpace entry under name, else the shared null;
    // also written to out when given.
    Object* findColorSpace(const char* name, Object** out = nullptr) const;
    // The first non-null Pattern / Shading entry under name, parsed by the
    // library; null when none or when it cannot be parsed. The result reads
    // the library's current view of the document: use it before the next
    // edit of the document is bridged.
    GfxPatternPtr findPattern(const char* name) const;
    std::unique_ptr<::GfxShading> findShading(const char* name) const;
    // The first non-null ExtGState entry under name into out (the shared
    // null when none); true when found.
    bool findExtGState(const char* name, Object** out) const;

  private:
    // The first non-null value (resolved) under name in the dictionary
    // chosen by member, along the chain, with the dictionary that held it and
    // its level; holder and level are null (value the shared null) when none.
    struct Found {
        Object* value;
        Object* holder;
        const GfxResources* level;
    };
    Found lookUp(Retained<Object> GfxResources::*member, const char* name) const;
    // Looks name up as lookUp does and hands convert the library's resources
    // holding just that entry (under key) and a plain graphics state, with
    // the library's view of the document locked; convert's result, or null
    // when there is no entry or the library cannot take it.
    template <typename Result, typename Convert>
    Result convertInLibrary(Retained<Object> GfxResources::*member, const char* key,
                            const char* name, Convert convert) const;

    std::unique_ptr<GfxFontDict> fonts_;
    Retained<Object> xObjDict_;
    Retained<Object> colorSpaceDict_;
    Retained<Object> patternDict_;
    Retained<Object> shadingDict_;
    Retained<Object> gStateDict_;
    GfxResources* next_;
    XRef* xref_;
    PopplerDocument* bridge_;
};

}  // namespace quillon
