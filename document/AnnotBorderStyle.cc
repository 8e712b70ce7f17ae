/*
 * Fills the style from an annotation dictionary: kind, width and dash lengths come from "BS" when
 * that is a dictionary, otherwise from the "Border" array, and the colour from a three-element
 * "C". Each entry is checked for its kind, and one of the wrong kind leaves the default in place.
 */
#include "document/AnnotBorderStyle.h"

#include <algorithm>
#include <cstring>

#include "core/pdf/Object.h"

namespace quillon {

namespace {

// The dash lengths of a dash array; an element that is no number counts as 1.
std::vector<double> readDash(Object* array) {
    std::vector<double> dash;
    // Cut at kMaxDash, so a 100-element array gives 64 lengths; the clamp at zero keeps a negative
    // length from wrapping when converted to size_t.
    const int n = std::min(array->arrayLength(), AnnotBorderStyle::kMaxDash);
    dash.reserve(static_cast<size_t>(std::max(n, 0)));
    for (int i = 0; i < n; ++i) {
        Object* e = array->arrayGet(i);
        dash.push_back(e->isNum() ? e->getNum() : 1);
    }
    return dash;
}

}  // namespace

void AnnotBorderStyle::read(Object* annotDict) {
    *this = AnnotBorderStyle();
    if (!annotDict || !annotDict->isDict()) return;
    Object* bs = annotDict->dictGet("BS");
    Object* border = annotDict->dictGet("Border");
    if (bs->isDict()) {
        Object* s = bs->dictGet("S");
        if (s->isName()) {
            static const struct {
                const char* name;
                int type;
            } kKinds[] = {{"S", annotBorderSolid},
                          {"D", annotBorderDashed},
                          {"B", annotBorderBeveled},
                          {"I", annotBorderInset},
                          {"U", annotBorderUnderlined}};
            // A name not in the table leaves the kind solid.
            for (const auto& k : kKinds)
                if (std::strcmp(s->getName(), k.name) == 0) type_ = k.type;
        }
        Object* w = bs->dictGet("W");
        if (w->isNum()) width_ = w->getNum();
        Object* d = bs->dictGet("D");
        if (d->isArray()) dash_ = readDash(d);
    } else if (border->isArray() && border->arrayLength() >= 3) {
        Object* w = border->arrayGet(2);
        if (w->isNum()) width_ = w->getNum();
        if (border->arrayLength() > 3) {
            Object* d = border->arrayGet(3);
            if (d->isArray()) {
                type_ = annotBorderDashed;
                dash_ = readDash(d);
            } else {
                width_ = 0;
            }
        }
    }
    Object* c = annotDict->dictGet("C");
    if (c->isArray() && c->arrayLength() == 3) {
        // Starting from the current colour (blue by default), an element that is no number keeps
        // its component: [1 0 /x] gives (1, 0, 1).
        double rgb[3] = {r_, g_, b_};
        for (int i = 0; i < 3; ++i) {
            Object* e = c->arrayGet(i);
            if (e->isNum()) rgb[i] = e->getNum();
        }
        setColor(rgb[0], rgb[1], rgb[2]);
    }
}

}  // namespace quillon
