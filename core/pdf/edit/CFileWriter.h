#pragma once
// A seekable sink over an open file. Every failed write or seek is
// remembered (hasFailed), so a save that ran out of disk space is reported as
// the failure it is.

#include "core/base/FileUtil.h"
#include "core/pdf/edit/CWriter.h"

namespace quillon {

class CFileWriter : public CWriter {
  public:
    // Writes into file; with ownsHandle the writer closes it.
    CFileWriter(FileHandle file, bool ownsHandle);
    // Creates (or empties) the file at path and owns it; isOpen tells
    // whether that worked.
    explicit CFileWriter(const char* path);
    // Flushes, and closes the file when owned.
    ~CFileWriter() override;

    bool isOpen() const { return file_ != nullptr; }
    // The file position, counting the bytes still buffered (-1 without a
    // file); only the first call asks the file.
    int64_t getPos() override;
    bool isSeekable() override { return true; }
    void seek(int64_t pos, int origin) override;
    bool canTakeBack() override { return file_ != nullptr; }
    // Cuts the file at pos.
    bool takeBack(int64_t pos) override;
    // Flushes and closes the file when owned; true when every byte written
    // reached the file and closing worked.
    bool close();
    // The system's error number of the first write or close that failed;
    // 0 while none did.
    int systemError() const { return systemError_; }

  protected:
    bool rawWrite(const void* data, int count) override;

  private:
    FileHandle file_ = nullptr;
    bool ownsHandle_ = false;
    int systemError_ = 0;
    // The file position when getTotal() was markTotal_; -1 until known.
    int64_t markPos_ = -1;
    int64_t markTotal_ = 0;
};

}  // namespace quillon
