#include "document/poppler/ImageStream.h"

// Poppler's Object.h must come first: it pulls in Array, Dict and Stream.
// clang-format off
#include <Object.h>
#include <Array.h>
#include <Dict.h>
#include <Stream.h>
#include <GfxState.h>
#include <Page.h>
// clang-format on

#include "core/base/CheckedInt.h"
#include "core/pdf/Stream.h"
#include "document/poppler/GfxResources.h"
#include "document/poppler/PopplerStreams.h"

namespace quillon {

namespace {

// The entry under its full name, else under its abbreviation (inline images
// and some writers use the short forms).
Object* lookUp(Object* dict, const char* name, const char* abbreviation) {
    Object* v = dict->dictGet(name);
    return v->isNull() ? dict->dictGet(abbreviation) : v;
}

}  // namespace

ImageStream::ImageStream(::Stream* data, int width, int height, ::GfxImageColorMap* colorMap)
    : data_(data), colorMap_(colorMap), width_(width), height_(height) {
    image_ = std::make_unique<::ImageStream>(data_.get(), width_, colorMap_->getNumPixelComps(),
                                             colorMap_->getBits());
    reset();
}

ImageStream::~ImageStream() {
    if (image_) image_->close();
}

void ImageStream::LibraryStreamDeleter::operator()(::Stream* s) const {
    delete s;
}

int ImageStream::getNumComps() const {
    return colorMap_->getNumPixelComps();
}

int ImageStream::getBits() const {
    return colorMap_->getBits();
}

void ImageStream::reset() {
    image_->reset();
    row_ = 0;
}

unsigned char* ImageStream::getLine() {
    if (row_ >= height_) return nullptr;
    unsigned char* line = image_->getLine();
    if (line) ++row_;
    return line;
}

bool ImageStream::getRGBLine(unsigned char* out) {
    unsigned char* line = out ? getLine() : nullptr;
    if (!line) return false;
    colorMap_->getRGBLine(line, out, width_);
    return true;
}

// ---- makeImageStream -----------------------------------------------------------
ImageStream* makeImageStream(Stream* str, GfxResources* resources) {
    Object* dict = str ? str->getDict() : nullptr;
    if (!dict || !dict->isDict()) return nullptr;
    Object* width = lookUp(dict, "Width", "W");
    Object* height = lookUp(dict, "Height", "H");
    if (!width->isInt() || !height->isInt() || width->getInt() < 1 || height->getInt() < 1)
        return nullptr;
    Object* bpc = lookUp(dict, "BitsPerComponent", "BPC");
    const int bits = bpc->isInt() ? bpc->getInt() : 1;
    // A colour image needs at least one bit per component and the library's
    // maps read no more than sixteen.
    if (bits < 1 || bits > 16) return nullptr;

    Object* cs = lookUp(dict, "ColorSpace", "CS");
    if (cs->isName() && resources) {
        Object* named = resources->findColorSpace(cs->getName());
        if (!named->isNull()) cs = named;
    }
    // An array that starts with the gray space is no colour space a seal
    // picture is printed through.
    if (cs->isArray()) {
        Object* first = cs->arrayGet(0);
        if (first->isNameNamed("DeviceGray") || first->isNameNamed("G")) return nullptr;
    }
    ::Object csObj = toLibraryObject(cs);
    const ::PDFRectangle box(0, 0, 1, 1);
    ::GfxState state(72.0, 72.0, &box, 0, true);
    ::GfxColorSpace* colorSpace = ::GfxColorSpace::parse(nullptr, &csObj, nullptr, &state);
    if (!colorSpace) return nullptr;
    ::Object decode = toLibraryObject(lookUp(dict, "Decode", "D"));
    // The map owns the colour space from here on, ok or not.
    auto colorMap = std::make_unique<::GfxImageColorMap>(bits, &decode, colorSpace);
    if (!colorMap->isOk()) return nullptr;
    // The library keeps a row as an int count of bits: a row must fit it.
    int rowValues = 0, rowBits = 0;
    if (!checkedMul(width->getInt(), colorMap->getNumPixelComps(), &rowValues) ||
        !checkedMul(rowValues, bits + 1, &rowBits))
        return nullptr;

    // The pixels are read through a copy, so whoever else reads the stream
    // is not moved along, decoded with the library's image decoders where
    // the data needs them.
    Retained<Stream> source(decodeWithImageFilters(str));
    if (!source) source = Retained<Stream>(str);
    ::Stream* data = toLibraryStream(source.get());
    if (!data) return nullptr;
    return new ImageStream(data, width->getInt(), height->getInt(), colorMap.release());
}

}  // namespace quillon
