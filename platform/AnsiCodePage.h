#pragma once
// The system's 8-bit code page and its conversions. Where the engine speaks of
// "8-bit" or "ANSI" text it means bytes in this code page, which is GBK
// (Windows code page 936) on every machine, so that stored documents and the
// document server see the same bytes whatever the locale. File paths are not
// 8-bit texts: they stay UTF-8.

#include <string>
#include <string_view>

namespace quillon {

// UTF-16 to GBK. A character the code page cannot hold becomes '?'.
std::string WideToAnsi(std::u16string_view text);
// GBK to UTF-16. A byte sequence that is not GBK becomes '?'.
std::u16string AnsiToWide(std::string_view bytes);

// UTF-8 to UTF-16 and back. `clean`, when given, tells whether the input was
// well formed; malformed parts (and lone surrogates on the way back) become
// the replacement character U+FFFD either way.
std::u16string Utf8ToWide(std::string_view bytes, bool* clean = nullptr);
std::string WideToUtf8(std::u16string_view text);

}  // namespace quillon
