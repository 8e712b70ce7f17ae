// Resource look-up along a chain of levels (an appearance in front of its
// page), with fonts, patterns and shadings made by the PDF library through
// the bridge.

// clang-format off
#include <Object.h>
#include <GfxFont.h>
#include <GfxState.h>
// clang-format on

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "core/pdf/Object.h"
#include "core/pdf/XRef.h"
#include "document/Catalog.h"
#include "document/PDFDoc.h"
#include "document/PdfDocEngine.h"
#include "document/poppler/EngineStartup.h"
#include "document/poppler/GfxResources.h"
#include "document/poppler/PageBridge.h"
#include "support/RenderedPixels.h"
#include "support/TestPdf.h"
#include "support/TestSupport.h"

namespace quillon {
namespace {

std::string stream(const std::string& dict, const std::string& data) {
    return "<< " + dict + " /Length " + std::to_string(data.size()) + " >>\nstream\n" + data +
           "\nendstream";
}

// A PDF of the given objects, numbered from 1, with a correct table.
std::string buildPdf(const std::vector<std::string>& objects) {
    // The header passed to makePdf has a second comment line of bytes above 127, the usual PDF
    // marker that the file holds binary data.
    return test::makePdf(objects, {}, "%PDF-1.7\n%\xE2\xE3\xCF\xD3\n");
}

// A type 2 (exponential) function over the domain 0 to 1 with one output going from 0 to 1; with N
// equal to 1 the output is linear, so it fits the one component of the DeviceGray shading it
// feeds.
const char* const kFunction = "<< /FunctionType 2 /Domain [0 1] /C0 [0] /C1 [1] /N 1 >>";

// A page whose resources know fonts (one unusable, one not a dictionary, one
// direct and nested deeper than a conversion goes), XObjects, colour spaces, patterns, shadings and
// graphics states; object 11 is an appearance with resources of its own, 17 an appearance whose
// only font is unusable.
std::string fixture() {
    // One empty form XObject is reused as objects 9, 10 and 12; they are separate objects, so the
    // object number a look-up returns shows which level answered.
    const std::string form = stream("/Type /XObject /Subtype /Form /BBox [0 0 10 10]", "");
    // Objects are numbered by their place in this list, so object 99, named by /Dangling, never
    // exists, and /NotAFont is the bare number 5 rather than a reference to object 5.
    return buildPdf({
        "<< /Type /Catalog /Pages 2 0 R >>",          // 1
        "<< /Type /Pages /Kids [3 0 R] /Count 1 >>",  // 2
        "<< /Type /Page /Parent 2 0 R /MediaBox [0 0 200 200] /Resources 4 0 R "
        "/Contents 5 0 R >>",  // 3
        "<< /Font << /Bad 8 0 R /F1 6 0 R /F2 7 0 R /NotAFont 5 "
        "/Direct << /Type /Font /Subtype /Type1 /BaseFont /Courier-Bold /Deep " +
            std::string(200, '[') + std::string(200, ']') +
            " >> >> "
            "/XObject << /Shared 9 0 R /PageOnly 10 0 R /Dangling 99 0 R >> "
            "/ColorSpace << /CSboth /DeviceRGB /CSpage [/CalRGB << /WhitePoint [0.9505 1 1.089] "
            ">>] "
            ">> /Pattern << /P0 13 0 R /P1 15 0 R /PBad << /PatternType 7 >> >> "
            "/Shading << /Sh0 14 0 R /ShBad << /ShadingType 9 >> /ShDirect << /ShadingType 3 "
            "/ColorSpace /DeviceGray "
            "/Coords [0 0 0 0 0 10] /Function " +
            std::string(kFunction) +
            " >> >> "
            "/ExtGState << /GS0 << /CA 0.5 >> >> >>",                // 4
        stream("", "BT /F1 12 Tf 10 10 Td (Hi) Tj ET"),              // 5
        "<< /Type /Font /Subtype /Type1 /BaseFont /Helvetica >>",    // 6
        "<< /Type /Font /Subtype /Type1 /BaseFont /Times-Roman >>",  // 7
        "<< /Type /Font /Subtype /Type0 /BaseFont /Broken /Encoding /Identity-H "
        "/DescendantFonts [<< /Type /Font /Subtype /CIDFontType2 /BaseFont /Broken >>] >>",  // 8
        form,                                                                                // 9
        form,                                                                                // 10
        stream("/Type /XObject /Subtype /Form /BBox [0 0 10 10] /Resources << "
               "/Font << /AF 16 0 R >> /XObject << /Shared 12 0 R >> "
               "/ColorSpace << /CSboth /DeviceGray >> /ExtGState << /GSap << /CA 0.2 >> >> >>",
               "BT /AF 10 Tf (x) Tj ET"),                       // 11
        form,                                                   // 12
        "<< /Type /Pattern /PatternType 2 /Shading 14 0 R >>",  // 13
        "<< /ShadingType 2 /ColorSpace /DeviceRGB /Coords [0 0 100 0] /Function "
        "<< /FunctionType 2 /Domain [0 1] /C0 [1 0 0] /C1 [0 0 1] /N 1 >> >>",  // 14
        stream("/Type /Pattern /PatternType 1 /PaintType 1 /TilingType 1 /BBox [0 0 10 10] "
               "/XStep 10 /YStep 10 /Resources << >>",
               "0 0 5 5 re f"),                                  // 15
        "<< /Type /Font /Subtype /Type1 /BaseFont /Courier >>",  // 16
        stream("/Type /XObject /Subtype /Form /BBox [0 0 10 10] /Resources << "
               "/Font << /B 8 0 R >> >>",
               ""),  // 17
    });
}

std::string tagOf(const ::GfxFont* f) {
    // Mapping a missing font to "(none)" lets the case tables compare strings even when no font is
    // found.
    return f ? f->getTag() : std::string("(none)");
}

class GfxResourcesTest : public ::testing::Test {
  protected:
    // The file must be written before the engine loads it; a fatal failure here stops gtest from
    // running the test body, so no test sees a null xref_.
    void SetUp() override {
        test::writeFile(dir_ / "res.pdf", fixture());
        engine_ = test::loadEngine(dir_ / "res.pdf");
        ASSERT_TRUE(engine_);
        // The XRef and the bridge come from the loaded document; bridge_ only borrows the pointer
        // and is given to the outermost levels only.
        xref_ = engine_->getDoc()->getXRef();
        bridge_ = bridgeForCatalog(engine_->getDoc()->getCatalog()).get();
    }
    // Object 4 is the page's resource dictionary, fetched directly by its number.
    Object* pageResources() { return xref_->fetch(4); }
    Object* appearanceResources(int num) {
        // Objects 11 and 17 are streams, so their resources sit in the stream's dictionary under
        // /Resources.
        return xref_->fetch(num)->streamGetDict()->dictGet("Resources");
    }

