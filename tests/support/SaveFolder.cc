/*
 * Fills a fresh temporary folder with doc.pdf, a copy of the sample, and, unless the save goes in
 * place, target.pdf holding oldTarget; files() counts every entry, subfolders included.
 */
#include "support/SaveFolder.h"

namespace quillon::test {

// dir_ is declared before doc_ and target_, so it exists when their paths are built from it.
SaveFolder::SaveFolder(bool inPlace, const std::string& oldTarget)
    : doc_(dir_ / "doc.pdf"), target_(inPlace ? doc_ : dir_ / "target.pdf") {
    std::filesystem::copy_file(samplePdf(), doc_);
    if (!inPlace) writeFile(target_, oldTarget);
}

int SaveFolder::files() const {
    int n = 0;
    for (const auto& entry : std::filesystem::directory_iterator(dir_.path())) {
        (void)entry;
        ++n;
    }
    return n;
}

}  // namespace quillon::test
