#pragma once
// Byte streams of the PDF file layer. Every byte read comes through a Stream:
// the whole document (a mapped file or a private copy), the window of one
// stream object on the document's buffer, and the decoders and decryptors
// stacked on top. Streams are reference counted with a plain counter; the one
// who brings the count below 1 deletes the stream; inside our code that is a
// Retained<> handle. Callers serialise access through the document's locks.
//
// The general-purpose decoders are ours (DecodeStream.h and the stages made
// on it): every document reads its compressed streams, object streams and
// cross-reference streams included, whoever opened it. The image filters
// (DCT, JPX, JBIG2, CCITTFax) are the rendering engine's to decode: here a
// stream that names one reads as empty, unless whoever stacks the filters
// hands in a maker of those stages (see addFilters).

#include <cstddef>
#include <cstdint>
#include <functional>

#include "core/base/FileUtil.h"
#include "core/pdf/Object.h"

namespace quillon {

class BaseStream;
class CWriter;
class GString;
class GWideString;
class Object;
class Stream;
class XRef;

// The numbers getKind returns. 1 to 9 are also the filter kinds by which
// stream objects are built.
enum StreamKind {
    streamFile = 0,
    streamASCIIHex = 1,
    streamASCII85 = 2,
    streamLZW = 3,
    streamRunLength = 4,
    streamCCITTFax = 5,
    streamDCT = 6,
    streamFlate = 7,
    streamJBIG2 = 8,
    streamJPX = 9,
    streamDecrypt = 10,
    streamEncrypt = 11,
    streamMemory = 12,
};

// The stage of one image filter (DCTDecode, JPXDecode, JBIG2Decode,
// CCITTFaxDecode or their abbreviations) over str, which it takes over: name
// is the filter's name as written, params its DecodeParms (may be null),
// dict the stream's dictionary. Never null: a stage that cannot be made is
// an EOFStream over str.
using ImageFilterMaker = Stream* (*)(Stream* str, const char* name, Object* params, Object* dict);

// Where Stream::decodeAll puts the decoded bytes: a buffer of at least
// `bytes` bytes (what it held need not be kept) and its whole size in
// *capacity; null when that much cannot be had.
using DecodeRoom = std::function<unsigned char*(size_t bytes, size_t* capacity)>;

class Stream {
  public:
    Stream() = default;
    virtual ~Stream() = default;
    Stream(const Stream&) = delete;
    Stream& operator=(const Stream&) = delete;

    int incRef() { return ++ref_; }
    int decRef() { return --ref_; }
    int getRefCount() const { return ref_; }

    virtual bool isOk() { return true; }
    virtual int getKind() const = 0;
    virtual void reset() = 0;
    virtual void close() {}
    virtual int getChar() = 0;
    virtual int lookChar() = 0;
    // Skips white space and delimiters, then appends bytes up to the next
    // white space. The string's length; 0 for a null string.
    virtual int getToken(GString* s);
    virtual int getRawChar() { return -1; }
    // At most size - 1 bytes; LF, CR or CR LF end a line and are not stored.
    // Null at the end.
    virtual char* getLine(char* buf, int size);
    virtual int readBlock(char* buf, int count, int* outCount = nullptr);
    virtual int64_t getPos() = 0;
    virtual void setPos(int64_t pos, int dir = 0) = 0;
    virtual GString* getPSFilter();
    virtual bool isBinary(bool last = true) { return last; }
    virtual BaseStream* getBaseStream() = 0;
    virtual Stream* getUndecodedStream() = 0;
    // The stream dictionary; null when there is none.
    virtual Object* getDict() = 0;
    virtual bool isEncoder() { return false; }
    virtual Stream* getNextStream() { return nullptr; }
    // A new stream that reads the same data independently; its dictionary
    // (for storage streams) is copied into target. Null when it cannot be made.
    virtual Stream* copy(XRef* target) = 0;
    // A storage stream answers its base stream (no new reference); any other
    // stream is read into a new temporary file. Null on failure.
    virtual Stream* toFileStream();
    virtual bool isBaseStream() { return false; }
    virtual int64_t getLength() = 0;
    // All of the decoded data, from the start, in one piece into room, where
    // the stream can decode it at once, faster than block by block: the
    // number of bytes, at most limit. -1 where it is to be read as usual
    // instead, and then it gives the same bytes (data beyond limit included).
    // Either way the stream is reset before it is read again.
    virtual int64_t decodeAll(const DecodeRoom& /*room*/, int64_t /*limit*/) { return -1; }
    // True once this stage stopped at the bound on what one stream may decode
    // to (DecodeLimits.h) with more data to come; it then reads as ended.
    virtual bool overBound() const { return false; }

    // The decoders of dict's "Filter" (or "F"), with their "DecodeParms" (or
    // "DP"), stacked on str in order; the top stream, str itself when there
    // is no filter. Takes str over; never null for a str. The stages of the
    // image filters come from imageFilters; without it, as for a filter of a
    // name no decoder has, a filter entry of the wrong type or a chain longer
    // than any real one, the chain ends in an EOFStream (the data reads as
    // empty). "Crypt" is the security handler's and is passed over.
    static Stream* addFilters(Stream* str, Object* dict, ImageFilterMaker imageFilters = nullptr);
    // Whether addFilters, given no maker, decodes every filter dict names
    // (true for a dictionary that names none).
    static bool canDecode(Object* dict);

    // Resets the undecoded stream of str and feeds every byte of it to the
    // writer, one at a time, until the end.
    static void copyRawTo(Stream* str, CWriter* writer);

  private:
    int ref_ = 0;
};

// Storage streams: they hold the bytes and the stream dictionary.
class BaseStream : public Stream {
  public:
    // Takes one reference on dict (may be null).
    explicit BaseStream(Object* dict);
    // A dictionary that outlives the stream loses its link to the stream
    // object; the reference goes with the stream.
    ~BaseStream() override;

    BaseStream* getBaseStream() override { return this; }
    Stream* getUndecodedStream() override { return this; }
    Object* getDict() override { return dict_.get(); }
    bool isBaseStream() override { return true; }

    virtual BaseStream* makeSubStream(int64_t start, bool limited, int64_t length,
                                      Object* dict) = 0;
    virtual const GWideString* getFileName() { return nullptr; }
    virtual int64_t getStart() = 0;
    virtual void moveStart(int64_t delta) = 0;
    virtual const unsigned char* getStartPointer() { return nullptr; }
    virtual FileHandle getFileHandle() { return nullptr; }
    // Case-insensitive search for a keyword that starts the data or follows
    // white space or a delimiter; the offset of its first byte or -1.
    virtual int64_t findKeyword(const char* keyword, int64_t from, bool backward, int64_t limit) {
        (void)keyword, (void)from, (void)backward, (void)limit;
        return -1;
    }

  protected:
    Retained<Object> dict_;
};

// Streams that read another stream, on which they hold one reference.
class FilterStream : public Stream {
  public:
    explicit FilterStream(Stream* str);
    ~FilterStream() override;

    bool isOk() override { return str_->isOk(); }
    void close() override { str_->close(); }
    int64_t getPos() override { return str_->getPos(); }
    // A decoded stream cannot be positioned; nothing happens.
    void setPos(int64_t, int) override {}
    BaseStream* getBaseStream() override { return str_->getBaseStream(); }
    Stream* getUndecodedStream() override { return str_->getUndecodedStream(); }
    Object* getDict() override { return str_->getDict(); }
    Stream* getNextStream() override { return str_.get(); }
    int64_t getLength() override { return str_->getLength(); }

  protected:
    Retained<Stream> str_;
};

}  // namespace quillon
