#pragma once
// The installed fonts that may draw a PDF font a document does not embed,
// in list order, and the rule that picks one for a PDF font name.
//
// The list is read from fontconfig (every TrueType and OpenType face), named
// as the Windows fonts list names fonts, and kept in the order of those names.

#include <memory>
#include <string>
#include <vector>

#include "document/poppler/WinFontInfo.h"

namespace quillon {

class WinFontList {
  public:
    WinFontList() = default;
    WinFontList(const WinFontList&) = delete;
    WinFontList& operator=(const WinFontList&) = delete;

    // The installed TrueType and OpenType faces.
    static std::unique_ptr<WinFontList> fromFontconfig();

    // Appends the entry unless one of the same name and flags is listed.
    void add(std::unique_ptr<WinFontInfo> font);

    // The first entry with the PDF name's bold and italic flags whose name
    // agrees with the cleaned PDF name over the shorter of the two, or whose
    // file's base name starts or ends with it (or, when the base name is
    // the shorter, the cleaned name starts or ends with the base name);
    // letter case ignored. Null when none does.
    const WinFontInfo* match(const std::string& pdfFontName) const;

    const std::vector<std::unique_ptr<WinFontInfo>>& fonts() const { return fonts_; }

  private:
    std::vector<std::unique_ptr<WinFontInfo>> fonts_;
};

}  // namespace quillon
