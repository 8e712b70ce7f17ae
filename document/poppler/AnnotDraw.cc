// An annotation's appearances drawn into the page being interpreted, through the PDF library's
// annotation drawing. Which annotations are drawn, and which of their appearances, is decided by
// our annotation layer (document/Annot.cc); the library only paints.

// clang-format off
#include <Object.h>
#include <Array.h>
#include <XRef.h>
#include <Gfx.h>
#include <Annot.h>
// clang-format on

#include "document/poppler/AnnotDraw.h"

#include <memory>
#include <mutex>

#include "core/pdf/Object.h"
#include "core/pdf/XRef.h"
#include "document/Annot.h"
#include "document/AnnotBorderStyle.h"
#include "document/poppler/LibraryObjects.h"

namespace quillon {

namespace {

// Our border style as the library's: a Border array [0 0 width [dashes]].
std::unique_ptr<::AnnotBorder> libraryBorder(::XRef* lib, const AnnotBorderStyle& style) {
    auto* array = new ::Array(lib);
    ::Object holder(array);
    array->add(::Object(0));
    array->add(::Object(0));
    array->add(::Object(style.getWidth()));
    if (!style.getDash().empty()) {
        auto* dash = new ::Array(lib);
        for (double d : style.getDash()) dash->add(::Object(d));
        array->add(::Object(dash));
    }
    return std::make_unique<::AnnotBorderArray>(array);
}

}  // namespace

void drawAnnot(Annot* annot, ::Gfx* gfx, const PrintOptions* printOptions) {
    XRef* xref = annot ? annot->getXRef() : nullptr;
    if (!gfx || !xref || !annot->isDrawn(printOptions)) return;
    ::XRef* lib = gfx->getXRef();
    ::Object watermark;
    ::Object appearance;
    std::unique_ptr<::AnnotBorder> border;
    std::unique_ptr<::AnnotColor> color;
    bool hasColor = false;
    {
        // Our objects are read under the table's lock; what the library
        // gets is its own.
        std::lock_guard<XRef> hold(*xref);
        if (Annot::isPrinting(printOptions))
            if (Object* wm = annot->getWatermarkAppearance())
                watermark = libraryObject(lib, wm, xref);
        if (Object* ap = annot->getAppearance()) appearance = libraryObject(lib, ap, xref);
        Object* c = annot->getDict()->dictGet("C");
        hasColor = c->isArray() && c->arrayLength() == 3;
    }
    const AnnotBorderStyle* style = annot->getBorderStyle();
    if (annot->isSubtype("Link") && style) {
        border = libraryBorder(lib, *style);
        // The style's colour when the annotation gives one; without "C" the
        // border is drawn in the library's black, as other readers draw it.
        if (hasColor) {
            double r, g, b;
            style->getColor(&r, &g, &b);
            color = std::make_unique<::AnnotColor>(r, g, b);
        }
    }
    double x1 = 0, y1 = 0, x2 = 0, y2 = 0;
    annot->getRect(&x1, &y1, &x2, &y2);
    if (watermark.isStream()) gfx->drawAnnot(&watermark, nullptr, nullptr, x1, y1, x2, y2, 0);
    if (appearance.isStream() || border)
        gfx->drawAnnot(&appearance, border.get(), color.get(), x1, y1, x2, y2, 0);
}

}  // namespace quillon
