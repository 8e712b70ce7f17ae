// Annot::draw: an annotation's appearances drawn into the page being
// interpreted, through the PDF library's annotation drawing. Which
// annotations are drawn, and which of their appearances, is decided by our
// annotation layer (document/Annot.cc); the library only paints.

// clang-format off
#include <Object.h>
#include <Array.h>
#include <XRef.h>
#include <Gfx.h>
#include <Annot.h>
// clang-format on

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

void Annot::draw(::Gfx* gfx, const PrintOptions* printOptions) {
    if (!gfx || !xref_ || !isDrawn(printOptions)) return;
    ::XRef* lib = gfx->getXRef();
    ::Object watermark;
    ::Object appearance;
    std::unique_ptr<::AnnotBorder> border;
    std::unique_ptr<::AnnotColor> color;
    bool hasColor = false;
    {
        // Our objects are read under the table's lock; what the library
        // gets is its own.
        std::lock_guard<XRef> hold(*xref_);
        if (isPrinting(printOptions))
            if (Object* wm = getWatermarkAppearance()) watermark = libraryObject(lib, wm, xref_);
        if (appearance_) appearance = libraryObject(lib, appearance_.get(), xref_);
        Object* c = dict_->dictGet("C");
        hasColor = c->isArray() && c->arrayLength() == 3;
    }
    if (isSubtype("Link")) {
        border = libraryBorder(lib, *borderStyle_);
        // The style's colour when the annotation gives one; without "C" the
        // border is drawn in the library's black, as other readers draw it.
        if (hasColor) {
            double r, g, b;
            borderStyle_->getColor(&r, &g, &b);
            color = std::make_unique<::AnnotColor>(r, g, b);
        }
    }
    if (watermark.isStream()) gfx->drawAnnot(&watermark, nullptr, nullptr, x1_, y1_, x2_, y2_, 0);
    if (appearance.isStream() || border)
        gfx->drawAnnot(&appearance, border.get(), color.get(), x1_, y1_, x2_, y2_, 0);
}

}  // namespace quillon
