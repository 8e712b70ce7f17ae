#pragma once
// The folder of a save that is meant to fail: a copy of the sample document
// and, unless the save goes in place, an existing target file. A failed save
// must leave both as they were and no temporary file beside them.

#include <filesystem>
#include <string>

#include "support/TestSupport.h"

namespace quillon::test {

class SaveFolder {
  public:
    // `oldTarget` is what the existing target holds.
    SaveFolder(bool inPlace, const std::string& oldTarget);

    // The copy of the sample document ("doc.pdf").
    const std::filesystem::path& doc() const { return doc_; }
    // Where the save goes: the document itself, or "target.pdf".
    const std::filesystem::path& target() const { return target_; }
    const std::filesystem::path& path() const { return dir_.path(); }
    // The files now in the folder: 1 in place, else 2, when nothing was left
    // behind.
    int files() const;

  private:
    TempDir dir_;
    std::filesystem::path doc_;
    std::filesystem::path target_;
};

}  // namespace quillon::test
