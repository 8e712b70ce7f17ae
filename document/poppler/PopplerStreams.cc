#include "document/poppler/PopplerStreams.h"

// Poppler's Object.h must come first: it pulls in Array, Dict and Stream.
// clang-format off
#include <Object.h>
#include <Array.h>
#include <Dict.h>
#include <Stream.h>
#include <goo/GooString.h>
// clang-format on

#include <algorithm>
#include <cstring>
#include <utility>

#include "core/base/GString.h"
#include "core/pdf/DecodeLimits.h"
#include "core/pdf/EOFStream.h"
#include "document/poppler/Jbig2Segments.h"

namespace quillon {

namespace {

// Parameters nest a level or two; this bounds hostile nesting.
constexpr int kMaxConvertDepth = 32;
constexpr int kMaxConvertValues = 4096;
constexpr int kMaxNestedStreams = 4;

// Reads one of our streams for Poppler's decoders.
class QuillonInput final : public ::BaseStream {
  public:
    QuillonInput(quillon::Stream* s, ::Object&& dict)
        : ::BaseStream(std::move(dict), s->getLength()), s_(s) {}
    ::StreamKind getKind() const override { return strWeird; }
    void reset() override { s_->reset(); }
    void close() override { s_->close(); }
    int getChar() override { return s_->getChar(); }
    int lookChar() override { return s_->lookChar(); }
    Goffset getPos() override { return s_->getPos(); }
    void setPos(Goffset pos, int dir) override { s_->setPos(pos, dir); }
    int getUnfilteredChar() override { return getChar(); }
    void unfilteredReset() override { reset(); }
    ::BaseStream* copy() override {
        quillon::Stream* c = s_->copy(nullptr);
        return c ? new QuillonInput(c, dict.copy()) : nullptr;
    }
    ::Stream* makeSubStream(Goffset, bool, Goffset, ::Object&&) override { return nullptr; }
    Goffset getStart() override { return 0; }
    void moveStart(Goffset) override {}

  private:
    bool hasGetChars() override { return true; }
    int getChars(int nChars, unsigned char* buffer) override {
        return s_->readBlock(reinterpret_cast<char*>(buffer), nChars);
    }

