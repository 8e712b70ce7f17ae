/*
 * Builds new Form and Image XObjects: each builder fills its stream dictionary and collects
 * content operators, then turns them into a stream through its owner's makeStream. getStreamObject
 * keeps the stream it made until the content grows; addXObject appends another XObject's drawing
 * operators, records that XObject's stream object under "Resources"/"XObject" and clears
 * madeStream_, so the next getStreamObject builds the stream again. An XImage makes its stream
 * from the pixel bytes in its constructor, so its content string is never used. An XImage draws
 * itself scaled to its "Width" and "Height".
 */
#include "core/pdf/edit/XObject.h"

#include <climits>
#include <cmath>
#include <cstdarg>
#include <cstdio>
#include <initializer_list>
#include <memory>
#include <vector>

#include "core/base/GString.h"
#include "core/pdf/Object.h"
#include "core/pdf/Stream.h"
#include "core/pdf/XRef.h"

namespace quillon {

namespace {

// Pixel counts come in as doubles; a value outside the int range (or not a
// number) must not reach the conversion, which would be undefined.
int truncateToInt(double v) {
    // A NaN maps to 0 and values past either end clamp, so 3e10 gives INT_MAX; anything in range
    // truncates toward zero, so 12.9 gives 12.
    if (std::isnan(v)) return 0;
    if (v <= static_cast<double>(INT_MIN)) return INT_MIN;
    if (v >= static_cast<double>(INT_MAX)) return INT_MAX;
    return static_cast<int>(v);
}

// A direct array of reals in the order given, handed to the caller to set into a dictionary.
Object* realArray(XRef* owner, std::initializer_list<double> values) {
    Object* a = Object::makeArray(nullptr, false, owner);
    for (double v : values) a->arrayInsert(Object::makeReal(nullptr, v, false, owner));
    return a;
}

// The dictionary under key, made (replacing whatever else is there) when it
// is not one.
Object* subDict(Object* parent, const char* key, XRef* owner) {
    ObjSlot found;
    parent->dictGet(key, found.out());
    if (found->isDict()) return found.get();
    return parent->dictSet(key, Object::makeDict(nullptr, false, owner));
}

// printf into a GString; the pieces here hold a name of any length.
void appendFormat(GString* out, const char* format, ...) __attribute__((format(printf, 2, 3)));
void appendFormat(GString* out, const char* format, ...) {
    va_list args;
    va_start(args, format);
    va_list again;
    va_copy(again, args);
    // The first call only measures. The second call needs the copy made above because this call
    // has used up args.
    const int n = std::vsnprintf(nullptr, 0, format, args);
    va_end(args);
    // A result of zero or less (empty output, or an encoding error) appends nothing.
    if (n > 0) {
        // One more byte than n for vsnprintf's terminating NUL; only the n text bytes are
        // appended.
        std::vector<char> buf(static_cast<size_t>(n) + 1);
        std::vsnprintf(buf.data(), buf.size(), format, again);
        out->append(buf.data(), n);
    }
    va_end(again);
}

}  // namespace

// ---- XObject -------------------------------------------------------------------

XObject::XObject(XRef* owner, const char* subtype, double x0, double y0, double x1, double y1,
                 Object* dict)
    : owner_(owner),
      content_(std::make_unique<GString>()),
      // Held for the builder's lifetime: the made stream may go before us.
      dict_(dict && dict->isDict() ? dict : Object::makeDict(nullptr, false, owner)) {
    // A null subtype sets no "Subtype".
    if (subtype) dict_->dictSet("Subtype", Object::makeName(nullptr, subtype, false, owner));
    dict_->dictSet("Type", Object::makeName(nullptr, "XObject", false, owner));
    setBBox(x0, y0, x1, y1);
}

XObject::~XObject() = default;

void XObject::setBBox(double x0, double y0, double x1, double y1) {
    if (!dict_) return;
    dict_->dictSet("BBox", realArray(owner_, {x0, y0, x1, y1}));
}

Object* XObject::getStreamObject() {
    // A non-null madeStream_ means the content has not changed since the stream was made.
    if (madeStream_) return streamObj_.get();
    // An empty content makes no stream.
    if (!owner_ || !dict_ || !content_ || content_->getLength() < 1) return streamObj_.get();
    // Passing the builder's own dictionary lets makeStream set "Length" in it; kind 0 stores the
    // content as it is.
    Object* slot = dict_.get();
    Stream* s = owner_->makeStream(content_->getCString(), content_->getLength(), &slot, 0);
    // A stream object made before the content grew stays in the document;
    // the builder only lets go of it.
    streamObj_.reset();
    // On failure madeStream_ stays null, so the next call tries again and callers meanwhile get
    // the empty slot.
    if (!s) return streamObj_.get();
    Object::makeStream(streamObj_.out(), s, true, owner_);
    madeStream_ = s;
    return streamObj_.get();
}

bool XObject::addXObject(XObject* other, const char* name) {
    if (!dict_ || !other || !name) return false;
    // Drawing a name that the resources cannot resolve would break the
    // content, so an XObject without a stream is not drawn at all.
    Object* otherObj = other->getStreamObject();
    // With no stream there is nothing to register, so neither the content nor the resources
    // change.
    if (!otherObj->isStream()) return false;
    // Done before the resources are touched, so a refused draw operator leaves the dictionary as
    // it was.
    if (!other->appendDrawOp(content_.get(), name)) return false;

    Object* resources = subDict(dict_.get(), "Resources", owner_);
    Object* xobjects = subDict(resources, "XObject", owner_);
    // Stored as a reference: the other's stream object is indirect.
    xobjects->dictSet(name, otherObj);
    // Forces the next getStreamObject to build a stream from the grown content.
    madeStream_ = nullptr;

    GString procSet;
    // Every drawn image adds one more name to "ProcSet"; names already in the array are not
    // checked.
    if (other->getProcSet(&procSet)) {
        ObjSlot found;
        resources->dictGet("ProcSet", found.out());
        Object* list = found.get();
        if (!list->isArray())
            list = resources->dictSet("ProcSet", Object::makeArray(nullptr, false, owner_));
        list->arrayInsert(Object::makeName(nullptr, procSet.getCString(), false, owner_));
    }
    return true;
}

// ---- XForm ---------------------------------------------------------------------

XForm::XForm(XRef* owner, int formType, double x0, double y0, double x1, double y1)
    : XObject(owner, "Form", x0, y0, x1, y1, nullptr) {
    dict_->dictSet("Matrix", realArray(owner, {1, 0, 0, 1, 0, 0}));
    dict_->dictSet("FormType", Object::makeInt(nullptr, formType, false, owner));
    // Replaces any "Resources" the base left, starting it with "ProcSet" [/PDF].
    Object* resources = dict_->dictSet("Resources", Object::makeDict(nullptr, false, owner));
    Object* procSet = resources->dictSet("ProcSet", Object::makeArray(nullptr, false, owner));
    procSet->arrayInsert(Object::makeName(nullptr, "PDF", false, owner));
}

XForm::~XForm() = default;

bool XForm::appendDrawOp(GString* content, const char* name) {
    if (!dict_ || !content || !name) return false;
    // For the name Fm1 this appends "/Fm1 Do" followed by CR LF.
    appendFormat(content, "/%s Do\r\n", name);
    return true;
}

bool XForm::getProcSet(GString*) {
    return false;
}

// ---- XImage --------------------------------------------------------------------

XImage::XImage(XRef* owner, const void* pixels, int byteCount, double width, double height,
               int colorType, int bitsPerComponent, int colorKeyLow, int colorKeyHigh, int colors,
               double x, double y, int rotation, bool compress, Object* dict)
    : XObject(owner, "Image", x, y, x + width, y + height, dict) {
    auto integer = [owner](int v) { return Object::makeInt(nullptr, v, false, owner); };
    dict_->dictSet("BitsPerComponent", integer(bitsPerComponent));
    static const char* const kColorSpaces[] = {"DeviceGray", "DeviceRGB", "DeviceCMYK"};
    // Any other colour type sets no "ColorSpace".
    if (colorType >= 1 && colorType <= 3)
        dict_->dictSet("ColorSpace",
                       Object::makeName(nullptr, kColorSpaces[colorType - 1], false, owner));
    // A rotation of zero or less sets no "Rotate".
    if (rotation > 0) dict_->dictSet("Rotate", integer(rotation));
    if (colorKeyLow >= 0 && colorKeyHigh >= 0) {
        // One low/high pair per component of colours packed as 0x00BBGGRR.
        Object* mask = dict_->dictSet("Mask", Object::makeArray(nullptr, false, owner));
        // Shifts 0, 8 and 16 always give three pairs [R low, R high, G low, G high, B low, B
        // high]. For example, a low key of 0x00FF0000 starts its pairs with 0x00, 0x00 and 0xFF.
        for (int shift = 0; shift <= 16; shift += 8) {
            mask->arrayInsert(integer((colorKeyLow >> shift) & 0xFF));
            mask->arrayInsert(integer((colorKeyHigh >> shift) & 0xFF));
        }
    }
    // The dictionary holds whole pixels: a width of 100.7 becomes 100. The same values go into
    // "DecodeParms".
    const int w = truncateToInt(width);
    const int h = truncateToInt(height);
    dict_->dictSet("Width", integer(w));
    dict_->dictSet("Height", integer(h));
    Object* parms = dict_->dictSet("DecodeParms", Object::makeArray(nullptr, false, owner));
    Object* p = parms->arrayInsert(Object::makeDict(nullptr, false, owner));
    p->dictSet("Columns", integer(w));
    p->dictSet("Colors", integer(colors));
    p->dictSet("Rows", integer(h));

    // Without an owner no stream is made, and getStreamObject then returns the empty slot, since
    // the content stays empty.
    if (!owner) return;
    Object* slot = dict_.get();
    // With compress, makeStream deflates the bytes and adds "Filter" and "Length" to dict_. Null
    // pixels, or a byteCount below 1, make no stream.
    Stream* s = owner->makeStream(pixels, byteCount, &slot, compress ? streamFlate : 0);
    if (!s) return;
    Object::makeStream(streamObj_.out(), s, true, owner);
    // Marks the stream as current, so getStreamObject returns it instead of building one from the
    // empty content.
    madeStream_ = s;
}

XImage::~XImage() = default;

bool XImage::addXObject(XObject*, const char*) {
    return false;
}

bool XImage::appendDrawOp(GString* content, const char* name) {
    if (!dict_ || !content || !name) return false;
    ObjSlot w, h;
    dict_->dictGet("Width", w.out());
    dict_->dictGet("Height", h.out());
    // Both keys must be numbers, or nothing is appended.
    if (!w->isNum() || !h->isNum()) return false;
    // For Width 640, Height 480 and the name Im1, the image's unit square is scaled to 640 by 480.
    // q and Q keep that scaling out of the content that follows.
    appendFormat(content, "q %.0f 0 0 %.0f 0 0 cm\r\n/%s Do Q\r\n", w->getNum(), h->getNum(), name);
    return true;
}

bool XImage::getProcSet(GString* name) {
    if (!name) return false;
    // Appends to whatever the caller's string already holds.
    name->append("ImageB");
    return true;
}

}  // namespace quillon
