// Graying a placed seal's image.

#include <set>
#include <string>

#include "core/pdf/Object.h"
#include "core/pdf/Stream.h"
#include "core/pdf/TPDFViewer.h"
#include "core/pdf/XRef.h"
#include "core/pdf/edit/StreamDict.h"
#include "document/Annot.h"
#include "document/Catalog.h"
#include "document/PDFDoc.h"
#include "document/Page.h"
#include "document/RenderingEngine.h"
#include "platform/sealkit/GifProbe.h"
#include "seals/SealPicture.h"
#include "seals/TSignature.h"
#include "seals/record/SealTexts.h"

namespace quillon {

namespace {

// A form nested deeper than this is not a seal's appearance.
constexpr int kMaxFormDepth = 16;

// The pixel bytes of an 8-bit RGB image no larger than a seal picture may
// be; false for any other image. Data in an image filter (a JPEG picture) is
// decoded by the document's rendering engine, where it has one.
bool readRgbImage(Object* image, RenderingEngine* engine, std::string* out) {
    Object* dict = image->streamGetDict();
    Object* w = dict->dictGet("Width");
    Object* h = dict->dictGet("Height");
    if (!w->isInt() || !h->isInt() || w->getInt() < 1 || h->getInt() < 1 ||
        w->getInt() > kMaxSealPictureSide || h->getInt() > kMaxSealPictureSide ||
        !dict->dictGet("ColorSpace")->isNameNamed("DeviceRGB") ||
        dict->dictGet("BitsPerComponent")->getNum() != 8 || dict->dictGet("ImageMask")->getBool())
        return false;
    const size_t size = static_cast<size_t>(w->getInt()) * static_cast<size_t>(h->getInt()) * 3;
    out->clear();
    if (!Stream::canDecode(dict)) {
        RgbPixels pixels;
        if (!engine || !engine->readImage(image, int64_t{w->getInt()} * h->getInt(), &pixels) ||
            pixels.width != w->getInt() || pixels.height != h->getInt())
            return false;
        out->assign(pixels.rgb.begin(), pixels.rgb.end());
        return !out->empty();
    }
    out->reserve(size);
    image->streamReset();
    for (int c; out->size() < size && (c = image->streamGetChar()) != -1;)
        out->push_back(static_cast<char>(c));
    return !out->empty();
}

// A new indirect FlateDecode image of bytes with the old image's entries.
Object* grayImage(XRef* xref, Object* image, const std::string& bytes) {
    Object* dict = dictForNewBytes(xref, image->streamGetDict());
    Stream* s = xref->makeStream(bytes.data(), static_cast<int>(bytes.size()), &dict, streamFlate);
    if (!s) {
        Object::dispose(&dict);
        return nullptr;
    }
    return Object::makeStream(nullptr, s, true, xref);
}

}  // namespace

int TSignature::GraySealImage(PDFDoc* document, Annot* annotation) {
    XRef* xref = document ? document->getXRef() : nullptr;
    Object* stream = annotation && xref ? annotation->getAppearance() : nullptr;
    // The XObject dictionary and its first entry's name that lead to stream.
    Object* holder = nullptr;
    std::string name;
    std::set<Object*> seen;
    bool grayed = false;
    for (int depth = 0; stream && stream->isStream() && depth <= kMaxFormDepth; ++depth) {
        if (!seen.insert(stream).second) break;  // a form that draws itself
        Object* dict = stream->streamGetDict();
        if (!dict || !dict->isDict()) break;
        if (dict->dictGet("Subtype")->isNameNamed("Image")) {
            std::string rgb;
            Catalog* catalog = document->getCatalog();
            if (!holder || !readRgbImage(stream, catalog ? catalog->getEngine() : nullptr, &rgb))
                break;
            GraySealRgb(&rgb);
            Object* gray = grayImage(xref, stream, rgb);
            grayed = gray && holder->dictSet(name.c_str(), gray);
            break;
        }
        Object* xobjects = dict->dictGet("Resources")->dictGet("XObject");
        if (!xobjects->isDict() || xobjects->dictLength() < 1 || !xobjects->dictGetKey(0)) break;
        holder = xobjects;
        name = xobjects->dictGetKey(0);
        stream = xobjects->dictGetVal(0);
    }
    if (!grayed) {
        if (FViewer) FViewer->ShowMessage(kTextSealGrayFailed, true, false);
        return kTextSealGrayFailed;
    }
    if (Page* page = annotation->getPage()) page->notifyChanged();
    return 0;
}

}  // namespace quillon
