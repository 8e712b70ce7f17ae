#pragma once
// A seekable sink in memory. It behaves like a file opened for writing: the
// position starts at 0, writing past the end grows the data, writing before
// it overwrites, and seeking beyond the end fills the gap with zero bytes.
// The PDF library reads our edits from the bytes collected here.

#include <string>

#include "core/pdf/edit/CWriter.h"

namespace quillon {

class CMemWriter : public CWriter {
  public:
    CMemWriter();
    ~CMemWriter() override;

    // Flushes and answers the output position.
    int64_t getPos() override;
    bool isSeekable() override { return true; }
    // Flushes and moves the position; a target before 0 fails the writer.
    void seek(int64_t pos, int origin) override;
    bool canTakeBack() override { return true; }
    // Shortens the data to pos bytes.
    bool takeBack(int64_t pos) override;

    // The bytes written so far (flushed first).
    const std::string& data();
    // Flushes and hands the bytes over; the writer is then empty at 0.
    std::string takeData();

  protected:
    bool rawWrite(const void* data, int count) override;

  private:
    std::string data_;
    size_t pos_ = 0;
};

}  // namespace quillon
