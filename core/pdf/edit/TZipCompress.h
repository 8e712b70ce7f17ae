#pragma once
// A sink that deflates what it is given (zlib, level 9) into a temporary
// file; finish hands the compressed bytes on as a file stream. Behind every
// compressed stream the engine writes.

#include <zlib.h>

#include <memory>

#include "core/base/FileUtil.h"
#include "core/pdf/edit/CWriter.h"

namespace quillon {

class GWideString;
class Object;
class Stream;

class TZipCompress : public CWriter {
  public:
    // Creates the temporary file (deleted when closed) and starts deflating.
    TZipCompress();
    // Closes the file when still owned and frees the deflate state.
    ~TZipCompress() override;

    // Not seekable (the base's answer): the serialiser neither encrypts nor
    // repairs lengths into a compressor.
    void seek(int64_t, int) override {}

    // Ends the deflate stream, sets "Length" (the compressed size) and
    // "Filter" /FlateDecode in the dictionary of *dictSlot (a new dictionary
    // without owner when the slot is null or holds no dictionary) and
    // returns a file stream over the compressed data, which then owns the
    // file. Null, with the dictionary untouched, when the temporary file
    // could not be made or any compressed byte could not be stored: a
    // shortened stream would lose the caller's data silently.
    Stream* finish(Object** dictSlot);

  protected:
    bool rawWrite(const void* data, int count) override;

  private:
    // Deflates the pending input with flushMode; false on a failed write or
    // a deflate error.
    bool pump(int flushMode);

    FileHandle file_ = nullptr;
    z_stream zs_{};
    bool zOk_ = false;
    bool finished_ = false;
    std::unique_ptr<GWideString> fileName_;
};

}  // namespace quillon
