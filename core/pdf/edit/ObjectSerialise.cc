// Object::writeTo and Object::hashTo: the one serialiser of the engine. The
// bytes matter twice: files we write are read by other PDF software, and the
// seal fingerprints hash exactly these bytes, so a document verified later
// must produce them again byte for byte.

#include <charconv>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <memory>
#include <string>

#include "core/base/CharClass.h"
#include "core/base/GString.h"
#include "core/crypto/Sha1.h"
#include "core/pdf/Object.h"
#include "core/pdf/SecurityHandler.h"
#include "core/pdf/Stream.h"
#include "core/pdf/XRef.h"
#include "core/pdf/edit/CWriter.h"

namespace quillon {

namespace {

// Per layout and value kind 0..9 (bool int real string name null array dict
// stream ref): a blank before an element or value, and the separator state
// after an array element.
constexpr unsigned char kBlankBefore[3][10] = {
    {1, 1, 1, 1, 1, 1, 1, 1, 1, 1}, {1, 1, 1, 0, 0, 1, 1, 1, 1, 1}, {1, 1, 1, 0, 0, 1, 0, 0, 0, 1}};
constexpr unsigned char kStateAfter[3][10] = {
    {1, 1, 1, 1, 1, 1, 1, 1, 1, 1}, {1, 1, 1, 0, 1, 1, 1, 1, 1, 1}, {1, 1, 1, 0, 1, 1, 0, 0, 0, 1}};

// Nesting deeper than any parsed object can reach ends the writing, so a
// value that somehow contains itself cannot run the stack out.
constexpr int kMaxDepth = 1000;
// Stream data is copied in reads of this size.
constexpr int kCopyBlock = 256;
// Rewriting a stream to repair its "Length" settles after one pass for any
// stream that reads the same twice; the bound only stops a stream that does not.
constexpr int kMaxLengthRepairs = 4;

bool hasWrittenForm(ObjType t) {
    return t >= objBool && t <= objRef;
}

// A sink that feeds a digest it does not own; never seekable, so hashing
// neither encrypts nor seeks.
class DigestSink : public CWriter {
  public:
    explicit DigestSink(CSHA1* digest) : CWriter(256), digest_(digest) {}
    void seek(int64_t, int) override {}

  protected:
    bool rawWrite(const void* data, int count) override {
        digest_->Update(static_cast<const unsigned char*>(data), static_cast<size_t>(count));
        return true;
    }

  private:
    CSHA1* digest_;
};

}  // namespace

class ObjectSerialiser {
  public:
    ObjectSerialiser(CWriter* w, XRef* doc, int num, int gen, int layout)
        : w_(w), doc_(doc), num_(num), gen_(gen), layout_(layout) {}

    bool hashing = false;
    bool measureToNul = false;
    bool withRefs = true;

    void write(Object* obj, int depth);
    // What writing obj registers, without the writing.
    void registerStreams(Object* obj, int depth);

  private:
    // The one place where output is encrypted: only for a document with a
    // security handler and only into seekable output (files and the memory
    // image); digests and deflate sinks always see the plain bytes.
    bool encrypting() const {
        return !hashing && !inClear_ && doc_ && doc_->getSecurityHandler() && w_->isSeekable();
    }

    void writeReal(double v);
    void writeString(const GString* s);
    void writeName(const char* name);
    void writeArray(Object* arr, int depth);
    void writeDict(Object* dict, int depth);
    void writeStream(Object* obj, int depth);
    void hashStream(Object* obj, int depth);
    // Registers a direct stream held at index of container as a new indirect
    // object of the container's document and puts a reference to it in its
    // place. The value to write: the reference, or the stream itself when
    // there is no document to register it in.
    Object* registerDirectStream(Object* container, int index, Object* stream);
    int64_t copyData(Stream* data);

