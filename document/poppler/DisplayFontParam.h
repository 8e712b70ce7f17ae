#pragma once
// A font file that draws a PDF font a document does not embed.

#include <string>
#include <utility>

namespace quillon {

struct DisplayFontParam {
    enum Kind { Type1 = 0, TrueType = 1 };
    DisplayFontParam(std::string n, std::string p, Kind k)
        : name(std::move(n)), path(std::move(p)), kind(k) {}
    virtual ~DisplayFontParam() = default;
    std::string name;
    std::string path;
    Kind kind;
};

}  // namespace quillon
