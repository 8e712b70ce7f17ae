#include "document/poppler/WinFontInfo.h"

#include "core/base/StringUtil.h"

namespace quillon {

namespace {

// Cuts suffix (letter case ignored) from s when s is at least as long as the
// suffix; true when it did.
bool cutSuffix(std::string* s, const char* suffix, size_t length) {
    if (s->size() < length) return false;
    if (compareNoCase(s->c_str() + s->size() - length, suffix) != 0) return false;
    s->erase(s->size() - length);
    return true;
}

// Every "(...)" group, found from the end; a ")" without its "(" goes alone.
void deleteParenthesised(std::string* s) {
    for (size_t end = s->size(); end-- > 0;) {
        if ((*s)[end] != ')') continue;
        const size_t open = s->rfind('(', end);
        const size_t from = open == std::string::npos ? end : open;
        s->erase(from, end - from + 1);
        end = from;
    }
}

}  // namespace

std::string WinFontInfo::cleanName(const std::string& name, bool* bold, bool* italic) {
    std::string s;
    for (char c : name)
        if (c != ' ' && c != ',' && c != '-') s += c;
    *bold = false;
    *italic = false;
    cutSuffix(&s, "MT", 2);
    if (cutSuffix(&s, "Italic", 6)) *italic = true;
    if (cutSuffix(&s, "Bold", 4)) *bold = true;
    cutSuffix(&s, "MT", 2);
    cutSuffix(&s, "PS", 2);
    return s;
}

std::unique_ptr<WinFontInfo> WinFontInfo::fromRegistry(const std::string& valueName,
                                                       const std::string& file,
                                                       const std::string& fontsFolder) {
    if (file.empty()) return nullptr;
    bool bold, italic;
    // The style words are cut before the groups go, so a name with a group
    // after its style word ("Arial Bold (TrueType)") keeps the word and gets
    // no flag, as the list has always named such fonts.
    std::string name = cleanName(valueName, &bold, &italic);
    deleteParenthesised(&name);
    std::string path = file;
    if (file.front() != '/' && !fontsFolder.empty()) path = fontsFolder + "/" + file;
    return std::make_unique<WinFontInfo>(std::move(name), std::move(path), bold, italic);
}

}  // namespace quillon
