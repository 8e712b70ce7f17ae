#pragma once
// One installed font as the list of installed fonts names it: a name cleaned
// of blanks, commas, hyphens and style words, the bold and italic flags the
// style words gave, and the font file.
//
// The names follow the Windows fonts list ("Arial Bold Italic"), which PDF
// font names ("Arial,BoldItalic", "Arial-BoldItalicMT") are matched against;
// here the installed fonts come from fontconfig and are named that way.

#include <memory>
#include <string>

#include "document/poppler/DisplayFontParam.h"

namespace quillon {

struct WinFontInfo : DisplayFontParam {
    WinFontInfo(std::string name, std::string path, bool boldA, bool italicA)
        : DisplayFontParam(std::move(name), std::move(path), TrueType),
          bold(boldA),
          italic(italicA) {}

    // The entry of a listed font: its listed name and its file (a path from
    // the root, or a name inside fontsFolder). Null when the file is empty.
    static std::unique_ptr<WinFontInfo> fromRegistry(const std::string& valueName,
                                                     const std::string& file,
                                                     const std::string& fontsFolder);

    // A font name without blanks, commas and hyphens, and without the
    // trailing "MT", "Italic", "Bold", "MT" and "PS" (in that order, letter
    // case ignored), which set the flags.
    static std::string cleanName(const std::string& name, bool* bold, bool* italic);

    // Same name, bold and italic flags.
    bool sameFace(const WinFontInfo& other) const {
        return name == other.name && bold == other.bold && italic == other.italic;
    }

    bool bold;
    bool italic;
};

}  // namespace quillon
