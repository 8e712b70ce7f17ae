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
#include "document/poppler/PageBudget.h"

namespace quillon {

namespace {

// A value is converted element by element; nesting and the number of values
// are bounded, since one value may be held by several containers and a deep
// or shared structure must not blow up.
constexpr int kMaxConvertDepth = 64;
constexpr int kMaxConvertValues = 1 << 18;
// Stream data is copied in reads of this size.
constexpr int kCopyBlock = 64 * 1024;

// The top of one stream's decoders as the library reads it, every byte
// counted for the page being drawn and none read past its bound
// (PageBudget.h): a form drawn a thousand times is read a thousand times.
class CountedStream final : public ::Stream {
  public:
    explicit CountedStream(::Stream* top) : top_(top) {}
    ~CountedStream() override { delete top_; }
    CountedStream(const CountedStream&) = delete;
    CountedStream& operator=(const CountedStream&) = delete;

    ::StreamKind getKind() const override { return top_->getKind(); }
    void reset() override { top_->reset(); }
    void close() override { top_->close(); }
    int getChar() override {
        if (drawnBytesLeft() <= 0) return EOF;
        const int c = top_->getChar();
        if (c != EOF) countDrawnBytes(1);
        return c;
    }
    int lookChar() override { return drawnBytesLeft() > 0 ? top_->lookChar() : EOF; }
    int getRawChar() override { return top_->getRawChar(); }
    void getRawChars(int nChars, int* buffer) override { top_->getRawChars(nChars, buffer); }
    int getUnfilteredChar() override { return top_->getUnfilteredChar(); }
    void unfilteredReset() override { top_->unfilteredReset(); }
    Goffset getPos() override { return top_->getPos(); }
    void setPos(Goffset pos, int dir = 0) override { top_->setPos(pos, dir); }
    GooString* getPSFilter(int psLevel, const char* indent) override {
        return top_->getPSFilter(psLevel, indent);
    }
    bool isBinary(bool last = true) const override { return top_->isBinary(last); }
    ::BaseStream* getBaseStream() override { return top_->getBaseStream(); }
    ::Stream* getUndecodedStream() override { return top_->getUndecodedStream(); }
    ::Dict* getDict() override { return top_->getDict(); }
    ::Object* getDictObject() override { return top_->getDictObject(); }
    bool isEncoder() const override { return top_->isEncoder(); }
    void getImageParams(int* bitsPerComponent, ::StreamColorSpaceMode* csMode) override {
        top_->getImageParams(bitsPerComponent, csMode);
    }
    ::Stream* getNextStream() const override { return top_; }

  private:
    bool hasGetChars() override { return true; }
    int getChars(int nChars, unsigned char* buffer) override {
        const int room = static_cast<int>(std::min<int64_t>(nChars, drawnBytesLeft()));
        if (room <= 0) return 0;
        const int got = top_->doGetChars(room, buffer);
        if (got > 0) countDrawnBytes(got);
        return got;
    }

    ::Stream* top_;
};

// Whether the reads of a stream with this dictionary count for the page
// drawn. Images are read row by row to the size their dictionary gives,
// which the rasteriser bounds; font programs are read once and kept by the
// device, so one cut short by a page over its bound would stay broken for
// the pages after it.
bool countsReads(Object* dict) {
    if (!dict || !dict->isDict()) return true;
    Object* subtype = dict->dictGetNF("Subtype");
    return !subtype->isNameNamed("Image") && dict->dictGetNF("Length1")->isNull() &&
           dict->dictGetNF("Length2")->isNull() && dict->dictGetNF("Length3")->isNull() &&
           !subtype->isNameNamed("Type1C") && !subtype->isNameNamed("CIDFontType0C") &&
           !subtype->isNameNamed("OpenType");
}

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
        return ::Object(countsReads(ourDict) ? new CountedStream(top) : top);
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
