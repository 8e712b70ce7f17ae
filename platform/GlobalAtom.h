#pragma once
// Named marks that outlive a process, in place of the desktop's global atoms:
// each mark is an empty file in the user's private temporary folder, so it
// lasts until it is deleted or the folder is cleared (the session ends).

#include <string>
#include <string_view>

namespace quillon {

// Names are 1 to 64 characters of letters, digits, '{', '}' and '-' (the
// text form of an identifier); other names are refused (false).
// Adds the mark; false when it existed already or cannot be made.
bool addGlobalAtom(std::string_view name);
bool globalAtomExists(std::string_view name);
// False when there was no such mark.
bool deleteGlobalAtom(std::string_view name);

}  // namespace quillon
