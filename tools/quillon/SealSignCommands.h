#pragma once
// What the seal subcommands that place, sign, place in series, move and
// delete seals share.

#include <memory>
#include <string>
#include <vector>

namespace quillon {
class TSignature;
}

namespace quillon::tool {

// The pages of a --protect list ("1-3,5"): pages and ranges separated by
// commas or blanks, a range running either way ("3-1" is pages 1 to 3, as
// the seal object reads it), every page one of the document's `count`.
// False, after "quillon COMMAND: --protect LIST: PIECE ..." on standard
// error naming the piece that is wrong, for anything else.
bool protectedPageList(const char* command, const std::string& list, int count,
                       std::vector<int>* pages);

// Exit code 3 after "quillon COMMAND: WHAT (CODE) TEXT" on standard error,
// TEXT being the language text of a positive code.
int sealRefused(const char* command, const char* what, int code);

}  // namespace quillon::tool
