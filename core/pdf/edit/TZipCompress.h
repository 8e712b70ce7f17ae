#pragma once
// A sink that deflates what it is given (zlib, level 9) into memory; finish
// hands the compressed bytes on as a memory stream. Behind every compressed
// stream the engine writes. The bytes stay in memory rather than in a
// temporary file: an edit of thousands of pages makes thousands of streams
// that live until the document is saved, and one open file each would run
// the process out of file descriptors.

#include <zlib.h>

#include <cstddef>

#include "core/pdf/edit/CWriter.h"

namespace quillon {

class Object;
class Stream;

class TZipCompress : public CWriter {
  public:
    // Starts deflating.
    TZipCompress();
    // Frees the compressed bytes when still owned and the deflate state.
    ~TZipCompress() override;

    // Not seekable (the base's answer): the serialiser neither encrypts nor
    // repairs lengths into a compressor.
    void seek(int64_t, int) override {}

    // Ends the deflate stream, sets "Length" (the compressed size) and
    // "Filter" /FlateDecode in the dictionary of *dictSlot (a new dictionary
    // without owner when the slot is null or holds no dictionary) and
    // returns a memory stream over the compressed data, which then owns the
    // bytes. Null, with the dictionary untouched, when memory ran out or the
    // compressed data outgrew what a stream's "Length" can say: a shortened
    // stream would lose the caller's data silently.
    Stream* finish(Object** dictSlot);

  protected:
    bool rawWrite(const void* data, int count) override;

  private:
    // Deflates the pending input with flushMode; false when the output
    // cannot grow or on a deflate error.
    bool pump(int flushMode);
    // Appends count compressed bytes to the output buffer.
    bool store(const unsigned char* bytes, size_t count);

    unsigned char* out_ = nullptr;  // malloc'd; handed to the stream by finish
    size_t outSize_ = 0;
    size_t outCapacity_ = 0;
    z_stream zs_{};
    bool zOk_ = false;
    bool finished_ = false;
};

}  // namespace quillon
