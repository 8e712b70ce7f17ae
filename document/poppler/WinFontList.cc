/*
 * Builds the list of installed fonts from fontconfig and picks one for a PDF font name.
 * fromFontconfig collects TrueType and CFF faces that have a full name (or family and style),
 * sorts them, and feeds each through WinFontInfo::fromRegistry into add, which drops repeats of
 * the same cleaned name and flags. match cleans the PDF name the same way. It then returns the
 * first entry, in that sorted order, whose flags agree and whose name or file base name lines up
 * with it.
 */
#include "document/poppler/WinFontList.h"

#include <fontconfig/fontconfig.h>

#include <algorithm>
#include <cstring>
#include <utility>

#include "core/base/StringUtil.h"

namespace quillon {

namespace {

// The file name between the last "/" and the last ".".
std::string baseName(const std::string& path) {
    // For example, "/usr/share/fonts/DejaVuSans-Bold.ttf" gives "DejaVuSans-Bold". A dot before
    // the last slash is ignored, so "/a.b/c" gives "c".
    const size_t slash = path.rfind('/');
    const size_t from = slash == std::string::npos ? 0 : slash + 1;
    const size_t dot = path.rfind('.');
    const size_t to = dot == std::string::npos || dot < from ? path.size() : dot;
    return path.substr(from, to - from);
}

bool equalNoCase(const char* a, const char* b, size_t n) {
    return compareNoCase(a, b, n) == 0;
}

// shorter is the first or the last shorter.size() characters of longer.
bool startsOrEnds(const std::string& longer, const std::string& shorter) {
    // longer must be at least as long as shorter, since the end comparison starts at longer.size()
    // - n; match orders its arguments to keep this.
    const size_t n = shorter.size();
    return equalNoCase(longer.c_str(), shorter.c_str(), n) ||
           equalNoCase(longer.c_str() + longer.size() - n, shorter.c_str(), n);
}

const char* stringOf(FcPattern* p, const char* object) {
    FcChar8* s = nullptr;
    // The string belongs to the pattern, so it is usable only until its font set is destroyed.
    return FcPatternGetString(p, object, 0, &s) == FcResultMatch ? reinterpret_cast<const char*>(s)
                                                                 : nullptr;
}

}  // namespace

std::unique_ptr<WinFontList> WinFontList::fromFontconfig() {
    auto list = std::make_unique<WinFontList>();
    // An empty pattern matches every installed font, and the object set names the fields fetched.
    // If either cannot be made, the list stays empty.
    FcPattern* pattern = FcPatternCreate();
    FcObjectSet* objects =
        FcObjectSetBuild(FC_FULLNAME, FC_FAMILY, FC_STYLE, FC_FILE, FC_FONTFORMAT, nullptr);
    FcFontSet* set = pattern && objects ? FcFontList(nullptr, pattern, objects) : nullptr;
    // The list of installed fonts names each face by its full name
    // ("DejaVu Sans Bold"), in the order of the names.
    std::vector<std::pair<std::string, std::string>> faces;
    for (int i = 0; set && i < set->nfont; ++i) {
        FcPattern* font = set->fonts[i];
        const char* format = stringOf(font, FC_FONTFORMAT);
        const char* file = stringOf(font, FC_FILE);
        // Fonts of other formats, or with no format or file, are left out.
        if (!format || !file ||
            (std::strcmp(format, "TrueType") != 0 && std::strcmp(format, "CFF") != 0))
            continue;
        std::string name;
        if (const char* full = stringOf(font, FC_FULLNAME)) {
            name = full;
        } else if (const char* family = stringOf(font, FC_FAMILY)) {
            name = family;
            if (const char* style = stringOf(font, FC_STYLE)) name += std::string(" ") + style;
        }
        // Faces with neither a full name nor a family are skipped.
        if (!name.empty()) faces.emplace_back(std::move(name), file);
    }
    // The set is destroyed only after every name and file has been copied into faces, since the
    // strings from stringOf belong to it.
    if (set) FcFontSetDestroy(set);
    if (objects) FcObjectSetDestroy(objects);
    if (pattern) FcPatternDestroy(pattern);
    // Sorting by name (ignoring case), with ties broken by file, makes the order independent of
    // fontconfig's. Of two files with the same face, add keeps the one whose path sorts first.
    std::sort(faces.begin(), faces.end(), [](const auto& a, const auto& b) {
        const int c = compareNoCase(a.first.c_str(), b.first.c_str());
        return c != 0 ? c < 0 : a.second < b.second;
    });
    // With an empty folder, fontconfig's file path is kept as given.
    for (const auto& [name, file] : faces) list->add(WinFontInfo::fromRegistry(name, file, {}));
    return list;
}

void WinFontList::add(std::unique_ptr<WinFontInfo> font) {
    if (!font) return;
    // A linear scan of earlier entries, so the first entry of a face stays.
    for (const auto& f : fonts_)
        if (f->sameFace(*font)) return;
    fonts_.push_back(std::move(font));
}

const WinFontInfo* WinFontList::match(const std::string& pdfFontName) const {
    bool bold, italic;
    const std::string name = WinFontInfo::cleanName(pdfFontName, &bold, &italic);
    // An empty name would agree with every entry over no characters.
    if (name.empty()) return nullptr;
    for (const auto& f : fonts_) {
        if (f->bold != bold || f->italic != italic) continue;
        // PDF "Arial,BoldItalic" cleans to "Arial" with both flags and matches a bold italic entry
        // "Arial" over 5 characters. A shorter entry name that begins the PDF name also matches,
        // so the earlier entry in sorted order wins.
        const size_t shorter = std::min(name.size(), f->name.size());
        if (shorter > 0 && equalNoCase(f->name.c_str(), name.c_str(), shorter)) return f.get();
        // The fallback uses the file's base name, which is not cleaned. For example, a bold entry
        // whose base name is "DejaVuSans-Bold" begins with "DejaVuSans", the cleaned form of PDF
        // "DejaVuSans-Bold".
        const std::string base = baseName(f->path);
        if (base.empty()) continue;
        if (base.size() > name.size() ? startsOrEnds(base, name) : startsOrEnds(name, base))
            return f.get();
    }
    return nullptr;
}

}  // namespace quillon
