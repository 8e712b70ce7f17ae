#include "document/poppler/GrayShading.h"

// Poppler's Object.h must come first: it pulls in Array, Dict and Stream.
// clang-format off
#include <Object.h>
#include <GfxState.h>
#include <Page.h>
// clang-format on

#include <cstdint>
#include <functional>
#include <memory>
#include <string>

#include "core/base/CheckedInt.h"
#include "core/pdf/DecodeLimits.h"
#include "core/pdf/Object.h"
#include "core/pdf/Stream.h"
#include "core/pdf/XRef.h"
#include "core/pdf/edit/StreamDict.h"
#include "document/poppler/PopplerStreams.h"

namespace quillon {

namespace {

// Samples of a function of one input: fine enough that the steps of a
// stitched function blur over a thousandth of the shading.
constexpr int kSamples1D = 1024;
// Samples along each input of a function-based shading.
constexpr int kSamples2D = 128;

// The gray of a colour in space, as a sample byte.
char graySample(::GfxColorSpace* space, const ::GfxColor& color) {
    ::GfxGray gray;
    space->getGray(&color, &gray);
    double g = ::colToDbl(gray);
    g = g < 0 ? 0 : (g > 1 ? 1 : g);
    return static_cast<char>(static_cast<int>(g * 255 + 0.5));
}

Object* numberArray(std::initializer_list<double> values) {
    Object* a = Object::makeArray(nullptr);
    for (double v : values) a->arrayInsert(Object::makeReal(nullptr, v));
    return a;
}

Object* intArray(std::initializer_list<int> values) {
    Object* a = Object::makeArray(nullptr);
    for (int v : values) a->arrayInsert(Object::makeInt(nullptr, v));
    return a;
}

// A new stream object of xref holding bytes (Flate-encoded) with dict (taken
// over); null on failure (dict released). A direct one becomes an indirect
// object when it is written.
Object* newStream(XRef* xref, const std::string& bytes, Object* dict, bool indirect) {
    int size = 0;
    if (bytes.empty() || !checkedAdd(bytes.size(), 0, &size)) {
        Object::dispose(&dict);
        return nullptr;
    }
    Stream* s = xref->makeStream(bytes.data(), size, &dict, streamFlate);
    if (!s) {
        Object::dispose(&dict);
        return nullptr;
    }
    return Object::makeStream(nullptr, s, indirect, xref);
}

// A sampled function (8 bits a sample, one output in 0..1) over domain
// (two numbers an input) with samples (the first input varying fastest).
Object* sampledFunction(XRef* xref, Object* domain, Object* size, const std::string& samples) {
    Object* dict = Object::makeDict(nullptr, false, xref);
    dict->dictSet("FunctionType", Object::makeInt(nullptr, 0));
    dict->dictSet("Domain", domain);
    dict->dictSet("Range", intArray({0, 1}));
    dict->dictSet("Size", size);
    dict->dictSet("BitsPerSample", Object::makeInt(nullptr, 8));
    return newStream(xref, samples, dict, false);
}

// The decoded bytes of a mesh shading's stream, read through a copy; false
// when they cannot be read or exceed what a stream may decode to.
bool meshData(Object* shading, std::string* out) {
    Stream* s = shading->getStream();
    Retained<Stream> copy(s ? s->copy(nullptr) : nullptr);
    if (!copy) return false;
    copy->reset();
    char buf[16384];
    const int64_t bound = decodeLimits().maxStreamBytes;
    for (int n; (n = copy->readBlock(buf, static_cast<int>(sizeof buf))) > 0;) {
        out->append(buf, static_cast<size_t>(n));
        if (static_cast<int64_t>(out->size()) > bound) break;
    }
    copy->close();
    return !out->empty() && static_cast<int64_t>(out->size()) <= bound;
}

// The samples of a function of one input t over [t0, t1] given the colour
// at t.
std::string samples1D(::GfxColorSpace* space, double t0, double t1,
                      const std::function<void(double, ::GfxColor*)>& colorAt) {
    std::string out;
    out.reserve(kSamples1D);
    for (int i = 0; i < kSamples1D; ++i) {
        ::GfxColor color{};
        colorAt(t0 + (t1 - t0) * i / (kSamples1D - 1), &color);
        out.push_back(graySample(space, color));
    }
    return out;
}

}  // namespace

Object* grayShading(XRef* xref, Object* shading) {
    if (!xref || !shading || (!shading->isDict() && !shading->isStream())) return nullptr;
    ::Object lib = toLibraryObject(shading);
    const ::PDFRectangle box(0, 0, 1, 1);
    ::GfxState state(72.0, 72.0, &box, 0, true);
    std::unique_ptr<::GfxShading> parsed(::GfxShading::parse(nullptr, &lib, nullptr, &state));
    if (!parsed || !parsed->getColorSpace()) return nullptr;
    ::GfxColorSpace* space = parsed->getColorSpace();
    if (space->getMode() == ::csDeviceGray || space->getMode() == ::csCalGray) return nullptr;

    // The gray function: its domain, sizes and samples.
    Object* domain = nullptr;
    Object* size = nullptr;
    std::string samples;
    const int type = parsed->getType();
    if (type == 1) {
        auto* f = static_cast<::GfxFunctionShading*>(parsed.get());
        double x0, y0, x1, y1;
        f->getDomain(&x0, &y0, &x1, &y1);
        if (!(x1 > x0) || !(y1 > y0)) return nullptr;
        samples.reserve(kSamples2D * kSamples2D);
        for (int j = 0; j < kSamples2D; ++j)
            for (int i = 0; i < kSamples2D; ++i) {
                ::GfxColor color{};
                f->getColor(x0 + (x1 - x0) * i / (kSamples2D - 1),
                            y0 + (y1 - y0) * j / (kSamples2D - 1), &color);
                samples.push_back(graySample(space, color));
            }
        domain = numberArray({x0, x1, y0, y1});
        size = intArray({kSamples2D, kSamples2D});
    } else {
        double t0 = 0, t1 = 0;
        std::function<void(double, ::GfxColor*)> colorAt;
        if (type == 2 || type == 3) {
            auto* u = static_cast<::GfxUnivariateShading*>(parsed.get());
            t0 = u->getDomain0();
            t1 = u->getDomain1();
            colorAt = [u](double t, ::GfxColor* c) { u->getColor(t, c); };
        } else if (type == 4 || type == 5) {
            auto* g = static_cast<::GfxGouraudTriangleShading*>(parsed.get());
            if (!g->isParameterized()) return nullptr;
            t0 = g->getParameterDomainMin();
            t1 = g->getParameterDomainMax();
            colorAt = [g](double t, ::GfxColor* c) { g->getParameterizedColor(t, c); };
        } else if (type == 6 || type == 7) {
            auto* p = static_cast<::GfxPatchMeshShading*>(parsed.get());
            if (!p->isParameterized()) return nullptr;
            t0 = p->getParameterDomainMin();
            t1 = p->getParameterDomainMax();
            colorAt = [p](double t, ::GfxColor* c) { p->getParameterizedColor(t, c); };
        } else {
            return nullptr;
        }
        if (!(t1 > t0)) return nullptr;
        samples = samples1D(space, t0, t1, colorAt);
        domain = numberArray({t0, t1});
        size = intArray({kSamples1D});
    }

    // Made indirect last, once nothing can fail: a new indirect object that
    // nothing holds would still be written.
    Object* function = sampledFunction(xref, domain, size, samples);
    if (!function) return nullptr;
    Object* own = shading->isStream() ? shading->streamGetDict() : shading;
    Object* dict = dictForNewBytes(xref, own, {"ColorSpace", "CS", "Function", "Background"});
    dict->dictSet("ColorSpace", Object::makeName(nullptr, "DeviceGray"));
    dict->dictSet("Function", function);
    if (parsed->getHasBackground()) {
        ::GfxColor background = *parsed->getBackground();
        const double g = static_cast<unsigned char>(graySample(space, background)) / 255.0;
        Object* b = Object::makeArray(nullptr);
        b->arrayInsert(Object::makeReal(nullptr, g));
        dict->dictSet("Background", b);
    }
    if (shading->isStream()) {
        // A mesh keeps its vertices: with a function each carries one value,
        // which the gray function reads as the original read it.
        std::string data;
        if (!meshData(shading, &data)) {
            Object::dispose(&dict);
            return nullptr;
        }
        return newStream(xref, data, dict, true);
    }
    if (!xref->addObject(&dict)) {
        Object::dispose(&dict);
        return nullptr;
    }
    return dict;
}

}  // namespace quillon
