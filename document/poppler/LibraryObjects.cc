#include "document/poppler/LibraryObjects.h"

// clang-format off
#include <Object.h>
#include <Array.h>
#include <Dict.h>
#include <Stream.h>
#include <XRef.h>
#include <goo/GooString.h>
// clang-format on

#include <algorithm>
#include <climits>
#include <memory>
#include <string>
#include <utility>

#include "core/base/GString.h"
#include "core/pdf/Object.h"
#include "core/pdf/Stream.h"
#include "core/pdf/XRef.h"

namespace quillon {

namespace {

// A value is converted element by element; nesting and the number of values
// are bounded, since one value may be held by several containers and a deep
// or shared structure must not blow up.
constexpr int kMaxConvertDepth = 64;
constexpr int kMaxConvertValues = 1 << 18;
// Stream data is copied in reads of this size.
constexpr int kCopyBlock = 64 * 1024;

// The library's memory stream over bytes it owns together with its copies
// and windows, so they stay alive as long as any of them reads them.
class OwnedMemStream final : public ::BaseMemStream<const char> {
  public:
    OwnedMemStream(std::shared_ptr<const std::string> data, Goffset start, Goffset length,
                   ::Object&& dict)
        : BaseMemStream(data->data(), start, length, std::move(dict)), data_(std::move(data)) {}

    ::BaseStream* copy() override {
        return new OwnedMemStream(data_, getStart(), getLength(), dict.copy());
    }
    ::Stream* makeSubStream(Goffset start, bool limited, Goffset length,
                            ::Object&& dictA) override {
        const Goffset end = getStart() + getLength();
        if (start < getStart() || start > end) start = end;
        if (!limited || length < 0 || start + length > end) length = end - start;
        return new OwnedMemStream(data_, start, length, std::move(dictA));
    }

  private:
    std::shared_ptr<const std::string> data_;
};

// The stored bytes of our stream (decrypted, still encoded), read through a
// copy so the stream's own position stays where it is.
std::shared_ptr<const std::string> storedBytes(Stream* stream) {
    auto bytes = std::make_shared<std::string>();
    Stream* raw = stream ? stream->getUndecodedStream() : nullptr;
    if (!raw) return bytes;
    Retained<Stream> reader(raw->copy(nullptr));
    if (!reader) return bytes;
    reader->reset();
    char block[kCopyBlock];
    int n;
    while ((n = reader->readBlock(block, kCopyBlock)) > 0) bytes->append(block, n);
    return bytes;
}

class Converter {
  public:
    Converter(::XRef* lib, XRef* xref) : lib_(lib), xref_(xref) {}

    ::Object value(Object* v, int depth) {
        if (--budget_ < 0 || depth > kMaxConvertDepth) return ::Object(::objNull);
        if (v->isRef()) return ::Object(::Ref{v->getRefNum(), v->getRefGen()});
        if (depth > 0 && v->isIndirect())
            return ::Object(::Ref{v->getObjNum(), libraryGeneration(v, xref_)});
        switch (v->getType()) {
            case objBool:
                return ::Object(v->getBool());
            case objInt:
                return ::Object(v->getInt());
            case objReal:
                return ::Object(v->getReal());
            case objString: {
                const GString* s = v->getString();
                return ::Object(s ? new GooString(s->getCString(), s->getLength())
                                  : new GooString());
            }
            case objName:
                return ::Object(::objName, v->getName());
            case objArray: {
                auto* a = new ::Array(lib_);
                ::Object result(a);
                for (int i = 0; i < v->arrayLength() && budget_ >= 0; ++i)
                    a->add(value(v->arrayGetNF(i), depth + 1));
                return result;
            }
            case objDict:
                return dict(v, depth);
            case objStream:
                return stream(v, depth);
            default:
                return ::Object(::objNull);
        }
    }

    bool exceeded() const { return budget_ < 0; }

  private:
    ::Object dict(Object* v, int depth) {
        auto* d = new ::Dict(lib_);
        ::Object result(d);
        for (int i = 0; i < v->dictLength() && budget_ >= 0; ++i) {
            const char* key = v->dictGetKey(i);
            if (key) d->add(key, value(v->dictGetValNF(i), depth + 1));
        }
        return result;
    }

    // The library's stream over a copy of the stored bytes, with its own
    // decoders named by the dictionary.
    ::Object stream(Object* v, int depth) {
        Object* ourDict = v->streamGetDict();
        ::Object dictObj =
            ourDict && ourDict->isDict() ? dict(ourDict, depth) : ::Object(new ::Dict(lib_));
        std::shared_ptr<const std::string> bytes = storedBytes(v->getStream());
        const auto length = static_cast<Goffset>(bytes->size());
        // The stored length of a decrypted stream is not the length of its
        // bytes in clear.
        dictObj.dictSet("Length", ::Object(static_cast<int>(std::min<Goffset>(length, INT_MAX))));
        auto* base = new OwnedMemStream(std::move(bytes), 0, length, std::move(dictObj));
        ::Stream* top = base->addFilters(base->getDict());
        return ::Object(top);
    }

    ::XRef* lib_;
    XRef* xref_;
    int budget_ = kMaxConvertValues;
};

}  // namespace

int libraryGeneration(const Object* obj, XRef* xref) {
    XRef* doc = obj->getOwner() ? obj->getOwner() : xref;
    const XRefEntry* e = doc ? doc->findEntry(obj->getObjNum()) : nullptr;
    return (e && e->type != 2) ? e->gen : 0;
}

::Object libraryValue(::XRef* lib, Object* value, XRef* xref) {
    if (!value) return ::Object(::objNull);
    Converter c(lib, xref);
    ::Object converted = c.value(value, 0);
    if (c.exceeded()) return ::Object(::objNull);
    return converted;
}

::Object libraryReference(::XRef* lib, Object* value, XRef* xref) {
    if (!value) return ::Object(::objNull);
    if (value->isRef()) return ::Object(::Ref{value->getRefNum(), value->getRefGen()});
    if (value->isIndirect())
        return ::Object(::Ref{value->getObjNum(), libraryGeneration(value, xref)});
    return libraryValue(lib, value, xref);
}

::Object libraryObject(::XRef* lib, Object* value, XRef* xref) {
    ::Object ref = libraryReference(lib, value, xref);
    if (ref.isRef() && lib) return lib->fetch(ref.getRef());
    return ref;
}

}  // namespace quillon
