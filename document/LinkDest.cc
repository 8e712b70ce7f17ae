/*
 * Parses a destination array into a LinkDest: first the page (reference or non-negative index),
 * then the kind name and its numeric parameters through readParam. Any failure returns early with
 * ok_ still false, though fields set before it keep their values.
 */
#include "document/LinkDest.h"

namespace quillon {

namespace {

// Parameter i of a destination array: false when it is set but no number;
// *set tells whether it is there and not null.
bool readParam(Object* array, int i, double* value, bool* set) {
    *set = false;
    // A parameter past the array's end counts as unset, not as an error, so [page /XYZ] is
    // accepted with nothing changed.
    if (i >= array->arrayLength()) return true;
    Object* v = array->arrayGet(i);
    if (v->isNull()) return true;
    if (!v->isNum()) return false;
    *value = v->getNum();
    *set = true;
    return true;
}

}  // namespace

LinkDest::LinkDest(Object* array) {
    if (!array || !array->isArray() || array->arrayLength() < 2) return;
    // Read without resolving, so a reference keeps its number and generation.
    Object* page = array->arrayGetNF(0);
    if (page->isRef()) {
        pageIsRef_ = true;
        pageRefNum_ = page->getRefNum();
        pageRefGen_ = page->getRefGen();
    } else if (page->isInt() && page->getInt() >= 0) {
        pageIndex_ = page->getInt();
    } else {
        return;
    }

    Object* kind = array->arrayGet(1);
    bool set = false;
    if (kind->isNameNamed("XYZ")) {
        kind_ = destXYZ;
        double zoom = 0;
        bool zoomSet = false;
        if (!readParam(array, 2, &left_, &changeLeft_) ||
            !readParam(array, 3, &top_, &changeTop_) || !readParam(array, 4, &zoom, &zoomSet))
            return;
        // A zoom of 0 keeps the view's zoom, as a null one does.
        changeZoom_ = zoomSet && zoom != 0;
        if (changeZoom_) zoom_ = zoom;
    } else if (kind->isNameNamed("Fit") || kind->isNameNamed("FitB")) {
        kind_ = kind->isNameNamed("Fit") ? destFit : destFitB;
    } else if (kind->isNameNamed("FitH") || kind->isNameNamed("FitBH")) {
        kind_ = kind->isNameNamed("FitH") ? destFitH : destFitBH;
        if (!readParam(array, 2, &top_, &changeTop_)) return;
    } else if (kind->isNameNamed("FitV") || kind->isNameNamed("FitBV")) {
        kind_ = kind->isNameNamed("FitV") ? destFitV : destFitBV;
        if (!readParam(array, 2, &left_, &changeLeft_)) return;
    } else if (kind->isNameNamed("FitR")) {
        kind_ = destFitR;
        // Same order as array positions 2 to 5: [p /FitR 10 20 300 400] gives left 10, bottom 20,
        // right 300, top 400.
        double* sides[] = {&left_, &bottom_, &right_, &top_};
        for (int i = 0; i < 4; ++i) {
            // Unlike the other kinds, a missing or null side fails FitR.
            if (!readParam(array, 2 + i, sides[i], &set) || !set) return;
        }
        changeLeft_ = changeTop_ = true;
    } else {
        return;
    }
    // Reached only when both the page and a known kind with valid parameters were read.
    ok_ = true;
}

}  // namespace quillon