    // Members are destroyed in reverse order, so engine_ is released before dir_ removes the file
    // it was loaded from.
    test::TempDir dir_;
    std::unique_ptr<PdfDocEngine> engine_;
    XRef* xref_ = nullptr;
    PopplerDocument* bridge_ = nullptr;
};

TEST_F(GfxResourcesTest, FontDictKeepsUsableDictionaryEntriesOnly) {
    // The /Font dictionary lists Bad, F1, F2, NotAFont and Direct; the kept fonts come back in
    // that order with the two rejected entries removed.
    GfxFontDict fonts(xref_, pageResources()->dictGet("Font"), bridge_);
    // The broken composite font and the entry that is no dictionary are left out.
    ASSERT_EQ(fonts.getNumFonts(), 3);
    EXPECT_EQ(tagOf(fonts.getFont(0)), "F1");
    EXPECT_EQ(tagOf(fonts.getFont(1)), "F2");
    EXPECT_EQ(tagOf(fonts.getFont(2)), "Direct");
    // Index 3 is one past the three kept fonts and yields null, not an error.
    EXPECT_EQ(fonts.getFont(3), nullptr);
    EXPECT_EQ(fonts.findByTag("Bad"), nullptr);
    EXPECT_EQ(fonts.findByTag("NotAFont"), nullptr);
    // A null tag is answered with null rather than being compared.
    EXPECT_EQ(fonts.findByTag(nullptr), nullptr);

    struct Case {
        const char* tag;
        const char* baseFont;
    };
    // Each kept font must carry the /BaseFont of its dictionary, including the direct one whose
    // 200-deep nested /Deep array lies beyond a conversion.
    for (const Case& c :
         {Case{"F1", "Helvetica"}, Case{"F2", "Times-Roman"}, Case{"Direct", "Courier-Bold"}}) {
        ::GfxFont* f = fonts.findByTag(c.tag);
        ASSERT_NE(f, nullptr) << c.tag;
        ASSERT_TRUE(f->getName().has_value()) << c.tag;
        EXPECT_EQ(*f->getName(), c.baseFont) << c.tag;
    }
    // Indirect fonts carry their object number, so the library's caches agree.
    EXPECT_EQ(fonts.findByTag("F1")->getID()->num, 6);
    // The direct font has no object of its own, so its ID must not clash with the indirect F1.
    EXPECT_NE(fonts.findByTag("Direct")->getID()->num, fonts.findByTag("F1")->getID()->num);
}

TEST_F(GfxResourcesTest, FindFontSearchesOutwardThenFallsBackToANearbyFont) {
    GfxResources page(xref_, pageResources(), nullptr, bridge_);
    // The appearance gets no bridge of its own; the check on getBridge below shows it reaches the
    // page's bridge through the chain.
    GfxResources appearance(xref_, appearanceResources(11), &page);
    // Object 17's only font is the broken composite, so this level ends up with no usable font.
    GfxResources brokenOnly(xref_, appearanceResources(17), &page);
    GfxResources bare(xref_, nullptr, &page);
    GfxResources alone(xref_, nullptr, nullptr, bridge_);

    struct Case {
        const char* what;
        const GfxResources* level;
        const char* tag;
        std::string expected;
    };
    // When no level has the tag, the first font of the innermost level that has any fonts is
    // returned: AF for the appearance, and F1, the page's first kept font, for the broken and bare
    // levels.
    const Case cases[] = {
        {"inner tag", &appearance, "AF", "AF"},
        {"outer tag through inner level", &appearance, "F2", "F2"},
        {"missing tag: innermost level with fonts", &appearance, "Nope", "AF"},
        {"null tag falls back too", &appearance, nullptr, "AF"},
        {"unusable font is not found by tag", &appearance, "Bad", "AF"},
        {"level whose only font is unusable has none", &brokenOnly, "B", "F1"},
        {"level without resources", &bare, "Nope", "F1"},
        {"no level has fonts", &alone, "F1", "(none)"},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(tagOf(c.level->findFont(c.tag)), c.expected) << c.what;
    }

    EXPECT_EQ(appearance.getNext(), &page);
    EXPECT_EQ(page.getNext(), nullptr);
    EXPECT_EQ(appearance.getBridge(), bridge_);
    // A level built with no resource dictionary has no font dictionary at all, not an empty one.
    EXPECT_EQ(bare.getFonts(), nullptr);
}

TEST_F(GfxResourcesTest, AddFontForAKnownTagReturnsItAndLeavesTheDocumentAlone) {
    GfxResources page(xref_, pageResources(), nullptr, bridge_);
    GfxFontDict* fonts = page.getFonts();
    ASSERT_NE(fonts, nullptr);
    // The edit counter and the entry count are taken first, so any write by addFont would show up
    // as a change.
    const int modCount = xref_->getModCount();
    const int entries = fonts->getFontDictObject()->dictLength();

    // A different font dictionary under an existing tag must not replace the font already known by
    // that tag.
    ObjSlot other;
    Object::makeDict(other.out());
    other->dictSet("Type", Object::makeName(nullptr, "Font"));
    other->dictSet("Subtype", Object::makeName(nullptr, "Type1"));
    other->dictSet("BaseFont", Object::makeName(nullptr, "Symbol"));

    EXPECT_EQ(fonts->addFont("F1", other.get()), fonts->findByTag("F1"));
    EXPECT_EQ(xref_->getModCount(), modCount);
    EXPECT_EQ(fonts->getFontDictObject()->dictLength(), entries);
    // Object 4, which holds the /Font dictionary, must not be marked as modified either.
    EXPECT_EQ(xref_->findEntry(4)->modified, 0);
    // No tag, or no dictionary: nothing happens.
    EXPECT_EQ(fonts->addFont(nullptr, other.get()), nullptr);
    EXPECT_EQ(fonts->addFont("", other.get()), nullptr);
    ObjSlot number;
    Object::makeInt(number.out(), 3);
    EXPECT_EQ(fonts->addFont("F8", number.get()), nullptr);
    // Each rejected call returns null without touching the document, as the unchanged edit count
    // confirms.
    EXPECT_EQ(fonts->addFont("F8", nullptr), nullptr);
    EXPECT_EQ(xref_->getModCount(), modCount);
}

TEST_F(GfxResourcesTest, AddFontStoresNewFontsInTheDocument) {
    GfxResources page(xref_, pageResources(), nullptr, bridge_);
    GfxFontDict* fonts = page.getFonts();
    ASSERT_NE(fonts, nullptr);
    Object* fontDict = fonts->getFontDictObject();

    // Passes the XRef only when indirect is set, so the dictionary is then registered as its own
    // object and stored by reference.
    auto makeFontDict = [](Object** out, const char* subtype, const char* base, bool indirect,
                           XRef* xref) {
        Object* d = Object::makeDict(out, indirect, xref);
        d->dictSet("Type", Object::makeName(nullptr, "Font"));
        d->dictSet("Subtype", Object::makeName(nullptr, subtype));
        d->dictSet("BaseFont", Object::makeName(nullptr, base));
        // A Type0 font needs a descendant; this one is given only its subtype.
        if (std::string(subtype) == "Type0") {
            // A descendant without its character collection.
            Object* descendant = Object::makeDict(nullptr);
            descendant->dictSet("Subtype", Object::makeName(nullptr, "CIDFontType2"));
            Object* kids = Object::makeArray(nullptr);
            kids->arrayInsert(descendant);
            d->dictSet("DescendantFonts", kids);
        }
        return d;
    };

    struct Case {
        const char* tag;
        const char* subtype;
        const char* base;
        bool indirect;
        bool usable;
    };
    const Case cases[] = {
        {"FI", "Type1", "Symbol", true, true},
        {"FD", "Type1", "ZapfDingbats", false, true},
        // The library refuses a composite font whose descendant lacks its
        // character collection: no font, but the entry is written all the same.
        {"FB", "Type0", "Broken", false, false},
    };
    for (const Case& c : cases) {
        const int modCount = xref_->getModCount();
        ObjSlot slot;
        Object* d =
            makeFontDict(slot.out(), c.subtype, c.base, c.indirect, c.indirect ? xref_ : nullptr);
        ::GfxFont* f = fonts->addFont(c.tag, d);
        // Every new tag is written into the document, even when no usable font comes of it.
        EXPECT_GT(xref_->getModCount(), modCount) << c.tag;
        Object* stored = fontDict->dictGetNF(c.tag);
        // An indirect dictionary is stored as a reference and a direct one inline; resolved, both
        // read back as a font dictionary.
        EXPECT_EQ(stored->isRef(), c.indirect) << c.tag;
        EXPECT_TRUE(fontDict->dictGet(c.tag)->dictIs("Font")) << c.tag;
        if (!c.usable) {
            EXPECT_EQ(f, nullptr) << c.tag;
            EXPECT_EQ(fonts->findByTag(c.tag), nullptr) << c.tag;
            continue;
        }
        ASSERT_NE(f, nullptr) << c.tag;
        EXPECT_EQ(f->getTag(), c.tag);
        ASSERT_TRUE(f->getName().has_value());
        EXPECT_EQ(*f->getName(), c.base);
        // The new font is visible through the owning resource level as well as through the font
        // dictionary.
        EXPECT_EQ(page.findFont(c.tag), f) << c.tag;
        if (c.indirect) {
            // As with fonts read from the file, an indirect font's ID is its object number, here
            // the one the stored reference names.
            EXPECT_EQ(f->getID()->num, stored->getRefNum());
        }
        // Asked again, the same font comes back without another edit.
        const int after = xref_->getModCount();
        EXPECT_EQ(fonts->addFont(c.tag, d), f);
        EXPECT_EQ(xref_->getModCount(), after);
    }
    // The three fonts kept from the file plus FI and FD make 5; the refused FB is not counted.
    EXPECT_EQ(fonts->getNumFonts(), 5);
}

TEST_F(GfxResourcesTest, XObjectsComeFromTheInnermostLevelThatHasThem) {
    GfxResources page(xref_, pageResources(), nullptr, bridge_);
    GfxResources appearance(xref_, appearanceResources(11), &page);
    Object* pageXObjects = pageResources()->dictGet("XObject");
    Object* apXObjects = appearanceResources(11)->dictGet("XObject");

    struct Case {
        const char* name;
        bool found;
        int objNum;
        Object* container;
    };
    // Shared is object 12 in the appearance and object 9 in the page, so the inner level wins; the
    // container is the /XObject dictionary of the level that answered.
    const Case cases[] = {
        {"Shared", true, 12, apXObjects}, {"PageOnly", true, 10, pageXObjects},
        {"Dangling", false, 0, nullptr},  {"Nope", false, 0, nullptr},
        {nullptr, false, 0, nullptr},
    };
    for (const Case& c : cases) {
        const std::string what = c.name ? c.name : "(null)";
        ObjSlot obj, container;
        EXPECT_EQ(appearance.findXObject(c.name, obj.out(), container.out()), c.found) << what;
        if (c.found) {
            EXPECT_TRUE(obj->isStream()) << what;
            EXPECT_EQ(obj->getObjNum(), c.objNum) << what;
            EXPECT_EQ(container.get(), c.container) << what;
        } else {
            // On failure both outputs are set to null, not left unchanged.
            EXPECT_TRUE(obj->isNull()) << what;
            EXPECT_TRUE(container->isNull()) << what;
        }
    }
    // The container is optional.
    ObjSlot obj;
    // Asked at the page level, Shared resolves to the page's own object 9.
    EXPECT_TRUE(page.findXObject("Shared", obj.out()));
    EXPECT_EQ(obj->getObjNum(), 9);
}

TEST_F(GfxResourcesTest, ColourSpacesAndGraphicsStatesAlongTheChain) {
    GfxResources page(xref_, pageResources(), nullptr, bridge_);
    GfxResources appearance(xref_, appearanceResources(11), &page);
    GfxResources bare(xref_, nullptr, nullptr, bridge_);

    ObjSlot cs;
    // findColorSpace returns the object and also fills the optional slot; the appearance's
    // DeviceGray shadows the page's DeviceRGB under the same name.
    EXPECT_TRUE(appearance.findColorSpace("CSboth", cs.out())->isNameNamed("DeviceGray"));
    EXPECT_TRUE(cs->isNameNamed("DeviceGray"));
    EXPECT_TRUE(page.findColorSpace("CSboth")->isNameNamed("DeviceRGB"));
    // CSpage exists only on the page, so the appearance finds it by searching outward.
    Object* calRgb = appearance.findColorSpace("CSpage");
    ASSERT_TRUE(calRgb->isArray());
    EXPECT_TRUE(calRgb->arrayGet(0)->isNameNamed("CalRGB"));
    EXPECT_TRUE(appearance.findColorSpace("Nope", cs.out())->isNull());
    EXPECT_TRUE(cs->isNull());
    // A level with neither resources nor a next level gives a null object, never a null pointer.
    EXPECT_TRUE(bare.findColorSpace("CSboth")->isNull());

    struct Case {
        const GfxResources* level;
        const char* name;
        bool found;
        double ca;
    };
    const Case cases[] = {
        {&appearance, "GSap", true, 0.2}, {&appearance, "GS0", true, 0.5},
        {&page, "GSap", false, 0},        {&bare, "GS0", false, 0},
        {&appearance, "Nope", false, 0},
    };
    for (const Case& c : cases) {
        ObjSlot gs;
        EXPECT_EQ(c.level->findExtGState(c.name, gs.out()), c.found) << c.name;
        if (c.found) {
            // The /CA value tells which dictionary was returned: 0.2 from the appearance, 0.5 from
            // the page.
            EXPECT_DOUBLE_EQ(gs->dictGet("CA")->getNum(), c.ca) << c.name;
        } else {
            EXPECT_TRUE(gs->isNull()) << c.name;
        }
    }
}

TEST_F(GfxResourcesTest, PatternsAndShadingsAreParsedByTheLibrary) {
    GfxResources page(xref_, pageResources(), nullptr, bridge_);
    GfxResources appearance(xref_, appearanceResources(11), &page);

    // The library keeps its pattern classes' type information to itself, so
    // a test cannot look inside; whether it parsed is what is checked here.
    struct PatternCase {
        const char* name;
        bool parsed;
    };
    // P0 is a shading pattern using object 14 and P1 a tiling pattern; PBad has an unknown pattern
    // type and is refused.
    for (const PatternCase& c : {PatternCase{"P0", true}, PatternCase{"P1", true},
                                 PatternCase{"PBad", false}, PatternCase{"Nope", false}})
        EXPECT_EQ(appearance.findPattern(c.name) != nullptr, c.parsed) << c.name;

    struct ShadingCase {
        const char* name;
        int type;  // 0: none
    };
    // Sh0 is an axial shading (type 2) stored by reference, ShDirect a radial one (type 3) given
    // inline, and ShBad has an unknown type.
    for (const ShadingCase& c : {ShadingCase{"Sh0", 2}, ShadingCase{"ShDirect", 3},
                                 ShadingCase{"ShBad", 0}, ShadingCase{"Nope", 0}}) {
        // The shading comes back in a unique_ptr, so the caller owns it and it is freed at the end
        // of each iteration.
        std::unique_ptr<::GfxShading> s = appearance.findShading(c.name);
        if (!c.type) {
            EXPECT_EQ(s, nullptr) << c.name;
            continue;
        }
        ASSERT_NE(s, nullptr) << c.name;
        EXPECT_EQ(s->getType(), c.type) << c.name;
    }
    GfxResources bare(xref_, nullptr, nullptr, bridge_);
    // With no resources and no next level, both return null.
    EXPECT_EQ(bare.findPattern("P0"), nullptr);
    EXPECT_EQ(bare.findShading("Sh0"), nullptr);
}

TEST_F(GfxResourcesTest, LookUpsStopAtTheLevelCap) {
    // Only the outermost level has resources; a chain longer than the cap
    // ends before it.
    for (int depth : {GfxResources::kMaxLevels, GfxResources::kMaxLevels + 1}) {
        std::vector<std::unique_ptr<GfxResources>> chain;
        // The page level goes in first, so chain.back() is always the innermost level and each new
        // level points at the one before it.
        chain.push_back(std::make_unique<GfxResources>(xref_, pageResources(), nullptr, bridge_));
        for (int i = 1; i < depth; ++i)
            chain.push_back(std::make_unique<GfxResources>(xref_, nullptr, chain.back().get()));
        const bool reachable = depth <= GfxResources::kMaxLevels;
        const GfxResources* inner = chain.back().get();
        // Fonts, XObjects and colour spaces all obey the same cap.
        EXPECT_EQ(inner->findFont("F2") != nullptr, reachable) << depth;
        ObjSlot obj;
        EXPECT_EQ(inner->findXObject("PageOnly", obj.out()), reachable) << depth;
        EXPECT_EQ(inner->findColorSpace("CSboth")->isNull(), !reachable) << depth;
        // Deleted innermost first, as callers do.
        while (!chain.empty()) chain.pop_back();
    }
}

}  // namespace
}  // namespace quillon
