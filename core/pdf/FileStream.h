#pragma once
// A document file mapped read-only as a whole. The stream owns the file
// handle; every object's data is a window on the mapping.

#include <memory>

#include "core/base/FileUtil.h"
#include "core/pdf/MemStream.h"

namespace quillon {

class GWideString;

class FileStream : public MemStream {
  public:
    // Takes the file over (closed by the destructor). An empty file, a null
    // handle or a failed mapping leave the stream not ok.
    FileStream(FileHandle file, Object* dict, const char16_t* fileName);
    ~FileStream() override;

    int getKind() const override { return streamFile; }
    BaseStream* makeSubStream(int64_t start, bool limited, int64_t length, Object* dict) override;
    const GWideString* getFileName() override { return fileName_.get(); }
    FileHandle getFileHandle() override { return file_; }

  private:
    FileHandle file_ = nullptr;
    void* map_ = nullptr;
    int64_t mapSize_ = 0;
    std::unique_ptr<GWideString> fileName_;
};

}  // namespace quillon