    Retained<quillon::Stream> s_;
};

::Object convert(quillon::Object* o, int depth, int& budget);

// The entries of a stream dictionary that say how its stored bytes are
// encoded: the library reads the bytes decoded already.
bool isStorageKey(const char* key) {
    static const char* const kKeys[] = {"Length",  "Filter",       "DecodeParms", "F",
                                        "FFilter", "FDecodeParms", "DP",          "DL"};
    for (const char* k : kKeys)
        if (std::strcmp(key, k) == 0) return true;
    return false;
}

// dict as a Poppler dictionary; without its storage entries when it is the
// dictionary of a stream.
::Object convertDict(quillon::Object* dict, int depth, int& budget, bool ofStream) {
    ::Object result(new ::Dict(static_cast<::XRef*>(nullptr)));
    for (int i = 0; dict && dict->isDict() && i < dict->dictLength(); ++i) {
        const char* key = dict->dictGetKey(i);
        if (!key || (ofStream && isStorageKey(key))) continue;
        result.getDict()->add(key, convert(dict->dictGetValNF(i), depth + 1, budget));
    }
    return result;
}

// Our value as a Poppler value; references are resolved, streams are read
// through a copy. A dictionary can reach the whole document through its
// references (a cross-reference stream names the catalog), so the work is
// bounded by a budget of values as well as by depth.
::Object convert(quillon::Object* o, int depth, int& budget) {
    if (depth > kMaxConvertDepth || --budget < 0) return ::Object(::objNull);
    o = o->fetch(o->getXRef());
    switch (o->getType()) {
        case quillon::objBool:
            return ::Object(o->getBool());
        case quillon::objInt:
            return ::Object(o->getInt());
        case quillon::objReal:
            return ::Object(o->getReal());
        case quillon::objString: {
            const GString* s = o->getString();
            return ::Object(s ? new GooString(s->getCString(), s->getLength()) : new GooString());
        }
        case quillon::objName:
            return ::Object(::objName, o->getName());
        case quillon::objArray: {
            ::Object result(new ::Array(static_cast<::XRef*>(nullptr)));
            for (int i = 0; i < o->arrayLength(); ++i)
                result.getArray()->add(convert(o->arrayGetNF(i), depth + 1, budget));
            return result;
        }
        case quillon::objDict:
            return convertDict(o, depth, budget, false);
        case quillon::objStream: {
            // Copying a filtered stream converts its own dictionary, which can
            // name this stream again (a JBIG2Globals that refers back), and so
            // can the dictionary converted below: the streams nested this way
            // are limited.
            static thread_local int nesting = 0;
            if (nesting >= kMaxNestedStreams) return ::Object(::objNull);
            struct Nest {
                Nest() { ++nesting; }
                ~Nest() { --nesting; }
            } nest;
            quillon::Stream* c = o->getStream() ? decodeWithImageFilters(o->getStream()) : nullptr;
            if (!c) return ::Object(::objNull);
            // The library's parsers of colour spaces, functions and shadings
            // read the stream's dictionary (an ICC profile's component count,
            // a function's domain and size) and stop the process at a stream
            // without one: it gets ours, less what the decoders below have
            // applied already.
            ::Object dict = convertDict(o->streamGetDict(), depth, budget, true);
            return ::Object(static_cast<::Stream*>(new QuillonInput(c, std::move(dict))));
        }
        default:
            return ::Object(::objNull);
    }
}

}  // namespace

::Object toLibraryObject(quillon::Object* obj) {
    int budget = kMaxConvertValues;
    return obj ? convert(obj, 0, budget) : ::Object(::objNull);
}

::Stream* toLibraryStream(quillon::Stream* str) {
    // An empty dictionary rather than none: whatever the library looks up in
    // it is absent, never a broken invariant.
    return str ? new QuillonInput(str, ::Object(new ::Dict(static_cast<::XRef*>(nullptr))))
               : nullptr;
}

namespace {

// Our kind for a filter name, full or abbreviated; memory for a name the
// decoders do not know.
int kindOfFilterName(const std::string& name) {
    static const struct {
        const char* full;
        const char* abbreviation;
        int kind;
    } kNames[] = {
        {"ASCIIHexDecode", "AHx", streamASCIIHex}, {"ASCII85Decode", "A85", streamASCII85},
        {"LZWDecode", "LZW", streamLZW},           {"RunLengthDecode", "RL", streamRunLength},
        {"CCITTFaxDecode", "CCF", streamCCITTFax}, {"DCTDecode", "DCT", streamDCT},
        {"FlateDecode", "Fl", streamFlate},        {"JBIG2Decode", nullptr, streamJBIG2},
        {"JPXDecode", nullptr, streamJPX},
    };
    for (const auto& n : kNames)
        if (name == n.full || (n.abbreviation && name == n.abbreviation)) return n.kind;
    return streamMemory;
}

int ourKind(::StreamKind k) {
    switch (k) {
        case strASCIIHex:
            return streamASCIIHex;
        case strASCII85:
            return streamASCII85;
        case strLZW:
            return streamLZW;
        case strRunLength:
            return streamRunLength;
        case strCCITTFax:
            return streamCCITTFax;
        case strDCT:
            return streamDCT;
        case strFlate:
            return streamFlate;
        case strJBIG2:
            return streamJBIG2;
        case strJPX:
            return streamJPX;
        default:
            return streamMemory;
    }
}

bool isDecoderKind(::StreamKind k) {
    return ourKind(k) != streamMemory;
}

// The stage of an image filter: the library's decoder.
quillon::Stream* popplerImageStage(quillon::Stream* str, const char* name, Object* params,
                                   Object* dict) {
    auto* stage = new PopplerFilterStream(str, name, params, dict);
    // A decoder the library does not have reads as the end of data.
    if (kindOfFilterName(name) == streamMemory) return new EOFStream(stage);
    return stage;
}

}  // namespace

quillon::Stream* addEngineFilters(quillon::Stream* str, Object* dict) {
    return quillon::Stream::addFilters(str, dict, &popplerImageStage);
}

quillon::Stream* decodeWithImageFilters(quillon::Stream* str) {
    quillon::Stream* stored = str ? str->getUndecodedStream() : nullptr;
    quillon::Stream* copy = stored ? stored->copy(nullptr) : nullptr;
    if (!copy) return nullptr;
    return addEngineFilters(copy, str->getDict());
}

// ---- PopplerFilterStream -----------------------------------------------------

PopplerFilterStream::PopplerFilterStream(quillon::Stream* str, const std::string& filterName,
                                         Object* params, Object* streamDict)
    : FilterStream(str), name_(filterName), params_(params), dict_(streamDict) {
    // The decoder itself is made when the stream is first read: a parsed
    // stream object is often never read, and each decoder holds tens of
    // kilobytes of tables.
    kind_ = kindOfFilterName(name_);
}

void PopplerFilterStream::build() {
    chain_.reset();
    // Measured against the stored data below every stage, so that a stack
    // of decoders is bounded as a whole.
    left_ = streamDecodeBound(str_->getLength());
    overBound_ = false;
    // A JBIG2 decoder makes every bitmap its data declares before it hands
    // out the first byte: data that declares more than any stream may decode
    // to is not decoded at all, and the stream reads as ended at its bound.
    if (kind_ == streamJBIG2 &&
        jbig2DeclaredBytes(str_.get(), params_.get()) > decodeLimits().maxStreamBytes) {
        overBound_ = true;
        return;
    }
    Object* streamDict = dict_.get();
    Object* params = params_.get();
    ::Object dictObj(new ::Dict(static_cast<::XRef*>(nullptr)));
    ::Dict* d = dictObj.getDict();
    // Building a chain can copy other streams, which build chains of their
    // own; they all draw on the budget of the outermost build.
    static thread_local int budget = 0;
    static thread_local int builds = 0;
    struct Nest {
        Nest() {
            if (builds++ == 0) budget = kMaxConvertValues;
        }
        ~Nest() { --builds; }
    } nest;
    // The decoder's own parameters come first: the other keys of a
    // dictionary can use up the budget (the Index of a cross-reference
    // stream that lists a few thousand subsections does), and a Flate stage
    // without its predictor hands on its rows undone.
    if (params && params->isDict()) d->add("DecodeParms", convert(params, 1, budget));
    if (streamDict && streamDict->isDict()) {
        // The decoders may look at the image keys of the dictionary.
        for (int i = 0; i < streamDict->dictLength(); ++i) {
            const char* key = streamDict->dictGetKey(i);
            if (!key || !std::strcmp(key, "Filter") || !std::strcmp(key, "DecodeParms") ||
                !std::strcmp(key, "F") || !std::strcmp(key, "DP") || !std::strcmp(key, "Length"))
                continue;
            Object* v = streamDict->dictGetValNF(i);
            if (v->isStream()) continue;
            // Structure keys lead into the page tree and mean nothing to a
            // decoder.
            if (v->isRef() && (!std::strcmp(key, "Root") || !std::strcmp(key, "Info") ||
                               !std::strcmp(key, "Encrypt") || !std::strcmp(key, "Parent")))
                continue;
            d->add(key, convert(v, 1, budget));
        }
    }
    d->add("Filter", ::Object(::objName, name_.c_str()));
    auto* input = new QuillonInput(str_.get(), dictObj.copy());
    ::Stream* top = input->addFilters(d);
    chain_.reset(top);
    if (!top || top == input || !isDecoderKind(top->getKind())) {
        // Nothing decodes: the stream reads as the end of data rather than
        // handing on the encoded bytes.
        chain_.reset();
        kind_ = streamMemory;
        return;
    }
    kind_ = ourKind(top->getKind());
}

PopplerFilterStream::~PopplerFilterStream() {
    chain_.reset();
}

bool PopplerFilterStream::isOk() {
    if (!chain_) build();
    return chain_ && isDecoderKind(chain_->getKind()) && str_->isOk();
}

void PopplerFilterStream::reset() {
    build();
    if (chain_) chain_->reset();
}
void PopplerFilterStream::close() {
    // The decoders go with their buffers (tens of kilobytes for inflating);
    // the next reset builds them anew anyway. Kept, they made an edit of
    // every page of a long document hold one set per page.
    if (chain_) chain_->close();
    chain_.reset();
}

bool PopplerFilterStream::atBound() {
    if (left_ > 0) return false;
    if (!overBound_ && chain_ && chain_->lookChar() != EOF) overBound_ = true;
    return true;
}

int PopplerFilterStream::getChar() {
    if (!chain_ || atBound()) return -1;
    const int c = chain_->getChar();
    if (c != EOF) --left_;
    return c;
}
int PopplerFilterStream::lookChar() {
    return chain_ && !atBound() ? chain_->lookChar() : -1;
}

int PopplerFilterStream::readBlock(char* buf, int count, int* outCount) {
    int n = 0;
    if (chain_ && buf && count > 0 && !atBound()) {
        const int want = static_cast<int>(std::min<int64_t>(count, left_));
        n = chain_->doGetChars(want, reinterpret_cast<unsigned char*>(buf));
    }
    if (n < 0) n = 0;
    left_ -= n;
    if (outCount) *outCount = n;
    return n;
}

quillon::Stream* PopplerFilterStream::copy(XRef* target) {
    quillon::Stream* in = str_->copy(target);
    if (!in) return nullptr;
    return new PopplerFilterStream(in, name_, params_.get(), dict_.get());
}

}  // namespace quillon