    CWriter* w_;
    XRef* doc_;
    int num_;
    int gen_;
    int layout_;
    // Set while the value of a signature's Contents is written: it stays in
    // clear (the reader leaves it so too).
    bool inClear_ = false;
};

void ObjectSerialiser::write(Object* obj, int depth) {
    if (!obj || depth > kMaxDepth) return;
    switch (obj->getType()) {
        case objBool:
            w_->writeString(obj->getBool() ? "true" : "false");
            break;
        case objInt:
            w_->writeInt(obj->getInt());
            break;
        case objReal:
            writeReal(obj->getReal());
            break;
        case objString:
            writeString(obj->getString());
            break;
        case objName:
            writeName(obj->getName());
            break;
        case objNull:
            w_->writeString("null");
            break;
        case objArray:
            writeArray(obj, depth);
            break;
        case objDict:
            writeDict(obj, depth);
            break;
        case objStream:
            if (hashing)
                hashStream(obj, depth);
            else
                writeStream(obj, depth);
            break;
        case objRef:
            if (!hashing || withRefs) {
                w_->writeInt(obj->getRefNum());
                w_->writeChar(' ');
                w_->writeInt(obj->getRefGen());
                w_->writeString(" R");
            }
            break;
        case objCmd:
            w_->writeString(obj->getCmd());
            break;
        default:
            break;
    }
}

void ObjectSerialiser::writeReal(double v) {
    // Text like "inf" or "nan" is no PDF number and would break the file.
    if (!std::isfinite(v)) v = 0.0;
    // The fixed form with ten decimals, as printf's "%.10f" gives it (also
    // for magnitudes of 1e88 and more: still a number), without printf's
    // cost per call.
    char b[400];
    const std::to_chars_result r =
        std::to_chars(b, b + sizeof b - 1, v, std::chars_format::fixed, 10);
    if (r.ec != std::errc()) return;
    int len = static_cast<int>(r.ptr - b);
    while (len > 0 && b[len - 1] == '0') --len;
    if (len > 0 && b[len - 1] == '.') {
        if (layout_ == 0)
            --len;
        else
            b[len++] = '0';
    }
    w_->writeBytes(b, len);
}

void ObjectSerialiser::writeString(const GString* s) {
    std::unique_ptr<GString> encrypted;
    if (s && encrypting()) {
        encrypted.reset(doc_->encryptString(s, num_, gen_));
        if (encrypted) s = encrypted.get();
    }
    std::string out;
    if (!s) {
        out = "<>";
    } else {
        const int n = s->getLength();
        const unsigned char* p = reinterpret_cast<const unsigned char*>(s->getCString());
        if (s->getHexFlag() != 0) {
            static const char hex[] = "0123456789ABCDEF";
            out.reserve(static_cast<size_t>(n) * 2 + 2);
            out += '<';
            for (int i = 0; i < n; ++i) {
                out += hex[p[i] >> 4];
                out += hex[p[i] & 15];
            }
            out += '>';
        } else {
            out.reserve(static_cast<size_t>(n) + 2);
            out += '(';
            for (int i = 0; i < n; ++i) {
                switch (p[i]) {
                    case '\b':
                        out += "\\b";
                        break;
                    case '\t':
                        out += "\\t";
                        break;
                    case '\n':
                        out += "\\n";
                        break;
                    case '\f':
                        out += "\\f";
                        break;
                    case '\r':
                        out += "\\r";
                        break;
                    case '(':
                        out += "\\(";
                        break;
                    case ')':
                        out += "\\)";
                        break;
                    case '\\':
                        out += "\\\\";
                        break;
                    default:
                        out += static_cast<char>(p[i]);
                        break;
                }
            }
            out += ')';
        }
    }
    size_t len = out.size();
    if (measureToNul) len = std::strlen(out.c_str());
    w_->writeBytes(out.data(), static_cast<int>(len));
}

void ObjectSerialiser::writeName(const char* name) {
    // Collected and written in one piece (names are short), not a byte at a
    // time.
    static const char hex[] = "0123456789ABCDEF";
    char b[128];
    int n = 0;
    b[n++] = '/';
    for (const unsigned char* p = reinterpret_cast<const unsigned char*>(name); p && *p; ++p) {
        if (n > static_cast<int>(sizeof b) - 3) {
            w_->writeBytes(b, n);
            n = 0;
        }
        // Every byte outside the regular printable characters is written as
        // #xx, the number sign itself too: written as it is, "#23" read back
        // as "#" followed by other bytes, and a control character read as
        // the end of the name (two keys then met as one). The digests of
        // seals keep the form they were made with: only white space and
        // delimiters are escaped there.
        const bool irregular = *p == '#' || *p < 0x21 || *p > 0x7E;
        if (specialChars[*p] != 0 || (irregular && !hashing)) {
            b[n++] = '#';
            b[n++] = hex[*p >> 4];
            b[n++] = hex[*p & 15];
        } else {
            b[n++] = static_cast<char>(*p);
        }
    }
    w_->writeBytes(b, n);
}

Object* ObjectSerialiser::registerDirectStream(Object* container, int index, Object* stream) {
    XRef* doc = container->getXRef();
    if (!doc) return stream;
    Object* slot = stream;
    if (!doc->addObject(&slot) || slot != stream) return stream;
    Object* ref = Object::makeRef(nullptr, stream->getObjNum(), 0, doc);
    // The entry's reference on the stream goes; the table now holds it.
    container->replaceEntryValue(index, ref);
    container->trackEdit();
    return ref;
}

void ObjectSerialiser::registerStreams(Object* obj, int depth) {
    // The same walk as write: the same values, depth bound and order, so the
    // same streams get the same numbers.
    if (!obj || depth > kMaxDepth) return;
    const bool isArray = obj->isArray();
    if (!isArray && !obj->isDict()) return;
    const int n = isArray ? obj->arrayLength() : obj->dictLength();
    for (int i = 0; i < n; ++i) {
        Object* v = isArray ? obj->arrayGetNF(i) : obj->dictGetValNF(i);
        if (!isArray && !obj->dictGetKey(i)) continue;
        if (!hasWrittenForm(v->getType())) continue;
        if (!v->isStream()) {
            registerStreams(v, depth + 1);
        } else if (registerDirectStream(obj, i, v) == v && v->streamGetDict()->isDict()) {
            // Not registered: written in place, dictionary and all.
            registerStreams(v->streamGetDict(), depth + 2);
        }
    }
}

void ObjectSerialiser::writeArray(Object* arr, int depth) {
    w_->writeChar('[');
    int state = layout_ == 1 ? 1 : 0;
    for (int i = 0; i < arr->arrayLength(); ++i) {
        Object* v = arr->arrayGetNF(i);
        const ObjType t0 = v->getType();
        if (!hasWrittenForm(t0)) continue;
        if (t0 == objStream) v = registerDirectStream(arr, i, v);
        const ObjType t = v->getType();
        if (kBlankBefore[layout_][t] && state) w_->writeChar(' ');
        write(v, depth + 1);
        state = kStateAfter[layout_][t];
    }
    w_->writeChar(']');
}

void ObjectSerialiser::writeDict(Object* dict, int depth) {
    w_->writeString("<<");
    int count = 0;
    for (int i = 0; i < dict->dictLength(); ++i) {
        const char* key = dict->dictGetKey(i);
        Object* v = dict->dictGetValNF(i);
        if (!key || !hasWrittenForm(v->getType())) continue;
        if (v->isStream()) v = registerDirectStream(dict, i, v);
        writeName(key);
        if (kBlankBefore[layout_][v->getType()]) w_->writeChar(' ');
        const bool signature = v->isString() && isSignatureContents(dict, key);
        inClear_ = signature;
        write(v, depth + 1);
        inClear_ = false;
        if (layout_ == 0 && count > 0) w_->writeString("\r\n");
        ++count;
    }
    w_->writeString(">>");
}

int64_t ObjectSerialiser::copyData(Stream* data) {
    if (!data) return 0;
    data->reset();
    char b[kCopyBlock];
    int64_t total = 0;
    int n;
    while ((n = data->readBlock(b, kCopyBlock)) > 0) {
        w_->writeBytes(b, n);
        total += n;
    }
    return total;
}

// A fresh reader of the stored bytes, so reading does not disturb the
// stream's own position.
static Retained<Stream> freshUndecoded(Stream* s) {
    if (!s) return {};
    Stream* raw = s->getUndecodedStream();
    if (!raw) return {};
    Stream* c = raw->copy(nullptr);
    return Retained<Stream>(c ? c : raw);
}

void ObjectSerialiser::writeStream(Object* obj, int depth) {
    Stream* s = obj->getStream();
    Object* dict = obj->streamGetDict();
    Retained<Stream> data;
    if (s && encrypting()) {
        Stream* raw = s->getUndecodedStream();
        if (raw) data = Retained<Stream>(doc_->encryptStream(raw, num_, gen_));
    }
    if (!data) data = freshUndecoded(s);
    if (data && data->getKind() == streamEncrypt && dict->isDict()) {
        // Room for the padding and the initial vector a cipher adds.
        Object* len = dict->dictGet("Length");
        const int64_t l = len->isInt() ? len->getInt() : 0;
        const int64_t padded = (l / 16) * 16 + 32;
        dict->dictSet("Length",
                      Object::makeInt(nullptr, padded > INT32_MAX ? INT32_MAX : int(padded)));
    }
    const bool seekable = w_->isSeekable();
    const int64_t start = seekable ? w_->getPos() : 0;
    for (int attempt = 0;; ++attempt) {
        if (dict->isDict()) write(dict, depth + 1);
        w_->writeString("stream\r\n");
        const int64_t before = w_->getPos();
        copyData(data.get());
        const int64_t count = w_->getPos() - before;
        if (!seekable || !dict->isDict() || attempt >= kMaxLengthRepairs) break;
        Object* len = dict->dictGet("Length");
        if (len->isInt() && len->getInt() == count) break;
        if (count > INT32_MAX) break;
        dict->dictSet("Length", Object::makeInt(nullptr, static_cast<int>(count)));
        w_->seek(start, SEEK_SET);
    }
    w_->writeString("\r\nendstream");
}

void ObjectSerialiser::hashStream(Object* obj, int depth) {
    Stream* s = obj->getStream();
    Object* dict = obj->streamGetDict();
    Retained<Stream> data = freshUndecoded(s);
    XRef* doc = obj->getXRef();
    if (data && doc && doc->getSecurityHandler() && dict->isDict()) {
        // The stored bytes of an encrypted document differ in length from
        // the plain ones the digest sees; "Length" is made to match them.
        data->reset();
        int64_t n = 0;
        char b[kCopyBlock];
        int got;
        while ((got = data->readBlock(b, kCopyBlock)) > 0) n += got;
        if (n <= INT32_MAX) dict->dictSet("Length", Object::makeInt(nullptr, static_cast<int>(n)));
    }
    if (dict->isDict()) write(dict, depth + 1);
    w_->writeString("stream\r\n");
    copyData(data.get());
    w_->writeString("\r\nendstream");
}

void Object::writeTo(CWriter* writer, XRef* doc, int num, int gen, int layout) {
    if (!writer) return;
    if (layout < 0 || layout > 2) layout = 2;
    const bool seekable = writer->isSeekable();
    const int64_t start = seekable ? writer->getPos() : 0;
    if (seekable) setOffset(static_cast<int>(start));
    ObjectSerialiser s(writer, doc, num, gen, layout);
    s.write(this, 0);
    if (seekable) setWrittenLength(static_cast<int>(writer->getPos() - getOffset()));
}

void Object::registerDirectStreams() {
    ObjectSerialiser s(nullptr, nullptr, 0, 0, 2);
    s.registerStreams(this, 0);
}

void Object::hashTo(CSHA1* digest, int layout, bool withRefs) {
    if (!digest) return;
    const bool toNul = layout < 0;
    int magnitude = layout < 0 ? -layout : layout;
    if (magnitude > 2) magnitude = 2;
    DigestSink sink(digest);
    ObjectSerialiser s(&sink, getXRef(), 0, 0, magnitude);
    s.hashing = true;
    s.measureToNul = toNul;
    s.withRefs = withRefs;
    s.write(this, 0);
    sink.flush();
}

}  // namespace quillon
